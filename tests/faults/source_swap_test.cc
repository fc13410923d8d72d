// The source picture vanishes or is replaced between the existence test and
// the open. The existence test looks for an ordinary file whose name equals
// the built one without regard to case; the open takes the exact name first.
// So a directory holding "pic.BMP" as a FIFO, a directory or a dangling link
// beside a regular "PIC.BMP" passes the test and fails the open every time:
// what a picture replaced or removed in between does, without a race. A
// second test does race: a thread keeps switching the picture between a file
// and a FIFO while zarn runs again and again, and every run must end in one
// of the sound ways.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "fault_test_util.h"

namespace kiss::faults {
namespace {

enum class Stand { kFifo, kDirectory, kDanglingLink };

void MakeStandIn(const std::string& path, Stand stand) {
  switch (stand) {
    case Stand::kFifo:
      ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
      break;
    case Stand::kDirectory:
      ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path;
      break;
    case Stand::kDanglingLink:
      ASSERT_EQ(::symlink("gone.bmp", path.c_str()), 0) << path;
      break;
  }
}

const Stand kStands[] = {Stand::kFifo, Stand::kDirectory, Stand::kDanglingLink};

TEST(SourceSwapTest, ZarnSourceThatPassesTheTestButCannotBeOpened) {
  for (const Stand stand : kStands) {
    SCOPED_TRACE(static_cast<int>(stand));
    ScopedTempDir dir;
    WriteFile(dir / "PIC.BMP", kPicture);
    MakeStandIn(dir / "pic.BMP", stand);
    const RunResult r = RunZarn(dir, {"pic"});
    // Nothing was created: the row store comes after the source.
    EXPECT_EQ(r.out, std::string("File 'pic.BMP' open error\n") + zarn::kAbort) << r;
    EXPECT_EQ(r.exitStatus, 255);
    EXPECT_EQ(ListDir(dir.path()), (Names{"PIC.BMP", "pic.BMP"}));
  }
}

TEST(SourceSwapTest, QuimSourceThatPassesTheTestButCannotBeOpened) {
  for (const Stand stand : kStands) {
    SCOPED_TRACE(static_cast<int>(stand));
    ScopedTempDir dir;
    WriteFile(dir / "girl.bmp", kPicture);
    MakeStandIn(dir / "GIRL.BMP", stand);
    const RunResult r = RunQuim(dir, {}, "doll\ngirl\n\n");
    EXPECT_EQ(r.out, kBanner + kDestinationPrompt + SourcePrompt(0) +
                         "File 'GIRL.BMP' open error\n" + quim::kUsage)
        << r;
    EXPECT_EQ(r.exitStatus, 255);
    EXPECT_EQ(ListDir(dir.path()), (Names{"GIRL.BMP", "girl.bmp"}));
  }
}

// Keeps pointing `link` at `first` and `second` in turn, each switch one
// atomic rename, until stopped.
class LinkSwitcher {
 public:
  LinkSwitcher(std::string dir, std::string link, std::string first, std::string second)
      : thread_([=, this] {
          const std::string spare = dir + "/switch.lnk";
          for (bool toFirst = false; !stop_; toFirst = !toFirst) {
            ::unlink(spare.c_str());
            if (::symlink((toFirst ? first : second).c_str(), spare.c_str()) != 0) continue;
            std::rename(spare.c_str(), (dir + "/" + link).c_str());
            ++switches_;
          }
        }) {}
  ~LinkSwitcher() {
    stop_ = true;
    thread_.join();
  }
  long switches() const { return switches_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<long> switches_{0};
  std::thread thread_;
};

TEST(SourceSwapTest, ZarnRunsWhileThePictureKeepsTurningIntoAFifo) {
  ScopedTempDir dir;
  WriteFile(dir / "real.dat", kPicture);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("real.dat", (dir / "pic.bmp").c_str()), 0);

  ScopedTempDir reference;
  WriteFile(reference / "pic.bmp", kPicture);
  ASSERT_EQ(RunZarn(reference, {"pic"}).exitStatus, 0);
  const Bytes cell = ReadFile(reference / "pic.CEL");

  const std::string notFound = "File 'pic.BMP' not found.\n";
  const std::string openError = std::string("File 'pic.BMP' open error\n") + zarn::kAbort;
  const std::string complete = Heading(kGs4) + kComplete;
  std::map<std::string, int> seen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  {
    LinkSwitcher switcher(dir.path(), "pic.bmp", "real.dat", "fifo");
    for (int run = 0; run < 400 && std::chrono::steady_clock::now() < deadline; ++run) {
      const RunResult r = RunZarn(dir, {"pic"});
      if (r.out == notFound || r.out == openError) {
        EXPECT_EQ(r.exitStatus, 255) << r;
      } else {
        ASSERT_EQ(r.out, complete) << "run " << run << r;
        EXPECT_EQ(r.exitStatus, 0);
        // A source opened as a file is read through to the end, whatever
        // its name points at meanwhile.
        EXPECT_EQ(ReadFile(dir / "pic.CEL"), cell);
        ASSERT_EQ(::unlink((dir / "pic.CEL").c_str()), 0);
      }
      // No row store or cell stays behind after any of the three.
      EXPECT_FALSE(::kiss::testing::Exists(dir / "pic.TMP")) << "run " << run;
      EXPECT_FALSE(::kiss::testing::Exists(dir / "pic.CEL")) << "run " << run;
      ++seen[r.out == notFound ? "not found" : r.out == openError ? "open error" : "complete"];
      if (seen.size() == 3 && run >= 50) break;
    }
  }
  // How often the switch fell between the test and the open depends on the
  // machine; the outcomes seen are recorded, the soundness of each is tested.
  for (const auto& [outcome, count] : seen) RecordProperty(outcome, count);
  std::printf("outcomes: not found %d, open error %d, complete %d\n", seen["not found"],
              seen["open error"], seen["complete"]);
  EXPECT_FALSE(seen.empty());
}

}  // namespace
}  // namespace kiss::faults
