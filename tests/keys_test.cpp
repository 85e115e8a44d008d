// The key decoder over a table of byte strings as terminals send them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys.h"

namespace {

using platform::DecodedKey;
using platform::DecodeKey;
using platform::KeyStatus;

DecodedKey Decode(const std::string& bytes) {
  return DecodeKey(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

struct KeyCase {
  std::string Bytes;
  KeyStatus Status;
  size_t Length;
  uint8_t Code;
  uint8_t Scan;
};

std::string Show(const std::string& bytes) {
  std::string s;
  for (unsigned char c : bytes) {
    if (c == 27) {
      s += "ESC ";
    } else if (c < 32 || c > 126) {
      s += "\\x" + std::to_string(c) + " ";
    } else {
      s += static_cast<char>(c);
      s += ' ';
    }
  }
  return s;
}

constexpr KeyStatus K = KeyStatus::Key;
constexpr KeyStatus More = KeyStatus::NeedMore;
constexpr KeyStatus NotSeq = KeyStatus::NotASequence;
constexpr KeyStatus Unknown = KeyStatus::Unknown;

TEST(KeyDecoder, Table) {
  const std::vector<KeyCase> cases{
      // Plain keys give their code, one byte at a time.
      {"n", K, 1, 'n', 0},
      {"nP", K, 1, 'n', 0},
      {"\r", K, 1, 13, 0},
      {"\x03", K, 1, 3, 0},
      {"\x7f", K, 1, 8, 0},
      {"\x91", K, 1, 0x91, 0},
      // Esc alone, or a sequence begun, waits for more.
      {"\x1b", More, 0, 0, 0},
      {"\x1b[", More, 0, 0, 0},
      {"\x1bO", More, 0, 0, 0},
      {"\x1b[6", More, 0, 0, 0},
      {"\x1b[1;3", More, 0, 0, 0},
      {"\x1b[[", More, 0, 0, 0},
      // xterm and VT forms.
      {"\x1b[5~", K, 4, 0, 73},
      {"\x1b[6~", K, 4, 0, 81},
      {"\x1b[6~n", K, 4, 0, 81},
      {"\x1b[A", K, 3, 0, 72},
      {"\x1b[B", K, 3, 0, 80},
      {"\x1b[C", K, 3, 0, 77},
      {"\x1b[D", K, 3, 0, 75},
      {"\x1bOA", K, 3, 0, 72},
      {"\x1bOB", K, 3, 0, 80},
      {"\x1b[H", K, 3, 0, 71},
      {"\x1b[F", K, 3, 0, 79},
      {"\x1bOH", K, 3, 0, 71},
      {"\x1bOF", K, 3, 0, 79},
      {"\x1b[2~", K, 4, 0, 82},
      {"\x1b[3~", K, 4, 0, 83},
      {"\x1bOP", K, 3, 0, 59},
      {"\x1bOS", K, 3, 0, 62},
      {"\x1b[15~", K, 5, 0, 63},
      {"\x1b[17~", K, 5, 0, 64},
      {"\x1b[21~", K, 5, 0, 68},
      {"\x1b[23~", K, 5, 0, 133},
      {"\x1b[24~", K, 5, 0, 134},
      {"\x1b[11~", K, 5, 0, 59},  // rxvt F1
      {"\x1b[7~", K, 4, 0, 71},   // rxvt Home
      {"\x1b[8~", K, 4, 0, 79},   // rxvt End
      // Modifiers: Alt-F1..F10 give 104..113, Ctrl and Shift their own.
      {"\x1b[1;3P", K, 6, 0, 104},
      {"\x1b[1;3Q", K, 6, 0, 105},
      {"\x1b[18;3~", K, 7, 0, 110},
      {"\x1b[20;3~", K, 7, 0, 112},
      {"\x1b[21;3~", K, 7, 0, 113},
      {"\x1b[1;5P", K, 6, 0, 94},
      {"\x1b[1;2P", K, 6, 0, 84},
      {"\x1b[1;5A", K, 6, 0, 141},
      {"\x1b[5;5~", K, 6, 0, 132},
      {"\x1b[6;3~", K, 6, 0, 161},
      {"\x1b[1;2B", K, 6, 0, 80},
      {"\x1b[11^", K, 5, 0, 94},   // rxvt Ctrl-F1
      {"\x1b[5$", K, 4, 0, 73},    // rxvt Shift-PgUp
      {"\x1bO3P", K, 4, 0, 104},
      {"\x1b[Z", K, 3, 0, 15},
      // The Linux console.
      {"\x1b[[A", K, 4, 0, 59},
      {"\x1b[[B", K, 4, 0, 60},
      {"\x1b[[E", K, 4, 0, 63},
      {"\x1b[1~", K, 4, 0, 71},
      {"\x1b[4~", K, 4, 0, 79},
      // Unknown but complete sequences are dropped whole, never read as Esc,
      // and never take the byte after them.
      {"\x1b[99~", Unknown, 5, 0, 0},
      {"\x1b[99~n", Unknown, 5, 0, 0},
      {"\x1b[200~", Unknown, 6, 0, 0},
      {"\x1b[2A", Unknown, 4, 0, 0},
      {"\x1b[?1u", Unknown, 5, 0, 0},
      {"\x1b[ q", Unknown, 4, 0, 0},
      {"\x1bOM", Unknown, 3, 0, 0},
      {"\x1b[[Z", Unknown, 4, 0, 0},
      // An Esc followed by what cannot continue a sequence is the Esc key.
      {"\x1b\x1b", NotSeq, 1, 27, 0},
      {"\x1bn", NotSeq, 1, 27, 0},
      {"\x1b[\x03", NotSeq, 1, 27, 0},
      {"\x1b[1\r", NotSeq, 1, 27, 0},
      {"\x1bO\x1b", NotSeq, 1, 27, 0},
      {"\x1b[[\x1b", NotSeq, 1, 27, 0},
      {"\x1b[" + std::string(40, '1') + "~", NotSeq, 1, 27, 0},
  };
  for (const KeyCase& c : cases) {
    DecodedKey d = Decode(c.Bytes);
    EXPECT_EQ(d.Status, c.Status) << Show(c.Bytes);
    if (c.Status == More) continue;
    EXPECT_EQ(d.Length, c.Length) << Show(c.Bytes);
    EXPECT_EQ(d.Code, c.Code) << Show(c.Bytes);
    EXPECT_EQ(d.Scan, c.Scan) << Show(c.Bytes);
  }
}

TEST(KeyDecoder, EverySequencePrefixNeedsMore) {
  for (const std::string seq : {"\x1b[1;3Q", "\x1b[21;3~", "\x1b[[E", "\x1bOP", "\x1b[200~"}) {
    for (size_t n = 1; n < seq.size(); ++n)
      EXPECT_EQ(Decode(seq.substr(0, n)).Status, More) << Show(seq.substr(0, n));
  }
  EXPECT_EQ(Decode("").Status, More);
}

}  // namespace
