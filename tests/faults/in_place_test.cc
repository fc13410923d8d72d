// A cell or palette with a second name is written in place, so that both
// names keep showing the same file, and so is one in a directory that takes
// no new file. The new contents are made whole first
// and the file's new length reserved before any old byte is overwritten:
// where the disk (here a file-size limit, as under `ulimit -f`) has no room
// for them, the run fails with its usual write error and both names keep
// the old contents. Only a write that fails after the reservation (the old
// file was already longer than the limit allows) costs them, and the
// message then says so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/faults/fault_test_util.h"

namespace kiss::faults {
namespace {

struct Case {
  const char* label;
  std::size_t oldLength;           // of the file both names show
  std::optional<long long> limit;  // the child's file-size limit
  enum { kWritten, kKept, kLost } outcome;
};

// The cases for a new file of `length` bytes: written over a longer one,
// refused with room for the old file only, refused after the reservation.
std::vector<Case> CasesFor(long long length) {
  return {
      {"longer old file cut to the new length", static_cast<std::size_t>(length) + 900, std::nullopt, Case::kWritten},
      {"no room for the new length", 10, length - 1, Case::kKept},
      {"old file already past the limit", static_cast<std::size_t>(length) + 900, length - 28, Case::kLost},
  };
}

RunOptions WithLimit(const std::optional<long long>& limit) {
  RunOptions options;
  options.fileSizeLimit = limit;
  return options;
}

// Puts a file of `length` bytes under `name` and a second name `other`.
void MakeLinkedFile(const ScopedTempDir& dir, const std::string& name, const std::string& other, std::size_t length) {
  WriteFile(dir / name, std::string(length, 'o'));
  ASSERT_EQ(::link((dir / name).c_str(), (dir / other).c_str()), 0);
}

// Keeps a directory from taking new entries while it lives, as a directory
// this user may not write does, root included: the directory is made
// immutable. `made` is false where the file system or the user cannot.
class ClosedDirectory {
 public:
  explicit ClosedDirectory(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_DIRECTORY)) {
    made = fd_ >= 0 && SetImmutable(true);
  }
  ~ClosedDirectory() {
    if (made) SetImmutable(false);
    if (fd_ >= 0) ::close(fd_);
  }
  ClosedDirectory(const ClosedDirectory&) = delete;
  ClosedDirectory& operator=(const ClosedDirectory&) = delete;

  bool made = false;

 private:
  bool SetImmutable(bool on) {
    int flags = 0;
    if (::ioctl(fd_, FS_IOC_GETFLAGS, &flags) != 0) return false;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    return ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
  }
  int fd_;
};

TEST(InPlaceTest, PaletteWrittenInPlaceKeepsItsContentsUnlessTheyAreReplacedWhole) {
  // Ten sets of 256 colours of 24 bits: 7,712 bytes.
  const Bytes eight = BuildBmp(MakeBmp8(1, 1, {0}));
  std::string input = "doll\ny\n";
  std::string asked = kBanner + kDestinationPrompt + Overwrite("DOLL.KCF");
  for (int i = 0; i < 10; ++i) {
    input += "p\n";
    asked += SourcePrompt(i) + Report("P.BMP", "256") + (i == 0 ? ModeLine(256, kMode24) : "");
  }
  const long long length = 7712;
  const std::string failed = asked + "File 'DOLL.KCF' write error\n";
  // Written in place because the palette has a second name (on POSIX), or
  // because its directory takes no hidden file (on both systems).
  for (const bool linked : {true, false}) {
    SCOPED_TRACE(linked ? "second name" : "closed directory");
    if (linked && testing::ProgramsRunUnderWine()) continue;
    for (const Case& c : CasesFor(length)) {
      SCOPED_TRACE(c.label);
      ScopedTempDir dir;
      WriteFile(dir / "p.bmp", eight);
      if (linked) {
        MakeLinkedFile(dir, "DOLL.KCF", "other.kcf", c.oldLength);
      } else {
        WriteFile(dir / "DOLL.KCF", std::string(c.oldLength, 'o'));
      }
      const ClosedDirectory closed(dir.path());
      if (!linked && !closed.made) GTEST_SKIP() << "this file system or user cannot make a directory immutable";
      const RunResult r = RunQuim(dir, {}, input, WithLimit(c.limit));
      const Bytes palette = ReadFile(dir / "DOLL.KCF");
      if (linked) {
        EXPECT_EQ(ReadFile(dir / "other.kcf"), palette);
        EXPECT_EQ(ListDir(dir.path()), (Names{"DOLL.KCF", "other.kcf", "p.bmp"}));
      } else {
        EXPECT_EQ(ListDir(dir.path()), (Names{"DOLL.KCF", "p.bmp"}));
      }
      switch (c.outcome) {
        case Case::kWritten:
          EXPECT_EQ(r.out, asked + Summary("DOLL.KCF", 10)) << r;
          EXPECT_EQ(r.exitStatus, 0);
          EXPECT_EQ(palette.size(), static_cast<std::size_t>(length));
          break;
        case Case::kKept:
          EXPECT_EQ(r.out, failed + quim::kAbort + quim::kUsage) << r;
          EXPECT_EQ(r.exitStatus, 255);
          EXPECT_EQ(ReadTextFile(dir / "DOLL.KCF"), std::string(c.oldLength, 'o'));
          break;
        case Case::kLost:
          EXPECT_EQ(r.out, failed + "File 'DOLL.KCF' old contents are lost\n" + quim::kAbort + quim::kUsage) << r;
          EXPECT_EQ(r.exitStatus, 255);
          EXPECT_NE(ReadTextFile(dir / "DOLL.KCF"), std::string(c.oldLength, 'o'));
          break;
      }
    }
  }
}

TEST(InPlaceTest, CellWithASecondNameKeepsItsContentsUnlessTheyAreReplacedWhole) {
  KISS_SKIP_UNDER_WINE("a Windows cell is written in place only where the directory refuses the hidden file");
  // 8 bits, the whole 64 x 64 picture boxed: a cell of 32 + 4,096 bytes.
  std::vector<std::uint8_t> pixels = FilledPixels(64, 64, 1);
  SetPixel(pixels, 64, 0, 63, 0);
  const Bytes picture = BuildBmp(MakeBmp8(64, 64, pixels));
  const long long length = 4128;
  for (const Case& c : CasesFor(length)) {
    SCOPED_TRACE(c.label);
    ScopedTempDir dir;
    WriteFile(dir / "pic.bmp", picture);
    MakeLinkedFile(dir, "pic.CEL", "other.cel", c.oldLength);
    const RunResult r = RunZarn(dir, {"pic"}, WithLimit(c.limit));
    const Bytes cell = ReadFile(dir / "pic.CEL");
    EXPECT_EQ(ReadFile(dir / "other.cel"), cell);
    switch (c.outcome) {
      case Case::kWritten:
        EXPECT_EQ(r.out, Heading(kGs8) + kComplete) << r;
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(cell.size(), static_cast<std::size_t>(length));
        break;
      case Case::kKept:
        EXPECT_EQ(r.out, Heading(kGs8) + kConvertError + zarn::kAbort) << r;
        EXPECT_EQ(r.exitStatus, 255);
        EXPECT_EQ(ReadTextFile(dir / "pic.CEL"), std::string(c.oldLength, 'o'));
        break;
      case Case::kLost:
        EXPECT_EQ(r.out, Heading(kGs8) + kConvertError + "File 'pic.CEL' old contents are lost\n" + zarn::kAbort) << r;
        EXPECT_EQ(r.exitStatus, 255);
        EXPECT_NE(ReadTextFile(dir / "pic.CEL"), std::string(c.oldLength, 'o'));
        break;
    }
  }
}

}  // namespace
}  // namespace kiss::faults
