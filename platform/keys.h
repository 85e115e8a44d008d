// Terminal key sequences turned into the PC's key codes: a plain key gives
// its code; a cursor or function key gives 0 and its scan code.
//
// The decoder is a pure function over the bytes read so far, so that the
// reader decides alone how long to wait for the rest of a sequence, and an
// unknown sequence is taken whole without swallowing the next keystroke.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

inline constexpr uint8_t KeyEsc = 27;
inline constexpr uint8_t KeyBreak = 3;  // Ctrl-C in raw mode

enum class KeyStatus {
  Key,           // a key: Code (0 for an extended key, with Scan)
  NeedMore,      // the bytes so far begin a sequence that is not complete
  NotASequence,  // the leading Esc stands alone: it is the Esc key, the
                 // bytes after it are keys of their own
  Unknown,       // a complete sequence that names no key: dropped whole
};

struct DecodedKey {
  KeyStatus Status = KeyStatus::NeedMore;
  size_t Length = 0;  // bytes taken (Key, Unknown), 1 for NotASequence
  uint8_t Code = 0;
  uint8_t Scan = 0;
};

// Decodes the first key in bytes. Empty input needs more.
DecodedKey DecodeKey(std::span<const uint8_t> bytes);

// Longest sequence the decoder waits for; a longer one is not a sequence.
inline constexpr size_t MaxKeySequence = 32;

}  // namespace platform
