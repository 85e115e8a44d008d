// The faults of a finished scan as the writers take them: each kept place
// with its column counted on its line, the place of a long line's first
// character beyond the limit, and the message saying what was found and
// what the rule wants. Pure: the lines are read through the caller's
// ByteSource.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "check/fault.h"
#include "check/rules.h"
#include "check/scan.h"

namespace check {

// Reads the checked file at an offset: the bytes read, 0 at its end, or
// minus the errno of the failure.
struct ByteSource {
  long (*Read)(const void* context, int64_t offset, std::span<uint8_t> into) = nullptr;
  const void* Context = nullptr;  // a source without Read counts columns in bytes
};

std::string FaultMessage(FaultRule rule, const FaultPlace& place, const RuleSet& rules);

// The faults in the order of their offsets (of one offset, in the order of
// the rules). Returns 0, or the errno of a failed read.
int CollectFaults(const FaultScan& scan, const ByteSource& source, std::span<uint8_t> buffer,
                  std::vector<Fault>& faults);

}  // namespace check
