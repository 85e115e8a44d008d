// The parser on a command line of megabytes, against the program's own
// tables: the time ParseCommandLine takes for 2 MiB of options (the size of
// the usual argument limit) spread over 16 arguments, each "/E/E...", after
// an input name. Prints the option bytes and the median seconds.
//   quilven_parsebench [MIB] [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "census/driver.h"
#include "params/params.h"

int main(int argc, char** argv) {
  double mib = argc > 1 ? std::atof(argv[1]) : 2.0;
  int runs = std::max(1, argc > 2 ? std::atoi(argv[2]) : 5);
  constexpr size_t Pieces = 16;
  auto bytes = static_cast<size_t>(mib * 1024 * 1024);
  std::string piece;
  for (size_t n = bytes / Pieces / 2; n > 0; --n) piece += "/E";
  // A name that exists without being a regular file: nothing to make or
  // remove, and nothing opened.
  std::vector<std::string> args{"/dev/null"};
  for (size_t i = 0; i < Pieces; ++i) args.push_back(piece);

  // The parser fills the tables in; every run starts from the declaration.
  const auto declaredParams = census::ParamTable;
  const auto declaredOptions = census::OptionTable;
  std::vector<double> seconds;
  for (int r = 0; r < runs; ++r) {
    auto paramTable = declaredParams;
    auto optionTable = declaredOptions;
    auto start = std::chrono::steady_clock::now();
    params::ParseCommandLine(args, paramTable.data(), census::ParamCount, optionTable.data(),
                             census::OptionCount);
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(seconds.begin(), seconds.end());
  std::printf("%zu %.4f\n", piece.size() * Pieces, seconds[seconds.size() / 2]);
  return 0;
}
