// The check's faults as GitHub workflow commands, one a line, which the
// runner turns into annotations beside the code:
//   ::error file=F,line=L,col=C,title=RULE::message
// The values escaped as the runner undoes it; never a colour escape, which
// would end up inside the annotation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace output {

struct GithubFault {
  std::string_view File;     // as the fault's path is written: relative unless given absolute
  int64_t Line = 1;          // from 1
  int64_t Column = 1;        // from 1, in characters (see CharColumn in sarif.h)
  std::string_view Rule;     // the rule's name
  std::string_view Message;  // what was found and what the rule wants
};

// A command's message: '%', CR and LF as %25, %0D and %0A.
void AppendGithubData(std::string& text, std::string_view value);
// A property's value: the message's escapes, and ':' and ',' as %3A and %2C,
// which would otherwise end the value.
void AppendGithubProperty(std::string& text, std::string_view value);

// One command, ending with LF.
void AppendGithubCommand(std::string& text, const GithubFault& fault);

}  // namespace output
