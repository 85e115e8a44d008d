// The column of a place as the GNU coding standards count it: from 1 at
// the start of its line, tab stops every 8, and in a UTF-8 file each
// character by its width (a byte that is no part of a well-formed sequence
// takes one). Also where the character after the first N of a line is, as
// the line-length rule counts characters (a CR is none, nor a byte order
// mark). Pure: the line's bytes come in pieces from the caller.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "check/utf8stream.h"

namespace check {

struct ColumnWalk {
  bool Utf8 = true;
  int64_t Offset = 0;  // of the next byte
  int64_t Column = 1;
  int64_t Chars = 0;
  Utf8Stream Seq;
  int64_t SeqStart = 0;
  int64_t Target = -1;  // the characters before the one sought, or -1
  int64_t FoundOffset = -1, FoundColumn = 0;
};

void StartWalk(ColumnWalk& walk, bool utf8, int64_t lineStart, int64_t target = -1);
void WalkBytes(ColumnWalk& walk, std::span<const uint8_t> bytes);
// The column of the next byte, a sequence left open counted byte by byte.
int64_t WalkColumn(const ColumnWalk& walk);

// The column just after `prefix`, the start of a line.
int64_t ColumnAfter(std::string_view prefix, bool utf8);

}  // namespace check
