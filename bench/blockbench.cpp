// The block census alone, on a file held in memory, beside the bare
// histogram loop: shows what the counting costs without any reading.
//   quilven_blockbench FILE [BLOCK_BYTES]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "bench/histogram_loop.h"
#include "census/census.h"
#include "engine/blockcount.h"
#include "engine/reference.h"

namespace {

// Loads the file into memory and times four counting runs over it: the bare histogram and three
// runs of the block census, fed block by block. The runs take turns for nine rounds, and each
// one's shortest time gives its rate in units of 10^9 bytes a second and its ratio to the bare
// loop. A file that cannot be opened ends the program with status 1.
std::vector<uint8_t> ReadWhole(const char* name) {
  std::vector<uint8_t> data;
  FILE* f = std::fopen(name, "rb");
  if (f == nullptr) {
    std::perror(name);
    std::exit(1);
  }
  uint8_t buffer[1 << 16];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.insert(data.end(), buffer, buffer + got);
  std::fclose(f);
  return data;
}

uint64_t BareHistogram(const uint8_t* p, size_t n) {
  bench::FourTables t{};
  bench::AddToHistogram(t, p, n);
  return t[0][10] + t[1][10] + t[2][10] + t[3][10];
}

double Seconds(const std::function<void()>& run) {
  auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best of many rounds, the contenders taking turns, so that a slow
// spell of the machine hits all of them alike.
std::vector<double> BestOfRounds(const std::vector<std::function<void()>>& runs, int rounds) {
  // Starts above the time of any real round, so the first round replaces it.
  std::vector<double> best(runs.size(), 1e9);
  for (int r = 0; r < rounds; ++r) {
    for (size_t i = 0; i < runs.size(); ++i) best[i] = std::min(best[i], Seconds(runs[i]));
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [BLOCK_BYTES]\n", argv[0]);
    return 2;
  }
  std::vector<uint8_t> data = ReadWhole(argv[1]);
  size_t block = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : census::BlockSize;
  std::span<const uint8_t> all(data);
  // Volatile, so the compiler has to keep the counting whose results end up here.
  volatile uint64_t sink = 0;
  auto census = [&](auto count, bool stop) {
    // The function and the flag are copied in because the parameters are gone once the outer
    // lambda returns; the rest refers to locals of main.
    return [&, count, stop] {
      // Fresh for every round, so no state left at the end of one pass reaches the next.
      engine::CensusCounterSet counters;
      engine::CarryState carry;
      for (size_t at = 0; at < data.size(); at += block) {
        // The last block may be short: 50000 bytes in blocks of 20000 give 20000, 20000 and 10000.
        count(all.subspan(at, std::min(block, data.size() - at)), stop, carry, counters);
      }
      sink = sink + static_cast<uint64_t>(counters.CrLfCount);
    };
  };
  std::vector<double> best = BestOfRounds(
      {[&] { sink = sink + BareHistogram(data.data(), data.size()); },
       census(engine::CountBlock, false), census(engine::CountBlock, true),
       census(engine::CountBlockPlain, false)},
      9);
  // The indices follow the order of the list above.
  double bare = best[0], fast = best[1], fastSub = best[2], plain = best[3];
  double gb = static_cast<double>(data.size()) / 1e9;
  std::printf("%-22s %8.2f GB/s\n", "bare histogram", gb / bare);
  // A ratio of times: 0.3 s against 0.2 s bare prints 1.50x, so more than 1 is slower.
  std::printf("%-22s %8.2f GB/s  %.2fx bare\n", "CountBlock", gb / fast, fast / bare);
  std::printf("%-22s %8.2f GB/s  %.2fx bare\n", "CountBlock SUB stop", gb / fastSub, fastSub / bare);
  std::printf("%-22s %8.2f GB/s  %.2fx bare\n", "CountBlockPlain", gb / plain, plain / bare);
  return 0;
}
