// The Windows programs under wine given the names that mean more on Windows:
// device names, and absolute names with a drive letter, as on DOS: wine's drive Z: is the Unix root, so a scratch
// directory /tmp/x is Z:\tmp\x there. The names are typed in capitals, so the file system's own lookup finds the
// directories without regard to case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/file_names.h"
#include "tests/quim/quim_test_util.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/zarn/zarn_test_util.h"

namespace kiss {
namespace {

using testing::ListDir;
using testing::RunOptions;
using testing::RunProgram;
using testing::RunResult;
using testing::ScopedTempDir;
using Names = std::vector<std::string>;

// `path` as a Windows program under wine names it, in capitals.
std::string OnDriveZ(const std::string& path) {
  std::string name = "Z:" + path;
  for (char& c : name) {
    if (c == '/') c = '\\';
  }
  return ToUpperAscii(name);
}

class DrivePathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::ProgramsRunUnderWine()) GTEST_SKIP() << "drive letters mean something to the Windows programs only";
    testing::WriteFile(dir_ / "doll.bmp", testing::BuildBmp(testing::MakeBmp4(2, 1, {0, 1})));
  }

  RunResult RunElsewhere(const std::string& program, const std::vector<std::string>& args,
                         std::optional<std::string> input = std::nullopt) {
    RunOptions options;
    options.cwd = elsewhere_.path();
    options.stdinData = std::move(input);
    return RunProgram(program, args, options);
  }

  ScopedTempDir dir_;
  ScopedTempDir elsewhere_;  // the current directory of the runs
};

TEST_F(DrivePathTest, ZarnAndTeshTakeADriveAndAnAbsolutePath) {
  const std::string drivePath = OnDriveZ(dir_.path()) + "\\";
  const RunResult zarn = RunElsewhere(ZARN_PATH, {drivePath + "DOLL"});
  EXPECT_EQ(zarn.out, zarn_test::Heading(zarn_test::kGs4) + zarn_test::kComplete) << zarn;
  EXPECT_EQ(zarn.exitStatus, 0);
  EXPECT_EQ(ListDir(dir_.path()), (Names{"DOLL.CEL", "doll.bmp"}));
  EXPECT_EQ(ListDir(elsewhere_.path()), Names{});

  // The same reports as for the current directory.
  const RunResult absolute = RunElsewhere(TESH_PATH, {drivePath + "*.CEL"});
  RunOptions here;
  here.cwd = dir_.path();
  const RunResult relative = RunProgram(TESH_PATH, {"*.CEL"}, here);
  EXPECT_EQ(absolute.out, relative.out) << absolute;
  EXPECT_EQ(0u, absolute.out.find("[ DOLL    .CEL ]     TYPE : KiSS/GS based\n")) << absolute;
  EXPECT_EQ(absolute.exitStatus, 0);
}

TEST_F(DrivePathTest, QuimTakesTypedNamesWithADrive) {
  const std::string drivePath = OnDriveZ(dir_.path()) + "\\";
  const RunResult r = RunElsewhere(QUIM_PATH, {}, drivePath + "pal\n" + drivePath + "doll\n\n");
  using namespace quim_test;
  EXPECT_EQ(r.out, kBanner + kDestinationPrompt + SourcePrompt(0) + Report(drivePath + "DOLL.BMP") +
                       ModeLine(16, kMode12) + SourcePrompt(1) + Summary(drivePath + "PAL.KCF", 1))
      << r;
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(ListDir(dir_.path()), (Names{"PAL.KCF", "doll.bmp"}));
  EXPECT_EQ(testing::ReadFile(dir_ / "PAL.KCF").size(), 64u);
}

TEST_F(DrivePathTest, ZarnAndQuimFindNamesGivenToTheFileSystemAsTheyStand) {
  // The prefix \\?\ passes a name on unchanged; its '?' is no wildcard.
  const std::string longPath = "\\\\?\\" + OnDriveZ(dir_.path()) + "\\";
  const RunResult zarn = RunElsewhere(ZARN_PATH, {longPath + "DOLL"});
  EXPECT_EQ(zarn.out, zarn_test::Heading(zarn_test::kGs4) + zarn_test::kComplete) << zarn;
  EXPECT_EQ(zarn.exitStatus, 0);
  const RunResult quim = RunElsewhere(QUIM_PATH, {}, longPath + "pal\n" + longPath + "doll\n\n");
  using namespace quim_test;
  EXPECT_EQ(quim.out, kBanner + kDestinationPrompt + SourcePrompt(0) + Report(longPath + "DOLL.BMP") +
                          ModeLine(16, kMode12) + SourcePrompt(1) + Summary(longPath + "PAL.KCF", 1))
      << quim;
  EXPECT_EQ(quim.exitStatus, 0);
  EXPECT_EQ(ListDir(dir_.path()), (Names{"DOLL.CEL", "PAL.KCF", "doll.bmp"}));
  EXPECT_EQ(ListDir(elsewhere_.path()), Names{});
}

TEST_F(DrivePathTest, DevicesAreNoFiles) {
  // CON.BMP and NUL.CEL name the console and the null device on Windows.
  const RunResult zarn = RunElsewhere(ZARN_PATH, {"con"});
  EXPECT_EQ(zarn.out, "File 'con.BMP' not found.\n") << zarn;
  EXPECT_EQ(zarn.exitStatus, 255);
  const RunResult tesh = RunElsewhere(TESH_PATH, {"nul.cel"});
  EXPECT_EQ(tesh.out, "Target file 'NUL.CEL' not found.\n") << tesh;
  EXPECT_EQ(tesh.exitStatus, 255);
  EXPECT_EQ(ListDir(elsewhere_.path()), Names{});
}

}  // namespace
}  // namespace kiss
