// The program's command-line declaration: its positional parameters and
// options with their defaults. Kept apart from the driver so that the
// parser's fuzz target can use the very same tables.
#include "census/driver.h"

namespace census {

std::array<params::ParamDescriptor, ParamCount> ParamTable{{
    {params::ExistingFile, false, "I", 0, ""},
    // The report file keeps the case it was typed in: this file system tells
    // upper from lower case.
    {params::Text, false, "O", 0, ""},
}};

std::array<params::ParamDescriptor, OptionCount> OptionTable{{
    {params::OnOff, false, "ESCLIST", 0, "OFF"},
    {params::OnOff, false, "DETAILS", 0, "ON"},
    {params::OnOff, false, "C1", 0, "OFF"},
    {params::OnOff, false, "SUB", 0, "OFF"},
    {params::OnOff, false, "TOTAL", 0, "OFF"},
    {params::OnOff, false, "UTF8", 0, "OFF"},
    {params::OnOff, false, "KIND", 0, "OFF"},
    {params::OnOff, false, "WHERE", 0, "OFF"},
}};

}  // namespace census
