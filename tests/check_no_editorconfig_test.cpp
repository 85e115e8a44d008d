// A build without the EditorConfig library: --check asks for
// --no-editorconfig, and with it checks as every build does.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/program_runner.h"
#include "tests/scratch_dir.h"

namespace {

TEST(CheckWithoutEditorConfig, TheSwitchIsRefusedUnlessNoFileIsRead) {
  testing_support::ScratchDir dir;
  std::ofstream(dir.File("a.txt"), std::ios::binary) << "a\r\nb\nc\n";
  testing_support::RunSpec spec;
  spec.WorkingDirectory = dir.Path;
  spec.Args = {"--check", "a.txt"};
  testing_support::RunResult r = testing_support::RunProgram(spec);
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(r.Err, "Parameters: This build reads no .editorconfig files: give --check --no-editorconfig\r\n");
  spec.Args = {"--check", "--no-editorconfig", "a.txt"};
  r = testing_support::RunProgram(spec);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Out, "a.txt:1:2: crlf: CR LF line end; the rule is one style a file, and most of its line ends are LF\n");
}

}  // namespace
