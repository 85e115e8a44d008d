// The command-line parser over whole command lines: what the program's own
// tables receive, and the exact line and exit code of every fault.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "census/driver.h"
#include "params/params.h"
#include "platform/fatal.h"
#include "platform/files.h"
#include "tests/scratch_dir.h"

namespace {

using params::ParamDescriptor;
using Args = std::vector<std::string>;

// Kept first in the file: until the command line is parsed the prefix is the
// one for option text taken from elsewhere.
TEST(ErrorPrefix, IsEnvironmentUntilTheCommandLineIsParsed) {
  // ErrorPrefix is process-wide and ParseCommandLine changes it, so this check holds only while
  // nothing earlier in the same process has parsed a command line.
  ASSERT_EQ(params::ErrorPrefix, "Environment: ");
  std::array<ParamDescriptor, 1> options{{{params::OnOff, false, "TOTAL", 0, "OFF"}}};
  // EXPECT_EXIT runs the call in a child process, so the exit leaves this process, its table and
  // its prefix as they were. The two blanks in the expected text come from the prefix ending in
  // one and the message beginning with one.
  EXPECT_EXIT(params::ParseOptions("/XYZ", options.data(), 1),
              ::testing::ExitedWithCode(platform::ExitParamError),
              ::testing::Eq("Environment:  Option not found:  /XYZ\r\n"));
  // Even an empty line with no parameter table switches the prefix. The option keeps its default
  // OFF and stays not given.
  params::ParseCommandLine({}, nullptr, 0, options.data(), 1);
  EXPECT_EQ(params::ErrorPrefix, "Parameters: ");
  EXPECT_EQ(options[0].Value, "OFF");
  EXPECT_FALSE(options[0].Given);
}

// The program's own declaration: input I (an existing file, no default
// extension), report O (text, case kept), six ON/OFF options. Each case
// parses into a fresh copy of the program's tables, so that no case sees
// what an earlier one was given.
struct SystemTables {
  // The member initializers copy the census tables, because the parser writes Given, Value and Num
  // into the descriptors it is handed. Parsing straight into the shared tables would carry results
  // from one case to the next.
  std::array<ParamDescriptor, census::ParamCount> Params = census::ParamTable;
  std::array<ParamDescriptor, census::OptionCount> Options = census::OptionTable;

  void Parse(const Args& args) {
    params::ParseCommandLine(args, Params.data(), census::ParamCount, Options.data(),
                             census::OptionCount);
  }

  // Each descriptor as NAME=value when given, NAME~value when not.
  std::string Summary() const {
    // Parameters come first, then options, each in table order, so one string comparison checks
    // names, order, defaults and Given together. "O~" is a report name not given and empty;
    // "ESCLIST=OFF" was given as OFF, while "ESCLIST~OFF" is only the default.
    std::string s;
    auto add = [&s](const ParamDescriptor& d) {
      if (!s.empty()) s += ' ';
      s += d.Name + (d.Given ? "=" : "~") + d.Value;
    };
    for (const ParamDescriptor& d : Params) add(d);
    for (const ParamDescriptor& d : Options) add(d);
    return s;
  }
};

// A directory of files the command lines name, made the current directory.
class CommandLine : public ::testing::Test {
 protected:
  // GeneralTables inherits this function, and googletest runs it once for each of the two suites.
  // The static members are therefore filled, emptied and filled again, which is why the directory
  // sits in an optional.
  static void SetUpTestSuite() {
    scratch_.emplace();
    dir_ = scratch_->Path;
    char cwd[PATH_MAX];
    // The old directory has to be read before the chdir, since TearDownTestSuite returns to it.
    // The mkdir and Make calls below use relative names and so depend on the chdir having
    // succeeded.
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    savedCwd_ = cwd;
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    ASSERT_EQ(::mkdir("sub", 0755), 0);
    ASSERT_EQ(::mkdir("v1.0", 0755), 0);
    // The files stay empty, as the parser cases need only their existence and access rights.
    // "v1.0/notes" has its dot in the directory and none in the file name. DATA.TXT has no
    // lower-case twin, so the cases that refuse "data.txt" need a file system that tells case
    // apart.
    for (const char* name : {"DATA.TXT", "notes.txt", "README", "my file.txt", "sub/inner.txt",
                             "v1.0/notes", "RO.TXT"})
      Make(name);
    ::chmod("RO.TXT", 0444);
  }
  // The process leaves the scratch directory before the object that owns it is destroyed.
  static void TearDownTestSuite() {
    ASSERT_EQ(::chdir(savedCwd_.c_str()), 0);
    scratch_.reset();
  }
  // A skip in SetUp also keeps the test body from running, so no case that means /T as an option
  // is tried.
  void SetUp() override {
    // An existing file /T is a name, not the option (the path rule).
    if (platform::IsExistingNonDirectory("/T")) GTEST_SKIP() << "a file /T exists";
  }
  // FileOpenMode is shared by the whole process and one test changes it, so it is put back even
  // when that test stops early.
  void TearDown() override { platform::FileOpenMode = platform::ModeReadWrite; }

  // A failed ASSERT here returns from Make only; the caller's loop goes on to the next name.
  static void Make(const char* name) {
    int fd = ::open(name, O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0) << name;
    ::close(fd);
  }
  // "@" stands for the directory's absolute path, "%" for its last part.
  static Args Expand(Args args) {
    // For a directory "/tmp/abc" the base is "abc", so "../%/DATA.TXT" becomes "../abc/DATA.TXT"
    // and leads back to the current directory.
    std::string base = dir_.substr(dir_.rfind('/') + 1);
    for (std::string& a : args) {
      // Each search starts again from the front and ends only when no mark is left, so the
      // directory's path must itself contain neither "@" nor "%".
      for (size_t at; (at = a.find('@')) != std::string::npos;) a.replace(at, 1, dir_);
      for (size_t at; (at = a.find('%')) != std::string::npos;) a.replace(at, 1, base);
    }
    return args;
  }

  static std::optional<testing_support::ScratchDir> scratch_;
  static std::string dir_;
  static std::string savedCwd_;
};

std::optional<testing_support::ScratchDir> CommandLine::scratch_;
std::string CommandLine::dir_;
std::string CommandLine::savedCwd_;

// The brackets make blanks and empty arguments visible in a failure: {"my file.txt", "/T"} is
// shown as "[my file.txt] [/T] ".
std::string Shown(const Args& args) {
  std::string s;
  for (const std::string& a : args) s += "[" + a + "] ";
  return s;
}

// Both fields may hold the "@" and "%" marks; the test expands them before it uses them.
struct Accepted {
  Args Line;
  const char* Summary;
};

TEST_F(CommandLine, AcceptedLinesFillTheTables) {
  const Accepted cases[] = {
      {{"DATA.TXT/ESC"}, "I=DATA.TXT O~ ESCLIST=ON DETAILS~ON C1~OFF SUB~OFF TOTAL~OFF UTF8~OFF KIND~OFF WHERE~OFF"},
      {{"/SUB", "DATA.TXT", "OUT.TXT"},
       "I=DATA.TXT O=OUT.TXT ESCLIST~OFF DETAILS~ON C1~OFF SUB=ON TOTAL~OFF UTF8~OFF KIND~OFF WHERE~OFF"},
      {{"DATA.TXT", "OUT.TXT", "/SUB"},
       "I=DATA.TXT O=OUT.TXT ESCLIST~OFF DETAILS~ON C1~OFF SUB=ON TOTAL~OFF UTF8~OFF KIND~OFF WHERE~OFF"},
      {{"/esc"}, "I~ O~ ESCLIST=ON DETAILS~ON C1~OFF SUB~OFF TOTAL~OFF UTF8~OFF KIND~OFF WHERE~OFF"},
      {{"/ESCLIST"}, "I~ O~ ESCLIST=ON DETAILS~ON C1~OFF SUB~OFF TOTAL~OFF UTF8~OFF KIND~OFF WHERE~OFF"},
      {{"/ESCLIST:"}, "I~ O~ ESCLIST=ON DETAILS~ON C1~OFF SUB~OFF TOTAL~OFF UTF8~OFF KIND~OFF WHERE~OFF"},
      {{"/e:off"}, "I~ O~ ESCLIST=OFF DETAILS~ON C1~OFF SUB~OFF TOTAL~OFF UTF8~OFF KIND~OFF WHERE~OFF"},
      {{"/DETAILS:OFF"}, "I~ O~ ESCLIST~OFF DETAILS=OFF C1~OFF SUB~OFF TOTAL~OFF UTF8~OFF KIND~OFF WHERE~OFF"},
      // The later occurrence wins.
      {{"/DETAILS:OFF", "/DETAILS"}, "I~ O~ ESCLIST~OFF DETAILS=ON C1~OFF SUB~OFF TOTAL~OFF UTF8~OFF KIND~OFF WHERE~OFF"},
      {{"/E", "/E:Off"}, "I~ O~ ESCLIST=OFF DETAILS~ON C1~OFF SUB~OFF TOTAL~OFF UTF8~OFF KIND~OFF WHERE~OFF"},
      {{"/ESCLIST/DETAILS:OFF"}, "I~ O~ ESCLIST=ON DETAILS=OFF C1~OFF SUB~OFF TOTAL~OFF UTF8~OFF KIND~OFF WHERE~OFF"},
      {{"/t/c/s/d:off/e:oN"}, "I~ O~ ESCLIST=ON DETAILS=OFF C1=ON SUB=ON TOTAL=ON UTF8~OFF KIND~OFF WHERE~OFF"},
      {{"DATA.TXT/U", "/t"}, "I=DATA.TXT O~ ESCLIST~OFF DETAILS~ON C1~OFF SUB~OFF TOTAL=ON UTF8=ON KIND~OFF WHERE~OFF"},
      {{"DATA.TXT/K/u"}, "I=DATA.TXT O~ ESCLIST~OFF DETAILS~ON C1~OFF SUB~OFF TOTAL~OFF UTF8=ON KIND=ON WHERE~OFF"},
      {{"/utf8", "/u:off"}, "I~ O~ ESCLIST~OFF DETAILS~ON C1~OFF SUB~OFF TOTAL~OFF UTF8=OFF KIND~OFF WHERE~OFF"},
      {{"/w", "/u"}, "I~ O~ ESCLIST~OFF DETAILS~ON C1~OFF SUB~OFF TOTAL~OFF UTF8=ON KIND~OFF WHERE=ON"},
      {{"DATA.TXT", "OUT.TXT/T"},
       "I=DATA.TXT O=OUT.TXT ESCLIST~OFF DETAILS~ON C1~OFF SUB~OFF TOTAL=ON UTF8~OFF KIND~OFF WHERE~OFF"},
      // Names keep their case; one without "." is tested as it stands.
      {{"notes.txt", "Out.Txt"}, "I=notes.txt O=Out.Txt ESCLIST~OFF DETAILS~ON C1~OFF SUB~OFF TOTAL~OFF UTF8~OFF KIND~OFF WHERE~OFF"},
      {{"README"}, "I=README O~ ESCLIST~OFF DETAILS~ON C1~OFF SUB~OFF TOTAL~OFF UTF8~OFF KIND~OFF WHERE~OFF"},
      {{"RO.TXT"}, "I=RO.TXT O~ ESCLIST~OFF DETAILS~ON C1~OFF SUB~OFF TOTAL~OFF UTF8~OFF KIND~OFF WHERE~OFF"},
      {{"my file.txt", "/T"}, "I=my file.txt O~ ESCLIST~OFF DETAILS~ON C1~OFF SUB~OFF TOTAL=ON UTF8~OFF KIND~OFF WHERE~OFF"},
      // Paths: an existing file, or a name in an existing directory, is taken whole.
      {{"sub/inner.txt", "/T"},
       "I=sub/inner.txt O~ ESCLIST~OFF DETAILS~ON C1~OFF SUB~OFF TOTAL=ON UTF8~OFF KIND~OFF WHERE~OFF"},
      {{"@/DATA.TXT", "@/report.txt"},
       "I=@/DATA.TXT O=@/report.txt ESCLIST~OFF DETAILS~ON C1~OFF SUB~OFF TOTAL~OFF UTF8~OFF KIND~OFF WHERE~OFF"},
      {{"../%/DATA.TXT", "sub/new.txt"},
       "I=../%/DATA.TXT O=sub/new.txt ESCLIST~OFF DETAILS~ON C1~OFF SUB~OFF TOTAL~OFF UTF8~OFF KIND~OFF WHERE~OFF"},
      {{"./DATA.TXT", "v1.0/notes"},
       "I=./DATA.TXT O=v1.0/notes ESCLIST~OFF DETAILS~ON C1~OFF SUB~OFF TOTAL~OFF UTF8~OFF KIND~OFF WHERE~OFF"},
      {{"v1.0/notes"}, "I=v1.0/notes O~ ESCLIST~OFF DETAILS~ON C1~OFF SUB~OFF TOTAL~OFF UTF8~OFF KIND~OFF WHERE~OFF"},
      // "--" ends the options; a second one is an ordinary parameter.
      {{"DATA.TXT", "--", "/T"}, "I=DATA.TXT O=/T ESCLIST~OFF DETAILS~ON C1~OFF SUB~OFF TOTAL~OFF UTF8~OFF KIND~OFF WHERE~OFF"},
      {{"/T", "--", "DATA.TXT", "--"},
       "I=DATA.TXT O=-- ESCLIST~OFF DETAILS~ON C1~OFF SUB~OFF TOTAL=ON UTF8~OFF KIND~OFF WHERE~OFF"},
      {{"--", "DATA.TXT", "nodir/x/y"},
       "I=DATA.TXT O=nodir/x/y ESCLIST~OFF DETAILS~ON C1~OFF SUB~OFF TOTAL~OFF UTF8~OFF KIND~OFF WHERE~OFF"},
      {{"DATA.TXT", "-x"}, "I=DATA.TXT O=-x ESCLIST~OFF DETAILS~ON C1~OFF SUB~OFF TOTAL~OFF UTF8~OFF KIND~OFF WHERE~OFF"},
  };
  for (const Accepted& c : cases) {
    Args line = Expand(c.Line);
    SCOPED_TRACE(Shown(line));
    SystemTables tables;
    tables.Parse(line);
    // Expand works on a list, so the summary goes in as a list of one and is taken out again.
    EXPECT_EQ(tables.Summary(), Expand({c.Summary})[0]);
    // The parser tests input files in a mode of its own, and the global mode must come out
    // unchanged after each line.
    EXPECT_EQ(platform::FileOpenMode, platform::ModeReadWrite);
  }
}

// Message leaves out the "Parameters: " prefix and the closing CR LF, which the tests add.
// GeneralTables uses this type too.
struct Refused {
  Args Line;
  const char* Message;
};

TEST_F(CommandLine, EveryFaultEndsWithItsLineAndExitCode2) {
  // The ON/OFF messages give the option's full name even when it was shortened: "/E:maybe" is
  // reported as /ESCLIST:maybe. An unknown option is repeated as typed, in its own case. The value
  // runs from the first colon, so "/e:on:off" has the value "on:off".
  const Refused cases[] = {
      {{"/E:maybe"}, "Illegal ON/OFF option: /ESCLIST:maybe"},
      {{"/ESCLIST:maybe"}, "Illegal ON/OFF option: /ESCLIST:maybe"},
      {{"/e:on:off"}, "Illegal ON/OFF option: /ESCLIST:on:off"},
      {{"/ESCX"}, " Option not found:  /ESCX"},
      {{"/ESCLISTXY"}, " Option not found:  /ESCLISTXY"},
      {{"/escx"}, " Option not found:  /escx"},
      {{"-T"}, "File not known, parameter: -T"},
      {{"/"}, " Option must be specifyed: /"},
      {{"DATA.TXT/"}, " Option must be specifyed: /"},
      {{"//DETAILS"}, " Option must be specifyed: /"},
      {{"/:ON"}, " Option must be specifyed: /"},
      {{"/T/"}, " Option must be specifyed: /"},
      {{"DATA.TXT", "OUT.TXT", "THIRD"}, "Too many parameters"},
      {{"MISSING.TXT"}, "File not known, parameter: MISSING.TXT"},
      {{"data.txt"}, "File not known, parameter: data.txt"},
      {{"sub"}, "File not known, parameter: sub"},
      {{"sub/"}, "File not known, parameter: sub/"},
      {{""}, "File not known, parameter: "},
      // Not in an existing directory: split at the first "/" as an option.
      {{"nodir/x.txt"}, "File not known, parameter: nodir"},
      {{"DATA.TXT/x.txt"}, " Option not found:  /x.txt"},
      {{"--", "/T"}, "File not known, parameter: /T"},
      {{"--", "DATA.TXT/ESC"}, "File not known, parameter: DATA.TXT/ESC"},
      // Positional parameters first, each in full, then options from the left.
      {{"MISSING", "A", "B"}, "File not known, parameter: MISSING"},
      {{"/XYZ", "DATA.TXT", "A", "B"}, "Too many parameters"},
      {{"/E:maybe", "MISSING"}, "File not known, parameter: MISSING"},
      {{"/XYZ", "/E:maybe"}, " Option not found:  /XYZ"},
      {{"/E:maybe/XYZ"}, "Illegal ON/OFF option: /ESCLIST:maybe"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(Shown(c.Line));
    SystemTables tables;
    // The parse ends a child process, so the tables here stay untouched. Eq compares the whole of
    // standard error, so a second message or a missing CR LF would fail the case.
    EXPECT_EXIT(tables.Parse(c.Line), ::testing::ExitedWithCode(2),
                ::testing::Eq(std::string("Parameters: ") + c.Message + "\r\n"));
  }
}

TEST_F(CommandLine, OptionPiecesAreGatheredInOrder) {
  SystemTables tables;
  // The names go to the parameters and the option parts are joined in the order of the arguments,
  // with nothing put between them.
  tables.Parse({"DATA.TXT/ESC", "/T", "OUT.TXT/D:OFF"});
  EXPECT_EQ(params::OptionText, "/ESC/T/D:OFF");

  // Gathered whole, however long: the last option is still examined.
  Args many(100, "/TOTAL");
  tables.Parse(many);
  // 100 times the 6 characters of "/TOTAL". The 12 characters of the earlier line are not among
  // them, so each parse starts the text afresh.
  EXPECT_EQ(params::OptionText.size(), 600u);
  // Index 4 is TOTAL, after ESCLIST, DETAILS, C1 and SUB.
  EXPECT_EQ(tables.Options[4].Value, "ON");
  // The unknown option begins at offset 600, behind all the valid ones, so its message appears
  // only if the text is examined to the end.
  many.push_back("/XYZ");
  EXPECT_EXIT(tables.Parse(many), ::testing::ExitedWithCode(2),
              "^Parameters:  Option not found:  /XYZ\r\n$");
}

TEST_F(CommandLine, FilesAreTestedReadOnlyAndTheModeIsPutBack) {
  SystemTables tables;
  // A mode other than the usual one shows that the parser restores what the caller had set, not a
  // fixed value.
  platform::FileOpenMode = platform::ModeReadOnly;
  tables.Parse({"DATA.TXT"});
  EXPECT_EQ(platform::FileOpenMode, platform::ModeReadOnly);

  // Root is not held back by permission bits, so the assertion below could not hold.
  if (::geteuid() == 0) GTEST_SKIP() << "root opens a read-only file for writing too";
  platform::FileOpenMode = platform::ModeReadWrite;
  // Establishes that RO.TXT cannot be opened for writing. Its acceptance as input below then shows
  // that the parser does not test files in the global read-write mode.
  ASSERT_FALSE(platform::CanOpenExisting("RO.TXT", platform::ModeReadWrite));
  tables.Parse({"RO.TXT"});
  EXPECT_TRUE(tables.Params[0].Given);
  EXPECT_EQ(platform::FileOpenMode, platform::ModeReadWrite);
}

// The parser as a general module, with tables of every kind.
class GeneralTables : public CommandLine {
 protected:
  // Kind 9 is one the parser does not handle; it matters only when a third parameter arrives, as
  // in Faults.
  std::array<ParamDescriptor, 3> params_{{
      {params::Number, false, "N", 0, ""},
      {params::OnOff, false, "SW", 0, "OFF"},
      {9, false, "Q", 0, ""},
  }};
  // For an ExistingFile the initial Value is the default extension, not a default name. COUNT and
  // COLOR share the beginning "CO", which the ambiguity cases rely on, and the tests address these
  // entries by position, so new ones belong at the end.
  std::array<ParamDescriptor, 6> options_{{
      {params::Number, false, "COUNT", 0, ""},
      {params::UpperText, false, "COLOR", 0, "NONE"},
      {params::ExistingFile, false, "FILE", 0, ".TXT"},
      {params::Text, false, "NAME", 0, ""},
      {7, false, "BAD", 0, ""},
      {params::OnOff, false, "QUIET", 0, "OFF"},
  }};
  // The counts 3 and 6 must follow the sizes of the two arrays.
  void Parse(const Args& args) {
    params::ParseCommandLine(args, params_.data(), 3, options_.data(), 6);
  }
};

TEST_F(GeneralTables, ValuesOfEveryKind) {
  // "COU" and "COL" are the shortest beginnings that tell COUNT from COLOR. NAME keeps "a:b"
  // because only the first colon separates name and value, and "Q" finds QUIET among the options;
  // the parameter named Q plays no part.
  Parse({"-$10", "on", "/COU:$FF/COL:red/FILE:DATA/NAME:a:b/Q"});
  EXPECT_EQ(params_[0].Num, -16);
  EXPECT_EQ(params_[0].Value, "-$10");
  EXPECT_EQ(params_[1].Value, "ON");
  // With two names on the line the third descriptor is never reached, so its kind raises no fault.
  EXPECT_FALSE(params_[2].Given);
  EXPECT_EQ(options_[0].Num, 255);
  EXPECT_EQ(options_[0].Value, "$FF");
  EXPECT_EQ(options_[1].Value, "RED");
  EXPECT_EQ(options_[2].Value, "DATA.TXT");  // the default extension appended
  EXPECT_EQ(options_[3].Value, "a:b");
  EXPECT_EQ(options_[5].Value, "ON");
  for (const ParamDescriptor& d : options_) EXPECT_EQ(d.Given, d.Name != "BAD") << d.Name;

  // The same tables are parsed again: a text option without a colon and one with nothing after it
  // both receive the empty string, replacing the earlier RED and "a:b".
  Parse({"/COLOR/NAME:"});
  EXPECT_EQ(options_[1].Value, "");
  EXPECT_EQ(options_[3].Value, "");
}

TEST_F(GeneralTables, FindOption) {
  // Empty text examines no option, but it sets the table that FindOption searches. The result is
  // the position counted from 1, 0 when nothing matches, and -1 when several names begin with the
  // text.
  params::ParseOptions("", options_.data(), 6);
  EXPECT_EQ(params::FindOption("CO"), -1);
  EXPECT_EQ(params::FindOption("cou"), 1);
  EXPECT_EQ(params::FindOption("COLOR"), 2);
  EXPECT_EQ(params::FindOption("C"), -1);
  EXPECT_EQ(params::FindOption("X"), 0);
  // A text longer than the option's name does not match, even though it begins with that name.
  EXPECT_EQ(params::FindOption("COUNTXXXX"), 0);

  // A whole name has no precedence over a longer one that it begins.
  std::array<ParamDescriptor, 2> nested{{{params::OnOff, false, "C", 0, ""},
                                         {params::OnOff, false, "C1", 0, ""}}};
  // From here on FindOption answers for this table instead of options_.
  params::ParseOptions("", nested.data(), 2);
  EXPECT_EQ(params::FindOption("c"), -1);
  EXPECT_EQ(params::FindOption("c1"), 2);
}

TEST_F(GeneralTables, Faults) {
  // A number option without a value is reported with a colon and nothing after it. "/FILE:NOPE" is
  // shown as typed, without the .TXT tried for it. Kinds 7 and 9 give the same "option" wording,
  // though Q is a parameter; "1" and "on" must be valid for the third value to reach it.
  const Refused cases[] = {
      {{"/CO"}, " Option not unique:  /CO"},
      {{"/c"}, " Option not unique:  /c"},
      {{"/COUNT"}, "Illegal numeric option: /COUNT:"},
      {{"/COUNT:12A"}, "Illegal numeric option: /COUNT:12A"},
      {{"/FILE:NOPE"}, "File not known, option: /FILE:NOPE"},
      {{"/FILE:data"}, "File not known, option: /FILE:data"},
      {{"/BAD:x"}, "Illegal syntax, option: BAD"},
      {{"x1"}, "Illegal numeric parameter: x1"},
      {{"1", "maybe"}, "Illegal ON/OFF parameter: maybe"},
      {{"1", "on", "z"}, "Illegal syntax, option: Q"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(Shown(c.Line));
    EXPECT_EXIT(Parse(c.Line), ::testing::ExitedWithCode(2),
                ::testing::Eq(std::string("Parameters: ") + c.Message + "\r\n"));
  }
}

TEST_F(GeneralTables, EmptyTables) {
  // A null table with count 0 is accepted: "/T" is still read as an option and is simply not
  // found.
  EXPECT_EXIT(params::ParseCommandLine({{"/T"}}, params_.data(), 3, nullptr, 0),
              ::testing::ExitedWithCode(2),
              ::testing::Eq("Parameters:  Option not found:  /T\r\n"));
  // With no parameters declared, the first name is already one too many.
  EXPECT_EXIT(params::ParseCommandLine({{"x"}}, nullptr, 0, options_.data(), 6),
              ::testing::ExitedWithCode(2), ::testing::Eq("Parameters: Too many parameters\r\n"));
}

TEST_F(GeneralTables, OptionTextFromElsewhereMayHoldBlanks) {
  params::ParseOptions("/COUNT:  12", options_.data(), 6);
  // The conversion passes over leading blanks, while Value keeps the text as given. A trailing
  // blank is a fault, as the next check shows.
  EXPECT_EQ(options_[0].Num, 12);
  EXPECT_EQ(options_[0].Value, "  12");
  // The prefix is read from the variable because it depends on whether an earlier test in this
  // process parsed a command line.
  EXPECT_EXIT(params::ParseOptions("/COUNT:12 ", options_.data(), 6),
              ::testing::ExitedWithCode(2),
              ::testing::Eq(params::ErrorPrefix + "Illegal numeric option: /COUNT:12 \r\n"));
}

struct NumberCase {
  const char* Text;
  bool Valid;
  int32_t Value;
};

TEST(ConvertNumber, DecimalAndHexadecimal) {
  // Decimal digits are limited to 2147483647 before the sign is applied, so "-2147483648" is
  // refused although it would fit. Hexadecimal takes any 32-bit pattern: $FFFFFFFF is -1, and
  // negating $80000000 gives INT32_MIN again. Leading zeros do not count towards the limit.
  const NumberCase cases[] = {
      {"$FF", true, 255},          {"-$10", true, -16},
      {"+7", true, 7},             {"0", true, 0},
      {"-0", true, 0},             {"  12", true, 12},
      {"$ff", true, 255},          {"2147483647", true, INT32_MAX},
      {"-2147483647", true, -INT32_MAX},
      {"$7FFFFFFF", true, INT32_MAX},
      {"$80000000", true, INT32_MIN},
      {"$FFFFFFFF", true, -1},     {"-$80000000", true, INT32_MIN},
      {"$000000000001", true, 1},  {"00000000002147483647", true, INT32_MAX},
      {"2147483648", false, 0},    {"-2147483648", false, 0},
      {"$100000000", false, 0},    {"12A", false, 0},
      {"", false, 0},              {"   ", false, 0},
      {"+", false, 0},             {"-", false, 0},
      {"$", false, 0},             {"-$", false, 0},
      {"12 ", false, 0},           {"+-1", false, 0},
      {"$G", false, 0},            {"1$0", false, 0},
      {"\t1", false, 0},           {"99999999999", false, 0},
  };
  for (const NumberCase& c : cases) {
    // The odd starting value shows that a refused text stores 0 and does not leave the variable
    // untouched.
    int32_t value = 12345;
    EXPECT_EQ(params::ConvertNumber(c.Text, value), c.Valid) << "[" << c.Text << "]";
    EXPECT_EQ(value, c.Value) << "[" << c.Text << "]";
  }
}

}  // namespace
