/*
 * Builds output lines by appending to a text the caller owns, so one buffer can gather many of
 * them. The plain form joins place, rule and message with colons. The JSON forms share one opening
 * step, which writes the name and leaves the object open; each form then adds its own members,
 * commas first, and closes the object before the line feed.
 */
#include "output/faultline.h"

#include <charconv>

#include "output/json.h"

namespace output {

namespace {

void AppendNumber(std::string& text, int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
  // room and ec needs no test. It writes no terminating zero, hence the explicit length below.
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, static_cast<size_t>(end - digits));
}

void AppendFile(std::string& text, std::string_view name) {
  text += "{\"file\":";
  AppendJsonString(text, name);
  if (!IsWellFormedUtf8(name)) {
    text += ",\"file_hex\":\"";
    text += HexOfBytes(name);
    text += '"';
  }
}

constexpr std::string_view Bold = "\x1b[1m";
constexpr std::string_view Red = "\x1b[31m";
constexpr std::string_view Plain = "\x1b[0m";

}  // namespace

void AppendFaultLine(std::string& text, std::string_view name, const check::Fault& fault, bool colour) {
  if (colour) text += Bold;
  text += name;
  text += ':';
  AppendNumber(text, fault.Line);
  text += ':';
  AppendNumber(text, fault.Column);
  text += ':';
  if (colour) text += Plain;
  text += ' ';
  if (colour) text += Red;
  text += check::NameOf(fault.Rule).Name;
  // Reset before the colon, so that the message keeps the terminal's own colours.
  if (colour) text += Plain;
  text += ": ";
  text += fault.Message;
  if (fault.Count > 1) {
    text += " (";
    AppendNumber(text, fault.Count);
    text += " in the file)";
  }
  text += '\n';
}

void AppendFaultJson(std::string& text, std::string_view name, const check::Fault& fault) {
  AppendFile(text, name);
  text += ",\"rule\":";
  AppendJsonString(text, check::NameOf(fault.Rule).Name);
  text += ",\"offset\":";
  AppendNumber(text, fault.Offset);
  text += ",\"line\":";
  AppendNumber(text, fault.Line);
  text += ",\"column\":";
  AppendNumber(text, fault.Column);
  text += ",\"message\":";
  AppendJsonString(text, fault.Message);
  text += ",\"count\":";
  AppendNumber(text, fault.Count);
  text += "}\n";
}

void AppendSkippedJson(std::string& text, std::string_view name, std::string_view why) {
  AppendFile(text, name);
  text += ",\"skipped\":";
  AppendJsonString(text, why);
  text += "}\n";
}

void AppendCheckErrorJson(std::string& text, std::string_view name, int code, std::string_view reason) {
  AppendFile(text, name);
  text += ",\"error\":{\"code\":";
  AppendNumber(text, code);
  text += ",\"reason\":";
  AppendJsonString(text, reason);
  // The first brace closes the error object, the second the one AppendFile opened.
  text += "}}\n";
}

}  // namespace output
