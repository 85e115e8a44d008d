// The options of a run that decide what a writer writes: handed to every
// writer as a value.
#pragma once

namespace output {

struct OptionFlagSet {
  bool EscList = false;
  bool Details = true;
  bool C1 = false;
  bool Total = false;
  bool Sub = false;
  bool Utf8 = false;  // judge the bytes as UTF-8 as well
  bool Kind = false;  // tell what the text is
};

}  // namespace output
