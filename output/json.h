// The census as one JSON document, for scripts: every figure of the census,
// whatever the options that choose what the text report shows. The field
// names are part of the program's interface and stay as they are.
#pragma once

#include <string>
#include <string_view>

#include "engine/counters.h"
#include "engine/places.h"
#include "output/flags.h"

namespace output {

// What the document says of the input besides its counts.
struct JsonInput {
  std::string Path;            // as the report's header writes it
  bool StandardInput = false;  // no input name was given
  const engine::FilePlaces* Places = nullptr;  // with the WHERE option
};

// A document on lines with two-blank indents, or all on one line (a line
// of JSON Lines).
enum class JsonLayout { Indented, OneLine };

// The whole document: UTF-8, ending with a line feed. The Append forms add
// it to the end of text, so that a caller that reuses its text allocates
// nothing once the text has room for a document.
void AppendJsonDocument(std::string& text, const engine::CensusCounterSet& counters,
                        const OptionFlagSet& flags, const JsonInput& input, JsonLayout layout);
std::string JsonDocument(const engine::CensusCounterSet& counters, const OptionFlagSet& flags,
                         const JsonInput& input, JsonLayout layout = JsonLayout::Indented);

// The document of an input that could not be counted: the program, the
// version, the input and an error object with the error code and the
// system's reason.
void AppendJsonErrorDocument(std::string& text, const JsonInput& input, int code,
                             std::string_view reason, JsonLayout layout);

// The bytes as a JSON string literal, quotes included: well-formed UTF-8 as
// it stands, every byte that does not belong to a well-formed sequence as
// U+FFFD; quote, backslash and every control character (below 32, 127, and
// U+0080 to U+009F) escaped, so that the document can be shown at a
// terminal without a name acting on it.
void AppendJsonString(std::string& text, std::string_view bytes);
std::string JsonString(std::string_view bytes);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF, no sequence cut off).
bool IsWellFormedUtf8(std::string_view bytes);

// Two lower-case hexadecimal digits for every byte: the exact bytes of a
// path that is not UTF-8.
std::string HexOfBytes(std::string_view bytes);

}  // namespace output
