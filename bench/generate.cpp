// Writes a benchmark input of the given kind and size:
//   quilven_benchgen KIND MIB FILE
// KIND: text (CR-LF lines of words with national letters and printer ESC
// sequences), ascii (the same without the national letters), utf8 (CR-LF
// lines of words, a third of the letters beyond ASCII, valid UTF-8 to the
// end), esctext (short CR-LF lines of a few words, about one ESC every 30
// bytes), plain (LF lines of ASCII words, nothing else: text in which none
// of the kinds of /WHERE occurs), escx ("ESC x" repeated), escE ("ESC E" repeated), escrandom (ESC
// and a random byte, repeated), random, onebyte, lf, longlines (lines of
// about 1 MiB).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

uint64_t state = 0x9e3779b97f4a7c15ull;

uint64_t Next() {  // xorshift64*
  state ^= state >> 12;
  state ^= state << 25;
  state ^= state >> 27;
  return state * 0x2545f4914f6cdd1dull;
}

uint32_t Below(uint32_t n) { return static_cast<uint32_t>((Next() >> 32) % n); }

// Code page 865 letters: æ ø å Æ Ø Å é ü.
const char Letters[] = "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzeeeaaoo"
                       "\x91\x9b\x86\x92\x9d\x8f\x82\x81";
const char* const EscSequences[] = {"\x1b(s3B", "\x1b\x45", "\x1b&l1O", "\x1b(10U", "\x1b\x1b"};

// The same letters in UTF-8, two bytes each, and as many ASCII letters
// twice over: a third of the letters are beyond ASCII.
const char* const Utf8Letters[] = {"\xc3\xa6", "\xc3\xb8", "\xc3\xa5", "\xc3\x86",
                                   "\xc3\x98", "\xc3\x85", "\xc3\xa9", "\xc3\xbc"};

void AppendUtf8Line(std::string& out) {
  size_t words = Below(14);
  for (size_t w = 0; w < words; ++w) {
    if (w > 0) out += ' ';
    size_t letters = 1 + Below(9);
    for (size_t i = 0; i < letters; ++i) {
      if (Below(3) == 0) {
        out += Utf8Letters[Below(8)];
      } else {
        out += static_cast<char>('a' + Below(26));
      }
    }
    if (Below(8) == 0) out += ",.;:!?"[Below(6)];
  }
  out += "\r\n";
}

void AppendLine(std::string& out, bool asciiOnly = false) {
  // The letters before the national ones are ASCII.
  const uint32_t letterCount = asciiOnly ? sizeof Letters - 9 : sizeof Letters - 1;
  size_t words = Below(14);
  for (size_t w = 0; w < words; ++w) {
    if (w > 0) out += ' ';
    if (Below(12) == 0) out += EscSequences[Below(5)];
    size_t letters = 1 + Below(9);
    for (size_t i = 0; i < letters; ++i) out += Letters[Below(letterCount)];
    if (Below(8) == 0) out += ",.;:!?"[Below(6)];
  }
  out += "\r\n";
}

// LF lines of lower-case words and punctuation.
void AppendPlainLine(std::string& out) {
  size_t words = 1 + Below(13);
  for (size_t w = 0; w < words; ++w) {
    if (w > 0) out += ' ';
    size_t letters = 1 + Below(9);
    for (size_t i = 0; i < letters; ++i) out += static_cast<char>('a' + Below(26));
    if (Below(8) == 0) out += ",.;:!?"[Below(6)];
  }
  out += '\n';
}

// A few words a line, most of them after an ESC sequence.
void AppendEscLine(std::string& out) {
  size_t words = 3 + Below(5);
  for (size_t w = 0; w < words; ++w) {
    if (w > 0) out += ' ';
    if (Below(6) == 0) out += EscSequences[Below(5)];
    size_t letters = 1 + Below(6);
    for (size_t i = 0; i < letters; ++i) out += Letters[Below(sizeof Letters - 1)];
  }
  out += "\r\n";
}

void Fill(const std::string& kind, std::vector<uint8_t>& chunk, std::string& carry) {
  if (kind == "random") {
    for (size_t i = 0; i + 8 <= chunk.size(); i += 8) {
      uint64_t r = Next();
      std::memcpy(chunk.data() + i, &r, 8);
    }
  } else if (kind == "onebyte") {
    std::memset(chunk.data(), 'A', chunk.size());
  } else if (kind == "lf") {
    std::memset(chunk.data(), '\n', chunk.size());
  } else if (kind == "escx") {
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = i % 2 == 0 ? 0x1b : 'x';
  } else if (kind == "escE") {
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = i % 2 == 0 ? 0x1b : 'E';
  } else if (kind == "escrandom") {
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = i % 2 == 0 ? 0x1b : static_cast<uint8_t>(Next() >> 56);
  } else {  // text or longlines: a stream of lines cut into chunks
    while (carry.size() < chunk.size()) {
      if (kind == "text") {
        AppendLine(carry);
      } else if (kind == "ascii") {
        AppendLine(carry, true);
      } else if (kind == "utf8") {
        AppendUtf8Line(carry);
      } else if (kind == "plain") {
        AppendPlainLine(carry);
      } else if (kind == "esctext") {
        AppendEscLine(carry);
      } else {
        std::string line;
        while (line.size() < (1u << 20) - 64 + Below(128)) AppendLine(line);
        for (char& c : line) {
          if (c == '\r' || c == '\n') c = ' ';
        }
        carry += line + "\n";
      }
    }
    std::memcpy(chunk.data(), carry.data(), chunk.size());
    carry.erase(0, chunk.size());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr,
                 "usage: %s text|ascii|utf8|plain|esctext|escx|escE|escrandom|random|onebyte|lf|longlines MIB FILE\n",
                 argv[0]);
    return 2;
  }
  std::string kind = argv[1];
  size_t mib = std::strtoul(argv[2], nullptr, 10);
  FILE* out = std::fopen(argv[3], "wb");
  if (out == nullptr) {
    std::perror(argv[3]);
    return 1;
  }
  std::vector<uint8_t> chunk(1 << 20);
  std::string carry;
  for (size_t i = 0; i < mib; ++i) {
    Fill(kind, chunk, carry);
    // The file ends between characters: a lead byte cut off becomes a blank.
    if (kind == "utf8" && i + 1 == mib && (chunk.back() & 0xC0) == 0xC0) chunk.back() = ' ';
    if (std::fwrite(chunk.data(), 1, chunk.size(), out) != chunk.size()) {
      std::perror(argv[3]);
      return 1;
    }
  }
  if (std::fclose(out) != 0) {
    std::perror(argv[3]);
    return 1;
  }
  return 0;
}
