// The list of a run over many files: names each ended by a NUL byte, read
// from a descriptor a buffer at a time, so that a list of any length takes
// no more memory than its longest name. A last name without its NUL still
// counts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace census {

// No name the system can open is longer (PATH_MAX less its NUL).
inline constexpr size_t MaxListedNameBytes = 4095;

struct ListedName {
  std::string Text;       // whole, so that a name too long to open is shown as it is
  bool Overlong = false;  // longer than MaxListedNameBytes
};

struct FileListReader {
  int Fd = -1;  // -1: the names given in Given
  std::span<const std::string> Given;
  size_t NextGiven = 0;
  bool Ended = false;
  size_t Filled = 0;
  size_t Position = 0;
  std::array<char, 65536> Buffer{};
};

void StartFileList(FileListReader& reader, int fd);

// The names given on the command line stand for a list.
void StartGivenNames(FileListReader& reader, std::span<const std::string> names);

// The next name of the list; false at its end. A read failure is fatal.
bool NextListedName(FileListReader& reader, ListedName& name);

// True when the next name (or the end) is known without another read.
bool ListedNameReady(const FileListReader& reader);

// The number of names in the regular file open on fd, which is read to its
// end and put back at its start; -1, with nothing read, for anything else
// (a pipe cannot be read twice). A read failure is fatal.
int64_t CountListedNames(int fd);

}  // namespace census
