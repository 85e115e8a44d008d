// The glyphs of code page 865, as the PC text screen shows every byte, and
// their UTF-8 form for the terminal.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace platform {

// The Unicode character that shows the glyph of each code page 865 byte.
// Codes below 32 and 127 have the PC's picture glyphs; code 0 shows as a
// blank. None of them is a control character.
extern const std::array<char32_t, 256> Cp865Glyphs;

// The bytes that act on the cursor instead of showing a glyph: bell,
// backspace, line feed and carriage return.
bool IsConsoleControl(uint8_t code);

// Appends the UTF-8 form of a character.
void AppendUtf8(std::string& out, char32_t c);

// Appends the glyph of one code page 865 byte in UTF-8.
inline void AppendGlyph(std::string& out, uint8_t code) { AppendUtf8(out, Cp865Glyphs[code]); }

}  // namespace platform
