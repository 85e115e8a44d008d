// The places of what the census found (the WHERE option): the report's
// section after the verdict, one line a kind and one a place, each place
// as NAME:LINE:COLUMN: as compilers and grep -n write theirs.
#pragma once

#include <string_view>

#include "engine/places.h"
#include "platform/textstream.h"

namespace output {

// name: the input as the places name it (outside text: written as such).
// Kinds that do not occur are left out.
void WritePlaces(platform::TextStream& stream, const engine::FilePlaces& places,
                 const engine::PlaceSettings& settings, std::string_view name);

}  // namespace output
