// The EditorConfig properties of a file, found through the EditorConfig
// project's own library: the .editorconfig files from the file's directory
// up to the root (or the first marked root = true), their sections matched
// against the file's path, a nearer file's setting over a farther one's.
// The library keeps no state between calls, so any thread may ask.
#pragma once

#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

using EditorConfigPairs = std::vector<std::pair<std::string, std::string>>;

struct EditorConfigAnswer {
  EditorConfigPairs Properties;  // names and values, in the library's order
  std::string Error;             // empty, or why the files could not be read
};

// The directories known to hold no .editorconfig, in themselves or above
// them: a file there has none to read, and the library, which would look
// in each of them again for every file, is not asked. Shared by the
// workers of one run; it forgets all once it has held MaxDirectories.
struct EditorConfigCache {
  static constexpr size_t MaxDirectories = 16384;
  std::mutex Lock;
  std::unordered_map<std::string, bool> NoneAbove;  // directory: true when none there or above
};

// `absolutePath` is the file's absolute path (the library needs one).
EditorConfigAnswer ReadEditorConfig(const std::string& absolutePath, EditorConfigCache* cache = nullptr);

}  // namespace platform
