// The words of the text's kind, shared by the report, the JSON document and
// the line of a listed file: the form's name, a set of equivalent code
// pages, a score, and the lines that close the report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/textkind.h"

namespace output {

// The pages of a set in the tables' order, each as iconv takes it, joined by
// `between`.
std::string PageSetNames(uint16_t pages, std::string_view between);

// The kind in one word: "ascii", "utf-8", "utf-16le", ... with "-bom" where
// a byte order mark begins the text, "binary", or the best set of code
// pages joined by "=".
std::string KindWord(const engine::TextKind& kind);

// A score as a percentage with one decimal: "99.9%".
std::string ScoreText(double score);

// The lines after " Kind: " and below it, as the report writes them.
std::vector<std::string> KindLines(const engine::TextKind& kind);

}  // namespace output
