// The source picture changes between zarn's existence test and its open, or
// after the open. Two kinds of test:
// - An entry of another kind (FIFO, directory, dangling link) under the
//   exact built name stands beside a regular picture whose name differs only
//   in case: the lookup passes it over and converts the picture, as the
//   existence test promised. The same for quim, and for a file that stands
//   where a directory of the name is looked for.
// - The window itself: zarn runs in this process, and the host layer's open
//   hook changes the directory at the exact moment between the existence
//   test and the source's open (or just after the open), so every outcome is
//   forced and checked, not left to the scheduler.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cellconv/conversion.h"
#include "common/console.h"
#include "common/host_file.h"
#include "tests/faults/fault_test_util.h"

namespace kiss::faults {
namespace {

enum class Stand { kFifo, kDirectory, kDanglingLink };

void MakeStandIn(const std::string& path, Stand stand) {
  switch (stand) {
    case Stand::kFifo: ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path; break;
    case Stand::kDirectory: ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path; break;
    case Stand::kDanglingLink: ASSERT_EQ(::symlink("gone.bmp", path.c_str()), 0) << path; break;
  }
}

const Stand kStands[] = {Stand::kFifo, Stand::kDirectory, Stand::kDanglingLink};

// The cell zarn writes for `picture`, from a run in a directory of its own.
Bytes ReferenceCell(const Bytes& picture) {
  ScopedTempDir reference;
  WriteFile(reference / "pic.bmp", picture);
  const RunResult r = RunZarn(reference, {"pic"});
  EXPECT_EQ(r.exitStatus, 0) << r;
  return ReadFile(reference / "pic.CEL");
}

// A second picture, so that a cell tells which of the two was read.
const Bytes kOtherPicture = BuildBmp(MakeBmp4(3, 1, {0, 2, 2}));

TEST(SourceSwapTest, ZarnLooksPastEntriesThatAreNoPicture) {
  KISS_SKIP_UNDER_WINE("a Windows directory holds one entry of a name in any case; these entries differ only in case");
  const Bytes cell = ReferenceCell(kPicture);
  for (const Stand stand : kStands) {
    SCOPED_TRACE(static_cast<int>(stand));
    ScopedTempDir dir;
    WriteFile(dir / "PIC.BMP", kPicture);
    MakeStandIn(dir / "pic.BMP", stand);
    const RunResult r = RunZarn(dir, {"pic"});
    EXPECT_EQ(r.out, Heading(kGs4) + kComplete) << r;
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(ListDir(dir.path()), (Names{"PIC.BMP", "pic.BMP", "pic.CEL"}));
    EXPECT_EQ(ReadFile(dir / "pic.CEL"), cell);
  }
  // A file named like the directory does not hide the directory.
  ScopedTempDir dir;
  WriteFile(dir / "pics", "not a directory");
  ASSERT_EQ(::mkdir((dir / "PICS").c_str(), 0755), 0);
  WriteFile(dir / "PICS/pic.bmp", kPicture);
  const RunResult r = RunZarn(dir, {"pics\\pic"});
  EXPECT_EQ(r.out, Heading(kGs4) + kComplete) << r;
  EXPECT_EQ(ListDir(dir / "PICS"), (Names{"pic.CEL", "pic.bmp"}));
  EXPECT_EQ(ReadFile(dir / "PICS/pic.CEL"), cell);
}

TEST(SourceSwapTest, QuimLooksPastEntriesThatAreNoPicture) {
  KISS_SKIP_UNDER_WINE("a Windows directory holds one entry of a name in any case; these entries differ only in case");
  for (const Stand stand : kStands) {
    SCOPED_TRACE(static_cast<int>(stand));
    ScopedTempDir dir;
    WriteFile(dir / "girl.bmp", kPicture);
    MakeStandIn(dir / "GIRL.BMP", stand);
    const RunResult r = RunQuim(dir, {}, "doll\ngirl\n\n");
    EXPECT_EQ(r.out, kBanner + kDestinationPrompt + SourcePrompt(0) + Report("GIRL.BMP") + ModeLine(16, kMode12) +
                         SourcePrompt(1) + Summary("DOLL.KCF", 1))
        << r;
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(ListDir(dir.path()), (Names{"DOLL.KCF", "GIRL.BMP", "girl.bmp"}));
  }
}

// What the open hook does, once, when zarn opens the file whose name ends
// in `trigger`.
struct PendingChange {
  std::string trigger;
  std::function<void()> change;
  int calls = 0;
};
PendingChange* pending = nullptr;

void RunPendingChange(std::string_view name) {
  if (pending == nullptr || !name.ends_with(pending->trigger)) return;
  ++pending->calls;
  if (pending->calls == 1) pending->change();
}

// The name zarn is given for `name` in `dir`: a leading '/' would be an
// option, so the path from the root is written with '\\'.
std::string DosName(const ScopedTempDir& dir, const std::string& name) {
  std::string dos = dir / name;
  for (char& c : dos) {
    if (c == '/') c = '\\';
  }
  return dos;
}

// Runs zarn's entry in this process on `dir`/pic with `change` made at the
// open of the file ending in `trigger`; returns what it printed, sets
// `status`, and checks that the change was made exactly once.
std::string RunZarnWithChange(const ScopedTempDir& dir, const std::string& trigger, std::function<void()> change,
                              int& status) {
  PendingChange change_at_open{trigger, std::move(change)};
  pending = &change_at_open;
  SetOpenHookForTesting(RunPendingChange);
  std::string out;
  {
    ScopedOutputCapture capture;
    const std::string name = DosName(dir, "pic");
    const std::vector<std::string_view> args = {name};
    status = cellconv::Main(args);
    out = capture.text();
  }
  SetOpenHookForTesting(nullptr);
  pending = nullptr;
  EXPECT_EQ(change_at_open.calls, 1) << "the change was not made at the open of " << trigger;
  return out;
}

TEST(SourceSwapTest, ZarnPictureChangedBetweenTheTestAndTheOpen) {
  const Bytes otherCell = ReferenceCell(kOtherPicture);
  struct Case {
    const char* label;
    std::function<void(const ScopedTempDir&)> change;
    bool completes;  // with the other picture's cell; else the open error
  };
  const Case cases[] = {
      {"removed", [](const ScopedTempDir& d) { ASSERT_EQ(::unlink((d / "pic.bmp").c_str()), 0); }, false},
      {"turned into a FIFO",
       [](const ScopedTempDir& d) {
         ASSERT_EQ(::unlink((d / "pic.bmp").c_str()), 0);
         MakeStandIn(d / "pic.bmp", Stand::kFifo);
       },
       false},
      {"turned into a directory",
       [](const ScopedTempDir& d) {
         ASSERT_EQ(::unlink((d / "pic.bmp").c_str()), 0);
         MakeStandIn(d / "pic.bmp", Stand::kDirectory);
       },
       false},
      {"turned into a dangling link",
       [](const ScopedTempDir& d) {
         ASSERT_EQ(::unlink((d / "pic.bmp").c_str()), 0);
         MakeStandIn(d / "pic.bmp", Stand::kDanglingLink);
       },
       false},
      {"replaced by another picture",
       [](const ScopedTempDir& d) {
         WriteFile(d / "new.bmp", kOtherPicture);
         ASSERT_EQ(std::rename((d / "new.bmp").c_str(), (d / "pic.bmp").c_str()), 0);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedTempDir dir;
    WriteFile(dir / "pic.bmp", kPicture);
    int status = 0;
    const std::string out = RunZarnWithChange(
        dir, "pic.BMP", [&] { c.change(dir); }, status);
    if (c.completes) {
      EXPECT_EQ(out, Heading(kGs4) + kComplete);
      EXPECT_EQ(status, 0);
      EXPECT_EQ(ReadFile(dir / "pic.CEL"), otherCell);
      EXPECT_EQ(ListDir(dir.path()), (Names{"pic.CEL", "pic.bmp"}));
    } else {
      EXPECT_EQ(out, "File '" + DosName(dir, "pic.BMP") + "' open error\n" + zarn::kAbort);
      EXPECT_EQ(status, 255);
      // Nothing was created.
      EXPECT_FALSE(::kiss::testing::Exists(dir / "pic.CEL"));
    }
  }
}

TEST(SourceSwapTest, ZarnPictureChangedAfterTheOpenIsReadAsOpened) {
  // The cell is opened after the source has been scanned: a change made
  // then falls on a picture that is already open, which is read through to
  // the end whatever its name holds meanwhile.
  const Bytes cell = ReferenceCell(kPicture);
  const std::pair<const char*, std::function<void(const ScopedTempDir&)>> cases[] = {
      {"removed", [](const ScopedTempDir& d) { ASSERT_EQ(::unlink((d / "pic.bmp").c_str()), 0); }},
      {"replaced by another picture",
       [](const ScopedTempDir& d) {
         WriteFile(d / "new.bmp", kOtherPicture);
         ASSERT_EQ(std::rename((d / "new.bmp").c_str(), (d / "pic.bmp").c_str()), 0);
       }},
  };
  for (const auto& [label, change] : cases) {
    SCOPED_TRACE(label);
    ScopedTempDir dir;
    WriteFile(dir / "pic.bmp", kPicture);
    int status = 0;
    const std::string out = RunZarnWithChange(
        dir, "pic.CEL", [&] { change(dir); }, status);
    EXPECT_EQ(out, Heading(kGs4) + kComplete);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFile(dir / "pic.CEL"), cell);
    EXPECT_FALSE(::kiss::testing::Exists(dir / "pic.TMP"));
  }
}

// A picture cut short by another process once it has been scanned, when
// the cell is created: the rows the writing then reads again are missing,
// which is a read error, not a cell of 255s.
TEST(SourceSwapTest, ZarnPictureCutDuringTheRunIsARefusal) {
  // 600 rows of 1024 bytes: far more than the stream keeps from the scan.
  std::vector<std::uint8_t> pixels(1024 * 600, 1);
  pixels[599 * 1024] = 0;  // a background bottom-left corner
  const Bytes picture = BuildBmp(MakeBmp8(1024, 600, pixels));
  ScopedTempDir dir;
  WriteFile(dir / "pic.bmp", picture);
  int status = 0;
  const std::string out = RunZarnWithChange(
      dir, "pic.CEL", [&] { ASSERT_EQ(::truncate((dir / "pic.bmp").c_str(), 100'000), 0); }, status);
  EXPECT_EQ(out, Heading(kGs8) + " File read error\n" + zarn::kAbort);
  EXPECT_EQ(status, 255);
  EXPECT_EQ(ListDir(dir.path()), (Names{"pic.bmp"}));
}

}  // namespace
}  // namespace kiss::faults
