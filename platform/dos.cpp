/*
 * Answers from libc and /proc what the program would ask of DOS. The country services are stubs
 * giving version 0 and null pointers, so callers must test for null. RunningProgramPath falls back
 * on what SetProgramArgument stored only when /proc/self/exe yields nothing.
 */
#include "platform/dos.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <memory>
#include <unistd.h>

#include "platform/fatal.h"
#include "platform/files.h"

extern char** environ;

namespace platform {
namespace {

DosVersion NoDosVersion() { return DosVersion{}; }
CaseMapRoutine NoCaseMap() { return nullptr; }
const std::array<uint8_t, 256>* NoCollatingSequence() { return nullptr; }

// Only the pointer is kept, so the string must outlive every later RunningProgramPath call.
const char* programArgument = nullptr;

std::string MakeAbsolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::string dir = CurrentDirectory();
  // From /home/u, "tool" gives /home/u/tool; at the root a plain join would give "//tool".
  return dir == "/" ? "/" + path : dir + "/" + path;
}

}  // namespace

const DosServices& SystemDosServices() {
  static const DosServices services{NoDosVersion, NoCaseMap, NoCollatingSequence};
  return services;
}

char** EnvironmentStrings() { return environ; }

void SetProgramArgument(const char* argv0) { programArgument = argv0; }

std::string RunningProgramPath() {
  std::string running = SymbolicLinkTarget("/proc/self/exe");
  if (!running.empty()) return running;
  if (programArgument == nullptr) return {};
  return MakeAbsolute(programArgument);
}

std::string CurrentDirectory() {
  // With a null buffer getcwd allocates the result by malloc, hence free as the deleter.
  std::unique_ptr<char, void (*)(void*)> cwd(::getcwd(nullptr, 0), free);
  // A current directory that was removed or cannot be named: any stand-in
  // would put a wrong path into the report.
  if (!cwd) FatalErrno(errno, "current directory");
  return std::string(cwd.get());
}

bool TryCurrentDirectory(std::string& directory) {
  std::unique_ptr<char, void (*)(void*)> cwd(::getcwd(nullptr, 0), free);
  if (!cwd) return false;
  directory = cwd.get();
  return true;
}

DateTime LocalDateTime() {
  std::time_t now = std::time(nullptr);
  std::tm local {};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become 2024 and 1.
  return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min};
}

}  // namespace platform
