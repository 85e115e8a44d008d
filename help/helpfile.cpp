/*
 * Finds the help file, loads it into a heap store of line slots and hands that store to the pager
 * or to the plain writer. ShowHelp drives the run: it settles the name, begins the console, checks
 * that the file opens, takes the store, loads it and gives it back. Loading goes byte by byte
 * through a block reader, and the end mark travels as decimal text in slot 0 before it becomes
 * EndMark. The name, the store and the paging position are globals shared with the pager, so the
 * order of these steps matters.
 */
#include "help/helpfile.h"

#include <algorithm>
#include <new>

#include "help/pager.h"
#include "national/environment.h"
#include "platform/console.h"
#include "platform/fatal.h"
#include "platform/files.h"
#include "platform/visibletext.h"

namespace help {

std::string HelpFileName;
HelpLineStore* HelpLines = nullptr;
int16_t LineIndex = 1;
int16_t EndMark = 1;

namespace {

constexpr int EndOfFile = -1;
constexpr int EndOfText = 26;  // Ctrl-Z
constexpr char Cr = 13;
constexpr char Lf = 10;

// Where the messages go: the terminal, or standard error without one.
bool onTerminal = false;

void WriteMessageLine(std::string_view text) {
  if (onTerminal) {
    platform::WriteText(text);
    platform::WriteLineEnd();
  } else {
    std::string line(text);
    line += "\r\n";
    platform::WritePlainMessage(line);
  }
}

// The help file read a block at a time, with one byte of look-ahead.
struct HelpReader {
  int Fd = -1;
  std::array<char, 4096> Block{};
  size_t Position = 0;
  size_t Size = 0;
  // Set by a read of 0 bytes; from then on PeekByte no longer calls ReadSome.
  bool AtEnd = false;
};

// Refills the block only once it is used up, and leaves the byte in place for the next call. The
// unsigned cast keeps a byte 255 apart from EndOfFile, which is -1.
int PeekByte(HelpReader& r) {
  if (r.Position == r.Size && !r.AtEnd) {
    long n = platform::ReadSome(r.Fd, r.Block.data(), r.Block.size());
    if (n < 0) platform::FatalErrno(static_cast<int>(-n), "read help file");
    r.Position = 0;
    r.Size = static_cast<size_t>(n);
    r.AtEnd = n == 0;
  }
  if (r.Position == r.Size) return EndOfFile;
  return static_cast<unsigned char>(r.Block[r.Position]);
}

// Valid only after PeekByte has returned a byte: a step past Size would break the test for a
// used-up block.
void SkipByte(HelpReader& r) { ++r.Position; }

// Ctrl-Z is only peeked at, never skipped, so repeated calls keep giving true.
bool TextAtEnd(HelpReader& r) {
  int b = PeekByte(r);
  return b == EndOfFile || b == EndOfText;
}

// One line: its characters up to CR, Ctrl-Z or the end of the file, the
// first 80 of them kept; then its CR and an LF right after it.
void ReadLine(HelpReader& r, HelpLine& line) {
  std::array<char, HelpLineCapacity> text{};
  size_t length = 0;
  for (int b = PeekByte(r); b != EndOfFile && b != EndOfText && b != Cr; b = PeekByte(r)) {
    // Characters past the 80th are still skipped below, so a long line is cut and does not spill
    // into the next slot.
    if (length < text.size()) text[length++] = static_cast<char>(b);
    SkipByte(r);
  }
  SetLineText(line, std::string_view(text.data(), length));
  if (PeekByte(r) == Cr) {
    SkipByte(r);
    if (PeekByte(r) == Lf) SkipByte(r);
  }
}

bool HelpFileReadable(const std::string& name) {
  // An installed help file that the user may read but not write is present.
  int mode = platform::FileOpenMode;
  platform::FileOpenMode = platform::ModeReadOnly;
  bool exists = national::FileExists(name);
  // FileExists tests with the global mode, so the caller's mode is put back whatever the answer.
  platform::FileOpenMode = mode;
  return exists;
}

void ShowNoHelp() {
  std::string name = ReducedHelpName(HelpFileName);
  // On standard error the program's name must not act on a terminal.
  if (!onTerminal) name = platform::TextFor(platform::StandardError, name);
  std::string message = "No help available for command " + name + ". Press <RETURN>";
  if (!onTerminal) {
    WriteMessageLine(message);
    return;
  }
  platform::PlaceCursor(2, 25);
  WriteMessageLine(message);
  // The second test ends the wait when the keyboard can deliver no more keys.
  while (platform::ReadKey() != 13 && !platform::KeyboardEnded()) {
  }
}

void TakeLineStore() {
  HelpLines = new (std::nothrow) HelpLineStore();
  if (HelpLines == nullptr) platform::FatalError(platform::ErrorNoMemory, "allocate help lines");
}

void GiveLineStoreBack() {
  delete HelpLines;
  HelpLines = nullptr;
}

// Turns slot 0 back into a number, digit by digit: "201" goes 2, 20, 201. The slot must hold
// digits only, as ReadHelpFile writes it.
int16_t ReadEndMark(const HelpLine& slot) {
  int value = 0;
  for (char c : LineText(slot)) value = value * 10 + (c - '0');
  return static_cast<int16_t>(value);
}

[[noreturn]] void EndHelp(int exitCode) {
  // The console is ended first, because EndProgram does not come back.
  platform::ConsoleEnd();
  platform::EndProgram(exitCode);
}

}  // namespace

std::string_view LineText(const HelpLine& line) {
  return std::string_view(line.Text.data(), line.Length);
}

void SetLineText(HelpLine& line, std::string_view text) {
  size_t length = std::min(text.size(), HelpLineCapacity);
  std::copy_n(text.data(), length, line.Text.data());
  line.Length = static_cast<uint8_t>(length);
}

// For "/bin/a.b.c" the result is "/bin/a.b.HLP" without helpDir, and "/h/a.HLP" with helpDir
// "/h/".
std::string FormHelpFileName(std::string_view helpDir, std::string_view programPath) {
  size_t slash = programPath.rfind('/');
  size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  std::string_view directory = programPath.substr(0, nameStart);
  std::string_view name = programPath.substr(nameStart);
  // With HELPDIR the name ends at its first ".", beside the program at its
  // last; a name without "." gets one.
  size_t dot = helpDir.empty() ? name.rfind('.') : name.find('.');
  std::string stem(name.substr(0, dot == std::string_view::npos ? name.size() : dot));
  std::string result(helpDir.empty() ? directory : helpDir);
  result += stem;
  result += '.';
  result += HelpExtension;
  return result;
}

std::string InstalledHelpFileName(std::string_view programPath) {
  std::string beside = FormHelpFileName("", programPath);
  size_t nameStart = beside.rfind('/') + 1;  // npos + 1 is 0: no directory
  return beside.insert(nameStart, "../share/quilven/");
}

std::string LocateHelpFile(std::string_view helpDir, std::string_view programPath) {
  std::string name = FormHelpFileName(helpDir, programPath);
  // A name from helpDir is returned untested; ShowHelp checks it afterwards.
  if (!helpDir.empty() || HelpFileReadable(name)) return name;
  std::string installed = InstalledHelpFileName(programPath);
  return HelpFileReadable(installed) ? installed : name;
}

std::string ReducedHelpName(std::string_view helpFileName) {
  size_t slash = helpFileName.rfind('/');
  std::string_view name =
      slash == std::string_view::npos ? helpFileName : helpFileName.substr(slash + 1);
  size_t dot = name.rfind('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

bool ReadHelpFile(const std::string& name, HelpLineStore& lines) {
  HelpReader reader;
  reader.Fd = platform::OpenExisting(name, platform::ModeReadOnly);
  if (reader.Fd < 0) platform::FatalErrno(-reader.Fd, "open help file");
  int k = 1;
  bool fits = true;
  while (!TextAtEnd(reader)) {
    ReadLine(reader, lines[k]);
    ++k;
    // Keeps lines[k] within the store. After exactly 200 lines k is 201 and the text is at its
    // end, so the file fits; with more text the loop stops before slot 201 is touched.
    if (k > MaxHelpLines && !TextAtEnd(reader)) {
      fits = false;
      break;
    }
  }
  platform::CloseOrFail(reader.Fd, "close help file");
  // An empty file gives "1", equal to the starting LineIndex, so no page is shown.
  SetLineText(lines[0], std::to_string(k));
  return fits;
}

void LoadHelpLines() {
  if (!ReadHelpFile(HelpFileName, *HelpLines)) {
    WriteMessageLine("Internal HELP buffer too small (" + std::to_string(MaxHelpLines) + " lines)");
    GiveLineStoreBack();
    EndHelp(platform::ExitNoHelp);
  }
}

void ShowHelp() {
  // The pager moves LineIndex, so each call starts again from the first line.
  LineIndex = 1;
  if (HelpFileName.empty())
    HelpFileName = LocateHelpFile(national::GetEnvValue("HelpDir"), national::ProgramPath());
  // Must come before the first message, since onTerminal decides where WriteMessageLine writes.
  onTerminal = platform::ConsoleBegin();
  if (!HelpFileReadable(HelpFileName)) {
    ShowNoHelp();
    EndHelp(platform::ExitNoHelp);
  }
  TakeLineStore();
  LoadHelpLines();
  EndMark = ReadEndMark((*HelpLines)[0]);
  if (onTerminal) {
    PageHelp();
  } else {
    WritePlainHelp();
  }
  GiveLineStoreBack();
  platform::ConsoleEnd();
}

}  // namespace help
