// What the processor offers the engine's vector passes, asked as the engine
// asks it, and the pass that ESC-dense text takes in each build of the
// benchmark:
//   quilven_features          the features, one line
//   quilven_features PATH     "yes" when this processor can take PATH
//                             (avx512, avx2, sse2, portable), else "no"
#include <cstdio>
#include <cstring>

#if defined(__x86_64__)
#include "engine/processor.h"
#endif

namespace {

bool HasPath(const char* path) {
  if (std::strcmp(path, "portable") == 0) return true;
#if defined(__x86_64__)
  if (std::strcmp(path, "sse2") == 0) return true;
  if (std::strcmp(path, "avx2") == 0) return engine::ProcessorHasAvx2();
  if (std::strcmp(path, "avx512") == 0) return engine::ProcessorHasAvx512Vbmi2();
#endif
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    std::puts(HasPath(argv[1]) ? "yes" : "no");
    return 0;
  }
#if defined(__x86_64__)
  std::printf("x86-64 with SSE2; AVX2, POPCNT and BMI1: %s; AVX-512 F, BW and VBMI2: %s\n",
              engine::ProcessorHasAvx2() ? "yes" : "no",
              engine::ProcessorHasAvx512Vbmi2() ? "yes" : "no");
#else
  std::puts("not x86-64: the portable scan alone");
#endif
  return 0;
}
