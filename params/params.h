// The parameter parser: a program declares its positional parameters and
// options as tables of descriptors; one call splits and checks the command
// line, and the first fault ends the program with one message line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace params {

enum ParamKind : uint8_t {
  OnOff = 0,
  Number = 1,
  Text = 2,
  UpperText = 3,
  ExistingFile = 4,
};

struct ParamDescriptor {
  uint8_t Kind = OnOff;
  bool Given = false;
  std::string Name;   // options: the full name in upper case
  int32_t Num = 0;    // kind Number: the converted value
  std::string Value;  // the default before parsing, the accepted value after
};

// "Environment: " until ParseCommandLine runs, "Parameters: " from then on.
extern std::string ErrorPrefix;
// Every option piece of the command line, in order, each beginning with "/".
extern std::string OptionText;

// Parses the arguments (argv without the program name, used as they come)
// against the tables. Returns only when every argument was accepted.
// Because "/" also separates directories, "--" ends the options, and an
// argument that names an existing file, or a name in an existing directory,
// is a positional parameter taken whole. Files are tested read only; the
// caller's FileOpenMode is put back.
void ParseCommandLine(std::span<const std::string> args, ParamDescriptor* paramTable,
                      int16_t paramCount, ParamDescriptor* optionTable, int16_t optionCount);

// Parses an option text ("/NAME:value/NAME...", all of it) against the
// option table. Its error lines carry whatever
// ErrorPrefix holds at the time.
void ParseOptions(std::string_view text, ParamDescriptor* optionTable, int16_t optionCount);

// The number of the one option that name abbreviates; 0 for none, -1 for
// more than one. Works on the table ParseOptions was given.
int16_t FindOption(std::string_view name);

// Writes ErrorPrefix and the message as one line on standard error and ends
// the program with the parameter error's exit code.
[[noreturn]] void ReportParamError(std::string_view message);

// The number conversion of kind Number: decimal, or hexadecimal after "$".
// False (and value 0) when the text is not a valid number.
bool ConvertNumber(std::string_view text, int32_t& value);

}  // namespace params
