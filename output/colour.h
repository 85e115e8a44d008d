// Whether the byte map may be given colour where it goes to a terminal:
// only when the user and the terminal's type allow it.
#pragma once

namespace output {

// True when the environment allows colour: NO_COLOR is not set at all (any
// value, the empty one included, turns colour off), and TERM is set and is
// not "dumb".
bool EnvironmentAllowsColour();

}  // namespace output
