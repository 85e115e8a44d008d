// Comparison of two whole counter sets for the census tests.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "census/census.h"

namespace censustest {

// Entry by entry, so that a failure names the first count that differs
// instead of printing two tables of 256 counts each.
inline void ExpectSameCounters(const engine::CensusCounterSet& want,
                               const engine::CensusCounterSet& got, const std::string& what) {
  for (size_t v = 0; v < want.CharCount.size(); ++v) {
    ASSERT_EQ(want.CharCount[v], got.CharCount[v]) << "CharCount[" << v << "], " << what;
    ASSERT_EQ(want.EscFollowerCount[v], got.EscFollowerCount[v])
        << "EscFollowerCount[" << v << "], " << what;
  }
  ASSERT_EQ(want.MinLineLength, got.MinLineLength) << "MinLineLength, " << what;
  ASSERT_EQ(want.MaxLineLength, got.MaxLineLength) << "MaxLineLength, " << what;
  ASSERT_EQ(want.CrLfCount, got.CrLfCount) << "CrLfCount, " << what;
  ASSERT_EQ(want.Utf8, got.Utf8) << "Utf8, " << what;
}

}  // namespace censustest
