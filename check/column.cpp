#include "check/column.h"

#include "check/charwidth.h"

namespace check {

namespace {

void CharStarts(ColumnWalk& w, int64_t at) {
  if (w.Target >= 0 && w.FoundOffset < 0 && w.Chars == w.Target) {
    w.FoundOffset = at;
    w.FoundColumn = w.Column;
  }
}

void OneByteChars(ColumnWalk& w, int64_t start, int count) {
  for (int k = 0; k < count; ++k) {
    CharStarts(w, start + k);
    ++w.Chars;
    ++w.Column;
  }
}

void PlainByte(ColumnWalk& w, uint8_t b, int64_t at) {
  if (b == '\r') {
    ++w.Column;
    return;
  }
  CharStarts(w, at);
  ++w.Chars;
  w.Column = b == '\t' ? (w.Column - 1) / 8 * 8 + 9 : w.Column + 1;
}

void Step(ColumnWalk& w, uint8_t b, int64_t at) {
  if (!w.Utf8) {
    PlainByte(w, b, at);
    return;
  }
  if (w.Seq.Need > 0) {
    Utf8Result r = FeedUtf8(w.Seq, b);
    if (r.Step == Utf8Step::Pending) return;
    if (r.Step == Utf8Step::Char) {
      if (r.Code == 0xFEFF && w.SeqStart == 0) return;  // the byte order mark
      CharStarts(w, w.SeqStart);
      ++w.Chars;
      w.Column += CharWidth(r.Code);
      return;
    }
    OneByteChars(w, w.SeqStart, w.Seq.Taken);
  }
  if (b < 0x80) {
    PlainByte(w, b, at);
    return;
  }
  w.SeqStart = at;
  if (FeedUtf8(w.Seq, b).Step == Utf8Step::IllFormed) OneByteChars(w, at, 1);
}

}  // namespace

void StartWalk(ColumnWalk& walk, bool utf8, int64_t lineStart, int64_t target) {
  walk = ColumnWalk{};
  walk.Utf8 = utf8;
  walk.Offset = lineStart;
  walk.Target = target;
}

void WalkBytes(ColumnWalk& walk, std::span<const uint8_t> bytes) {
  for (uint8_t b : bytes) Step(walk, b, walk.Offset++);
}

int64_t WalkColumn(const ColumnWalk& walk) {
  return walk.Column + (walk.Seq.Need > 0 ? walk.Seq.Taken : 0);
}

int64_t ColumnAfter(std::string_view prefix, bool utf8) {
  ColumnWalk walk;
  StartWalk(walk, utf8, 0);
  WalkBytes(walk, {reinterpret_cast<const uint8_t*>(prefix.data()), prefix.size()});
  return WalkColumn(walk);
}

}  // namespace check
