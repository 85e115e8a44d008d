// What the processor offers the vector paths of the engine, asked at run
// time. The C library asks the processor once as the program starts and
// keeps the answer, so a question here is a load. The compiler's own
// question (__builtin_cpu_supports) brings a start-up routine of its runtime
// that asks the processor again, at every start: on a virtual machine each
// such question traps to the host, and together they cost more than the
// census of a small file.
#pragma once

#if defined(__x86_64__)
// (clang reads the C library's header as C++ and trips on its _Bool.)
#if __has_include(<sys/platform/x86.h>) && !defined(__clang__)
#include <sys/platform/x86.h>
#define QUILVEN_PROCESSOR_HAS(libcName, compilerName) CPU_FEATURE_ACTIVE(libcName)
#else
#define QUILVEN_PROCESSOR_HAS(libcName, compilerName) __builtin_cpu_supports(compilerName)
#endif

namespace engine {

// AVX2 with the bit instructions that come with it on every such processor.
inline bool ProcessorHasAvx2() {
  return QUILVEN_PROCESSOR_HAS(AVX2, "avx2") && QUILVEN_PROCESSOR_HAS(POPCNT, "popcnt") &&
         QUILVEN_PROCESSOR_HAS(BMI1, "bmi");
}

// AVX-512 on bytes, with their compression into a list.
inline bool ProcessorHasAvx512Vbmi2() {
  return ProcessorHasAvx2() && QUILVEN_PROCESSOR_HAS(AVX512F, "avx512f") &&
         QUILVEN_PROCESSOR_HAS(AVX512BW, "avx512bw") &&
         QUILVEN_PROCESSOR_HAS(AVX512_VBMI2, "avx512vbmi2");
}

}  // namespace engine

#undef QUILVEN_PROCESSOR_HAS
#endif
