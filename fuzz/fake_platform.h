// What the fuzz targets put in place of the operating system: ending the
// program throws instead of exiting, and the file system is a fixed set of
// names, so that one process can run a target many times over.
#pragma once

namespace fuzz_support {

struct ProgramEnded {
  int ExitCode;
};

}  // namespace fuzz_support
