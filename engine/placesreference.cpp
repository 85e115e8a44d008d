// The plain places; what each kind means is in places.h.
#include "engine/placesreference.h"

#include <string_view>
#include <vector>

#include "engine/utf8sequence.h"

namespace engine {
namespace {

constexpr uint8_t LineFeed = 10, Return = 13, Tab = 9, Escape = 27, EndMark = 26;

// VT and FF count here because trailing runs include them; the indentation test in Lines accepts
// only blanks and HTs, so the two sets must stay apart.
bool White(uint8_t b) { return b == ' ' || b == Tab || b == 11 || b == 12; }

// Shared state of the passes below: In and Settings are set first, MapLines fills the tables, and
// the later passes add to Out.
struct Reference {
  std::span<const uint8_t> In;
  PlaceSettings Settings;
  FilePlaces Out;
  // Per byte: its line (from 1), its line's first byte, and its character
  // column where the line before it is well-formed UTF-8 (else -1); one
  // entry more for the end of the input.
  std::vector<int64_t> LineOf, StartOf, CharColumn;
  // Per line start: whether the whole line is well-formed, and its characters.
  std::vector<bool> LineWellFormed;
  std::vector<int64_t> LineChars;

  // j may equal the input's size, since the tables hold an entry for the end of the input.
  Place At(size_t j, int64_t length = 1) const {
    return {static_cast<int64_t>(j), LineOf[j], static_cast<int64_t>(j) - StartOf[j] + 1,
            CharColumn[j], length, 0};
  }
  // Counting goes on past the limit. The places kept are the first in input order only because
  // each pass walks forward.
  void Add(PlaceKind k, const Place& p) {
    KindPlaces& kp = Out[static_cast<size_t>(k)];
    kp.Count++;
    if (static_cast<int64_t>(kp.Places.size()) < Settings.Limit) kp.Places.push_back(p);
  }
};

void MapLines(Reference& r) {
  size_t n = r.In.size();
  r.LineOf.assign(n + 1, 0);
  r.StartOf.assign(n + 1, 0);
  r.CharColumn.assign(n + 1, -1);
  std::string_view text(reinterpret_cast<const char*>(r.In.data()), n);
  int64_t line = 1;
  size_t s = 0;
  // s == n still makes a line, so empty input and the end after a final LF have entries too.
  while (s <= n) {
    size_t e = s;
    while (e < n && r.In[e] != LineFeed) ++e;
    // The line's bytes [s, e), its LF at e where e < n.
    std::string_view body = text.substr(s, e - s);
    size_t j = 0;
    int64_t chars = 0;
    bool good = true;
    std::vector<int64_t> column(e - s + 1, -1);
    while (j < body.size()) {
      // Set before the sequence is judged, so the first ill-formed sequence of a line still has a
      // column and only what follows it gets -1. Continuation bytes keep -1: C3 A9 78 gives 1, -1,
      // 2, and 3 for the line's end.
      column[j] = good ? chars + 1 : -1;
      Utf8Sequence q = SequenceAt(body, j);
      if (!q.WellFormed) good = false;
      chars++;
      j += q.Length;
    }
    column[body.size()] = good ? chars + 1 : -1;
    for (size_t k = s; k <= e && k <= n; ++k) {
      r.LineOf[k] = line;
      r.StartOf[k] = static_cast<int64_t>(s);
      r.CharColumn[k] = column[k - s];
    }
    r.LineWellFormed.push_back(good);
    // One entry per line, in order; Lines walks the same lines and reads this by index.
    r.LineChars.push_back(good ? chars : static_cast<int64_t>(e - s));
    if (e >= n) break;
    s = e + 1;
    ++line;
  }
}

void ByteKinds(Reference& r) {
  size_t n = r.In.size();
  for (size_t j = 0; j < n; ++j) {
    uint8_t b = r.In[j];
    if (b == 0) r.Add(PlaceKind::Nul, r.At(j));
    if ((b >= 1 && b < 0x20 && b != Tab && b != LineFeed && b != Return && b != Escape &&
         b != EndMark) ||
        b == 0x7F)
      r.Add(PlaceKind::Control, r.At(j));
    if (b == Escape) r.Add(PlaceKind::Esc, r.At(j));
    if (b == EndMark) r.Add(PlaceKind::Sub, r.At(j));
    if (b > 127) r.Add(PlaceKind::High, r.At(j));
    bool lfNext = j + 1 < n && r.In[j + 1] == LineFeed;
    // In CR CR LF the first CR is lone and the second starts the pair; a CR as the last byte is
    // lone.
    if (b == Return) r.Add(lfNext ? PlaceKind::CrLf : PlaceKind::LoneCr, r.At(j, lfNext ? 2 : 1));
    if (b == LineFeed && (j == 0 || r.In[j - 1] != Return)) r.Add(PlaceKind::LoneLf, r.At(j));
  }
}

void Utf8Faults(Reference& r) {
  if (!r.Settings.Utf8) return;
  std::string_view text(reinterpret_cast<const char*>(r.In.data()), r.In.size());
  for (size_t j = 0; j < text.size();) {
    Utf8Sequence q = SequenceAt(text, j);
    if (!q.WellFormed) r.Add(PlaceKind::Utf8, r.At(j, static_cast<int64_t>(q.Length)));
    j += q.Length;
  }
}

void TrailingWhite(Reference& r) {
  size_t n = r.In.size();
  for (size_t a = 0; a < n;) {
    if (!White(r.In[a])) {
      ++a;
      continue;
    }
    size_t b = a;
    while (b < n && White(r.In[b])) ++b;
    if (b == n || r.In[b] == LineFeed || r.In[b] == Return)
      r.Add(PlaceKind::TrailingBlank, r.At(a, static_cast<int64_t>(b - a)));
    // Resuming after the run gives one place per run: blank, HT, LF yields a single place of
    // length 2.
    a = b;
  }
}

void Lines(Reference& r) {
  size_t n = r.In.size();
  int64_t longest = -1;
  Place longestAt;
  size_t index = 0;
  for (size_t s = 0; s <= n; ++index) {
    size_t e = s;
    while (e < n && r.In[e] != LineFeed) ++e;
    size_t w = s;
    while (w < e && (r.In[w] == ' ' || r.In[w] == Tab)) ++w;
    // A line of white space alone, even before CR LF, has no indentation. Blank, HT, x gives a
    // space-indent at column 1 and a tab-indent at column 2.
    if (w > s && w < e && r.In[w] != Return) {
      if (r.In[s] == ' ') r.Add(PlaceKind::SpaceIndent, r.At(s));
      for (size_t k = s; k < w; ++k) {
        if (r.In[k] == Tab) {
          r.Add(PlaceKind::TabIndent, r.At(k));
          break;
        }
      }
    }
    auto bytes = static_cast<int64_t>(e - s);
    // Strictly greater keeps the first of equal lines; starting from -1 lets an empty line ended
    // by LF count, with length 0.
    if (e < n && bytes > longest) {
      longest = bytes;
      longestAt = r.At(s, bytes);
    }
    // The limit is compared with characters, or bytes if the line is ill-formed, while Length
    // stays in bytes. The empty stretch after a final LF is no line here.
    if (r.Settings.MaxLine >= 0 && (e < n || e > s) && r.LineChars[index] > r.Settings.MaxLine) {
      Place p = r.At(s, bytes);
      p.Characters = r.LineChars[index];
      r.Add(PlaceKind::LongLine, p);
    }
    if (e >= n) break;
    s = e + 1;
  }
  if (longest >= 0) r.Add(PlaceKind::LongestLine, longestAt);
  if (n > 0 && r.In[n - 1] != LineFeed) r.Add(PlaceKind::NoFinalNewline, r.At(n, 0));
  if (n >= 3 && r.In[0] == 0xEF && r.In[1] == 0xBB && r.In[2] == 0xBF)
    r.Add(PlaceKind::Bom, r.At(0, 3));
}

}  // namespace

FilePlaces PlacesReference(std::span<const uint8_t> input, bool stopAtSub,
                           const PlaceSettings& settings) {
  Reference r;
  r.In = input;
  if (stopAtSub) {
    for (size_t j = 0; j < input.size(); ++j) {
      // The SUB itself stays in: for a, b, SUB, c the input becomes three bytes, and
      // no-final-newline lies at offset 3.
      if (input[j] == EndMark) {
        r.In = input.first(j + 1);
        break;
      }
    }
  }
  r.Settings = settings;
  // Must run before the other passes, whose calls to At read its tables. Those passes may run in
  // any order, as no two add to the same kind.
  MapLines(r);
  ByteKinds(r);
  Utf8Faults(r);
  TrailingWhite(r);
  Lines(r);
  return r.Out;
}

}  // namespace engine
