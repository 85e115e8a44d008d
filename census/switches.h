// The program's own Unix-style switches: the one table of the arguments
// beginning with "-" that the program knows, and the taking of them out of
// the command line before the parameter parser sees it. Any other argument
// beginning with "-" before "--" is refused, so that a mistyped switch never
// becomes a file name (a report file created under the typo's name).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace census {

// What the switches of the command line asked for.
struct GivenSwitches {
  bool Json = false;  // the census as one JSON document
  bool Map = false;   // the byte map instead of the report
  bool FileList = false;     // a run over the files named in a list
  std::string FileListName;  // that list ("-": standard input)
  bool Check = false;           // the files checked against their rules
  bool RulesGiven = false;      // --rules=LIST
  std::string Rules;            // that list
  bool NoEditorConfig = false;  // the command line's and the default rules alone
  bool PlacesGiven = false;     // --places=K: the places kept of each kind
  std::string Places;
  bool FormatGiven = false;     // --format=gnu|github|sarif|json: the form of the faults
  std::string Format;
  bool MaxLineGiven = false;    // --max-line=N: the limit of a long line (WHERE)
  std::string MaxLine;
};

struct KnownSwitch {
  std::string_view Name;  // as typed; a name ending in "=" takes the rest of the argument
  // Only the whole command line: the help and the version. These are acted
  // on before the switches are taken out, and refused among other arguments.
  bool Alone;
  void (*Take)(GivenSwitches& given, std::string_view value);  // null for Alone ones
};

extern const std::array<KnownSwitch, 12> KnownSwitches;

// The number of --places=K (1 where it is not given), of the check and of
// the WHERE option; any other value than 1 to 1000000 is a parameter error.
int64_t PlaceCountOf(const GivenSwitches& given);
// The limit of --max-line=N (-1 where it is not given), 1 to 1000000000.
int64_t MaxLineOf(const GivenSwitches& given);

// The arguments without the switches before the first "--", which stays in
// for the parser. The first argument beginning with "-" that is no known
// switch (or one that must stand alone) is a parameter error naming it. A
// lone "-" is no switch: it stays a name, as the parser takes it.
std::vector<std::string> TakeOwnSwitches(std::span<const std::string> args, GivenSwitches& given);

}  // namespace census
