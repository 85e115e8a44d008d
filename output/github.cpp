/*
 * Builds a command by appending piece after piece to the caller's text, so several faults can be
 * gathered in one string. Both public escapers run the same switch and differ only in its property
 * flag.
 */
#include "output/github.h"

#include <charconv>

namespace output {
namespace {

// Reads the value once and never its own output, so the '%' of an escape is not escaped again:
// "5%" and a line feed become "5%25%0A".
void AppendEscaped(std::string& text, std::string_view value, bool property) {
  for (char c : value) {
    switch (c) {
      case '%': text += "%25"; break;
      case '\r': text += "%0D"; break;
      case '\n': text += "%0A"; break;
      case ':': property ? text += "%3A" : text += c; break;
      case ',': property ? text += "%2C" : text += c; break;
      default: text += c;
    }
  }
}

void AppendNumber(std::string& text, int64_t n) {
  // A 64-bit integer takes at most 20 characters with its sign, so to_chars has room and its error
  // code can be ignored.
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  text.append(digits, end);
}

}  // namespace

void AppendGithubData(std::string& text, std::string_view value) {
  AppendEscaped(text, value, false);
}

void AppendGithubProperty(std::string& text, std::string_view value) {
  AppendEscaped(text, value, true);
}

void AppendGithubCommand(std::string& text, const GithubFault& fault) {
  text += "::error file=";
  AppendGithubProperty(text, fault.File);
  text += ",line=";
  AppendNumber(text, fault.Line);
  text += ",col=";
  AppendNumber(text, fault.Column);
  text += ",title=";
  AppendGithubProperty(text, fault.Rule);
  text += "::";
  AppendGithubData(text, fault.Message);
  text += '\n';
}

}  // namespace output
