// A file name made absolute the way the system's own lookup would reach it,
// for the report's header. Pure but for the link reader it is given.
#pragma once

#include <string>

namespace platform {

// Gives the text of a symbolic link, or empty when the path is none.
using LinkReader = std::string (*)(const std::string& path);

// The absolute form of a name as typed: made absolute from the current
// directory, "." and ".." resolved, case kept. An empty name gives the
// current directory followed by "/" ("/" alone at the root). With a link
// reader, a ".." that follows a symbolic link leaves the directory the link
// leads to, as the system's own lookup does; all else stays as typed.
std::string ExpandPath(const std::string& name, const std::string& currentDirectory,
                       LinkReader readLink = nullptr);

}  // namespace platform
