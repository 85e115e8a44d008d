// The files of a directory tree, walked as git sees it: inside a git work
// tree the files git tracks or would add (the set of `git ls-files --cached
// --others --exclude-standard`), with what `.gitattributes` says of each;
// outside one every regular file, `.git` directories left out. Links are
// never followed. Everything comes back as values; nothing here ends the
// program or touches the terminal.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Why a name of the tree is not checked. None for a file to check.
enum class WalkSkip {
  None,
  SymbolicLink,      // never followed: a link may leave the tree or loop
  Special,           // a FIFO, a device or a socket
  NestedRepository,  // a repository of its own inside the work tree
  Deleted,           // tracked, but gone from the work tree
};

// The line-end rule `.gitattributes` gives a file through `eol`. git's
// `core.autocrlf` and `core.eol` are not read: they say what git converts
// when it writes the work tree or the index, while the check judges the
// work tree's bytes as they are; `eol` is a statement about the file that
// the repository itself makes, and so a rule.
enum class GitEol { Unset, Lf, CrLf };

struct WalkedName {
  std::string Path;  // the directory as given, '/', the path inside it
  std::string RelativePath;  // the path inside the walked directory
  WalkSkip Skip = WalkSkip::None;
  bool Binary = false;  // `binary` or `-text` in .gitattributes
  GitEol Eol = GitEol::Unset;
  // The errno of a name that could not be looked up or, for a directory,
  // opened; 0 otherwise.
  int Error = 0;
};

struct TreeWalk {
  std::vector<WalkedName> Names;  // in byte order within each directory
  bool InGitWorkTree = false;
  // The top of the work tree, absolute, ending in '/'; empty outside one.
  std::string WorkTreeTop;
  // The walked directory's path inside the work tree ("" at its top, else
  // ending in '/').
  std::string PrefixInWorkTree;
  // A failure of the walk as a whole: the errno (or EIO for a failure of
  // git's library) and its text; 0 when the walk succeeded.
  int Error = 0;
  std::string ErrorText;
};

// Walks the directory `dir` as written on the command line.
TreeWalk WalkTree(const std::string& dir);

// The words a skipped name is shown with: "symbolic link", ...
const char* WalkSkipText(WalkSkip skip);

}  // namespace platform
