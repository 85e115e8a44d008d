/*
 * Writes the section on places straight to the stream, in the order it is read: a heading, then
 * for each kind that occurs a line with its count, followed by its places. One index, the value of
 * PlaceKind, selects both the kind's entry in the places and its name, so the two tables must keep
 * the enum's order.
 */
#include "output/places.h"

#include <string>

namespace output {
namespace {

void Write(platform::TextStream& stream, std::string_view text) { platform::StreamWrite(stream, text); }

void EndLine(platform::TextStream& stream) { platform::StreamWriteLineEnd(stream); }

void WriteNumber(platform::TextStream& stream, int64_t n) { Write(stream, std::to_string(n)); }

// ", N WHAT" after a place.
void WriteFigure(platform::TextStream& stream, int64_t n, std::string_view what) {
  Write(stream, ", ");
  WriteNumber(stream, n);
  Write(stream, what);
}

// Gives a line such as "  a.txt:3:7: offset 42, character 6, 2 bytes"; what follows the offset
// depends on the place and its kind.
void WritePlace(platform::TextStream& stream, engine::PlaceKind kind, const engine::Place& p,
                std::string_view name) {
  using engine::PlaceKind;
  Write(stream, "  ");
  platform::StreamWriteOutsideText(stream, name);
  Write(stream, ":");
  WriteNumber(stream, p.Line);
  Write(stream, ":");
  WriteNumber(stream, p.Column);
  Write(stream, ": offset ");
  WriteNumber(stream, p.Offset);
  // A negative CharColumn means that there is no character column; one equal to the byte column
  // would only repeat it.
  if (p.CharColumn >= 0 && p.CharColumn != p.Column) {
    Write(stream, ", character ");
    WriteNumber(stream, p.CharColumn);
  }
  switch (kind) {
    case PlaceKind::Utf8:
    case PlaceKind::TrailingBlank:
      // A length of 1 goes unsaid here, whereas the line kinds below state theirs whatever it is.
      if (p.Length > 1) WriteFigure(stream, p.Length, " bytes");
      break;
    case PlaceKind::LongestLine:
      WriteFigure(stream, p.Length, " bytes");
      break;
    case PlaceKind::LongLine:
      WriteFigure(stream, p.Length, " bytes");
      if (p.Characters != p.Length) WriteFigure(stream, p.Characters, " characters");
      break;
    default:
      break;
  }
  EndLine(stream);
}

}  // namespace

void WritePlaces(platform::TextStream& stream, const engine::FilePlaces& places,
                 const engine::PlaceSettings& settings, std::string_view name) {
  EndLine(stream);
  bool any = false;
  // All counts are looked at before the heading, since the heading and the "none" line exclude
  // each other.
  for (const engine::KindPlaces& k : places) any = any || k.Count > 0;
  if (!any) {
    Write(stream, " Where: none of the kinds found");
    EndLine(stream);
    return;
  }
  Write(stream, " Where: FILE:LINE:COLUMN, from 1 (a line ends at LF), offset from 0");
  EndLine(stream);
  for (size_t i = 0; i < engine::PlaceKindCount; ++i) {
    const engine::KindPlaces& k = places[i];
    if (k.Count == 0) continue;
    auto kind = static_cast<engine::PlaceKind>(i);
    Write(stream, " ");
    Write(stream, engine::PlaceKindNames[i]);
    if (kind == engine::PlaceKind::LongLine) {
      Write(stream, " (over ");
      WriteNumber(stream, settings.MaxLine);
      Write(stream, ")");
    }
    Write(stream, ": ");
    // This is the kind's full count, while the loop below writes only the places kept: with a
    // limit of 1, five finds show 5 and a single place.
    WriteNumber(stream, k.Count);
    EndLine(stream);
    for (const engine::Place& p : k.Places) WritePlace(stream, kind, p, name);
  }
}

}  // namespace output
