// The disk fills while a program writes: the child runs with a file-size
// limit (RLIMIT_FSIZE, as under `ulimit -f`, SIGXFSZ left at its default),
// and the programs ignore SIGXFSZ themselves, so a write past the limit
// fails as on a full disk, for root too. Every such run must report the failure and end
// with status 255, never with "\n[ COMPLETE ]\n" or quim's summary, and
// must leave no file that passes for a whole one: both converters write
// beside the name and put the file in place only when it is whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/faults/fault_test_util.h"

namespace kiss::faults {
namespace {

RunOptions Limited(long long bytes) {
  RunOptions options;
  options.fileSizeLimit = bytes;
  return options;
}

// A 4-bit picture whose box is the whole picture and whose bottom-left pixel
// is the background.
std::vector<std::uint8_t> WholeBox4(int width, int height) {
  std::vector<std::uint8_t> pixels = FilledPixels(width, height, 7);
  SetPixel(pixels, width, 0, height - 1, 0);
  return BuildBmp(MakeBmp4(width, height, pixels));
}

struct ZarnCase {
  const char* label;
  std::vector<std::uint8_t> picture;
  std::vector<std::string> options;
  std::string heading;
  std::vector<long long> failingLimits;  // each below what the run needs
  long long enough;                      // the size of the largest file written
};

TEST(DiskFullTest, ZarnNeverCompletesACellThatDidNotReachTheDisk) {
  const ZarnCase cases[] = {
      // Cell 32 + 50 x 60 = 3,032: limits below the header, inside it,
      // inside the rows and one byte short.
      {"4-bit", WholeBox4(100, 60), {}, Heading(kGs4), {0, 1, 31, 32, 33, 1000, 3031}, 3032},
      {"v2.24 form", WholeBox4(100, 60), {"/2"}, Heading(kV224), {0, 3, 4, 5, 3003}, 3004},
      // Cell 32 + 90,000 bytes, beyond 16 bits of position.
      {"cell past 64 KiB", WholeBox4(600, 300), {}, Heading(kGs4), {45032, 65535, 65536, 89700, 90031}, 90032},
      // 8 bits: a cell of 32 + 4,096 bytes.
      {"8-bit, cell largest",
       BuildBmp(MakeBmp8(64, 64,
                         [] {
                           std::vector<std::uint8_t> pixels = FilledPixels(64, 64, 1);
                           SetPixel(pixels, 64, 0, 63, 0);
                           return pixels;
                         }())),
       {},
       Heading(kGs8),
       {0, 31, 4095, 4096, 4127},
       4128},
  };
  for (const ZarnCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> args = c.options;
    args.push_back("pic");

    // With room for its largest file the same run completes, so each
    // failing limit below is what stops it.
    ScopedTempDir reference;
    WriteFile(reference / "pic.bmp", c.picture);
    const RunResult whole = RunZarn(reference, args, Limited(c.enough));
    ASSERT_EQ(whole.out, c.heading + kComplete) << whole;
    ASSERT_EQ(whole.exitStatus, 0);
    EXPECT_EQ(ListDir(reference.path()), (Names{"pic.CEL", "pic.bmp"}));

    for (const long long limit : c.failingLimits) {
      SCOPED_TRACE("limit " + std::to_string(limit));
      ScopedTempDir dir;
      WriteFile(dir / "pic.bmp", c.picture);
      const RunResult r = RunZarn(dir, args, Limited(limit));
      EXPECT_EQ(r.out, c.heading + kConvertError + zarn::kAbort) << r;
      EXPECT_EQ(r.exitStatus, 255);
      // No part of a cell is left, and no other file.
      EXPECT_EQ(ListDir(dir.path()), (Names{"pic.bmp"}));
    }
  }
}

TEST(DiskFullTest, QuimNeverReportsAPaletteThatDidNotReachTheDisk) {
  struct Case {
    const char* label;
    std::vector<std::string> args;
    std::vector<std::uint8_t> picture;
    int sets;
    std::string firstReport;  // the report and mode line of the first picture
    std::string laterReport;  // the report of every later one
    std::vector<long long> failingLimits;
    long long size;  // of the palette file
  };
  const std::vector<std::uint8_t> four = BuildBmp(MakeBmp4(1, 1, {0}));
  const std::vector<std::uint8_t> eight = BuildBmp(MakeBmp8(1, 1, {0}));
  const Case cases[] = {
      {"12 bits, 1 set", {}, four, 1, Report("P.BMP") + ModeLine(16, kMode12), "", {0, 1, 31, 32, 63}, 64},
      {"v2.24 form", {"/2"}, four, 3, Report("P.BMP") + ModeLine(16, kModeV224), Report("P.BMP"), {0, 32, 319}, 320},
      {"24 bits, 10 sets of 256",
       {},
       eight,
       10,
       Report("P.BMP", "256") + ModeLine(256, kMode24),
       Report("P.BMP", "256"),
       {0, 4096, 7711},
       7712},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string input = "doll\n";
    std::string asked = kBanner + kDestinationPrompt;
    for (int i = 0; i < c.sets; ++i) {
      input += "p\n";
      asked += SourcePrompt(i) + (i == 0 ? c.firstReport : c.laterReport);
    }
    input += "\n";
    if (c.sets < 10) asked += SourcePrompt(c.sets);

    for (const long long limit : c.failingLimits) {
      SCOPED_TRACE("limit " + std::to_string(limit));
      ScopedTempDir dir;
      WriteFile(dir / "p.bmp", c.picture);
      const RunResult r = RunQuim(dir, c.args, input, Limited(limit));
      EXPECT_EQ(r.out, asked + "File 'DOLL.KCF' write error\n" + quim::kAbort + quim::kUsage) << r;
      EXPECT_EQ(r.exitStatus, 255);
      EXPECT_EQ(ListDir(dir.path()), (Names{"p.bmp"}));
    }
    ScopedTempDir dir;
    WriteFile(dir / "p.bmp", c.picture);
    const RunResult r = RunQuim(dir, c.args, input, Limited(c.size));
    EXPECT_EQ(r.out, asked + Summary("DOLL.KCF", c.sets)) << r;
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(ReadFile(dir / "DOLL.KCF").size(), static_cast<std::size_t>(c.size));
  }
}

TEST(DiskFullTest, QuimOverwritingOnAFullDiskKeepsTheOldPalette) {
  // The answer y gives the old palette up for a new one; a new one that
  // cannot be written whole must not cost the old one.
  ScopedTempDir dir;
  WriteFile(dir / "p.bmp", BuildBmp(MakeBmp4(1, 1, {0})));
  WriteFile(dir / "doll.kcf", std::string(10, 'o'));
  const RunResult r = RunQuim(dir, {}, "doll\ny\np\n\n", Limited(40));
  EXPECT_EQ(r.out, kBanner + kDestinationPrompt + Overwrite("DOLL.KCF") + SourcePrompt(0) + Report("P.BMP") +
                       ModeLine(16, kMode12) + SourcePrompt(1) + "File 'DOLL.KCF' write error\n" + quim::kAbort +
                       quim::kUsage)
      << r;
  EXPECT_EQ(r.exitStatus, 255);
  EXPECT_EQ(ListDir(dir.path()), (Names{"doll.kcf", "p.bmp"}));
  EXPECT_EQ(ReadTextFile(dir / "doll.kcf"), std::string(10, 'o'));
}

}  // namespace
}  // namespace kiss::faults
