#include "params/params.h"

#include <limits>

#include "national/environment.h"
#include "national/national.h"
#include "platform/fatal.h"
#include "platform/files.h"
#include "platform/visibletext.h"

namespace params {

std::string ErrorPrefix = "Environment: ";
std::string OptionText;

namespace {

constexpr size_t OptionNameCapacity = 8;

// The table FindOption searches: the one ParseOptions was handed.
ParamDescriptor* currentOptions = nullptr;
int16_t currentOptionCount = 0;

// Both public operations test files for reading only, so a read-only file
// counts as existing; the caller's mode is put back when they return.
int EnterReadOnlyMode() {
  int saved = platform::FileOpenMode;
  platform::FileOpenMode = platform::ModeReadOnly;
  return saved;
}

// The option text is gathered whole: a command line here can be far longer
// than the 255 characters a DOS one could reach, and cutting it would drop
// options, or cut one in half, without a word.
void AppendOptionText(std::string_view piece) { OptionText.append(piece); }

// How a value came: as a positional argument or after an option's ":".
enum class Source { Positional, Option };

// "/NAME:X" for an option, X alone for a positional parameter.
std::string Shown(const ParamDescriptor& d, std::string_view x, Source source) {
  if (source == Source::Positional) return std::string(x);
  return "/" + d.Name + ":" + std::string(x);
}

void Accept(ParamDescriptor& d) { d.Given = true; }

void ApplyOnOff(ParamDescriptor& d, std::string_view x, Source source) {
  if (source == Source::Option && x.empty()) {
    d.Value = "ON";
  } else {
    d.Value = national::UpperCaseString(x);
    if (d.Value != "ON" && d.Value != "OFF") {
      ReportParamError((source == Source::Option ? "Illegal ON/OFF option: "
                                                 : "Illegal ON/OFF parameter: ") +
                       Shown(d, x, source));
    }
  }
  Accept(d);
}

void ApplyNumber(ParamDescriptor& d, std::string_view x, Source source) {
  d.Value = std::string(x);
  if (!ConvertNumber(x, d.Num)) {
    ReportParamError((source == Source::Option ? "Illegal numeric option: "
                                               : "Illegal numeric parameter: ") +
                     Shown(d, x, source));
  }
  Accept(d);
}

// File names keep the case they were typed in: this file system tells upper
// from lower case. The default extension still comes when there is no ".".
void ApplyExistingFile(ParamDescriptor& d, std::string_view x, Source source) {
  std::string name(x);
  if (name.find('.') == std::string::npos) name += d.Value;
  d.Value = name;
  // A file that is there but may not be read is no unknown name: the
  // program's open of it is to fail with that reason.
  if (!national::FileExists(d.Value) && !platform::IsKeptFromReading(d.Value)) {
    ReportParamError((source == Source::Option ? "File not known, option: "
                                               : "File not known, parameter: ") +
                     Shown(d, x, source));
  }
  Accept(d);
}

void ApplyValue(ParamDescriptor& d, std::string_view x, Source source) {
  switch (d.Kind) {
    case OnOff:
      ApplyOnOff(d, x, source);
      break;
    case Number:
      ApplyNumber(d, x, source);
      break;
    case Text:
      d.Value = std::string(x);
      Accept(d);
      break;
    case UpperText:
      d.Value = national::UpperCaseString(x);
      Accept(d);
      break;
    case ExistingFile:
      ApplyExistingFile(d, x, source);
      break;
    default:
      ReportParamError("Illegal syntax, option: " + d.Name);
  }
}

// Because "/" also separates directories, an argument that is plainly a
// file name is a positional parameter as it stands: an existing file, or a
// name whose directory part (before its last "/", holding more than "/")
// exists. A "/" at the very front alone does not make a path.
bool IsWholeFileName(const std::string& arg) {
  if (platform::IsExistingNonDirectory(arg)) return true;
  size_t last = arg.rfind('/');
  if (last == std::string::npos || last == 0) return false;
  std::string directory = arg.substr(0, last);
  if (directory.find_first_not_of('/') == std::string::npos) return false;
  return platform::IsExistingDirectory(directory);
}

constexpr std::string_view EndOfOptions = "--";

}  // namespace

void ParseCommandLine(std::span<const std::string> args, ParamDescriptor* paramTable,
                      int16_t paramCount, ParamDescriptor* optionTable, int16_t optionCount) {
  int savedMode = EnterReadOnlyMode();
  ErrorPrefix = "Parameters: ";
  OptionText.clear();
  int n = 0;
  bool optionsEnded = false;

  for (const std::string& arg : args) {
    std::string_view positional = arg;
    if (!optionsEnded && arg == EndOfOptions) {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && !IsWholeFileName(arg)) {
      size_t slash = arg.find('/');
      if (slash == 0) {
        AppendOptionText(arg);
        continue;
      }
      if (slash != std::string::npos) {
        AppendOptionText(positional.substr(slash));
        positional = positional.substr(0, slash);
      }
    }
    ++n;
    if (n > paramCount) ReportParamError("Too many parameters");
    ApplyValue(paramTable[n - 1], positional, Source::Positional);
  }

  ParseOptions(OptionText, optionTable, optionCount);
  platform::FileOpenMode = savedMode;
}

void ParseOptions(std::string_view text, ParamDescriptor* optionTable, int16_t optionCount) {
  int savedMode = EnterReadOnlyMode();
  currentOptions = optionTable;
  currentOptionCount = optionCount;
  // One pass: each item is looked at where it stands, never copied along
  // with the rest of the text.
  std::string_view rest = text;

  while (rest.find('/') != std::string_view::npos) {
    // The first character opens the item and is not examined.
    std::string_view r = rest.substr(1);
    size_t end = r.find('/');
    std::string_view item = r.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : r.substr(end);

    size_t colon = item.find(':');
    std::string_view name = item.substr(0, colon);
    std::string_view value =
        colon == std::string_view::npos ? std::string_view() : item.substr(colon + 1);

    if (name.empty()) ReportParamError(" Option must be specifyed: /");
    int16_t k = FindOption(name);
    if (k == -1) ReportParamError(" Option not unique:  /" + std::string(name));
    if (k == 0) ReportParamError(" Option not found:  /" + std::string(name));
    ApplyValue(optionTable[k - 1], value, Source::Option);
  }
  platform::FileOpenMode = savedMode;
}

int16_t FindOption(std::string_view name) {
  // No name is longer than the capacity: a longer one matches none, and is
  // not upper-cased whole to find that out.
  if (name.size() > OptionNameCapacity) return 0;
  std::string wanted = national::UpperCaseString(name);
  int16_t result = 0;
  for (int16_t i = 1; i <= currentOptionCount; ++i) {
    if (!std::string_view(currentOptions[i - 1].Name).starts_with(wanted)) continue;
    result = result == 0 ? i : static_cast<int16_t>(-1);
  }
  return result;
}

void ReportParamError(std::string_view message) {
  std::string line = ErrorPrefix;
  // An argument in the message must not act on a terminal.
  line += platform::TextFor(platform::StandardError, message);
  line += "\r\n";
  // Standard error keeps the line apart from a report on standard output. A
  // failure to write it has nowhere left to be reported; the exit code still
  // tells.
  (void)platform::WriteAll(platform::StandardError, line.data(), line.size());
  platform::EndProgram(platform::ExitParamError);
}

namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// One or more hexadecimal digits with at most 32 significant bits.
bool ReadHex(std::string_view digits, uint32_t& pattern) {
  if (digits.empty()) return false;
  pattern = 0;
  for (char c : digits) {
    int digit = HexDigitValue(c);
    if (digit < 0 || (pattern >> 28) != 0) return false;
    pattern = (pattern << 4) | static_cast<uint32_t>(digit);
  }
  return true;
}

// One or more decimal digits, at most 2147483647.
bool ReadDecimal(std::string_view digits, uint32_t& pattern) {
  if (digits.empty()) return false;
  constexpr uint32_t bound = std::numeric_limits<int32_t>::max();
  pattern = 0;
  for (char c : digits) {
    if (!IsDecimalDigit(c)) return false;
    uint32_t digit = static_cast<uint32_t>(c - '0');
    if (pattern > (bound - digit) / 10) return false;
    pattern = pattern * 10 + digit;
  }
  return true;
}

}  // namespace

bool ConvertNumber(std::string_view text, int32_t& value) {
  value = 0;
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  text.remove_prefix(first);

  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  uint32_t pattern = 0;
  bool valid = !text.empty() && text.front() == '$' ? ReadHex(text.substr(1), pattern)
                                                     : ReadDecimal(text, pattern);
  if (!valid) return false;
  // The 32-bit pattern read as signed, negated the way the pattern wraps:
  // -$80000000 stays the lowest number.
  if (negative) pattern = 0u - pattern;
  value = static_cast<int32_t>(pattern);
  return true;
}

}  // namespace params
