// The input reader and the census of its bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "census/census.h"
#include "census/reference.h"
#include "census/driver.h"
#include "tests/census_support.h"
#include "tests/counters_compare.h"

namespace {

using census::BlockSize;
using engine::CR;
using engine::ESC;
using engine::LF;
using engine::SUB;

// The minimum expected when no line was ended: no real length is larger, so the first one found
// can only lower it. The matching maximum is -1.
constexpr int64_t NoLine = std::numeric_limits<int64_t>::max();

TEST(InputReader, LooksAheadAcrossTheBlockBoundary) {
  censustest::ScratchDir dir;
  // The second block holds a single byte. 'L' ends the first block and 'F' is all of the second,
  // so a byte taken from the wrong block shows.
  std::string bytes(BlockSize + 1, 'x');
  bytes[BlockSize - 1] = 'L';
  bytes[BlockSize] = 'F';
  censustest::WriteFileBytes(dir.File("in"), bytes);
  census::OpenInput(dir.File("in"));
  uint8_t c = 0;
  // Hands out BlockSize - 1 bytes, which leaves 'L' as the only byte of the first block still to
  // come.
  for (size_t i = 0; i + 1 < BlockSize; ++i) ASSERT_TRUE(census::ReadNextChar(c));
  ASSERT_TRUE(census::PeekNextChar(c));
  EXPECT_EQ(c, 'L');
  ASSERT_TRUE(census::ReadNextChar(c));
  EXPECT_EQ(c, 'L');
  // The last byte of the first block is out: the second block is in.
  ASSERT_TRUE(census::PeekNextChar(c));
  EXPECT_EQ(c, 'F');
  ASSERT_TRUE(census::ReadNextChar(c));
  EXPECT_EQ(c, 'F');
  // Neither a byte of the input nor zero, so the 0 expected below must have been stored by the
  // failing peek itself.
  c = 99;
  EXPECT_FALSE(census::PeekNextChar(c));
  EXPECT_EQ(c, 0);
  EXPECT_FALSE(census::ReadNextChar(c));
  EXPECT_FALSE(census::ReadNextChar(c));  // and stays exhausted
  census::CloseInput();
}

TEST(InputReader, EmptyInputHasNothingToHandOut) {
  censustest::ScratchDir dir;
  censustest::WriteFileBytes(dir.File("in"), "");
  census::OpenInput(dir.File("in"));
  uint8_t c = 7;
  EXPECT_FALSE(census::PeekNextChar(c));
  EXPECT_EQ(c, 0);
  EXPECT_FALSE(census::ReadNextChar(c));
  census::CloseInput();
}

// EXPECT_EXIT runs the statement in a child process, so the fatal exit ends that child and the
// test goes on.
TEST(InputReaderDeathTest, InputThatCannotBeOpenedIsFatal) {
  censustest::ScratchDir dir;
  // The line goes to standard error; the exit code is the errno.
  EXPECT_EXIT(census::OpenInput(dir.File("missing")), testing::ExitedWithCode(ENOENT),
              "Runtime error 002 at open input\\.");
  // Linux lets a directory be opened for reading, so a successful open alone does not prove the
  // input usable. The error has to come out of OpenInput, as no byte is asked for here.
  EXPECT_EXIT(census::OpenInput(dir.Path), testing::ExitedWithCode(EISDIR),
              "Runtime error 021 at open input\\.");
}

// What a census of one input must give, counter by counter.
struct CensusCase {
  const char* Name;
  std::string Input;
  bool Sub;
  int64_t Chars;  // sum of CharCount
  int64_t EscChars;
  int64_t CrLf;
  // Lengths count the bytes before the LF, a CR among them: A CR LF gives 2. Bytes after the last
  // LF make no line.
  int64_t Min, Max;
  // Pairs do not overlap. In ESC ESC ESC A the first two ESCs form one pair and the third pairs
  // with A, so ESC and 'A' each count 1.
  std::vector<std::pair<uint8_t, int64_t>> Followers;  // the non-zero EscFollowerCount
};

std::string Block(size_t n, char fill = 'x') { return std::string(n, fill); }

std::vector<CensusCase> CensusCases() {
  const std::string esc(1, '\x1b');
  // In the cases across blocks the fill puts the piece on the boundary: BlockSize - 1 fill bytes
  // and then CR LF leave the CR last in the first block, with BlockSize + 1 bytes in all and a
  // line of BlockSize. With the SUB stop on, the SUB itself is still counted, also as a follower
  // of ESC, and nothing after it is.
  return {
      {"empty", "", false, 0, 0, 0, NoLine, -1, {}},
      {"A CR LF", "A\r\n", false, 3, 0, 1, 2, 2, {}},
      {"two LF", "\n\n", false, 2, 0, 0, 0, 0, {}},
      {"CR last: no pair, no line", "A\r", false, 2, 0, 0, NoLine, -1, {}},
      {"CR LF across blocks", Block(BlockSize - 1) + "\r\n", false, BlockSize + 1, 0, 1,
       static_cast<int64_t>(BlockSize), static_cast<int64_t>(BlockSize), {}},
      {"ESC ESC", esc + esc + "\n", false, 3, 2, 0, 2, 2, {{ESC, 1}}},
      {"ESC ESC ESC A", esc + esc + esc + "A", false, 4, 3, 0, NoLine, -1, {{ESC, 1}, {'A', 1}}},
      {"ESC last", "A" + esc, false, 2, 1, 0, NoLine, -1, {}},
      {"ESC LF: counted, then the line ends", esc + "\n", false, 2, 1, 0, 1, 1, {{LF, 1}}},
      {"ESC CR LF: the CR acts as a CR", esc + "\r\n", false, 3, 1, 1, 2, 2, {{CR, 1}}},
      {"ESC SUB with the SUB stop", esc + "\x1a" + "A\n", true, 2, 1, 0, NoLine, -1, {{SUB, 1}}},
      {"SUB on: stop after it", "AB\x1a\nC\n", true, 3, 0, 0, NoLine, -1, {}},
      {"SUB off: ordinary", "AB\x1a\nC\n", false, 6, 0, 0, 1, 3, {}},
      {"ESC ESC across blocks", Block(BlockSize - 1) + esc + esc + "\n", false, BlockSize + 2, 2, 0,
       static_cast<int64_t>(BlockSize + 1), static_cast<int64_t>(BlockSize + 1), {{ESC, 1}}},
      {"ESC ESC ESC with the third in the next block", Block(BlockSize - 2) + esc + esc + esc + "Q",
       false, BlockSize + 2, 3, 0, NoLine, -1, {{ESC, 1}, {'Q', 1}}},
      {"SUB last of a block with the stop", Block(BlockSize - 1) + "\x1a\n", true, BlockSize, 0, 0,
       NoLine, -1, {}},
      // The minimum is the true shortest line, not capped at 32767.
      {"only long lines", Block(40000) + "\n" + Block(50000) + "\n", false, 90002, 0, 0, 40000, 50000,
       {}},
      {"exactly two blocks", Block(2 * BlockSize - 1) + "\n", false, 2 * BlockSize, 0, 0,
       static_cast<int64_t>(2 * BlockSize - 1), static_cast<int64_t>(2 * BlockSize - 1), {}},
      {"length not a multiple of 128", Block(BlockSize + 129), false, BlockSize + 129, 0, 0, NoLine,
       -1, {}},
  };
}

void ExpectCounts(const CensusCase& c, const engine::CensusCounterSet& k, const char* which) {
  SCOPED_TRACE(std::string(c.Name) + " by " + which);
  int64_t chars = 0;
  for (int64_t n : k.CharCount) chars += n;
  EXPECT_EQ(chars, c.Chars);
  EXPECT_EQ(k.CharCount[ESC], c.EscChars);
  EXPECT_EQ(k.CrLfCount, c.CrLf);
  EXPECT_EQ(k.MinLineLength, c.Min);
  EXPECT_EQ(k.MaxLineLength, c.Max);
  // Starts as all zeros, so a count for a follower that the case does not list fails as well.
  std::array<int64_t, 256> followers{};
  for (auto [code, count] : c.Followers) followers[code] = count;
  EXPECT_EQ(k.EscFollowerCount, followers);
}

// Both censuses leave their result in the same CensusCounters, so each result is checked before
// the next census runs. The expected numbers are absolute: counts carried over from an earlier run
// would fail.
TEST(Census, EdgeCases) {
  censustest::ScratchDir dir;
  std::string path = dir.File("in");
  for (const CensusCase& c : CensusCases()) {
    censustest::WriteFileBytes(path, c.Input);
    // All flags are reset for each case, then Sub is set, so no case depends on the one before it.
    census::OptionFlags = {};
    census::OptionFlags.Sub = c.Sub;
    censustest::CensusOfFile(path);
    ExpectCounts(c, census::CensusCounters, "blocks");
    censustest::ReferenceCensusOfFile(path);
    ExpectCounts(c, census::CensusCounters, "bytes");
  }
}

// Standard input in place for the length of a test: a pipe fed by a thread
// in pieces of uneven size, as a pipe delivers them.
class PipedStandardInput {
 public:
  PipedStandardInput(std::string bytes, std::vector<size_t> pieces) {
    int ends[2];
    if (::pipe(ends) != 0) ADD_FAILURE() << "pipe";
    // Keeps the real standard input open under another descriptor, for the destructor to put back.
    saved_ = ::dup(STDIN_FILENO);
    ::dup2(ends[0], STDIN_FILENO);
    ::close(ends[0]);
    // The bytes are written from a thread because a pipe holds only a limited amount: writing them
    // all before the census reads would block. The thread owns the write end, and its close gives
    // the reader the end of input.
    writer_ = std::thread([fd = ends[1], bytes = std::move(bytes), pieces = std::move(pieces)] {
      size_t at = 0;
      for (size_t k = 0; at < bytes.size(); ++k) {
        // The piece sizes are used in turn and then again from the first; without sizes,
        // everything is offered in one write. The last piece is cut to the bytes left.
        size_t n = std::min(pieces.empty() ? bytes.size() : pieces[k % pieces.size()], bytes.size() - at);
        ssize_t written = ::write(fd, bytes.data() + at, n);
        if (written <= 0) break;
        // A write may take fewer bytes than offered, so the position moves by what was taken.
        at += static_cast<size_t>(written);
      }
      ::close(fd);
    });
  }
  ~PipedStandardInput() {
    // Joined before the old standard input comes back: that step closes the pipe's last read end,
    // and a writer still at work would then get SIGPIPE. The test must therefore have read the
    // pipe to its end, or a writer waiting on a full pipe never finishes.
    writer_.join();
    ::dup2(saved_, STDIN_FILENO);
    ::close(saved_);
  }

 private:
  int saved_ = -1;
  std::thread writer_;
};

TEST(Census, PipeOnStandardInputIsCountedWhole) {
  std::string bytes;
  for (int i = 0; i < 3 * static_cast<int>(BlockSize) + 77; ++i)
    bytes += static_cast<char>(i % 7 == 0 ? '\n' : (i % 11 == 0 ? '\r' : 'a'));
  // Puts a CR LF pair across the first block boundary, whatever the pattern gave there.
  bytes[BlockSize - 1] = '\r';
  bytes[BlockSize] = '\n';
  census::OptionFlags = {};
  engine::CensusCounterSet reference;
  {
    // The braces end each pipe's life before the next begins, so standard input is restored in
    // between.
    PipedStandardInput in(bytes, {1, 4095, 333, 20000, 7});
    census::OpenInput("");
    census::RunReferenceCensus();
    census::CloseInput();
    reference = census::CensusCounters;
  }
  {
    // Other piece sizes than in the first run, so the reads are cut at other places while the
    // counts must stay the same.
    PipedStandardInput in(bytes, {20481, 3, 10000});
    census::OpenInput("");
    census::RunCensus();
    census::CloseInput();
  }
  // The sum is compared with the input's own size, since bytes lost by both censuses alike would
  // not show in the comparison of the two.
  int64_t chars = 0;
  for (int64_t n : census::CensusCounters.CharCount) chars += n;
  EXPECT_EQ(chars, static_cast<int64_t>(bytes.size()));
  censustest::ExpectSameCounters(reference, census::CensusCounters, "piped");
  EXPECT_GE(reference.CrLfCount, 1);
}

}  // namespace
