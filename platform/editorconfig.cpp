#include "platform/editorconfig.h"

#include <editorconfig/editorconfig.h>

namespace platform {

EditorConfigAnswer ReadEditorConfig(const std::string& absolutePath) {
  EditorConfigAnswer answer;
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
