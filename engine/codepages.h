// The single-byte code pages the text's kind can name and the letter
// profiles of the languages they serve: process-wide tables made by
// tools/make-codepage-profiles.py (engine/codepage_profiles.inc) from
// glibc's iconv tables and the translated messages Debian ships.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace engine {

#include "engine/codepage_profiles.inc"

}  // namespace engine
