// The census as a picture: a 16 by 16 map of the byte values, rows by the
// high hexadecimal digit and columns by the low one, each cell the byte's
// glyph and its count, for a person who wants the shape of a file first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/counters.h"
#include "output/flags.h"
#include "platform/textstream.h"

namespace output {

// A count in at most four characters, rounded down, never up: empty for 0,
// 1 to 999 as they are, then one decimal below ten of a unit and whole
// units from ten on (1.0k, 1.9k, 12k, 999k, 1.0M, ... 9.2E), with the units
// k, M, G, T, P and E. A negative count shows as 0 does.
std::string CompactCount(int64_t count);

// How the map is written: colour only at a terminal that shows it; CR LF
// at a terminal, LF elsewhere, so that a redirected map pastes as text.
struct MapStyle {
  bool Colour = false;
  std::string_view LineEnd = "\n";
};

// Every line of the map after the one that names the input: the totals and
// line figures, the verdict with the UTF8 option, the column labels, the
// sixteen rows and the legend.
std::string ByteMapBody(const engine::CensusCounterSet& counters, const OptionFlagSet& flags,
                        const MapStyle& style);

// The whole map to the stream, the input's path as the report's header
// gives it, in its visible form wherever the map goes; in colour where the
// stream is a terminal that the environment lets show it.
void WriteByteMap(platform::TextStream& stream, std::string_view inputPath,
                  const engine::CensusCounterSet& counters, const OptionFlagSet& flags);

}  // namespace output
