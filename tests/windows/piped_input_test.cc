// quim.exe reads piped answers in binary mode, as every host reads them: a
// NUL ends a line's text, and a 0x1A (which ends the input of a program in
// text mode) is an ordinary byte of a name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/quim/quim_test_util.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace kiss::quim_test {
namespace {

TEST(PipedInputTest, NulAndControlZAreBytesOfTheLines) {
  if (!testing::ProgramsRunUnderWine()) GTEST_SKIP() << "the standard input mode of the Windows program";
  testing::ScopedTempDir dir;
  testing::WriteFile(dir / "p.bmp", testing::BuildBmp(testing::MakeBmp4(2, 1, {0, 1})));
  const testing::RunResult r = RunQuim(dir, {}, std::string("do\0ll\r\np\n\x1A\n\n", 15));
  EXPECT_EQ(r.out, kBanner + kDestinationPrompt + SourcePrompt(0) + Report("P.BMP") + ModeLine(16, kMode12) +
                       SourcePrompt(1) + NotFound("\x1A.BMP") + SourcePrompt(1) + Summary("DO.KCF", 1))
      << r;
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(testing::ListDir(dir.path()), (std::vector<std::string>{"DO.KCF", "p.bmp"}));
}

}  // namespace
}  // namespace kiss::quim_test
