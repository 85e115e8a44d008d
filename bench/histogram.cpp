// The ceiling for counting on one core: reads a file and counts its bytes in
// four interleaved 256-entry tables, nothing else.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/histogram_loop.h"

// Reads the file in pieces through one reused buffer, adds each piece to the four tables, and sums
// them at the end for the byte total and the highest count of one value.
int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  int fd = open(argv[1], O_RDONLY);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  bench::FourTables t{};
  // An optional second argument sets the bytes asked for in each read.
  std::vector<uint8_t> buffer(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 64 * 1024);
  for (;;) {
    ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      std::perror("read");
      return 1;
    }
    if (got == 0) break;
    // A read may come short, so only the bytes it delivered are counted.
    bench::AddToHistogram(t, buffer.data(), static_cast<size_t>(got));
  }
  close(fd);
  uint64_t total = 0, most = 0;
  for (int v = 0; v < 256; ++v) {
    uint64_t c = t[0][v] + t[1][v] + t[2][v] + t[3][v];
    total += c;
    if (c > most) most = c;
  }
  std::printf("%llu bytes, most frequent value %llu times\n",
              static_cast<unsigned long long>(total), static_cast<unsigned long long>(most));
  return 0;
}
