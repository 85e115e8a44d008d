// The visible form of outside texts, and the report stream's two ways of
// writing at a terminal and elsewhere.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "platform/fatal.h"
#include "platform/textstream.h"
#include "platform/visibletext.h"
#include "tests/pty_launcher.h"
#include "tests/scratch_dir.h"
#include "tests/scratch_dir.h"

namespace {

struct VisibleCase {
  const char* What;
  std::string Text;
  std::string Visible;
};

TEST(VisibleText, ControlsAndBrokenUtf8AreEscapedValidTextStays) {
  const VisibleCase cases[] = {
      {"plain", "notes/letter.txt", "notes/letter.txt"},
      {"empty", "", ""},
      {"clear screen", "a\x1b[2Jb", "a\\x1B[2Jb"},
      {"bell, tab, CR, LF", "\a\t\r\n", "\\x07\\x09\\x0D\\x0A"},
      {"NUL and DEL", std::string("x\0y\x7f", 4), "x\\x00y\\x7F"},
      {"lone CSI byte", "a\x9b" "2J", "a\\x9B2J"},
      {"lead byte third", "\xe2\x82\xc3\xa6", "\\xE2\\x82\xc3\xa6"},
      {"lead byte fourth", "\xf0\x9f\x98\xc3\xa6", "\\xF0\\x9F\\x98\xc3\xa6"},
      {"national letters", "Bl\xc3\xa5" "b\xc3\xa6r-\xc3\xb8l", "Bl\xc3\xa5" "b\xc3\xa6r-\xc3\xb8l"},
      {"three and four bytes", "\xe2\x82\xac \xf0\x9f\x98\x80", "\xe2\x82\xac \xf0\x9f\x98\x80"},
      {"code page 865 letters", "\x86\x91\x9b", "\\x86\\x91\\x9B"},
      {"lead byte without its tail", "\xc3(", "\\xC3("},
      {"cut at the end", "ab\xe2\x82", "ab\\xE2\\x82"},
      {"overlong slash", "\xc0\xaf", "\\xC0\\xAF"},
      {"overlong three bytes", "\xe0\x80\xaf", "\\xE0\\x80\\xAF"},
      {"surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
      {"last below the surrogates", "\xed\x9f\xbf", "\xed\x9f\xbf"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      {"U+10FFFF", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
      {"bytes never in UTF-8", "\xf5\xff\xfe", "\\xF5\\xFF\\xFE"},
      {"lone continuation, then a letter", "\x80" "a", "\\x80a"},
      {"a backslash is itself", "a\\x1B", "a\\x1B"},
  };
  for (const VisibleCase& c : cases) {
    EXPECT_EQ(platform::VisibleText(c.Text), c.Visible) << c.What;
  }
}

TEST(VisibleText, StopsBeforeAnEscapeOrCharacterThatDoesNotFit) {
  std::array<char, 6> out{};
  // "a" and "\x1B" take 5 bytes; the next escape needs 4 more.
  size_t used = platform::WriteVisible("a\x1b\x1b", out);
  EXPECT_EQ(std::string(out.data(), used), "a\\x1B");
  // A character of three bytes is not cut either.
  used = platform::WriteVisible("abcd\xe2\x82\xac", out);
  EXPECT_EQ(std::string(out.data(), used), "abcd");
  EXPECT_EQ(platform::WriteVisible("\x1b", std::span<char>()), 0u);
}

// What a stream bound to a pipe writes, at a terminal or not.
std::string StreamOutput(bool atTerminal, void (*write)(platform::TextStream&)) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  platform::TextStream stream;
  platform::StreamBind(stream, fds[1], true);
  stream.AtTerminal = atTerminal;
  write(stream);
  platform::StreamClose(stream);
  std::string bytes;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(n));
  ::close(fds[0]);
  return bytes;
}

void WriteSamples(platform::TextStream& s) {
  platform::StreamWriteCharacters(s, "\x86  ");
  platform::StreamWriteCharacters(s, "SOH");
  platform::StreamWriteCharacters(s, "\x9b\xff~");
  platform::StreamWrite(s, "|\x86|");
  platform::StreamWriteOutsideText(s, "/tmp/a\x1b[2J\x9b\xc3\xa5");
}

TEST(ReportStream, GlyphsAndVisibleTextOnlyAtATerminal) {
  EXPECT_EQ(StreamOutput(false, WriteSamples), "\x86  SOH\x9b\xff~|\x86|/tmp/a\x1b[2J\x9b\xc3\xa5");
  // U+00E5 for 86h, U+00F8 for 9Bh, U+00A0 for FFh; ordinary writes stay raw.
  EXPECT_EQ(StreamOutput(true, WriteSamples),
            "\xc3\xa5  SOH\xc3\xb8\xc2\xa0~|\x86|/tmp/a\\x1B[2J\\x9B\xc3\xa5");
}

TEST(ReportStream, BindingIsNeverAtATerminalAndAFileIsNot) {
  platform::TextStream stream;
  stream.AtTerminal = true;
  platform::StreamBind(stream, STDOUT_FILENO, false);
  EXPECT_FALSE(stream.AtTerminal);
  testing_support::ScratchDir scratch;
  platform::StreamCreate(stream, scratch.File("report.txt"));
  EXPECT_FALSE(stream.AtTerminal);
  platform::StreamClose(stream);
}

std::string ReadAvailable(int fd) {
  ::fcntl(fd, F_SETFL, O_NONBLOCK);
  std::string bytes;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(n));
  return bytes;
}

// The line of a fatal error that names something from outside, with
// standard output and standard error on the given descriptors.
void EndWithFatalErrorOn(int out, int err) {
  ::dup2(out, 1);
  ::dup2(err, 2);
  platform::FatalError(5, "open a\x1b[2J\x9b");
}

// The line goes to standard error, escaped only when that is a terminal,
// whatever standard output is.
TEST(RuntimeErrorLine, OnStandardErrorVisibleOnlyAtATerminal) {
  const std::string visible = "Runtime error 005 at open a\\x1B[2J\\x9B.\r\n";
  const std::string raw = "Runtime error 005 at open a\x1b[2J\x9b.\r\n";
  for (bool errorAtTerminal : {true, false}) {
    SCOPED_TRACE(errorAtTerminal ? "standard error a terminal" : "standard output a terminal");
    testing_support::Pty pty = testing_support::OpenPty(25, 80, true);
    ASSERT_GE(pty.Master, 0);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    if (errorAtTerminal) {
      EXPECT_EXIT(EndWithFatalErrorOn(fds[1], pty.Slave), ::testing::ExitedWithCode(5), "");
    } else {
      EXPECT_EXIT(EndWithFatalErrorOn(pty.Slave, fds[1]), ::testing::ExitedWithCode(5), "");
    }
    ::close(fds[1]);
    EXPECT_EQ(ReadAvailable(pty.Master), errorAtTerminal ? visible : "");
    EXPECT_EQ(ReadAvailable(fds[0]), errorAtTerminal ? "" : raw);
    ::close(fds[0]);
    testing_support::ClosePty(pty);
  }
}

}  // namespace
