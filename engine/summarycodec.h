// A range summary as bytes and back: how a summary travels between
// processes and machines (a pickled summary of the Python module, a result
// shipped by a cluster) to be joined there in input order.
//
// The text is a version byte, then every member of the summary in the order
// of ForEachMember: integers as variable-length zigzag numbers (a count of
// 0 is one byte, so the 2 x 256 counts of a text are a few hundred bytes),
// booleans and small values as one byte. A member added to RangeSummary
// joins by a line in ForEachMember, and the version goes up by one.
// Decoding checks every value against what the joins may meet (lengths not
// negative, a decoder state that exists, a head of at most three bytes, no
// count beyond 2^53), so
// bytes from anywhere give a summary or a refusal, never a fault later.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/rangesummary.h"

namespace engine {

inline constexpr uint8_t SummaryCodecVersion = 1;

// Calls member(x) for each member of the summary, in the order of the
// encoding; Summary is RangeSummary or const RangeSummary.
template <typename Summary, typename Member>
void ForEachMember(Summary& s, Member&& member) {
  member(s.Length);
  member(s.Stopped);
  auto& c = s.Census;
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
  auto& u = s.Utf8;
  member(u.Length);
  member(u.First);
  member(u.HeadLength);
  member(u.HasBody);
  member(u.Faults);
  member(u.FirstFault);
  member(u.State);
  member(u.OpenStart);
  auto& z = s.Zeros;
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

// Appends the summary's bytes to text.
void AppendEncodedSummary(std::string& text, const RangeSummary& summary);

// The summary of bytes made by AppendEncodedSummary, all of them: false,
// with summary as it was, when they are not such bytes (another version,
// cut short, bytes left over, a value out of range).
bool DecodeSummary(std::string_view bytes, RangeSummary& summary);

}  // namespace engine
