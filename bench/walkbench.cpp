// The walk of a directory alone, as the check does it before any file is
// read: every name it gives, skipped ones included (git lists links and
// deleted tracked files too), written as `git ls-files -z` writes them (the
// path inside the directory, a repository of its own ending in '/', each
// name ended by NUL), so that the two can be timed and compared.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/treewalk.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  platform::TreeWalk walk = platform::WalkTree(argv[1]);
  if (walk.Error != 0) {
    std::fprintf(stderr, "%s: %s\n", argv[1], walk.ErrorText.c_str());
    return 1;
  }
  std::string out;
  for (const platform::WalkedName& n : walk.Names) {
    out += n.RelativePath;
    if (n.Skip == platform::WalkSkip::NestedRepository) out += '/';
    out += '\0';
  }
  return std::fwrite(out.data(), 1, out.size(), stdout) == out.size() && std::fflush(stdout) == 0
             ? 0
             : 1;
}
