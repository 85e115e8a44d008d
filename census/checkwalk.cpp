/*
 * Flattens the names given to --check into one list in the order given: a plain name passes
 * through, a directory gives way to what its walk returns. Facts are keyed by the same string that
 * goes into the list, so a later lookup by name finds them. Plain names get no entry;
 * ArtifactOfName answers for those.
 */
#include "census/checkwalk.h"

#include "platform/files.h"
#ifdef QUILVEN_HAVE_GIT
#include "platform/treewalk.h"
#endif

namespace census {

bool WalksDirectories() {
#ifdef QUILVEN_HAVE_GIT
  return true;
#else
  return false;
#endif
}

WalkedFacts ArtifactOfName(std::string_view name) {
  WalkedFacts facts;
  if (!name.empty() && name.front() == '/') {
    facts.UriPath = name;
    return facts;
  }
  // Slashes after "./" go too: ".//a" becomes "a", not the absolute "/a". "../a" stays whole.
  while (name.substr(0, 2) == "./") {
    name.remove_prefix(2);
    while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  }
  facts.UriPath = name;
  facts.BaseId = "CWD";
  return facts;
}

#ifdef QUILVEN_HAVE_GIT
namespace {

check::LineEndRule EolRule(platform::GitEol eol) {
  switch (eol) {
    case platform::GitEol::Lf: return check::LineEndRule::Lf;
    case platform::GitEol::CrLf: return check::LineEndRule::CrLf;
    case platform::GitEol::Unset: break;
  }
  return check::LineEndRule::Unset;
}

}  // namespace

void ExpandDirectories(std::vector<std::string>& names, WalkedNames& facts) {
  std::vector<std::string> expanded;
  int plainWalks = 0;
  for (std::string& name : names) {
    if (!platform::IsExistingDirectory(name)) {
      expanded.push_back(std::move(name));
      continue;
    }
    platform::TreeWalk walk = platform::WalkTree(name);
    if (walk.Error != 0) {
      WalkedFacts& f = facts[name];
      f.Error = walk.Error;
      f.Reason = "could not be walked: " + walk.ErrorText;
      expanded.push_back(std::move(name));
      continue;
    }
    // Only walks outside a work tree advance the number: plain, repository, plain gives WALKED1,
    // %SRCROOT%, WALKED2.
    std::string base = walk.InGitWorkTree ? std::string(WorkTreeBaseId)
                                          : "WALKED" + std::to_string(++plainWalks);
    for (platform::WalkedName& n : walk.Names) {
      WalkedFacts f;
      if (n.Skip != platform::WalkSkip::None) f.Skipped = platform::WalkSkipText(n.Skip);
      f.Binary = n.Binary;
      f.Eol = EolRule(n.Eol);
      f.UriPath = walk.PrefixInWorkTree + n.RelativePath;
      f.BaseId = base;
      // The key is copied before the path is moved below. A path met twice keeps the later facts.
      facts[n.Path] = std::move(f);
      expanded.push_back(std::move(n.Path));
    }
  }
  names = std::move(expanded);
}
#else
void ExpandDirectories(std::vector<std::string>&, WalkedNames&) {}
#endif

}  // namespace census
