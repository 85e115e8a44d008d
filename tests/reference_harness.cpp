/*
 * Runs the reference census and then the program's own census over one file, and compares the
 * counters that each leaves in the shared census::CensusCounters.
 */
#include "tests/reference_harness.h"

#include <gtest/gtest.h>

#include "census/census.h"
#include "tests/census_support.h"
#include "tests/counters_compare.h"

namespace censustest {

void ExpectCensusOfFileIsTheReference(const std::string& path, const std::string& what) {
  ReferenceCensusOfFile(path);
  // Copied by value, because the second census puts its results in the same place.
  engine::CensusCounterSet reference = census::CensusCounters;
  CensusOfFile(path);
  ExpectSameCounters(reference, census::CensusCounters, what);
}

void ExpectCensusIsTheReference(const std::string& path, const std::string& bytes,
                                const std::string& what) {
  WriteFileBytes(path, bytes);
  ExpectCensusOfFileIsTheReference(path, what);
}

}  // namespace censustest
