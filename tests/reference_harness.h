// The one check of the census tests: the census of a file, as the program
// takes it (first block, stream reads, workers), against the byte-at-a-time
// reference census of the same file with the same flags.
#pragma once

#include <string>

namespace censustest {

// Runs both censuses over the file at path with OptionFlags and Parallel as
// they stand and expects every counter and the UTF-8 verdict to be the
// same; what names the case in a failure.
void ExpectCensusOfFileIsTheReference(const std::string& path, const std::string& what);

// The same after writing bytes to path.
void ExpectCensusIsTheReference(const std::string& path, const std::string& bytes,
                                const std::string& what);

}  // namespace censustest
