// The environment lookups over a fake environment, the program's path and
// the file existence test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "national/environment.h"
#include "platform/files.h"
#include "tests/scratch_dir.h"

// Tests lookups that read process-wide state, so both fixtures put that state back after each
// test. The environment tests swap the C library's environ pointer for an array of strings the
// fixture owns; Use comes before the lookups and may be called again to replace the whole set. The
// path test asks about the running test program itself. The file tests make real files in a
// scratch directory and switch the shared open mode, on which the answer depends.
extern char** environ;

namespace {

// Points the process environment at the test's own strings for one test.
class FakeEnvironment : public ::testing::Test {
 protected:
  // The strings die with the fixture, so environ must stop pointing at them before the destructor
  // runs.
  void TearDown() override { environ = saved_; }

  void Use(std::vector<std::string> strings) {
    strings_ = std::move(strings);
    pointers_.clear();
    // Pointers are taken only after strings_ holds its final elements, since a short string may
    // keep its characters inside the string object.
    for (std::string& s : strings_) pointers_.push_back(s.data());
    // The null pointer ends the list for readers of environ; Use({}) leaves it alone in the array.
    pointers_.push_back(nullptr);
    environ = pointers_.data();
  }

 private:
  char** saved_ = environ;
  std::vector<std::string> strings_;
  std::vector<char*> pointers_;
};

struct Lookup {
  const char* Name;
  const char* Expected;
};

TEST_F(FakeEnvironment, GetEnvValue) {
  Use({"PATH=/bin", "helpdir=lower", "HelpDir=mixed", "HELPDIRS=A", "HELPDIR=B", "A=B=C",
       "EMPTY=", "FLAG", "\x9DL=1"});
  // Only the asked name is upper-cased: "HelpDir" becomes "HELPDIR", passes the two strings in
  // other case and stops at "HELPDIRS=A", while "HELPDIR=" has to match the "=" too and so reaches
  // "HELPDIR=B".
  const Lookup lookups[] = {
      {"HelpDir", "A"},     // upper-cased, a prefix match, and the first in order wins
      {"HELPDIR=", "B"},
      {"helpdirs", "A"},
      {"A", "B=C"},         // everything after the first "="
      {"EMPTY", ""},
      {"FLAG", "FLAG"},     // no "=": the whole string
      {"\x9Bl", "1"},       // upper-cased through the national table
      {"", "/bin"},         // an empty name matches the first string
      {"NOSUCH", ""},
      {"PATH=/bin/x", ""},
  };
  for (const Lookup& l : lookups) EXPECT_EQ(national::GetEnvValue(l.Name), l.Expected) << l.Name;
}

TEST_F(FakeEnvironment, StoredNamesAreComparedAsTheyStand) {
  Use({"HelpDir=C:\\HELP", "helpdir=C:\\HELP"});
  EXPECT_EQ(national::GetEnvValue("HelpDir"), "");
  Use({"HELPDIR=C:\\HELP"});
  EXPECT_EQ(national::GetEnvValue("HelpDir"), "C:\\HELP");
}

TEST_F(FakeEnvironment, EnvCountAndEnvString) {
  Use({"ONE=1", "TWO=2", "THREE=3"});
  EXPECT_EQ(national::EnvCount(), 3);
  EXPECT_EQ(national::EnvString(1), "ONE=1");
  EXPECT_EQ(national::EnvString(3), "THREE=3");
  // Strings are numbered from 1, so 0 and 4 lie just outside the three, and 32767 is the largest
  // int16_t.
  for (int16_t n : std::initializer_list<int16_t>{0, -1, 4, 32767}) EXPECT_EQ(national::EnvString(n), "") << n;
}

TEST_F(FakeEnvironment, AnEnvironmentWithoutVariables) {
  Use({});
  EXPECT_EQ(national::EnvCount(), 0);
  EXPECT_EQ(national::EnvString(1), "");
  EXPECT_EQ(national::GetEnvValue(""), "");
  EXPECT_FALSE(national::ProgramPath().empty());
  environ = nullptr;  // what clearenv() may leave
  EXPECT_EQ(national::EnvCount(), 0);
  EXPECT_EQ(national::GetEnvValue("HELPDIR"), "");
}

TEST_F(FakeEnvironment, LongStringsAreReadWhole) {
  std::string value(5000, 'v');
  Use({"LONG=" + value});
  EXPECT_EQ(national::EnvString(1), "LONG=" + value);
  EXPECT_EQ(national::GetEnvValue("LONG"), value);
}

TEST_F(FakeEnvironment, TheEnvironmentIsReadOnEveryCall) {
  Use({"HELPDIR=/first/"});
  EXPECT_EQ(national::GetEnvValue("HELPDIR"), "/first/");
  Use({"HELPDIR=/second/"});
  EXPECT_EQ(national::GetEnvValue("HELPDIR"), "/second/");
}

TEST(ProgramPath, IsTheRunningProgramsAbsolutePath) {
  std::string path = national::ProgramPath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  EXPECT_TRUE(platform::IsExistingNonDirectory(path));
  EXPECT_TRUE(path.ends_with("/national_tests")) << path;
}

class FileExistsTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::FileOpenMode = platform::ModeReadWrite; }
  std::string Make(const std::string& name, mode_t mode = 0644) {
    std::string path = dir_ + "/" + name;
    // The umask can take bits from the mode given here, so the chmod below sets it exactly; a mode
    // without write permission does not stop this first open.
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, mode);
    EXPECT_GE(fd, 0) << path;
    ::close(fd);
    ::chmod(path.c_str(), mode);
    return path;
  }
  testing_support::ScratchDir scratch_;
  // Members are initialised in the order declared, so scratch_ has to stay above.
  std::string dir_ = scratch_.Path;
};

TEST_F(FileExistsTest, FilesDirectoriesAndMissingNames) {
  std::string file = Make("DATA.TXT");
  EXPECT_TRUE(national::FileExists(file));
  EXPECT_FALSE(national::FileExists(dir_ + "/data.txt"));  // case is kept
  EXPECT_FALSE(national::FileExists(dir_ + "/MISSING"));
  EXPECT_FALSE(national::FileExists(dir_));
  EXPECT_FALSE(national::FileExists(""));
}

TEST_F(FileExistsTest, AReadOnlyFileExistsOnlyInReadOnlyMode) {
  std::string file = Make("RO.TXT", 0444);
  platform::FileOpenMode = platform::ModeReadOnly;
  EXPECT_TRUE(national::FileExists(file));
  // The skip comes after the read-only half, which holds for root too.
  if (::geteuid() == 0) GTEST_SKIP() << "root may open a read-only file for writing";
  platform::FileOpenMode = platform::ModeReadWrite;
  EXPECT_FALSE(national::FileExists(file));
}

// Opening a FIFO for reading normally blocks until a writer comes; none does here, so a plain open
// would hang the test.
TEST_F(FileExistsTest, AFifoIsNeverWaitedOn) {
  std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  platform::FileOpenMode = platform::ModeReadOnly;
  EXPECT_TRUE(national::FileExists(fifo));
}

TEST_F(FileExistsTest, ALongNameIsTestedWhole) {
  std::string name(120, 'n');
  std::string file = Make(name);
  EXPECT_TRUE(national::FileExists(file));
  EXPECT_FALSE(national::FileExists(file.substr(0, file.size() - 1)));
}

}  // namespace
