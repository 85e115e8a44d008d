// The run of --check: the files named on the command line (or in the list
// of --files0-from=) checked against their rules on the file workers of a
// run over many files, every fault on standard output in the order of the
// names, and an exit status a pipeline can trust.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "census/checkfile.h"
#include "census/switches.h"

namespace census {

struct CheckRun {
  CheckSettings Settings;
  std::vector<std::string> Names;  // as given, directories walked; unused with a list
  WalkedNames Walked;              // what the walks said of their names
  bool FromList = false;
  std::string ListName;  // "-": standard input
};

// The run the switches and the other arguments ask for, the directories
// among the names walked. Any fault of the command line (an unknown rule
// or form, a directory named where this build walks none, no name at all)
// is a parameter error that ends the program before a file is read.
CheckRun TakeCheckRun(std::span<const std::string> rest, const GivenSwitches& given);

// Returns the exit status: 0 when every file keeps its rules, 1 when a
// fault was found, 2 when a file could not be checked.
int RunCheck(const CheckRun& run);

}  // namespace census
