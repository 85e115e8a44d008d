/*
 * Collects the .editorconfig properties for one path through the editorconfig library, and skips
 * the library when no directory from the file's own up to the root holds such a file. NoneAbove
 * finds that out by climbing, and caches an answer for each directory it looks at. The mutex
 * guards the map but not the stat calls, so two threads may examine one directory at once.
 */
#include "platform/editorconfig.h"

#include <editorconfig/editorconfig.h>
#include <sys/stat.h>

#include <cerrno>

namespace platform {

namespace {

std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  // The parent of /a is "/", which is where the climb in NoneAbove ends.
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

bool NoneAbove(EditorConfigCache& cache, const std::string& directory) {
  {
    // Released before the recursive call below, which takes the same non-recursive mutex and would
    // otherwise deadlock.
    std::lock_guard<std::mutex> hold(cache.Lock);
    auto known = cache.NoneAbove.find(directory);
    if (known != cache.NoneAbove.end()) return known->second;
  }
  std::string file = directory == "/" ? "/.editorconfig" : directory + "/.editorconfig";
  // Only a name known not to be there is none: where the look fails
  // otherwise, the library is asked.
  struct stat st {};
  bool absent = ::stat(file.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
  // With only /a/.editorconfig present, /a gives false, and so /a/b does too.
  bool none = absent && (directory == "/" || NoneAbove(cache, ParentOf(directory)));
  std::lock_guard<std::mutex> hold(cache.Lock);
  // Dropping the whole map costs only repeated stat calls, since entries can be worked out again.
  if (cache.NoneAbove.size() >= EditorConfigCache::MaxDirectories) cache.NoneAbove.clear();
  cache.NoneAbove.emplace(directory, none);
  return none;
}

}  // namespace

EditorConfigAnswer ReadEditorConfig(const std::string& absolutePath, EditorConfigCache* cache) {
  EditorConfigAnswer answer;
  if (cache != nullptr && !absolutePath.empty() && absolutePath[0] == '/' &&
      NoneAbove(*cache, ParentOf(absolutePath))) {
    return answer;
  }
  editorconfig_handle handle = editorconfig_handle_init();
  if (handle == nullptr) {
    answer.Error = "out of memory reading .editorconfig";
    return answer;
  }
  int result = editorconfig_parse(absolutePath.c_str(), handle);
  if (result == 0) {
    int count = editorconfig_handle_get_name_value_count(handle);
    answer.Properties.reserve(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
      const char* name = nullptr;
      const char* value = nullptr;
      editorconfig_handle_get_name_value(handle, k, &name, &value);
      // Copied, because the library's strings belong to the handle destroyed below.
      answer.Properties.emplace_back(name ? name : "", value ? value : "");
    }
  } else if (result > 0) {
    // A file the library could not parse: its name and the line.
    const char* file = editorconfig_handle_get_err_file(handle);
    answer.Error = std::string(file ? file : ".editorconfig") + ":" + std::to_string(result) +
                   ": malformed .editorconfig";
  } else {
    const char* why = editorconfig_get_error_msg(result);
    answer.Error = std::string(why ? why : "cannot read .editorconfig");
  }
  editorconfig_handle_destroy(handle);
  return answer;
}

}  // namespace platform
