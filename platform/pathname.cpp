#include "platform/pathname.h"

#include <string_view>
#include <vector>

namespace platform {
namespace {

// As many links as the system itself follows in one name.
constexpr int MaxLinksFollowed = 40;

// Puts the components of a path on a stack, the first one on top.
void PushComponents(std::string_view path, std::vector<std::string>& pending) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    size_t slash = path.find('/', start);
    parts.push_back(path.substr(start, slash == std::string_view::npos ? slash : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) pending.emplace_back(*part);
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string path;
  for (const std::string& part : parts) {
    path += '/';
    path += part;
  }
  return path;
}

}  // namespace

std::string ExpandPath(const std::string& name, const std::string& currentDirectory,
                       LinkReader readLink) {
  std::string whole = !name.empty() && name[0] == '/' ? name : currentDirectory + "/" + name;
  std::vector<std::string> pending;  // the components still to walk, the next one last
  PushComponents(whole, pending);
  std::vector<std::string> parts;
  int linksFollowed = 0;
  while (!pending.empty()) {
    std::string part = std::move(pending.back());
    pending.pop_back();
    if (part.empty() || part == ".") continue;
    if (part != "..") {
      parts.push_back(std::move(part));
      continue;
    }
    if (parts.empty()) continue;
    // The parent of a symbolic link's directory is the parent of where it
    // leads: the link's own text stands in for it, and is walked in turn.
    std::string target;
    if (readLink != nullptr && linksFollowed < MaxLinksFollowed) target = readLink(Joined(parts));
    parts.pop_back();
    if (target.empty()) continue;
    ++linksFollowed;
    if (target[0] == '/') parts.clear();
    pending.emplace_back("..");
    PushComponents(target, pending);
  }
  std::string path = Joined(parts);
  // The standard input is named by its directory with the separator after
  // it, the root by the separator alone.
  if (name.empty() || path.empty()) path += '/';
  return path;
}

}  // namespace platform
