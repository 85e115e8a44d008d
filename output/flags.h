// The options of a run that decide what a writer writes: handed to every
// writer as a value.
#pragma once

#include <cstdint>

namespace output {

struct OptionFlagSet {
  bool EscList = false;
  bool Details = true;
  bool C1 = false;
  bool Total = false;
  bool Sub = false;
  bool Utf8 = false;  // judge the bytes as UTF-8 as well
  bool Kind = false;  // tell what the text is
  bool Where = false;  // the places of what the census found
  int64_t PlaceLimit = 1;  // --places=K: places kept of each kind
  int64_t MaxLine = -1;    // --max-line=N: the limit of long-line; -1 none
};

}  // namespace output
