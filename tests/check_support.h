// The check of a text held in memory, for the tests: the scan fed in the
// pieces asked for, the faults collected with a source that reads the same
// text, each written as "LINE:COLUMN:OFFSET RULE COUNT".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "check/faults.h"
#include "check/rules.h"

namespace testing_support {

check::RuleSet RulesOfWords(std::string_view words);

struct CheckedText {
  bool Binary = false;
  std::vector<check::Fault> Faults;
  std::vector<std::string> Lines;  // LINE:COLUMN:OFFSET RULE COUNT
};

// `cuts`: the offsets at which the text is cut into pieces.
CheckedText CheckText(std::string_view text, const check::RuleSet& rules, size_t perRule = 1,
                      const std::vector<size_t>& cuts = {});

}  // namespace testing_support
