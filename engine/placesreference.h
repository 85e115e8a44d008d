// The places of an input found the plain way, for the tests and the fuzz
// targets: the whole input at once, line by line, each rule read straight
// from its definition. Slow; the program does not link it.
#pragma once

#include <cstdint>
#include <span>

#include "engine/places.h"

namespace engine {

FilePlaces PlacesReference(std::span<const uint8_t> input, bool stopAtSub,
                           const PlaceSettings& settings);

}  // namespace engine
