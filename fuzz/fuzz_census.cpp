// The production census against the byte-at-a-time reference, on arbitrary
// inputs and flags, through the real reader and a real file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "census/census.h"
#include "census/reference.h"
#include "census/driver.h"

namespace {

std::string InputPath() {
  // TMPDIR may name a file system in memory: a file is written every run.
  static const char* dir = std::getenv("TMPDIR");
  static const std::string path = std::string(dir != nullptr && *dir != 0 ? dir : "/tmp") +
                                  "/quilven-fuzz-census-" + std::to_string(getpid());
  return path;
}

engine::CensusCounterSet CensusOf(void (*run)()) {
  census::CensusCounters = engine::CensusCounterSet{};
  census::OpenInput(InputPath());
  run();
  census::CloseInput();
  return census::CensusCounters;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  census::OptionFlags.Sub = (data[0] & 1) != 0;
  // The rest of the bytes, repeated so that inputs reach past a block
  // boundary or two without the fuzzer having to grow them that far.
  size_t repeat = 1 + (data[0] >> 5);
  std::string bytes;
  for (size_t i = 0; i < repeat; ++i) bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);
  FILE* file = std::fopen(InputPath().c_str(), "wb");
  if (file == nullptr) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);

  engine::CensusCounterSet reference = CensusOf(census::RunReferenceCensus);
  engine::CensusCounterSet production = CensusOf([] { census::RunCensus(); });
  if (reference != production) std::abort();
  return 0;
}
