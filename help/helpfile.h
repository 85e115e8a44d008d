// The help viewer's entry: forms the help file's name, loads the help text
// into the line store and pages it.
//
// The help file is a text file of at most 200 lines of at most 80
// characters: a CR ends a line (an LF right after it belongs to the line
// end; a lone LF is an ordinary character), a byte 26 ends the text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace help {

inline constexpr int MaxHelpLines = 200;
inline constexpr size_t HelpLineCapacity = 80;
inline constexpr std::string_view HelpExtension = "HLP";

// One slot of the line store: a text of at most 80 characters.
struct HelpLine {
  uint8_t Length = 0;
  std::array<char, HelpLineCapacity> Text{};
};

// Slots 1 to n hold the lines; slot 0 holds the end mark n + 1 in decimal.
using HelpLineStore = std::array<HelpLine, MaxHelpLines + 1>;

std::string_view LineText(const HelpLine& line);
// Keeps the first 80 characters.
void SetLineText(HelpLine& line, std::string_view text);

// The help file's name; formed by ShowHelp when empty, used unchanged
// otherwise.
extern std::string HelpFileName;

// The line store, taken from the heap once the help file has been found
// and given back when the paging ends; null otherwise.
extern HelpLineStore* HelpLines;

// The paging state ShowHelp sets up: the slot to be shown next, and the end
// mark (one past the last line).
extern int16_t LineIndex;
extern int16_t EndMark;

// Shows the help text. Without a help file, writes the no-help message and
// ends the program with exit code 1; a help file of more than 200 lines is
// reported and ends the program with exit code 1 as well.
void ShowHelp();

// The help file's name from the HELPDIR value and the program's path: the
// program file's name with its extension replaced by "HLP" (".HLP" added to
// a name without one), in HELPDIR when that is not empty, else beside the
// program.
std::string FormHelpFileName(std::string_view helpDir, std::string_view programPath);

// Where an install puts the help file: the same name in ../share/quilven/
// from the program's directory.
std::string InstalledHelpFileName(std::string_view programPath);

// The help file ShowHelp reads: in HELPDIR when that is not empty; else
// beside the program (so a build tree keeps working), or failing that where
// an install puts it. The name beside the program when neither is readable.
std::string LocateHelpFile(std::string_view helpDir, std::string_view programPath);

// The help file's bare name for the no-help message: no directories, no
// extension.
std::string ReducedHelpName(std::string_view helpFileName);

// Reads the named help file into lines and writes the end mark into slot 0.
// False when the file holds more than 200 lines. A failure to open, read or
// close the file is a fatal input/output error.
bool ReadHelpFile(const std::string& name, HelpLineStore& lines);

// Reads HelpFileName into HelpLines; on overflow writes the message and ends
// the program.
void LoadHelpLines();

}  // namespace help
