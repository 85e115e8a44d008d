// A range summary as bytes and back: how a summary travels between
// processes and machines (a pickled summary of the Python module, a result
// shipped by a cluster) to be joined there in input order.
//
// The text is a version byte, then every member of the summary, part by
// part, in the order of the Members lists below: integers as variable-
// length zigzag numbers (a count of 0 is one byte, so the 2 x 256 counts of
// a text are a few hundred bytes), booleans and small values as one byte,
// a list as its length and its elements. A member added to a part joins by
// a line in its Members list (a new part by a list of its own and a line in
// its owner's), and the version goes up by one. Decoding checks every value
// against what the joins may meet (lengths not negative, a decoder state
// that exists, a head of at most three bytes, no count beyond 2^53, a list
// no longer than the bytes left), so bytes from anywhere give a summary or
// a refusal, never a fault later.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/rangesummary.h"

namespace engine {

inline constexpr uint8_t SummaryCodecVersion = 1;

// Each Members(part, member) calls member(x) for each member x of the part,
// in the order of the encoding; the part may be const.
template <typename T, typename U>
concept PartOf = std::is_same_v<std::remove_const_t<T>, U>;

template <PartOf<RangeSummary> S, typename F>
void Members(S& s, F&& member) {
  member(s.Length);
  member(s.Stopped);
  member(s.Census);
  member(s.Utf8);
  member(s.Zeros);
  member(s.Places);
}

template <PartOf<RangeCensus> C, typename F>
void Members(C& c, F&& member) {
  member(c.CharCount);
  member(c.EscFollowerCount);
  member(c.LeadEscRun);
  member(c.AfterLeadEsc);
  member(c.PendingEsc);
  member(c.FirstByte);
  member(c.LastByte);
  member(c.CrLfCount);
  member(c.HasLf);
  member(c.LeadLength);
  member(c.TrailLength);
  member(c.InnerMinLength);
  member(c.InnerMaxLength);
}

template <PartOf<Utf8RangeState> U, typename F>
void Members(U& u, F&& member) {
  member(u.Length);
  member(u.First);
  member(u.HeadLength);
  member(u.HasBody);
  member(u.Faults);
  member(u.FirstFault);
  member(u.State);
  member(u.OpenStart);
}

template <PartOf<ZeroPlaces> Z, typename F>
void Members(Z& z, F&& member) {
  member(z.Length);
  member(z.Head);
  member(z.Last);
  member(z.FirstZero);
  member(z.Zeros);
  member(z.ZeroAfter);
  member(z.ControlBefore);
  member(z.ControlAfter);
  member(z.WideBefore);
  member(z.WideAfter);
  member(z.SurrogateBefore);
  member(z.SurrogateAfter);
}

template <PartOf<RangePlaces> P, typename F>
void Members(P& p, F&& member) {
  member(p.On);
  member(p.Settings);
  member(p.Found);
  member(p.Counted);
  member(p.Longest);
  member(p.Last);
  member(p.First);
  member(p.Length);
}

template <PartOf<PlaceSettings> P, typename F>
void Members(P& p, F&& member) {
  member(p.Limit);
  member(p.MaxLine);
  member(p.Utf8);
}

template <PartOf<Place> P, typename F>
void Members(P& p, F&& member) {
  member(p.Offset);
  member(p.Line);
  member(p.Column);
  member(p.CharColumn);
  member(p.Length);
  member(p.Characters);
}

template <PartOf<OpenLine> L, typename F>
void Members(L& l, F&& member) {
  member(l.Handled);
  member(l.Ended);
  member(l.Start);
  member(l.End);
  member(l.Chars);
  member(l.WellFormed);
  member(l.Need);
  member(l.NextLow);
  member(l.NextHigh);
  member(l.Sequence);
  member(l.PendingCr);
  member(l.Cr);
  member(l.White);
  member(l.WhiteStart);
}

// Appends the summary's bytes to text.
void AppendEncodedSummary(std::string& text, const RangeSummary& summary);

// The summary of bytes made by AppendEncodedSummary, all of them: false,
// with summary as it was, when they are not such bytes (another version,
// cut short, bytes left over, a value out of range).
bool DecodeSummary(std::string_view bytes, RangeSummary& summary);

}  // namespace engine
