#include "census/checkrun.h"

#include "census/manyfiles.h"
#ifdef QUILVEN_HAVE_EDITORCONFIG
#include "platform/editorconfig.h"
#endif
#include "params/params.h"
#include "platform/fatal.h"
#include "platform/files.h"

namespace census {

namespace {

// The names of the command line: every argument but the first "--", which
// only ends the switches. An argument that begins with "/" is a path here,
// not an option.
std::vector<std::string> GivenNames(std::span<const std::string> rest) {
  std::vector<std::string> names;
  bool ended = false;
  for (const std::string& arg : rest) {
    if (arg == "--" && !ended) {
      ended = true;
      continue;
    }
    names.push_back(arg);
  }
  return names;
}

// The form of the faults: --format=, or --json, the JSON Lines.
FaultFormat FormatWanted(const GivenSwitches& given) {
  if (!given.FormatGiven) return given.Json ? FaultFormat::Json : FaultFormat::Gnu;
  constexpr std::pair<std::string_view, FaultFormat> Forms[] = {
      {"gnu", FaultFormat::Gnu}, {"github", FaultFormat::Github},
      {"sarif", FaultFormat::Sarif}, {"json", FaultFormat::Json}};
  for (auto [word, form] : Forms) {
    if (given.Format != word) continue;
    if (given.Json && form != FaultFormat::Json) {
      params::ReportParamError("--json and --format=" + given.Format + " cannot be given together");
    }
    return form;
  }
  params::ReportParamError("--format= must be gnu, github, sarif or json: " + given.Format);
}

}  // namespace

CheckRun TakeCheckRun(std::span<const std::string> rest, const GivenSwitches& given) {
  // The parser has not run: its errors' prefix is set here.
  params::ErrorPrefix = "Parameters: ";
  CheckRun run;
  if (given.Map) params::ReportParamError("--check and --map cannot be given together");
#ifndef QUILVEN_HAVE_EDITORCONFIG
  if (!given.NoEditorConfig) {
    params::ReportParamError("This build reads no .editorconfig files: give --check --no-editorconfig");
  }
#endif
  if (given.RulesGiven) {
    check::RuleListResult rules = check::ParseRuleList(given.Rules);
    if (!rules.Error.empty()) params::ReportParamError("--rules=: " + rules.Error);
    run.Settings.CommandLine = rules.Rules;
  }
  run.Settings.PerRule = static_cast<size_t>(PlaceCountOf(given));
  run.Settings.EditorConfig = !given.NoEditorConfig;
  run.Settings.Format = FormatWanted(given);
  run.Settings.Json = run.Settings.Format == FaultFormat::Json;
  std::vector<std::string> names = GivenNames(rest);
  if (given.FileList) {
    if (!names.empty()) params::ReportParamError("No file name goes with --files0-from: " + names.front());
    if (given.FileListName.empty()) params::ReportParamError("--files0-from= needs the name of a list");
    run.FromList = true;
    run.ListName = given.FileListName;
    return run;
  }
  if (names.empty()) params::ReportParamError("--check needs the names of the files to check");
  for (const std::string& name : names) {
    if (!WalksDirectories() && platform::IsExistingDirectory(name)) {
      params::ReportParamError("This build walks no directories (it was built without libgit2): " + name);
    }
  }
  ExpandDirectories(names, run.Walked);
  run.Names = std::move(names);
  return run;
}

int RunCheck(const CheckRun& run) {
  // A failure to write the faults, or to read the list, is trouble as a
  // file not checked is: never 1, which says faults were found.
  platform::SetFatalExitStatus(2);
  CheckSettings settings = run.Settings;
  if (!run.Walked.empty()) settings.Walked = &run.Walked;
#ifdef QUILVEN_HAVE_EDITORCONFIG
  platform::EditorConfigCache cache;
  settings.EditorConfigCache = &cache;
#endif
  if (run.FromList) return RunFileListNamed(run.ListName, settings.Json, &settings);
  return RunFileList({.ListFd = -1, .Json = settings.Json, .Names = run.Names, .Check = &settings});
}

}  // namespace census
