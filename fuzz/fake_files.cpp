// A file system of a few fixed names for the command-line fuzz target:
// DATA.TXT and data.txt (files), ro.txt (readable only), dir and dir/sub
// (directories), dir/file (a file in a directory).
#include <cerrno>
#include <string>

#include "platform/files.h"

namespace platform {
namespace {

bool IsFile(const std::string& name) {
  return name == "DATA.TXT" || name == "data.txt" || name == "ro.txt" || name == "dir/file" ||
         name == "./DATA.TXT";
}
bool IsDirectory(const std::string& name) {
  return name == "dir" || name == "dir/sub" || name == "." || name == ".." || name == "/";
}

}  // namespace

int FileOpenMode = ModeReadWrite;

int OpenExisting(const std::string& name, int mode) {
  if (IsDirectory(name)) return -EISDIR;
  if (!IsFile(name)) return -ENOENT;
  if (name == "ro.txt" && mode != ModeReadOnly) return -EACCES;
  return 100;  // never read or closed for real by the parser
}
int ProbeExisting(const std::string& name, int mode) {
  int fd = OpenExisting(name, mode);
  return fd >= 0 ? 0 : -fd;
}
void ReserveStandardDescriptors() {}
bool IsExistingNonDirectory(const std::string& name) { return IsFile(name); }
bool IsExistingDirectory(const std::string& name) { return IsDirectory(name); }
long ReadSome(int, void*, size_t) { return 0; }
long ReadSomeWithin(int, void*, size_t, int, bool& timedOut) {
  timedOut = false;
  return 0;
}
int CreateOrTruncate(const std::string&) { return -EACCES; }
std::string SymbolicLinkTarget(const std::string&) { return {}; }  // no name is a link
bool IsSameFile(int, const std::string&) { return false; }
void CloseOrFail(int, const char*) {}
void WriteBestEffort(int, const char*, size_t) {}
int WriteAll(int, const void*, size_t) { return 0; }

}  // namespace platform
