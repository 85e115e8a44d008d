// The help loader on arbitrary files, and the pager on what it loaded with
// an arbitrary script of keys, against the recording console. Loading must
// keep every line within its slot, and paging must end once the keys run
// out (the end of keyboard input counts as Esc).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "help/helpfile.h"
#include "help/pager.h"
#include "tests/help_fakeconsole.h"

namespace {

std::string HelpPath() {
  // TMPDIR may name a file system in memory: a file is written every run.
  static const char* dir = std::getenv("TMPDIR");
  static const std::string path = std::string(dir != nullptr && *dir != 0 ? dir : "/tmp") +
                                  "/quilven-fuzz-help-" + std::to_string(getpid());
  return path;
}

void CheckLines(const help::HelpLineStore& lines, int endMark) {
  if (endMark < 1 || endMark > help::MaxHelpLines + 1) std::abort();
  for (int k = 1; k < endMark; ++k) {
    std::string_view text = help::LineText(lines[static_cast<size_t>(k)]);
    if (text.size() > help::HelpLineCapacity) std::abort();
    if (text.find('\r') != std::string_view::npos) std::abort();
    if (text.find('\x1a') != std::string_view::npos) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte says how many of the last bytes are keys.
  size_t keys = data[0] < size - 1 ? data[0] : size - 1;
  size_t fileSize = size - 1 - keys;
  FILE* file = std::fopen(HelpPath().c_str(), "wb");
  if (file == nullptr) std::abort();
  std::fwrite(data + 1, 1, fileSize, file);
  std::fclose(file);

  static help::HelpLineStore lines;
  if (!help::ReadHelpFile(HelpPath(), lines)) return 0;  // more than 200 lines
  int endMark = std::atoi(std::string(help::LineText(lines[0])).c_str());
  CheckLines(lines, endMark);

  fakeconsole::ResetFake();
  fakeconsole::Fake().Keys.assign(data + 1 + fileSize, data + size);
  help::HelpLines = &lines;
  help::LineIndex = 1;
  help::EndMark = static_cast<int16_t>(endMark);
  help::PageHelp();
  help::HelpLines = nullptr;
  if (help::LineIndex < 1 || help::LineIndex > help::EndMark) std::abort();
  return 0;
}
