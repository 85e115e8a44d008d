// The text form of a run over many files: a heading, one line a file with
// its main figures and its name last (so that a name may hold anything),
// and a total line. Pure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "output/flags.h"
#include "engine/counters.h"

namespace output {

// What a file's line shows, and the total line the sum of them.
struct FileFigures {
  int64_t Bytes = 0;
  int64_t LineFeeds = 0;
  int64_t CarriageReturns = 0;
  int64_t CrLfPairs = 0;
  int64_t Longest = -1;  // the longest line ended by a line feed; -1: none
  int64_t Esc = 0;
  // 00h-1Fh but HT, LF, CR, ESC and SUB, and 7Fh: the stray controls.
  int64_t Controls = 0;
  int64_t AboveAscii = 0;     // bytes above 127
  bool StoppedAtSub = false;  // the SUB stop ended the census
  engine::Utf8Kind Utf8 = engine::Utf8Kind::PureAscii;
  std::string Kind;  // with the KIND option: the kind in one word; empty on the total line
};

FileFigures FiguresOf(const engine::CensusCounterSet& counters, const OptionFlagSet& flags);

// total becomes the figures of its files and one more: the sums, the
// longest line of all, the SUB stop when any file's ended, and the worst
// UTF-8 verdict.
void AddFigures(FileFigures& total, const FileFigures& one);

// The lines, each ended by CR LF as the report's are. The UTF-8 column is
// there only with the UTF8 option, the kind's only with the KIND option. name is written as given: the caller
// makes it harmless for a terminal. AppendFileLine adds the line to the
// end of line, for a caller that reuses its text.
std::string FileLineHeading(const OptionFlagSet& flags);
void AppendFileLine(std::string& line, const FileFigures& figures, const OptionFlagSet& flags,
                    std::string_view name);
std::string FileLine(const FileFigures& figures, const OptionFlagSet& flags, std::string_view name);

// The name of the total line.
inline constexpr std::string_view TotalLineName = "total";

}  // namespace output
