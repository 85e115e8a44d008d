// The 80x25 text console on the controlling terminal (/dev/tty).
//
// The help viewer reaches the screen and the keyboard only through these
// functions. The terminal is in raw mode only between ConsoleBegin and
// ConsoleEnd, and is given back on every way out of the program (the end,
// a fatal error, Ctrl-C, and the signals that end a process) and while the
// program is stopped (Ctrl-Z, SIGTSTP).
//
// Everything written goes into one screen buffer that is sent to the
// terminal when a key is read, when the console ends, and when it fills.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Brings the console layer up at program start: the break key handler, and
// the terminal's restore on every way out.
void ConsoleStartup();

// Takes the controlling terminal for the console: raw mode, keys one at a
// time. False when the process has no terminal; only the plain writes below
// serve then.
bool ConsoleBegin();

// Sends what is buffered and gives the terminal back the mode it had.
void ConsoleEnd();

// The text attribute: colour (foreground and blink, background kept), high
// and low intensity.
void SetTextColour(uint8_t colour);
void HighIntensity();
void LowIntensity();

// Clears the screen; the cursor goes to column 1 of row 1.
void ClearScreen();

// Columns 1 to 80, rows 1 to 25; a position outside the screen is ignored.
void PlaceCursor(int column, int row);

// Writes text at the cursor, wrapping after column 80 and scrolling past
// row 25. Bytes 7, 8, 10 and 13 act as controls; every other byte shows its
// code page 865 glyph.
void WriteText(std::string_view text);

// CR LF: column 1 of the next row.
void WriteLineEnd();

// Waits for a key. A plain key gives its code; an extended key gives 0, and
// its scan code on the next call. Ctrl-C ends the program as the break key;
// Ctrl-Z (the terminal's suspend key) gives the terminal back and stops the
// program until it is continued. Once the keyboard input has ended, every
// call gives Esc (27).
uint8_t ReadKey();

// ReadKey, but false, with no key read, when what the terminal shows must be
// drawn again first: the program came back from a stop, or the window
// changed its size. The next drawing then starts from the screen's clearing.
bool ReadKeyOrRedraw(uint8_t& key);

// True once the keyboard input has ended (the terminal hung up).
bool KeyboardEnded();

// Without a terminal: text for standard output and messages for standard
// error, the bytes of code page 865 shown as their glyphs in UTF-8.
void WritePlainText(std::string_view text);
void WritePlainMessage(std::string_view text);
// The pages of a text for standard output, as WritePlainText writes text,
// with a line of one form feed (a control, not a glyph) between each two.
void WritePlainPages(std::span<const std::string> pages);

}  // namespace platform
