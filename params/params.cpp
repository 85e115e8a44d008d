#include "params/params.h"

#include "platform/fatal.h"

namespace params {
// Stand-in until the parser is written.
std::string ErrorPrefix = "Environment: ";
std::string OptionText;
void ParseCommandLine(std::span<const std::string>, ParamDescriptor*, int16_t, ParamDescriptor*,
                      int16_t) {}
void ParseOptions(std::string_view, ParamDescriptor*, int16_t) {}
int16_t FindOption(std::string_view) { return 0; }
void ReportParamError(std::string_view) { platform::EndProgram(platform::ExitParamError); }
bool ConvertNumber(std::string_view, int32_t& value) {
  value = 0;
  return false;
}
}  // namespace params
