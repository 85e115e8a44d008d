// The directories given to --check walked into the names to check, and
// what the walk says of each: skipped (a link, a special file, a
// repository of its own, a tracked file deleted), binary or with a
// line-end rule by .gitattributes, and where the file is for a SARIF log
// (its path relative to the walked directory's base and the base's id).
// The walk itself is platform/treewalk's, through libgit2.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "check/rules.h"

namespace census {

struct WalkedFacts {
  std::string Skipped;  // why the name is not checked; empty when it is
  int Error = 0;        // a directory that could not be walked: its errno
  std::string Reason;   // and the walk's words for it
  bool Binary = false;  // binary or -text in .gitattributes
  check::LineEndRule Eol = check::LineEndRule::Unset;  // eol=lf or eol=crlf
  std::string UriPath;  // relative to the base, not yet encoded
  std::string BaseId;
};

using WalkedNames = std::unordered_map<std::string, WalkedFacts>;

// Whether this build walks directories (libgit2 was there to build with).
bool WalksDirectories();

// Replaces each directory among the names by the names its walk gives, in
// the walk's order, their facts in `facts`. A directory that cannot be
// walked stays, with its error. Nothing is read but the directories.
void ExpandDirectories(std::vector<std::string>& names, WalkedNames& facts);

// Where a file named on the command line (not walked) is for a SARIF log:
// a relative name against the current directory ("CWD"), leading "./"
// left out; an absolute one as it stands, with no base.
WalkedFacts ArtifactOfName(std::string_view name);

// The base id of a git work tree's top, and of a directory walked outside
// one (the first directory given outside git is WALKED1, and so on).
inline constexpr std::string_view WorkTreeBaseId = "%SRCROOT%";

}  // namespace census
