#include "census/driver.h"

#include <algorithm>
#include <string>
#include <vector>

#include "census/census.h"
#include "census/checkrun.h"
#include "census/manyfiles.h"
#include "census/parallel.h"
#include "census/switches.h"
#include "help/helpfile.h"
#include "national/environment.h"
#include "national/national.h"
#include "output/bytemap.h"
#include "output/figures.h"
#include "output/json.h"
#include "output/places.h"
#include "output/report.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/fatal.h"
#include "platform/fileinfo.h"
#include "platform/files.h"
#include "platform/visibletext.h"

namespace census {

OptionFlagSet OptionFlags;
std::string InputName;
std::string OutputName;
platform::TextStream ReportOutput;

namespace {

enum OptionIndex {
  EscListOption,
  DetailsOption,
  C1Option,
  SubOption,
  TotalOption,
  Utf8Option,
  KindOption,
  WhereOption
};

bool IsOn(OptionIndex option) { return OptionTable[option].Value == "ON"; }

// The value of QUILVEN_THREADS: false when it is not set or empty (an empty
// value counts as unset, as HELPDIR's does).
bool FindWorkersVariable(std::string& value) {
  return national::FindEnvVariable("QUILVEN_THREADS", value) && !value.empty();
}

// Sets Parallel.Workers from QUILVEN_THREADS, or by default from the
// processors the program may run on. A value that is not valid is a one-line
// error on standard error and the exit code of a parameter error.
void ChooseWorkers() {
  std::string value;
  if (!FindWorkersVariable(value)) {
    Parallel.Workers = std::min(platform::UsableProcessorCount(), DefaultWorkerCap);
    return;
  }
  if (!ParseWorkerCount(value, Parallel.Workers)) {
    std::string line = "QUILVEN_THREADS must be a whole number from 1 to " +
                       std::to_string(MaxWorkers) + ", not \"" +
                       platform::TextFor(platform::StandardError,
                                         std::string_view(value).substr(0, 40)) +
                       "\"\r\n";
    platform::WriteBestEffort(platform::StandardError, line.data(), line.size());
    platform::EndProgram(platform::ExitParamError);
  }
}

void WriteVersion() {
  std::string line = std::string(output::VersionText) + "\r\n";
  int code = platform::WriteAll(platform::StandardOutput, line.data(), line.size());
  if (code != 0) platform::FatalError(code, "write version");
}

// The input as the places name it: as it was typed, as compilers and grep
// name theirs.
std::string PlaceName() { return InputName.empty() ? "(standard input)" : InputName; }

void WriteTextReport() {
  output::WriteHeader(ReportOutput, InputPathText());
  output::BuildCharNameTable(OptionFlags.C1);
  engine::FilePlaces places;
  RunCensus(OptionFlags.Where ? &places : nullptr);
  output::WriteReport(ReportOutput, CensusCounters, OptionFlags);
  if (OptionFlags.Where) {
    engine::PlaceSettings settings{OptionFlags.PlaceLimit, OptionFlags.MaxLine, OptionFlags.Utf8};
    output::WritePlaces(ReportOutput, places, settings, PlaceName());
  }
}

// The document is written only once the census is complete, so a run that
// fails leaves no document that looks whole.
void WriteJsonReport() {
  // The path is made where the header would be written, so that a failure
  // to name it ends the run at the same point.
  output::JsonInput input{InputPathText(), InputName.empty()};
  engine::FilePlaces places;
  RunCensus(OptionFlags.Where ? &places : nullptr);
  input.Places = &places;
  platform::StreamWrite(ReportOutput, output::JsonDocument(CensusCounters, OptionFlags, input));
}

// The map's header holds the totals, so all of it follows the census.
void WriteMapReport() {
  std::string path = InputPathText();
  RunCensus();
  output::WriteByteMap(ReportOutput, path, CensusCounters, OptionFlags);
}

// A run over a list takes no file name: the names come from the list and
// the lines go to standard output. So that a name beside the list is refused
// as such, whether or not a file of that name exists, the input is not
// tested for existence in such a run.
void ParseFileListRun(std::span<const std::string> rest, bool map, const std::string& listName) {
  std::array<params::ParamDescriptor, ParamCount> names = ParamTable;
  names[0].Kind = params::Text;
  params::ParseCommandLine(rest, names.data(), ParamCount, OptionTable.data(), OptionCount);
  for (const params::ParamDescriptor& p : names)
    if (p.Given) params::ReportParamError("No file name goes with --files0-from: " + p.Value);
  if (map) params::ReportParamError("--files0-from and --map cannot be given together");
  if (listName.empty()) params::ReportParamError("--files0-from= needs the name of a list");
}

// "-h" alone asks for the help as "--help" does, unless a file of that name
// exists: then it is the input, as every existing file named is.
bool AsksForHelp(std::span<const std::string> args) {
  if (args.empty()) return true;
  if (args.size() != 1) return false;
  return args[0] == "--help" || (args[0] == "-h" && !platform::IsExistingNonDirectory(args[0]));
}

}  // namespace

ReportForm Initialise(std::span<const std::string> args, CheckRun& check) {
  if (AsksForHelp(args)) {
    help::ShowHelp();
    platform::EndProgram(platform::ExitSuccess);
  }
  if (args.size() == 1 && args[0] == "--version") {
    WriteVersion();
    platform::EndProgram(platform::ExitSuccess);
  }

  GivenSwitches given;
  std::vector<std::string> rest = TakeOwnSwitches(args, given);
  if (given.Check) {
    if (given.MaxLineGiven) {
      params::ErrorPrefix = "Parameters: ";
      params::ReportParamError("--max-line= goes with /WHERE");
    }
    check = TakeCheckRun(rest, given);
    ChooseWorkers();
    platform::StreamCreate(ReportOutput, "");
    return ReportForm::Check;
  }
  if (given.RulesGiven || given.NoEditorConfig || given.FormatGiven) {
    params::ErrorPrefix = "Parameters: ";
    params::ReportParamError(std::string(given.RulesGiven       ? "--rules="
                                         : given.NoEditorConfig ? "--no-editorconfig"
                                                                : "--format=") +
                             " goes with --check");
  }
  bool json = given.Json;
  bool map = given.Map;
  if (given.FileList) {
    ParseFileListRun(rest, map, given.FileListName);
  } else {
    params::ParseCommandLine(rest, ParamTable.data(), ParamCount, OptionTable.data(), OptionCount);
  }
  if (json && map) params::ReportParamError("--json and --map cannot be given together");

  OptionFlags.EscList = IsOn(EscListOption);
  OptionFlags.Details = IsOn(DetailsOption);
  OptionFlags.C1 = IsOn(C1Option);
  OptionFlags.Sub = IsOn(SubOption);
  OptionFlags.Total = IsOn(TotalOption);
  OptionFlags.Utf8 = IsOn(Utf8Option);
  OptionFlags.Kind = IsOn(KindOption);
  OptionFlags.Where = IsOn(WhereOption);
  if (!OptionFlags.Where && (given.PlacesGiven || given.MaxLineGiven))
    params::ReportParamError(given.PlacesGiven ? "--places= goes with --check or /WHERE"
                                               : "--max-line= goes with /WHERE");
  OptionFlags.PlaceLimit = PlaceCountOf(given);
  OptionFlags.MaxLine = MaxLineOf(given);

  if (given.FileList) {
    // The list is opened by the run itself, read only, once the workers
    // are chosen; the files are counted to standard output.
    ChooseWorkers();
    InputName = given.FileListName;
    platform::StreamCreate(ReportOutput, "");
    return json ? ReportForm::FileListJson : ReportForm::FileListText;
  }

  // Names are not cut: the system's own limit on names applies.
  InputName = ParamTable[0].Value;
  OutputName = ParamTable[1].Given ? ParamTable[1].Value : std::string();

  // The input is opened, read only, before the report file is created, so a
  // missing input never creates or truncates a report.
  ChooseWorkers();  // a wrong QUILVEN_THREADS ends the run before any file is touched
  platform::FileOpenMode = platform::ModeReadOnly;
  OpenInput(InputName);
  platform::FileOpenMode = platform::ModeReadWrite;

  // Truncating the report file would destroy the input before it is read.
  if (!OutputName.empty() && platform::IsSameFile(InputDescriptor(), OutputName))
    params::ReportParamError("Report file is the input file: " + OutputName);

  platform::StreamCreate(ReportOutput, OutputName);
  if (map) return ReportForm::Map;
  return json ? ReportForm::Json : ReportForm::Text;
}

int RunProgram(int argc, char** argv) {
  platform::ReserveStandardDescriptors();
  platform::InstallOutOfMemoryHandler();
  platform::SetProgramArgument(argc > 0 ? argv[0] : nullptr);
  platform::ConsoleStartup();
  national::InitNationalTables(platform::SystemDosServices());

  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  int exitCode = platform::ExitSuccess;
  CheckRun check;
  switch (Initialise(args, check)) {
    case ReportForm::Check:
      exitCode = RunCheck(check);
      break;
    case ReportForm::FileListText:
      exitCode = RunFileListNamed(InputName, false);
      break;
    case ReportForm::FileListJson:
      exitCode = RunFileListNamed(InputName, true);
      break;
    case ReportForm::Json:
      WriteJsonReport();
      break;
    case ReportForm::Map:
      WriteMapReport();
      break;
    case ReportForm::Text:
      WriteTextReport();
      break;
  }

  CloseInput();
  // The last piece of the report is written here; its failure is fatal like
  // every other write, never an exit code of 0.
  platform::StreamClose(ReportOutput);
  return exitCode;
}

}  // namespace census
