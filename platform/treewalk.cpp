#include "platform/treewalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <git2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_set>

namespace platform {
namespace {

// Byte order within each directory: a path's '/' sorts before every byte,
// so "a/c" (in directory a) comes before "a.b", as a walk of the
// directories in byte order visits them. Plain string order would not.
bool WalkOrder(const WalkedName& a, const WalkedName& b) {
  const std::string& x = a.RelativePath;
  const std::string& y = b.RelativePath;
  size_t n = std::min(x.size(), y.size());
  for (size_t i = 0; i < n; ++i) {
    if (x[i] == y[i]) continue;
    auto rank = [](char c) { return c == '/' ? 0 : static_cast<unsigned char>(c) + 1; };
    return rank(x[i]) < rank(y[i]);
  }
  return x.size() < y.size();
}

std::string Joined(const std::string& dir, const std::string& relative) {
  if (!dir.empty() && dir.back() == '/') return dir + relative;
  return dir + "/" + relative;
}

WalkSkip SkipOfMode(mode_t mode) {
  if (S_ISREG(mode)) return WalkSkip::None;
  if (S_ISLNK(mode)) return WalkSkip::SymbolicLink;
  if (S_ISDIR(mode)) return WalkSkip::NestedRepository;
  return WalkSkip::Special;
}

void Fail(TreeWalk& walk, int error, std::string text) {
  walk.Error = error;
  walk.ErrorText = std::move(text);
}

// Outside a work tree: every name below the directory, in byte order, the
// directories named `.git` left out and no link followed. A directory is
// read and closed before the walk goes down, so the depth of a tree costs
// no open descriptors.
void WalkPlain(TreeWalk& walk, const std::string& dir, const std::string& relative) {
  std::string here = relative.empty() ? dir : Joined(dir, relative);
  DIR* d = opendir(here.c_str());
  if (d == nullptr) {
    if (relative.empty()) Fail(walk, errno, std::strerror(errno));
    else walk.Names.push_back({here, relative, WalkSkip::None, false, GitEol::Unset, errno});
    return;
  }
  struct Entry {
    std::string Name;
    int Error = 0;
    mode_t Mode = 0;
  };
  std::vector<Entry> entries;
  int fd = dirfd(d);
  errno = 0;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    // The directory's own word for the kind, where the file system gives
    // it, spares a look at each name.
    mode_t mode = e->d_type == DT_REG   ? S_IFREG
                  : e->d_type == DT_DIR ? S_IFDIR
                  : e->d_type == DT_LNK ? S_IFLNK
                                        : 0;
    int error = 0;
    if (mode == 0) {
      struct stat st {};
      error = fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
      mode = st.st_mode;
    }
    entries.push_back({std::move(name), error, mode});
    errno = 0;
  }
  int readError = errno;
  closedir(d);
  if (readError != 0) {
    // A directory that could not be read to its end is named, not passed
    // over as if it held only what was read of it.
    if (relative.empty()) Fail(walk, readError, std::strerror(readError));
    else walk.Names.push_back({here, relative, WalkSkip::None, false, GitEol::Unset, readError});
    return;
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.Name < b.Name; });
  for (const Entry& e : entries) {
    std::string path = relative.empty() ? e.Name : relative + "/" + e.Name;
    if (e.Error != 0) {
      walk.Names.push_back({Joined(dir, path), path, WalkSkip::None, false, GitEol::Unset, e.Error});
    } else if (S_ISDIR(e.Mode)) {
      if (e.Name != ".git") WalkPlain(walk, dir, path);
    } else {
      walk.Names.push_back({Joined(dir, path), path, SkipOfMode(e.Mode)});
    }
  }
}

struct GitFree {
  void operator()(git_repository* r) const { git_repository_free(r); }
  void operator()(git_index* i) const { git_index_free(i); }
  void operator()(git_status_list* s) const { git_status_list_free(s); }
};

std::string GitErrorText() {
  const git_error* e = git_error_last();
  return e != nullptr && e->message != nullptr ? e->message : "git's library failed";
}

std::string RealPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// A name of the work tree with what git knows of it: the mode the index
// or git's status gives, and whether status saw it changed in a way that
// only a look at the file can tell (deleted, of another type, in conflict).
struct GitName {
  WalkedName Name;
  unsigned Mode = 0;
  bool LookAtIt = false;
};

bool IsGitAttributesPath(std::string_view path) {
  constexpr std::string_view File = ".gitattributes";
  return path.size() >= File.size() && path.substr(path.size() - File.size()) == File &&
         (path.size() == File.size() || path[path.size() - File.size() - 1] == '/');
}

// The names under the prefix that the index holds: what git tracks. A path
// in conflict stands in the index once per stage; it is one name. Says too
// whether the index holds a .gitattributes file anywhere.
bool AddTracked(TreeWalk& walk, git_repository* repo, std::vector<GitName>& out,
                bool& indexHasAttributes) {
  git_index* raw = nullptr;
  if (git_repository_index(&raw, repo) != 0) return false;
  std::unique_ptr<git_index, GitFree> index(raw);
  size_t count = git_index_entrycount(index.get());
  const char* last = nullptr;
  for (size_t i = 0; i < count; ++i) {
    const git_index_entry* e = git_index_get_byindex(index.get(), i);
    if (e == nullptr) continue;
    indexHasAttributes = indexHasAttributes || IsGitAttributesPath(e->path);
    if (!StartsWith(e->path, walk.PrefixInWorkTree)) continue;
    if (last != nullptr && std::strcmp(last, e->path) == 0) continue;
    last = e->path;
    GitName n;
    n.Name.RelativePath = std::string(e->path).substr(walk.PrefixInWorkTree.size());
    n.Mode = e->mode;
    n.LookAtIt = GIT_INDEX_ENTRY_STAGE(e) != 0;
    out.push_back(std::move(n));
  }
  return true;
}

// Through git's status: the names under the prefix that git would add
// (untracked and not ignored by any of the ignore files git reads; a
// repository of its own inside the tree one name, ending in '/'), and the
// tracked names status finds deleted or of another type, which the walk
// then looks at. A tracked name status does not report is in the work tree
// as the index has it, so the walk need not look at it again.
bool AddUntracked(TreeWalk& walk, git_repository* repo, std::vector<GitName>& out) {
  git_status_options options;
  git_status_options_init(&options, GIT_STATUS_OPTIONS_VERSION);
  options.show = GIT_STATUS_SHOW_WORKDIR_ONLY;
  options.flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS |
                  GIT_STATUS_OPT_EXCLUDE_SUBMODULES | GIT_STATUS_OPT_DISABLE_PATHSPEC_MATCH;
  // Below the top, git's status looks at the walked directory alone.
  std::string below = walk.PrefixInWorkTree.empty()
                          ? std::string()
                          : walk.PrefixInWorkTree.substr(0, walk.PrefixInWorkTree.size() - 1);
  char* pathspec[] = {below.data()};
  if (!below.empty()) options.pathspec = {pathspec, 1};
  git_status_list* raw = nullptr;
  if (git_status_list_new(&raw, repo, &options) != 0) return false;
  std::unique_ptr<git_status_list, GitFree> list(raw);
  std::unordered_set<std::string> changed;
  size_t count = git_status_list_entrycount(list.get());
  for (size_t i = 0; i < count; ++i) {
    const git_status_entry* e = git_status_byindex(list.get(), i);
    if (e == nullptr || e->index_to_workdir == nullptr) continue;
    std::string path = e->index_to_workdir->new_file.path;
    if (!StartsWith(path, walk.PrefixInWorkTree)) continue;
    if ((e->status & GIT_STATUS_WT_NEW) == 0) {
      changed.insert(path.substr(walk.PrefixInWorkTree.size()));
      continue;
    }
    GitName n;
    n.Mode = e->index_to_workdir->new_file.mode;
    if (!path.empty() && path.back() == '/') {
      path.pop_back();
      n.Name.Skip = WalkSkip::NestedRepository;
    }
    n.Name.RelativePath = path.substr(walk.PrefixInWorkTree.size());
    out.push_back(std::move(n));
  }
  if (!changed.empty()) {
    for (GitName& n : out) n.LookAtIt = n.LookAtIt || changed.count(n.Name.RelativePath) != 0;
  }
  return true;
}

// What .gitattributes says of a file: `binary` (which unsets text) or
// `-text` makes it binary; `eol=lf` or `eol=crlf` its line-end rule.
void ReadAttributes(git_repository* repo, const std::string& pathInWorkTree, WalkedName& n) {
  const char* names[] = {"text", "eol"};
  const char* values[2] = {nullptr, nullptr};
  if (git_attr_get_many(values, repo, GIT_ATTR_CHECK_FILE_THEN_INDEX, pathInWorkTree.c_str(), 2,
                        names) != 0)
    return;
  n.Binary = GIT_ATTR_IS_FALSE(values[0]);
  if (GIT_ATTR_HAS_VALUE(values[1])) {
    if (std::strcmp(values[1], "lf") == 0) n.Eol = GitEol::Lf;
    else if (std::strcmp(values[1], "crlf") == 0) n.Eol = GitEol::CrLf;
  }
}

// Whether a file may be there: what cannot be looked at counts as there.
bool MayExist(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

bool SearchPathHolds(int level, const char* name) {
  git_buf buf = GIT_BUF_INIT;
  if (git_libgit2_opts(GIT_OPT_GET_SEARCH_PATH, level, &buf) != 0) return true;
  std::string paths(buf.ptr != nullptr ? buf.ptr : "");
  git_buf_dispose(&buf);
  for (size_t at = 0; at <= paths.size();) {
    size_t end = paths.find(GIT_PATH_LIST_SEPARATOR, at);
    if (end == std::string::npos) end = paths.size();
    if (end > at && MayExist(paths.substr(at, end - at) + "/" + name)) return true;
    at = end + 1;
  }
  return false;
}

// Whether any file git reads attributes from is there for the walked
// names: the system's and the user's attributes files, info/attributes,
// a .gitattributes in the index or in a directory from the top down to a
// walked name. Where none is, no name has an attribute, and asking git's
// library name by name (several system calls each) is left out; where one
// is, the library answers for every name.
bool AnyAttributeFile(const TreeWalk& walk, git_repository* repo,
                      const std::vector<GitName>& names, bool indexHasAttributes) {
  if (indexHasAttributes) return true;
  git_buf buf = GIT_BUF_INIT;
  if (git_repository_item_path(&buf, repo, GIT_REPOSITORY_ITEM_INFO) != 0) return true;
  std::string info(buf.ptr);
  git_buf_dispose(&buf);
  if (MayExist(info + "attributes")) return true;
  git_config* config = nullptr;
  if (git_repository_config_snapshot(&config, repo) != 0) return true;
  int found = git_config_get_path(&buf, config, "core.attributesFile");
  git_config_free(config);
  if (found == 0) {
    std::string path(buf.ptr);
    git_buf_dispose(&buf);
    if (MayExist(path)) return true;
  } else if (found != GIT_ENOTFOUND || SearchPathHolds(GIT_CONFIG_LEVEL_XDG, "attributes")) {
    return true;
  }
  if (SearchPathHolds(GIT_CONFIG_LEVEL_SYSTEM, "gitattributes")) return true;
  std::unordered_set<std::string> directories;
  auto look = [&](const std::string& directory) {  // "" or ending in '/'
    return directories.insert(directory).second &&
           MayExist(walk.WorkTreeTop + directory + ".gitattributes");
  };
  for (size_t slash = 0; slash != std::string::npos;
       slash = walk.PrefixInWorkTree.find('/', slash + 1)) {
    if (look(walk.PrefixInWorkTree.substr(0, slash == 0 ? 0 : slash + 1))) return true;
  }
  for (const GitName& n : names) {
    const std::string& path = n.Name.RelativePath;
    for (size_t slash = path.find('/'); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
      if (look(walk.PrefixInWorkTree + path.substr(0, slash + 1))) return true;
    }
  }
  return false;
}

// Whether every directory on the way to a tracked file is a directory of
// the work tree, not a link: git names a file behind a link deleted, and
// the check must not read through one to files outside the tree. Each
// directory is looked at once.
bool ReachedWithoutLinks(const std::string& top, const std::string& inTree,
                         std::unordered_set<std::string>& realDirectories) {
  for (size_t slash = inTree.find('/'); slash != std::string::npos;
       slash = inTree.find('/', slash + 1)) {
    std::string directory = inTree.substr(0, slash);
    if (realDirectories.count(directory) != 0) continue;
    struct stat st {};
    if (lstat((top + directory).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    realDirectories.insert(std::move(directory));
  }
  return true;
}

// Why a name is skipped, from what git knows of it, looking at the file
// only where git saw it changed or gave a mode of something else.
void Classify(const std::string& top, const std::string& inTree, const GitName& g, WalkedName& n,
              std::unordered_set<std::string>& realDirectories) {
  if (n.Skip != WalkSkip::None) return;
  if (!ReachedWithoutLinks(top, inTree, realDirectories)) {
    n.Skip = WalkSkip::Deleted;
    return;
  }
  bool plain = g.Mode == GIT_FILEMODE_BLOB || g.Mode == GIT_FILEMODE_BLOB_EXECUTABLE;
  if (!g.LookAtIt && plain) return;
  if (!g.LookAtIt && g.Mode == GIT_FILEMODE_LINK) {
    n.Skip = WalkSkip::SymbolicLink;
    return;
  }
  if (g.Mode == GIT_FILEMODE_COMMIT) {
    n.Skip = WalkSkip::NestedRepository;
    return;
  }
  struct stat st {};
  if (lstat((top + inTree).c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) n.Skip = WalkSkip::Deleted;
    else n.Error = errno;
  } else {
    n.Skip = SkipOfMode(st.st_mode);
  }
}

void WalkGit(TreeWalk& walk, git_repository* repo, const std::string& dir) {
  std::vector<GitName> names;
  bool indexHasAttributes = false;
  if (!AddTracked(walk, repo, names, indexHasAttributes) || !AddUntracked(walk, repo, names)) {
    Fail(walk, EIO, GitErrorText());
    return;
  }
  bool attributes = AnyAttributeFile(walk, repo, names, indexHasAttributes);
  std::unordered_set<std::string> realDirectories;
  walk.Names.reserve(names.size());
  for (GitName& g : names) {
    WalkedName& n = g.Name;
    n.Path = Joined(dir, n.RelativePath);
    std::string inTree = walk.PrefixInWorkTree + n.RelativePath;
    Classify(walk.WorkTreeTop, inTree, g, n, realDirectories);
    if (attributes && n.Skip == WalkSkip::None && n.Error == 0) ReadAttributes(repo, inTree, n);
    walk.Names.push_back(std::move(n));
  }
}

}  // namespace

TreeWalk WalkTree(const std::string& dir) {
  TreeWalk walk;
  git_libgit2_init();
  git_repository* raw = nullptr;
  int opened = git_repository_open_ext(&raw, dir.c_str(), 0, nullptr);
  std::unique_ptr<git_repository, GitFree> repo(raw);
  if (opened == 0 && !git_repository_is_bare(repo.get()) &&
      git_repository_workdir(repo.get()) != nullptr) {
    std::string top = RealPath(git_repository_workdir(repo.get()));
    int topError = errno;
    std::string here = top.empty() ? std::string() : RealPath(dir);
    if (top.empty() || here.empty()) {
      // Not a walk of every file instead: that would take in what git ignores.
      int error = top.empty() ? topError : errno;
      if (error == 0) error = EIO;
      Fail(walk, error, std::strerror(error));
      repo.reset();
      git_libgit2_shutdown();
      return walk;
    }
    if (!top.empty() && top.back() != '/') top += '/';
    if (!here.empty() && here.back() != '/') here += '/';
    // A directory inside .git is in no work tree git would walk.
    if (!top.empty() && StartsWith(here, top) && !StartsWith(here.substr(top.size()), ".git/")) {
      walk.InGitWorkTree = true;
      walk.WorkTreeTop = top;
      walk.PrefixInWorkTree = here.substr(top.size());
      WalkGit(walk, repo.get(), dir);
    }
  } else if (opened != 0 && opened != GIT_ENOTFOUND) {
    Fail(walk, EIO, GitErrorText());
  }
  repo.reset();
  if (!walk.InGitWorkTree && walk.Error == 0) WalkPlain(walk, dir, "");
  git_libgit2_shutdown();
  std::stable_sort(walk.Names.begin(), walk.Names.end(), WalkOrder);
  return walk;
}

const char* WalkSkipText(WalkSkip skip) {
  switch (skip) {
    case WalkSkip::None: break;
    case WalkSkip::SymbolicLink: return "symbolic link, not followed";
    case WalkSkip::Special: return "not a regular file";
    case WalkSkip::NestedRepository: return "a repository of its own";
    case WalkSkip::Deleted: return "tracked, but deleted in the work tree";
  }
  return "";
}

}  // namespace platform
