/*
 * Puts a text kind into words, as a single word or as report lines. Single-byte text is named by
 * the code pages that fit it, other forms by the form's name; the one-word form takes the first
 * choice alone, while the lines list every choice with its language and score.
 */
#include "output/kindwords.h"

#include <cstdio>

#include "engine/codepages.h"

namespace output {

std::string PageSetNames(uint16_t pages, std::string_view between) {
  std::string names;
  for (size_t p = 0; p < engine::CodePageCount; ++p) {
    // Bit p of the set stands for entry p of CodePageNames: a set of 5 (binary 101) gives names 0
    // and 2.
    if ((pages >> p & 1) == 0) continue;
    if (!names.empty()) names += between;
    names += engine::CodePageNames[p];
  }
  return names;
}

std::string KindWord(const engine::TextKind& kind) {
  if (kind.Form == engine::TextForm::SingleByte) {
    // Without a choice, Choices[0] holds no result to name, so the form's own name is returned.
    if (kind.ChoiceCount == 0) return engine::TextFormName(kind.Form);
    return PageSetNames(kind.Choices[0].Pages, "=");
  }
  std::string word = engine::TextFormName(kind.Form);
  if (kind.ByteOrderMark) word += "-bom";
  return word;
}

std::string ScoreText(double score) {
  char text[16];
  // Rounded to one decimal, so 0.9996 already reads "100.0%".
  std::snprintf(text, sizeof text, "%.1f%%", score * 100);
  return text;
}

std::vector<std::string> KindLines(const engine::TextKind& kind) {
  std::string first = engine::TextFormName(kind.Form);
  switch (kind.Form) {
    case engine::TextForm::Ascii:
      return {first};
    case engine::TextForm::Binary:
      if (kind.Reason == engine::BinaryReason::Nul)
        return {first + ": a NUL byte at offset " + std::to_string(kind.FirstNul)};
      // Both counts become double before the division, which would otherwise drop the fraction: 3
      // of 40 gives 7.5%.
      return {first + ": " + std::to_string(kind.ControlBytes) + " control bytes of " +
              std::to_string(kind.Length) + " (" +
              ScoreText(static_cast<double>(kind.ControlBytes) / static_cast<double>(kind.Length)) +
              ")"};
    case engine::TextForm::SingleByte: {
      std::vector<std::string> lines{"single-byte text; the code pages that fit, best first:"};
      for (size_t i = 0; i < kind.ChoiceCount; ++i) {
        const engine::PageChoice& c = kind.Choices[i];
        std::string line = PageSetNames(c.Pages, " = ");
        // Clearing the lowest set bit leaves something only if the set has two or more pages: 6 &
        // 5 is 4, but 4 & 3 is 0.
        if ((c.Pages & (c.Pages - 1)) != 0) line += " (the same text)";
        line += ": ";
        line += engine::LanguageGroups[c.Language];
        line += ", ";
        line += engine::LanguageCodes[c.Language];
        line += ", score " + ScoreText(c.Score);
        lines.push_back(line);
      }
      return lines;
    }
    default:
      return {first + (kind.ByteOrderMark ? ", with a byte order mark" : "")};
  }
}

}  // namespace output
