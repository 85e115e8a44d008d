#include "census/census.h"

namespace census {
// Stand-in until the reader is written.
CensusCounterSet CensusCounters;
void OpenInput(const std::string&) {}
bool ReadNextChar(uint8_t& c) { c = 0; return false; }
bool PeekNextChar(uint8_t& c) { c = 0; return false; }
void RunCensus() {}
void RunReferenceCensus() {}
int InputDescriptor() { return 0; }
void CloseInput() {}
}  // namespace census
