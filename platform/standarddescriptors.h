// The numbers of standard input, output and error, named once for every
// module that reads, writes or asks about them.
#pragma once

namespace platform {

inline constexpr int StandardInput = 0;
inline constexpr int StandardOutput = 1;
inline constexpr int StandardError = 2;

}  // namespace platform
