// Every picture of the public BMP corpus offered as the first source of a
// default run, one test each. What the run prints and writes follows from
// the picture's header facts in the corpus table: its labels, its colour
// count and its first stored pixel (the corner index).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/quim/quim_test_util.h"
#include "tests/support/bmp_corpus.h"

namespace kiss::quim_test {
namespace {

using ::kiss::testing::CorpusPicture;

std::string Expected(const CorpusPicture& c) {
  const std::string start = kBanner + kDestinationPrompt + SourcePrompt(0);
  if (!c.IsBmp()) return start + "Not BMP File error\n" + kUsage;
  const std::string report = Report("SRC.BMP", c.colorLabel, c.kindLabel);
  if (!c.IsUsable()) {
    return start + report + "Not supported type error\n" + SourcePrompt(0) + kAbort + kUsage;
  }
  return start + report + ModeLine(c.Colors(), c.Colors() == 256 ? kMode24 : kMode12) +
         (c.corner != 0 ? CornerWarning(c.corner, 0) : "") + SourcePrompt(1) + Summary("OUT.KCF", 1);
}

class QuimCorpusTest : public ::kiss::testing::CorpusTest {};

TEST_P(QuimCorpusTest, AsFirstSource) {
  const CorpusPicture& c = GetParam();
  kiss::testing::ScopedTempDir dir;
  std::filesystem::copy_file(PicturePath(), dir / "src.bmp");
  const kiss::testing::RunResult r = RunQuim(dir, {}, "out\nsrc\n\n");
  ASSERT_FALSE(r.timedOut) << r;
  EXPECT_EQ(r.termSignal, 0) << r;
  EXPECT_EQ(r.exitStatus, c.IsUsable() ? 0 : 255) << r;
  EXPECT_EQ(r.out, Expected(c));
  if (c.IsUsable()) {
    EXPECT_EQ(kiss::testing::ListDir(dir.path()), (std::vector<std::string>{"OUT.KCF", "src.bmp"}));
    const auto palette = kiss::testing::ReadFile(dir / "OUT.KCF");
    EXPECT_EQ(palette.size(), 32u + static_cast<std::size_t>(c.Colors()) * (c.Colors() == 256 ? 3 : 2));
  } else {
    EXPECT_EQ(kiss::testing::ListDir(dir.path()), (std::vector<std::string>{"src.bmp"}));
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, QuimCorpusTest, ::testing::ValuesIn(::kiss::testing::CorpusPictures()),
                         ::kiss::testing::CorpusTestName);

}  // namespace
}  // namespace kiss::quim_test
