// Where each thing is: the first places of every kind of byte and line that
// the census names (a NUL, a lone CR, a trailing blank, a long line, ...),
// each with its byte offset, line and column, found while the census counts
// and exact on any split of the input.
//
// The public part (the kinds, their names, Place, KindPlaces, PlaceSettings,
// FilePlaces and PlacesOf) is what the report, the JSON document and the
// check build on; keep it stable. The rest is the range summary's part.
//
// How a split stays exact: a line belongs to the range that holds the LF
// before it (the first line to the range at the start of the input). A range
// skips the bytes before its first LF (the end of a line begun before it)
// and, after its last byte, is fed the bytes beyond its end until its last
// line ends (FeedPlacesBeyond). Every place is then found with its whole line
// before it in the same scan, and the join only moves offsets and lines on.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace engine {

struct CensusCounterSet;

enum class PlaceKind : uint8_t {
  Nul,             // 00h
  Control,         // 01h-1Fh but HT, LF, CR, ESC and SUB; and 7Fh
  Esc,
  Sub,
  High,            // a byte above 127
  LoneCr,          // a CR not followed by LF
  LoneLf,          // an LF not preceded by CR
  CrLf,            // the CR of a CR LF
  Utf8,            // an ill-formed UTF-8 sequence (maximal subpart), with the UTF8 option
  Bom,             // EF BB BF at the start
  TrailingBlank,   // blank, HT, VT or FF before a line end (CR or LF) or the end of the input
  TabIndent,       // a line whose leading white space (blanks and HTs) holds an HT
  SpaceIndent,     // a line whose leading white space begins with a blank
  LongestLine,     // the first longest line ended by LF (the census's longest line)
  LongLine,        // a line longer than the limit (PlaceSettings::MaxLine)
  NoFinalNewline,  // the input does not end with LF (the empty input excepted)
};
inline constexpr size_t PlaceKindCount = 16;

// The stable names: rule names of the check, member names of the JSON.
inline constexpr std::array<std::string_view, PlaceKindCount> PlaceKindNames{
    "nul",  "control",        "esc",          "sub",          "high",         "lone-cr",
    "lone-lf", "crlf",        "utf8",         "bom",          "trailing-blank", "tab-indent",
    "space-indent", "longest-line", "long-line", "no-final-newline"};

constexpr std::string_view NameOf(PlaceKind k) { return PlaceKindNames[static_cast<size_t>(k)]; }

// One place. Offset from 0 in the bytes counted; Line from 1, counted by LF
// (a lone CR ends no line); Column from 1 in bytes; CharColumn from 1 in
// characters where the line up to the place is well-formed UTF-8 (pure ASCII
// included), otherwise -1.
//   nul .. high, lone-cr, lone-lf, bom: the byte (bom: its first); Length 1 (bom 3).
//   crlf: its CR, Length 2.  utf8: the subpart's first byte, Length its bytes.
//   trailing-blank: the first byte of the run of white space, Length the run.
//   tab-indent: the first HT of the leading white space.  space-indent: the
//   line's first byte.  Length 1 for both.
//   longest-line, long-line: the line's first byte (column 1), Length its bytes
//   without the LF; Characters its characters where the line is well-formed
//   UTF-8, otherwise its bytes.
//   no-final-newline: just after the last byte (Offset = the bytes counted),
//   Length 0.
struct Place {
  int64_t Offset = 0;
  int64_t Line = 0;
  int64_t Column = 0;
  int64_t CharColumn = -1;
  int64_t Length = 1;
  int64_t Characters = 0;  // long-line only

  bool operator==(const Place&) const = default;
};

struct KindPlaces {
  int64_t Count = 0;          // every occurrence, not only those listed
  std::vector<Place> Places;  // the first Limit of them, in input order

  bool operator==(const KindPlaces&) const = default;
};

inline constexpr int64_t MaxPlaceLimit = 1000000;

struct PlaceSettings {
  int64_t Limit = 1;     // places kept of each kind, 1 to MaxPlaceLimit
  int64_t MaxLine = -1;  // long-line: lines longer than this; -1: no limit, no long-line
  bool Utf8 = false;     // utf8: only with the UTF-8 verdict

  bool operator==(const PlaceSettings&) const = default;
};

using FilePlaces = std::array<KindPlaces, PlaceKindCount>;

// ---------------------------------------------------------------------------
// The range summary's part.

// What a range's scan leaves of the line it was in at its end, for the end
// of the input: the line is still open only where no LF followed.
struct OpenLine {
  bool Handled = false;  // the range holds the start of the line in progress
  bool Ended = false;    // an LF beyond the range's end closed it
  Place Start;           // its first byte
  int64_t End = 0;       // offset after the last byte scanned
  int64_t Chars = 0;     // characters before End, while well-formed
  bool WellFormed = true;
  uint8_t Need = 0;      // UTF-8 continuation bytes still owed
  uint8_t NextLow = 0x80, NextHigh = 0xBF;
  Place Sequence;        // the lead byte of the open sequence
  bool PendingCr = false;
  Place Cr;
  bool White = false;    // a run of white space goes on to End
  Place WhiteStart;

  bool operator==(const OpenLine&) const = default;
};

struct RangePlaces {
  bool On = false;
  PlaceSettings Settings;
  // Offsets relative to the range's start, lines counting the LFs of the
  // range before the place (0 before the first).
  std::array<std::vector<Place>, PlaceKindCount> Found;
  std::array<int64_t, PlaceKindCount> Counted{};  // the kinds the census does not count
  Place Longest{0, 0, 0, -1, -1, 0};              // Length -1: none
  OpenLine Last;
  std::array<uint8_t, 3> First{};  // the first min(Length, 3) bytes
  int64_t Length = 0;              // bytes of the range (for First)

  bool operator==(const RangePlaces&) const = default;
};

// The scan of one range, kept by the range summariser.
struct PlaceScan {
  bool On = false;
  bool StopAtSub = false;
  bool Active = false;   // past the first LF, or at the start of the input
  bool Beyond = false;   // being fed the bytes after the range's end
  bool Stopped = false;  // the SUB of the stop was scanned
  int64_t At = 0;        // offset of the next byte
  int64_t Lines = 0;     // LFs of the range before At
  int64_t LastCensusMax = -1;
  int64_t CensusSpecial = 0;  // the census's count of special bytes so far
  std::array<int64_t, 7> CensusKinds{};  // its counts of the kinds of byte so far
  OpenLine Line;
  // The leading white space of the line in progress.
  bool InIndent = false;
  bool IndentRun = false;
  bool IndentBlankFirst = false;
  bool IndentHasHt = false;
  Place IndentHt;
  RangePlaces Out;
};

// Starts the scan of a range; startsInput: the range begins the input (its
// first line is its own).
void StartPlaceScan(PlaceScan& scan, PlaceSettings settings, bool stopAtSub,
                    bool startsInput);
// The next bytes of the range, after the census counted them into census
// (the range's counters so far; its longest line is that after the range's
// first LF): where the counts and the longest line did not change, nothing
// of their kind is looked for.
void ScanPlaces(PlaceScan& scan, std::span<const uint8_t> bytes, const CensusCounterSet& census);
// Whether the range's last line is still open: then the bytes after the
// range's end are wanted, through FeedPlacesBeyond, until it is not.
bool WantsBytesBeyond(const PlaceScan& scan);
// Bytes after the range's end (or the next after the last fed); only those up
// to its last line's LF are used.
void ScanPlacesBeyond(PlaceScan& scan, std::span<const uint8_t> bytes);
RangePlaces FinishPlaceScan(PlaceScan& scan);

// left becomes left's range followed by right's; leftLines: the LFs of
// left's range.
void AppendPlaces(RangePlaces& left, const RangePlaces& right, int64_t leftLength,
                  int64_t leftLines);

// The places of a whole input from the summary of all of it (its Places part
// and its length) and the census's counters of it (with the UTF-8 verdict
// where Settings.Utf8).
FilePlaces PlacesOf(const RangePlaces& whole, int64_t length, const CensusCounterSet& counters);

}  // namespace engine
