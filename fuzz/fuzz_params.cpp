// The option parser and the whole command line on arbitrary text. Every run
// must end either with every value valid for its kind or with one parameter
// error (exit code 2), and must leave the open mode as it found it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "census/driver.h"
#include "fuzz/fake_platform.h"
#include "params/params.h"
#include "platform/files.h"

namespace {

void CheckAccepted(const std::array<params::ParamDescriptor, census::OptionCount>& options) {
  for (const auto& option : options)
    if (option.Value != "ON" && option.Value != "OFF") std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  auto params = census::ParamTable;
  auto options = census::OptionTable;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  platform::FileOpenMode = platform::ModeReadWrite;
  try {
    if (data[0] & 1) {
      params::ParseOptions(text, options.data(), census::OptionCount);
    } else {
      // Arguments are separated by NUL bytes; the shell never hands over an
      // empty one, but the parser must not care.
      std::vector<std::string> args;
      size_t start = 0;
      for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\0') {
          args.push_back(text.substr(start, i - start));
          start = i + 1;
        }
      }
      params::ParseCommandLine(args, params.data(), census::ParamCount, options.data(),
                               census::OptionCount);
    }
    CheckAccepted(options);
    if (platform::FileOpenMode != platform::ModeReadWrite) std::abort();
  } catch (const fuzz_support::ProgramEnded& ended) {
    if (ended.ExitCode != 2) std::abort();
  }
  return 0;
}
