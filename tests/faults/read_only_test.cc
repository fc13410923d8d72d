// quim's palette replaces an existing file only where this user could
// change that file by writing to it: a read-only palette is refused with the
// open error, as a plain create refuses it. A directory that takes no new
// file (so no hidden copy) but holds a writable palette gets the palette
// written in place. A palette that is replaced stays what it was to its
// other names and to its owner: another user's writable palette, and one
// with a second name, are written in place too. Root may write anything, so
// as root the runs drop to the user nobody.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/faults/fault_test_util.h"

namespace kiss::faults {
namespace {

const std::string kOld(10, 'o');

class ReadOnlyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KISS_SKIP_UNDER_WINE("wine refuses a prefix that another user owns, and Windows has no Unix permission bits");
    if (!testing::UserForPermissions(user_)) {
      GTEST_SKIP() << "running as root and there is no user nobody to drop to";
    }
    // The user dropped to runs a copy of quim it can reach, wherever the
    // checkout lies.
    std::string path;
    std::string reason;
    if (!testing::ProgramReachableBy(user_, QUIM_PATH, path, reason)) GTEST_SKIP() << reason;
  }

  // Gives `path` to the user the runs are made as, with `mode`.
  void Own(const std::string& path, mode_t mode) { testing::GiveTo(user_, path, mode); }

  RunResult Run(const std::string& input) {
    RunOptions options;
    options.user = user_;
    return RunQuim(dir_, {}, input, options);
  }

  std::string Asked(bool overwrite) const {
    return kBanner + kDestinationPrompt + (overwrite ? Overwrite("DOLL.KCF") : "") + SourcePrompt(0) + Report("P.BMP") +
           ModeLine(16, kMode12) + SourcePrompt(1);
  }

  ScopedTempDir dir_;
  std::optional<RunOptions::User> user_;
};

TEST_F(ReadOnlyTest, ReadOnlyPaletteIsNotReplaced) {
  WriteFile(dir_ / "p.bmp", kPicture);
  WriteFile(dir_ / "doll.kcf", kOld);
  Own(dir_.path(), 0777);
  Own(dir_ / "doll.kcf", 0444);
  const RunResult r = Run("doll\ny\np\n\n");
  EXPECT_EQ(r.out, Asked(true) + "File 'DOLL.KCF' open error\n" + quim::kAbort + quim::kUsage) << r;
  EXPECT_EQ(r.exitStatus, 255);
  EXPECT_EQ(ListDir(dir_.path()), (Names{"doll.kcf", "p.bmp"}));
  EXPECT_EQ(ReadTextFile(dir_ / "doll.kcf"), kOld);
}

TEST_F(ReadOnlyTest, WritablePaletteInAClosedDirectoryIsWrittenInPlace) {
  WriteFile(dir_ / "p.bmp", kPicture);
  WriteFile(dir_ / "doll.kcf", kOld);
  Own(dir_ / "doll.kcf", 0644);
  Own(dir_.path(), 0555);
  const RunResult r = Run("doll\ny\np\n\n");
  EXPECT_EQ(r.out, Asked(true) + Summary("DOLL.KCF", 1)) << r;
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(ListDir(dir_.path()), (Names{"doll.kcf", "p.bmp"}));
  EXPECT_EQ(ReadFile(dir_ / "doll.kcf").size(), 64u);

  // No palette to write in place: the closed directory refuses a new one.
  const RunResult fresh = Run("girl\np\n\n");
  EXPECT_EQ(fresh.exitStatus, 255) << fresh;
  EXPECT_NE(fresh.out.find("File 'GIRL.KCF' open error\n"), std::string::npos) << fresh;
  EXPECT_EQ(ListDir(dir_.path()), (Names{"doll.kcf", "p.bmp"}));
  Own(dir_.path(), 0755);  // so that the scratch directory can be removed
}

TEST_F(ReadOnlyTest, ReplacedPaletteKeepsItsOwnerAndItsOtherNames) {
  WriteFile(dir_ / "p.bmp", kPicture);
  WriteFile(dir_ / "doll.kcf", kOld);
  Own(dir_.path(), 0755);
  Own(dir_ / "doll.kcf", 0640);
  ASSERT_EQ(::link((dir_ / "doll.kcf").c_str(), (dir_ / "both.kcf").c_str()), 0);
  RunResult r = Run("doll\ny\np\n\n");
  EXPECT_EQ(r.out, Asked(true) + Summary("DOLL.KCF", 1)) << r;
  EXPECT_EQ(ReadFile(dir_ / "both.kcf"), ReadFile(dir_ / "doll.kcf"));
  EXPECT_EQ(ReadFile(dir_ / "both.kcf").size(), 64u);
  ASSERT_EQ(::unlink((dir_ / "both.kcf").c_str()), 0);

  if (!user_) GTEST_SKIP() << "giving a file to another user takes root";
  struct stat info;
  // Root replaces the palette of the user nobody: it stays theirs, so that
  // they may write it again.
  r = RunQuim(dir_, {}, "doll\ny\np\n\n");
  EXPECT_EQ(r.out, Asked(true) + Summary("DOLL.KCF", 1)) << r;
  ASSERT_EQ(::stat((dir_ / "doll.kcf").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, user_->uid);
  EXPECT_EQ(info.st_gid, user_->gid);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  r = Run("doll\ny\np\n\n");
  EXPECT_EQ(r.out, Asked(true) + Summary("DOLL.KCF", 1)) << r;

  // nobody replaces root's writable palette in a shared directory, sticky
  // as /tmp is, which would refuse to let another file take its name.
  ASSERT_EQ(::chown((dir_ / "doll.kcf").c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod((dir_ / "doll.kcf").c_str(), 0666), 0);
  ASSERT_EQ(::chown(dir_.path().c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(dir_.path().c_str(), 01777), 0);
  WriteFile(dir_ / "doll.kcf", kOld);
  r = Run("doll\ny\np\n\n");
  EXPECT_EQ(r.out, Asked(true) + Summary("DOLL.KCF", 1)) << r;
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(ListDir(dir_.path()), (Names{"doll.kcf", "p.bmp"}));
  EXPECT_EQ(ReadFile(dir_ / "doll.kcf").size(), 64u);
  ASSERT_EQ(::stat((dir_ / "doll.kcf").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 0u);
}

}  // namespace
}  // namespace kiss::faults
