// The check's faults as one SARIF 2.1.0 log, the form code-scanning
// services read: the tool's driver with a rule for each rule name used,
// each fault a result with its rule, level, place and partial fingerprint.
// The log is written in three steps so that a run over any number of files
// holds one file's faults at a time. Artifact URIs are relative references
// against a base id, never absolute, so that no path of the machine that
// ran the check goes into the log. Pure: text in, text out.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace output {

// How a checked file's characters are counted for a column.
enum class CharCount { Utf8, Byte, Utf16Le, Utf16Be };

// The column of the byte that follows `lineBefore` (the bytes of its line
// before it) as code points from 1, the SARIF log's stated column kind:
// not tab-expanded, not widths. In UTF-8 a maximal ill-formed subpart
// counts as one character, as a reader that shows it as U+FFFD counts it;
// Byte counts bytes (Latin-1); UTF-16 counts a surrogate pair as one.
int64_t CharColumn(std::string_view lineBefore, CharCount count);

// The same count fed a piece at a time, for a line too long to hold: a
// sequence cut between two pieces waits for the next.
struct CharCounter {
  CharCount Count = CharCount::Utf8;
  int64_t Chars = 0;
  std::string Pending;  // the start of a sequence the next piece ends
  void Add(std::string_view bytes);
  int64_t Column() const;  // the characters fed, plus 1
};

// The identity of a fault that stays the same across runs and edits of
// other lines of its file: a hash of the rule, the path inside the walked
// tree and the bytes of the fault's line (its LF or CR LF left out), fed a
// piece at a time so that a long line need not be held. Not the line's
// number, which any line added above it moves.
struct FaultLineHash {
  uint64_t State = 0xcbf29ce484222325u;
  FaultLineHash(std::string_view rule, std::string_view path);
  void Add(std::string_view lineBytes);
};

struct SarifFault {
  std::string_view Rule;     // the rule's name, the result's ruleId
  std::string_view Message;  // what was found and what the rule wants
  int64_t Line = 1;          // from 1, counted by LF (SARIF's default line ends)
  int64_t Column = 1;        // CharColumn
  int64_t Count = 1;         // the faults of this rule in the file
  uint64_t LineHash = 0;     // FaultLineHash's State once the line is fed
};

// Where a file is: its path relative to the base (percent-encoded here as
// a URI reference) and the base's id; with no base id, the absolute path a
// file was named by, written as a file: URI.
struct SarifArtifact {
  std::string_view RelativePath;
  std::string_view UriBaseId;
};

// A rule used: its name and one-line description.
struct SarifRule {
  std::string_view Id;
  std::string_view Description;
};

// A name that was not checked: skipped (a note) or failed (an error).
struct SarifNotice {
  SarifArtifact Artifact;
  std::string_view Message;
  bool Failed = false;
};

inline constexpr std::string_view SarifFingerprintKey = "faultLineHash/v1";

// The bytes as a URI reference's path: unreserved characters and '/' as
// they are, every other byte as %XX, so that a ':' or '?' in a name is not
// read as a scheme or a query.
void AppendUriPath(std::string& text, std::string_view path);

// The log's opening, up to its results.
void AppendSarifStart(std::string& text);
// The results of one file, in the order given. `first` says whether no
// result was written yet, and is kept up to date. The fingerprint is the
// line hash and the occurrence of that hash in the file, from 1.
void AppendSarifResults(std::string& text, const SarifArtifact& artifact,
                        std::span<const SarifFault> faults, bool& first);
// The rest: the tool with the rules used, the column kind, and the
// invocation (successful unless a notice failed) with the notices.
void AppendSarifEnd(std::string& text, std::string_view version,
                    std::span<const SarifRule> rules, std::span<const SarifNotice> notices);

// The help text of a rule name, for the rules of the driver.
std::string_view SarifRuleHelp(std::string_view rule);

}  // namespace output
