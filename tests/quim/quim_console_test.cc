// quim.exe with a console as standard input, under wine: the overwrite
// question throws away keys typed ahead, reads one key without line input
// and echo, and puts the console mode back after the answer and when Ctrl-C
// ends the program. console_keys.exe types the keys into the console
// (WriteConsoleInputW on CONIN$) and reports the console mode; wine makes
// the console from the pseudo-terminal that the test gives it as standard
// input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/quim/quim_test_util.h"
#include "tests/support/bmp_builder.h"

namespace kiss::quim_test {
namespace {

using kiss::testing::ReadFile;
using kiss::testing::RunOptions;
using kiss::testing::RunResult;
using kiss::testing::ScopedTempDir;
using kiss::testing::WriteFile;

const std::string kQuestionMode = "console mode: line 0 echo 0\n";
const std::string kRestoredMode = "console mode: line 1 echo 1\n";

class QuimConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kiss::testing::ProgramsRunUnderWine()) GTEST_SKIP() << "the console of the Windows program, under wine";
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(0, grantpt(master_));
    ASSERT_EQ(0, unlockpt(master_));
    char name[128];
    ASSERT_EQ(0, ptsname_r(master_, name, sizeof name));
    terminal_ = name;
    WriteFile(dir_ / "doll.kcf", std::string(10, 'o'));
    WriteFile(dir_ / "girl.bmp", kiss::testing::BuildBmp(kiss::testing::MakeBmp4(2, 1, {0, 1})));
  }
  void TearDown() override {
    if (master_ >= 0) close(master_);
  }

  // Runs quim.exe through console_keys.exe with `steps`.
  RunResult Run(std::vector<std::string> steps) {
    steps.push_back("--");
    steps.push_back(QUIM_PATH);
    RunOptions options;
    options.cwd = dir_.path();
    options.stdinPath = terminal_;
    options.timeoutSeconds = 60;
    return kiss::testing::RunProgram(CONSOLE_KEYS_PATH, steps, options);
  }

  ScopedTempDir dir_;
  int master_ = -1;
  std::string terminal_;
};

TEST_F(QuimConsoleTest, KeysTypedAheadAreDiscardedAndOneKeyAnswers) {
  // The y after the name is typed before the question exists; x is no answer.
  const RunResult r =
      Run({"--after", "File name = ", "--type", "doll\ry", "--after", "( Y / N )", "--mode", "--type", "xn"});
  EXPECT_EQ(r.out, kBanner + kDestinationPrompt + Overwrite("DOLL.KCF") + kAbort + kUsage) << r;
  EXPECT_EQ(r.err, kQuestionMode + kRestoredMode + "exit code: 0xFF\n");
  EXPECT_EQ(r.exitStatus, 255);
  EXPECT_EQ(ReadFile(dir_ / "doll.kcf").size(), 10u);
}

TEST_F(QuimConsoleTest, YesReplacesThePaletteAndTheLinesAreTypedAgain) {
  const RunResult r =
      Run({"--after", "File name = ", "--type", "doll\r", "--after", "( Y / N )", "--type", "Y", "--after",
           "File name = ", "--mode", "--type", "girl\r", "--after", "File name = ", "--type", "\r"});
  EXPECT_EQ(r.out, kBanner + kDestinationPrompt + Overwrite("DOLL.KCF") + SourcePrompt(0) + Report("GIRL.BMP") +
                       ModeLine(16, kMode12) + SourcePrompt(1) + Summary("DOLL.KCF", 1))
      << r;
  EXPECT_EQ(r.err, kRestoredMode + kRestoredMode + "exit code: 0x0\n");
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(ReadFile(dir_ / "doll.kcf").size(), 64u);
}

TEST_F(QuimConsoleTest, CtrlCWhileWaitingRestoresTheConsoleMode) {
  const RunResult r =
      Run({"--after", "File name = ", "--type", "doll\r", "--after", "( Y / N )", "--mode", "--ctrl-c"});
  EXPECT_EQ(r.out, kBanner + kDestinationPrompt + Overwrite("DOLL.KCF")) << r;
  // STATUS_CONTROL_C_EXIT, as the system's own handler ends a program.
  EXPECT_EQ(r.err, kQuestionMode + kRestoredMode + "exit code: 0xC000013A\n");
  EXPECT_EQ(ReadFile(dir_ / "doll.kcf").size(), 10u);
}

}  // namespace
}  // namespace kiss::quim_test
