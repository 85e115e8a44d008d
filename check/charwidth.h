// How many columns a character takes on a terminal, as the GNU coding
// standards count a fault's column in UTF-8: 0 for combining marks and
// format characters, 2 for East Asian wide and fullwidth characters, 1 for
// every other. The tables were made from the Unicode Character Database
// (version 14.0: categories Mn, Me and Cf and the Hangul medial vowels and
// final consonants take none; East_Asian_Width W and F take two, with the
// planes of ideographs wide throughout), by tools/make-charwidth.py. Pure.
#pragma once

#include <cstdint>

namespace check {

int CharWidth(uint32_t code);

}  // namespace check
