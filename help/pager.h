// The help pager: shows the loaded help text a page at a time, a page being
// the lines between two ".PA" lines, until Esc is pressed.
#pragma once

namespace help {

// Pages HelpLines from LineIndex up to EndMark on the console (PgDn or N
// forward, PgUp or P back, Esc leaves). A page the terminal lost, to a stop
// or a change of the window's size, is drawn again. The screen is left as it
// stands.
void PageHelp();

// The line of keys at column 3 of row 25.
void WriteHelpFooter();

// Without a terminal: the help text as plain lines on standard output, each
// ".PA" line a line of one form feed, the highlight switches left out.
void WritePlainHelp();

}  // namespace help
