// The program's entry and driver: start-up in its fixed order, the settings
// of the run, and the phases one after the other.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "output/flags.h"
#include "params/params.h"
#include "platform/textstream.h"

namespace census {

// The options every writer is handed.
using OptionFlagSet = output::OptionFlagSet;

// The settings of the run, established by Initialise.
extern OptionFlagSet OptionFlags;
extern std::string InputName;   // empty: standard input; over a list, the list's name
extern std::string OutputName;  // empty: standard output
extern platform::TextStream ReportOutput;

// The program's command-line declaration with its defaults.
inline constexpr int16_t ParamCount = 2;
inline constexpr int16_t OptionCount = 8;
extern std::array<params::ParamDescriptor, ParamCount> ParamTable;
extern std::array<params::ParamDescriptor, OptionCount> OptionTable;

// What the run writes: the text report, or the census as one JSON document
// (--json anywhere before "--"), or the byte map (--map likewise); or, over
// a list of files (--files0-from=F), a line or a JSON document a file.
enum class ReportForm { Text, Json, Map, FileListText, FileListJson, Check };

struct CheckRun;

// Either ends the program (help shown, version written, a parameter error)
// or returns with the settings established, the input open and
// ReportOutput created; with --check, the check's run in `check`.
ReportForm Initialise(std::span<const std::string> args, CheckRun& check);

// The whole run; returns the exit code of an orderly end.
int RunProgram(int argc, char** argv);

}  // namespace census
