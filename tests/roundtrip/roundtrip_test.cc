// Cells written by zarn and palettes written by quim, in every form they
// write, draw no warning from tesh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/quim/quim_test_util.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/tesh/tesh_test_util.h"
#include "tests/zarn/zarn_test_util.h"

namespace kiss {
namespace {

using testing::BuildBmp;
using testing::RunResult;
using testing::ScopedTempDir;

// A picture of `width` x `height` on background `background`, with a block of
// other colours whose top-left corner is at (x, y).
std::vector<std::uint8_t> Picture(int colors, int width, int height, std::uint8_t background, int x, int y,
                                  int blockWidth, int blockHeight) {
  // The whole buffer is sized here, and SetPixel would grow it or throw for a block reaching
  // outside the picture, so callers keep the block inside.
  std::vector<std::uint8_t> pixels = testing::FilledPixels(width, height, background);
  for (int row = y; row < y + blockHeight; ++row) {
    for (int column = x; column < x + blockWidth; ++column) {
      // The value changes along both rows and columns and stays below `colors`: with 16 colours,
      // row 5 and column 3 give 38 % 16 = 6. Some block pixels can equal the background.
      testing::SetPixel(pixels, width, column, row, static_cast<std::uint8_t>((row * 7 + column) % colors));
    }
  }
  return BuildBmp(colors == 16 ? testing::MakeBmp4(width, height, pixels) : testing::MakeBmp8(width, height, pixels));
}

// Each run here may take half a minute.
constexpr int kTimeoutSeconds = 30;

// Every warning tesh can print about a cell or a palette.
void ExpectNoWarning(const std::string& report) {
  // These are matched as they stand, case and spelling included, so tidying one would search for a
  // different text. An empty report passes too, so callers need other proof that tesh reported
  // something.
  for (const char* warning : {"Abnormal", "over standerd", "not KiSS's", "ERROR", "UNKNOWN"}) {
    EXPECT_EQ(std::string::npos, report.find(warning)) << warning << " in:\n" << report;
  }
}

TEST(RoundTripTest, CellsOfEveryFormDrawNoWarning) {
  ScopedTempDir dir;
  struct Cell {
    const char* name;
    int colors, width, height;
    std::vector<std::string> options;
  };
  // The blocks drawn are 6 narrower and 9 lower than these sizes. That gives v224 an even width of
  // 34 and v224odd an odd one of 35, while gs8fix gets 295 x 291, past 255 both ways.
  const Cell cells[] = {
      {"v224", 16, 40, 30, {"/2"}}, {"v224odd", 16, 41, 31, {"/2", "/F"}},
      {"gs4", 16, 33, 20, {"/4"}},  {"gs4fix", 16, 50, 40, {"/F"}},
      {"gs8", 256, 64, 48, {}},     {"gs8fix", 256, 301, 300, {"/F", "/C7"}},
  };
  int converted = 0;
  for (const Cell& cell : cells) {
    SCOPED_TRACE(cell.name);
    // The border must have the colour that /C7 names. The size check comes first because some
    // cells have fewer than two options.
    const std::uint8_t background = cell.options.size() > 1 && cell.options[1] == "/C7" ? 7 : 0;
    // Starting at (3, 5), the block leaves a margin of 3 on the left and right, 5 above and 4
    // below.
    testing::WriteFile(
        dir / (std::string(cell.name) + ".bmp"),
        Picture(cell.colors, cell.width, cell.height, background, 3, 5, cell.width - 6, cell.height - 9));
    std::vector<std::string> args = cell.options;
    args.push_back(cell.name);
    const RunResult result = zarn_test::RunZarn(dir, args, {}, kTimeoutSeconds);
    ASSERT_EQ(0, result.exitStatus) << result;
    ASSERT_NE(std::string::npos, result.out.find(zarn_test::kComplete)) << result;
    ++converted;
  }

  const RunResult report = tesh_test::RunTesh(dir, {"*.CEL"}, kTimeoutSeconds);
  EXPECT_EQ(0, report.exitStatus) << report;
  ExpectNoWarning(report.out);
  int headings = 0;
  for (std::size_t at = report.out.find("[ "); at != std::string::npos; at = report.out.find("[ ", at + 1)) {
    ++headings;
  }
  // A cell that tesh passed over would draw no warning either, so the headings have to match the
  // conversions.
  EXPECT_EQ(converted, headings) << report.out;
  // One report whole: the 4-bit cell placed with /F keeps its position.
  EXPECT_NE(std::string::npos,
            report.out.find("[ gs4fix  .CEL ]     TYPE : KiSS/GS based\n"
                            "  4 bit/pix.   cell size( 44, 31 )    ofst(  3,  5 )    load size( 47, 36 )\n\n"))
      << report.out;
}

TEST(RoundTripTest, PalettesOfEveryFormDrawNoWarning) {
  ScopedTempDir dir;
  for (int i = 0; i < 3; ++i) {
    testing::WriteFile(dir / ("p" + std::to_string(i) + ".bmp"), Picture(16, 8, 8, 3, 1, 1, 4, 4));
  }
  testing::WriteFile(dir / "big.bmp", Picture(256, 8, 8, 9, 1, 1, 4, 4));
  struct Palette {
    const char* name;
    std::vector<std::string> options;
    std::string pictures;
  };
  // `pictures` holds the answers to the source prompts, one name to a line.
  const Palette palettes[] = {
      {"old", {"/2"}, "p0\np1\np2\n"}, {"gs12", {"/4", "/TC"}, "p0\np1\n"},     {"gs24", {"/8"}, "p2\n"},
      {"gs256", {"/TC"}, "big\n"},     {"gs256a", {"/4", "/TC"}, "big\nbig\n"},
  };
  for (const Palette& palette : palettes) {
    SCOPED_TRACE(palette.name);
    // The input is the destination name, the picture names and an empty line that ends the list,
    // such as "old\np0\np1\np2\n\n". The directory is fresh and the names differ, so no overwrite
    // question takes one of these lines.
    const RunResult result = quim_test::RunQuim(
        dir, palette.options, std::string(palette.name) + "\n" + palette.pictures + "\n", {}, kTimeoutSeconds);
    ASSERT_EQ(0, result.exitStatus) << result;
  }

  const RunResult report = tesh_test::RunTesh(dir, {"*.KCF"}, kTimeoutSeconds);
  EXPECT_EQ(0, report.exitStatus) << report;
  ExpectNoWarning(report.out);
  // The v2.24 palette is reported with 10 sets although three pictures went in; GS256 below has
  // one set for its one picture.
  EXPECT_NE(std::string::npos, report.out.find("[ OLD     .KCF ]     TYPE : KiSS v2.24 based\n"
                                               "     4bit - 16color (  16/4096 )      10 sets\n\n"))
      << report.out;
  EXPECT_NE(std::string::npos, report.out.find("[ GS256   .KCF ]     TYPE : KiSS/GS based\n"
                                               "     8bit -256color ( 256/16M  )       1 sets\n\n"))
      << report.out;
}

}  // namespace
}  // namespace kiss
