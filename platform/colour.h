// Whether a stream may be given colour: only a terminal, and only when the
// user and the terminal's type allow it.
#pragma once

namespace platform {

// True when the environment (NAME=value strings ended by a null pointer)
// allows colour: NO_COLOR is not set at all (any value, the empty one
// included, turns colour off), and TERM is set and is not "dumb".
bool EnvironmentAllowsColour(char** environment);

// True when the descriptor is a terminal and the process environment allows
// colour.
bool ShowsColour(int fd);

}  // namespace platform
