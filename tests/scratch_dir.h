// A directory of one test's own files: made fresh under the system's
// temporary directory, removed with everything in it when the object goes.
#pragma once

#include <string>

namespace testing_support {

struct ScratchDir {
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // Absolute and free of symbolic links, so that it reads as the program
  // shows a path it has expanded.
  std::string Path;
  std::string File(const std::string& name) const { return Path + "/" + name; }

  // Only the process that made it removes it: a child forked by a death
  // test runs the destructors of static objects when it exits.
  int Owner = 0;
};

}  // namespace testing_support
