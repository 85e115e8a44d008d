// A file's bytes read back whole, for every test that checks what the
// program or a test wrote into a file.
#pragma once

#include <string>

namespace testing_support {

// Every byte of the file, unchanged; empty when it cannot be opened.
std::string ReadWholeFile(const std::string& path);

}  // namespace testing_support
