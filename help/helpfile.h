// The help viewer's entry: finds the help file, loads it and pages it.
#pragma once

namespace help {

// Shows the help text; writes the no-help message when there is no help
// file. Ends the program itself when the help file is missing or too long.
void ShowHelp();

}  // namespace help
