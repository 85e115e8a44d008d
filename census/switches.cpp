/*
 * Sorts a command line into the switches handled here and the arguments left for others.
 * TakeOwnSwitches looks up each dashed argument in one table, whose entry records the switch in
 * GivenSwitches, and returns the rest in their original order. Number values are kept as text at
 * that stage; PlaceCountOf and MaxLineOf check and convert them when called, so a bad number is
 * reported only then. Bad input ends in a parameter error and does not return a failure value.
 */
#include "census/switches.h"

#include "params/params.h"

namespace census {

// An entry marked true has no function to call, so the caller must deal with it before it reaches
// Take.
const std::array<KnownSwitch, 12> KnownSwitches{{
    {"--json", false, [](GivenSwitches& g, std::string_view) { g.Json = true; }},
    {"--map", false, [](GivenSwitches& g, std::string_view) { g.Map = true; }},
    {"--files0-from=", false,
     [](GivenSwitches& g, std::string_view list) {
       // The flag is kept apart from the text, so that a switch given with an empty value still
       // counts as given.
       g.FileList = true;
       g.FileListName = list;
     }},
    {"--check", false, [](GivenSwitches& g, std::string_view) { g.Check = true; }},
    {"--rules=", false,
     [](GivenSwitches& g, std::string_view list) {
       g.RulesGiven = true;
       g.Rules = list;
     }},
    {"--places=", false,
     [](GivenSwitches& g, std::string_view k) {
       g.PlacesGiven = true;
       g.Places = k;
     }},
    {"--format=", false,
     [](GivenSwitches& g, std::string_view form) {
       g.FormatGiven = true;
       g.Format = form;
     }},
    {"--max-line=", false,
     [](GivenSwitches& g, std::string_view n) {
       g.MaxLineGiven = true;
       g.MaxLine = n;
     }},
    {"--no-editorconfig", false, [](GivenSwitches& g, std::string_view) { g.NoEditorConfig = true; }},
    {"--help", true, nullptr},
    {"-h", true, nullptr},
    {"--version", true, nullptr},
}};

namespace {

const KnownSwitch* FindSwitch(std::string_view arg, std::string_view& value) {
  for (const KnownSwitch& s : KnownSwitches) {
    // A name ending in "=" matches as a prefix, any other only whole: "--places" and "--json=1"
    // both match nothing.
    if (s.Name.ends_with('=') ? arg.starts_with(s.Name) : arg == s.Name) {
      // For "--places=25" the value is "25", past the 9 characters of the name; a switch without
      // "=" gets an empty one.
      value = arg.substr(s.Name.ends_with('=') ? s.Name.size() : arg.size());
      return &s;
    }
  }
  return nullptr;
}

// The error comes before the parser has run, in its form all the same.
[[noreturn]] void RefuseSwitch(const std::string& arg, const char* why) {
  params::ErrorPrefix = "Parameters: ";
  params::ReportParamError(why + arg);
}

// Decimal digits alone, from low to high; a parameter error otherwise.
int64_t NumberOf(const std::string& switchName, const std::string& text, int64_t low, int64_t high) {
  int64_t value = 0;
  // Ten digits at most keep the sum far inside 64 bits. Leading zeros count towards the ten.
  bool digits = !text.empty() && text.size() <= 10;
  for (char c : text) {
    if (c < '0' || c > '9') digits = false;
    if (digits) value = value * 10 + (c - '0');
  }
  if (!digits || value < low || value > high) {
    params::ErrorPrefix = "Parameters: ";
    params::ReportParamError(switchName + " must be a number from " + std::to_string(low) + " to " +
                             std::to_string(high) + ": " + text);
  }
  return value;
}

}  // namespace

int64_t PlaceCountOf(const GivenSwitches& given) {
  return given.PlacesGiven ? NumberOf("--places=", given.Places, 1, 1000000) : 1;
}

int64_t MaxLineOf(const GivenSwitches& given) {
  // -1 lies below the accepted range, so it can only mean that no limit was given.
  return given.MaxLineGiven ? NumberOf("--max-line=", given.MaxLine, 1, 1000000000) : -1;
}

std::vector<std::string> TakeOwnSwitches(std::span<const std::string> args, GivenSwitches& given) {
  std::vector<std::string> rest;
  bool optionsEnded = false;
  // Starts from the defaults, so nothing stays from an earlier call; of a repeated value switch
  // the last one wins.
  given = GivenSwitches{};
  for (const std::string& arg : args) {
    if (arg == "--") optionsEnded = true;
    // The first "--" is itself passed on, and so is everything after it, dashes or not. A single
    // "-" is too short to be a switch.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-' || arg == "--") {
      rest.push_back(arg);
      continue;
    }
    std::string_view value;
    const KnownSwitch* known = FindSwitch(arg, value);
    if (known == nullptr) RefuseSwitch(arg, "Unknown switch: ");
    if (known->Alone) {
      // Alone, it was acted on before; what comes here alone is a name
      // (a file "-h" that exists), as the help's rule has it.
      if (args.size() == 1) {
        rest.push_back(arg);
        continue;
      }
      RefuseSwitch(arg, "Switch must be given alone: ");
    }
    known->Take(given, value);
  }
  return rest;
}

}  // namespace census
