// The EditorConfig properties of a file, found through the EditorConfig
// project's own library: the .editorconfig files from the file's directory
// up to the root (or the first marked root = true), their sections matched
// against the file's path, a nearer file's setting over a farther one's.
// The library keeps no state between calls, so any thread may ask.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace platform {

using EditorConfigPairs = std::vector<std::pair<std::string, std::string>>;

struct EditorConfigAnswer {
  EditorConfigPairs Properties;  // names and values, in the library's order
  std::string Error;             // empty, or why the files could not be read
};

// `absolutePath` is the file's absolute path (the library needs one).
EditorConfigAnswer ReadEditorConfig(const std::string& absolutePath);

}  // namespace platform
