// Ctrl-C as the break key. Outside the help pager the terminal is in its own
// mode, so Ctrl-C arrives as SIGINT; the handler only notes it, and the
// program acts on it at the next console read or write and between input
// blocks of the census.
#pragma once

namespace platform {

// Installs the SIGINT handler (without SA_RESTART, so that a read waiting on
// a pipe or a terminal returns and the break is noticed at once), unless
// SIGINT was ignored at start: then it stays ignored.
void InstallBreakHandler();

// True once Ctrl-C has been pressed.
bool BreakRequested();

// Notes a break seen by other means (the byte 3 read in raw mode).
void RequestBreak();

// Ends the program after a break: "^C" and a line end on the terminal (on
// standard error when there is none), exit code 255. Where the terminal
// itself echoed the Ctrl-C as "^C", only the line end is added.
[[noreturn]] void EndByBreak();

// Calls EndByBreak when a break is pending.
void CheckBreak();

}  // namespace platform
