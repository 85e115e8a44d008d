/*
 * Builds the SARIF log by appending JSON text to the caller's string. The caller runs
 * AppendSarifStart once, AppendSarifResults for a file's faults and AppendSarifEnd last; each
 * leaves brackets open that a later one closes. The results stand before the tool object, so rules
 * and notices need not be known until the end. CharCounter and FaultLineHash do not touch the
 * text: they turn a line's bytes into the numbers that a SarifFault carries as Column and
 * LineHash.
 */
#include "output/sarif.h"

#include <array>
#include <charconv>
#include <unordered_map>

#include "output/json.h"
#include "engine/utf8sequence.h"

namespace output {
namespace {

// The longest int64_t, -9223372036854775808, takes 20 characters, so 24 suffice and the conversion
// cannot fail. to_chars writes no terminating NUL; the end it returns bounds the append.
void AppendNumber(std::string& text, int64_t n) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  text.append(digits, end);
}

// Sixteen digits, leading zeros kept: 0x1f comes out as 000000000000001f. The shift is signed so
// that it can drop below 0 and end the loop.
void AppendHex64(std::string& text, uint64_t n) {
  static constexpr char Digits[] = "0123456789abcdef";
  for (int shift = 60; shift >= 0; shift -= 4) text += Digits[(n >> shift) & 0xF];
}

// Without a base, the path is the absolute one a file was named by, and
// its URI the file: URI of that path.
void AppendArtifactLocation(std::string& text, const SarifArtifact& artifact) {
  text += "{\"uri\":\"";
  if (artifact.UriBaseId.empty()) text += "file://";
  AppendUriPath(text, artifact.RelativePath);
  text += '"';
  if (!artifact.UriBaseId.empty()) {
    text += ",\"uriBaseId\":";
    AppendJsonString(text, artifact.UriBaseId);
  }
  text += '}';
}

// Both views point at string literals, so a help text handed out stays valid for the whole run. An
// array size above the number of entries would compile and leave blank ones at the end.
struct RuleHelp {
  std::string_view Rule;
  std::string_view Help;
};

// Why each rule faults a file and what keeps it, for the reader of a
// code-scanning alert who has not read the manual.
constexpr std::array<RuleHelp, 19> RuleHelps = {{
    {"nul", "The file holds a NUL byte though it is checked as text (a rule asks for text). Remove the NUL bytes, or leave the file to be skipped as binary."},
    {"control", "The file holds a control character other than HT, LF, CR and FF. Such bytes are invisible in most editors and break tools that read the file as text."},
    {"esc", "The file holds an ESC character, the start of a terminal control sequence, which can hide or change what a terminal shows of the file."},
    {"sub", "The file holds a SUB character (Ctrl-Z), an end-of-file mark of old systems that some readers stop at."},
    {"high", "The file holds a byte above 127 where the rule allows only 7-bit ASCII."},
    {"lone-cr", "A line ends with a lone CR where the file's line-end rule wants another style: end_of_line in .editorconfig, eol in .gitattributes or --rules, or, with none of them, the style of the file's other line ends."},
    {"lone-lf", "A line ends with LF where the file's line-end rule wants another style: end_of_line in .editorconfig, eol in .gitattributes or --rules, or, with none of them, the style of the file's other line ends."},
    {"crlf", "A line ends with CR LF where the file's line-end rule wants another style: end_of_line in .editorconfig, eol in .gitattributes or --rules, or, with none of them, the style of the file's other line ends."},
    {"utf8", "The bytes here are not well-formed UTF-8 though the file's charset is UTF-8 (or no charset is set, and UTF-8 is the default)."},
    {"bom", "The file begins with a byte order mark though its charset (utf-8 in .editorconfig) wants none; utf-8-bom asks for one."},
    {"missing-bom", "The file does not begin with a byte order mark though its charset (utf-8-bom, utf-16le or utf-16be) wants one."},
    {"utf8-in-latin1", "The file's charset is latin1, but its bytes above 127 form well-formed UTF-8: the file is most likely UTF-8 declared as Latin-1."},
    {"odd-length", "The file's charset is UTF-16, but it holds an odd number of bytes."},
    {"trailing-blank", "The line ends with white space (blank, HT, VT or FF) though trim_trailing_whitespace is true."},
    {"tab-indent", "The line's indent holds a tab though indent_style is space."},
    {"space-indent", "The line's indent holds blanks though indent_style is tab (blanks after the tabs for alignment are allowed when fewer than tab_width)."},
    {"long-line", "The line is longer than max_line_length characters; the fault is at the first character beyond the limit."},
    {"no-final-newline", "The file does not end with a line end though insert_final_newline is true."},
    {"final-newline", "The file ends with a line end though insert_final_newline is false."},
}};

}  // namespace

// The whole line goes in as one piece, and Column counts a sequence cut off at its end. An empty
// line gives 1, "ab" gives 3.
int64_t CharColumn(std::string_view lineBefore, CharCount count) {
  CharCounter counter;
  counter.Count = count;
  counter.Add(lineBefore);
  return counter.Column();
}

// Chars counts just the characters already settled; bytes whose character may still grow stay in
// Pending and are not in Chars. The result therefore does not depend on where the pieces are cut.
void CharCounter::Add(std::string_view bytes) {
  if (Count == CharCount::Byte) {
    Chars += static_cast<int64_t>(bytes.size());
    return;
  }
  // Declared outside the branch because bytes becomes a view of it and is read until the end of
  // the function.
  std::string joined;
  if (!Pending.empty()) {
    joined = Pending + std::string(bytes);
    bytes = joined;
    Pending.clear();
  }
  size_t at = 0;
  if (Count == CharCount::Utf8) {
    while (at < bytes.size()) {
      engine::Utf8Sequence seq = engine::SequenceAt(bytes, at);
      // A sequence that runs to the end of the piece may go on in the next.
      bool cut = !seq.WellFormed && at + seq.Length == bytes.size() &&
                 engine::RuleOf(static_cast<uint8_t>(bytes[at])).Length > seq.Length;
      // With E2 82 at the end of a piece, two bytes of a three-byte sequence are there: they wait,
      // and an AC opening the next piece makes them one character.
      if (cut) break;
      ++Chars;
      at += seq.Length;
    }
  } else {
    bool little = Count == CharCount::Utf16Le;
    // An odd last byte fails the condition and is left for the next piece.
    for (; at + 1 < bytes.size(); at += 2) {
      auto a = static_cast<uint8_t>(bytes[at]);
      auto b = static_cast<uint8_t>(bytes[at + 1]);
      unsigned unit = little ? (b << 8 | a) : (a << 8 | b);
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        // A high surrogate and the low one after it are one character.
        if (at + 3 >= bytes.size()) break;
        // Reached only with a whole second unit at hand; a high surrogate with fewer than two
        // bytes after it has left the loop and waits.
        auto c = static_cast<uint8_t>(bytes[at + 2]);
        auto d = static_cast<uint8_t>(bytes[at + 3]);
        unsigned next = little ? (d << 8 | c) : (c << 8 | d);
        // D83D DE00 is passed in two steps of 2, one here and one in the loop, and counted once.
        // When the next unit is no low surrogate, the high one counts alone and the next is
        // examined on its own.
        if (next >= 0xDC00 && next <= 0xDFFF) at += 2;
      }
      ++Chars;
    }
  }
  // The view may point into joined but not into Pending, so the assignment does not overwrite its
  // own source.
  Pending.assign(bytes.substr(at));
}

// Counts the waiting bytes as if the line ended here and changes nothing, so more pieces may be
// added afterwards.
int64_t CharCounter::Column() const {
  int64_t pending = 0;
  if (Count == CharCount::Utf8) {
    for (size_t at = 0; at < Pending.size(); ++pending) at += engine::SequenceAt(Pending, at).Length;
  } else if (!Pending.empty()) {
    // A lone high surrogate, or an odd byte, at the end: one character.
    pending = Pending.size() >= 2 ? 1 + static_cast<int64_t>(Pending.size() > 2) : 1;
  }
  return Chars + pending + 1;
}

// FNV-1a: stable from one build and one machine to the next, unlike
// std::hash, and a fingerprint must come out the same wherever it is made.
FaultLineHash::FaultLineHash(std::string_view rule, std::string_view path) {
  // The NUL after each part keeps the parts from running together: without it, "ab" with "c" would
  // hash like "a" with "bc". Its length is given because a view made from the literal alone would
  // be empty.
  Add(rule);
  Add(std::string_view("\0", 1));
  Add(path);
  Add(std::string_view("\0", 1));
}

void FaultLineHash::Add(std::string_view lineBytes) {
  for (char c : lineBytes) {
    // The cast keeps a byte above 127 from being sign-extended into the upper bits where char is
    // signed. The multiplication wraps modulo 2^64.
    State ^= static_cast<uint8_t>(c);
    State *= 0x100000001b3u;
  }
}

void AppendUriPath(std::string& text, std::string_view path) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  for (char c : path) {
    // Unsigned, so that the shift below yields an index from 0 to 15: the bytes C3 A9 become
    // %C3%A9.
    auto b = static_cast<uint8_t>(c);
    bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                 b == '-' || b == '.' || b == '_' || b == '~' || b == '/';
    if (plain) {
      text += c;
    } else {
      text += '%';
      text += Digits[b >> 4];
      text += Digits[b & 0xF];
    }
  }
}

void AppendSarifStart(std::string& text) {
  text +=
      "{\"version\":\"2.1.0\",\"$schema\":\"https://docs.oasis-open.org/sarif/sarif/v2.1.0/"
      "errata01/os/schemas/sarif-schema-2.1.0.json\",\"runs\":[{\"results\":[";
}

// A file's faults must all come in one call, as the occurrence count starts anew with each. The
// caller keeps `first` between files, so the comma is right across them, even after a file without
// faults.
void AppendSarifResults(std::string& text, const SarifArtifact& artifact,
                        std::span<const SarifFault> faults, bool& first) {
  // Two faults of one rule on lines of the same bytes differ by their
  // occurrence, counted in the order of the file.
  std::unordered_map<uint64_t, int64_t> seen;
  for (const SarifFault& f : faults) {
    text += first ? "\n" : ",\n";
    first = false;
    text += "{\"ruleId\":";
    AppendJsonString(text, f.Rule);
    text += ",\"level\":\"error\",\"message\":{\"text\":";
    AppendJsonString(text, f.Message);
    text += "},\"locations\":[{\"physicalLocation\":{\"artifactLocation\":";
    AppendArtifactLocation(text, artifact);
    text += ",\"region\":{\"startLine\":";
    AppendNumber(text, f.Line);
    text += ",\"startColumn\":";
    AppendNumber(text, f.Column);
    text += "}}}],\"partialFingerprints\":{\"";
    text += SarifFingerprintKey;
    text += "\":\"";
    AppendHex64(text, f.LineHash);
    text += ':';
    // A hash not seen before starts at 0 and is raised before it is written: two equal lines end
    // in ":1" and ":2".
    AppendNumber(text, ++seen[f.LineHash]);
    text += "\"},\"properties\":{\"count\":";
    AppendNumber(text, f.Count);
    text += "}}";
  }
}

void AppendSarifEnd(std::string& text, std::string_view version, std::span<const SarifRule> rules,
                    std::span<const SarifNotice> notices) {
  text += "\n],\"tool\":{\"driver\":{\"name\":\"QUILVEN\",\"version\":";
  AppendJsonString(text, version);
  text += ",\"rules\":[";
  for (size_t i = 0; i < rules.size(); ++i) {
    text += i == 0 ? "\n" : ",\n";
    text += "{\"id\":";
    AppendJsonString(text, rules[i].Id);
    text += ",\"shortDescription\":{\"text\":";
    AppendJsonString(text, rules[i].Description);
    text += "},\"help\":{\"text\":";
    std::string_view help = SarifRuleHelp(rules[i].Id);
    // A rule without an entry in RuleHelps gets its description as help.
    AppendJsonString(text, help.empty() ? rules[i].Description : help);
    text += "}}";
  }
  // Gathered in a pass of its own because executionSuccessful is written ahead of the notices.
  // With no notices it is true.
  bool failed = false;
  for (const SarifNotice& n : notices) failed = failed || n.Failed;
  text += "]}},\"invocations\":[{\"executionSuccessful\":";
  text += failed ? "false" : "true";
  text += ",\"toolExecutionNotifications\":[";
  for (size_t i = 0; i < notices.size(); ++i) {
    text += i == 0 ? "\n" : ",\n";
    text += "{\"level\":";
    text += notices[i].Failed ? "\"error\"" : "\"note\"";
    text += ",\"message\":{\"text\":";
    AppendJsonString(text, notices[i].Message);
    text += "},\"locations\":[{\"physicalLocation\":{\"artifactLocation\":";
    AppendArtifactLocation(text, notices[i].Artifact);
    text += "}}]}";
  }
  // Closes the notices, the invocation, the run and the log. The two properties must agree with
  // how Column and Line are counted: code points, and lines that a lone CR does not end.
  text +=
      "]}],\"columnKind\":\"unicodeCodePoints\",\"newlineSequences\":[\"\\r\\n\",\"\\n\"]}]}\n";
}

// The name must match exactly, case included; an unknown one gives an empty view, which
// AppendSarifEnd tests for.
std::string_view SarifRuleHelp(std::string_view rule) {
  for (const RuleHelp& h : RuleHelps)
    if (h.Rule == rule) return h.Help;
  return {};
}

}  // namespace output
