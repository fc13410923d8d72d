// Every picture of the public BMP corpus through zarn, one test each. What a
// run prints and leaves follows from the picture's header facts in the
// corpus table; every usable picture of the corpus has pixels other than
// index 0 on all four edges, so its cell is the whole picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/bmp_corpus.h"
#include "tests/support/temp_dir.h"
#include "tests/zarn/zarn_test_util.h"

namespace kiss::zarn_test {
namespace {

using ::kiss::testing::CorpusPicture;
using ::kiss::testing::ListDir;
using ::kiss::testing::ReadFile;
using ::kiss::testing::ScopedTempDir;
using Names = std::vector<std::string>;

std::string ExpectedOutput(const CorpusPicture& picture) {
  if (!picture.IsBmp()) return std::string("Not BMP File error\n") + kAbort;
  if (!picture.IsUsable()) return std::string("Not supported type error\n") + kAbort;
  const std::string heading = Heading(picture.Colors() == 16 ? kGs4 : kGs8, 0);
  const std::string warning = picture.corner != 0 ? kWarning : "";
  if (picture.height < 0) return heading + warning + " Top-down bitmap is not supported.\n" + kAbort;
  return heading + warning + kComplete;
}

class ZarnCorpusTest : public ::kiss::testing::CorpusTest {};

TEST_P(ZarnCorpusTest, EndsAsItsHeaderSays) {
  const CorpusPicture& picture = GetParam();
  ScopedTempDir dir;
  ::kiss::testing::WriteFile(dir / "pic.bmp", ReadFile(PicturePath()));
  const auto r = RunZarn(dir, {"pic"});
  ASSERT_FALSE(r.timedOut) << r;
  EXPECT_EQ(r.termSignal, 0) << r;
  EXPECT_EQ(r.out, ExpectedOutput(picture)) << r;
  if (picture.IsUsable() && picture.height > 0) {
    EXPECT_EQ(r.exitStatus, 0);
    ASSERT_EQ(ListDir(dir.path()), (Names{"pic.CEL", "pic.bmp"}));
    const int rowBytes = picture.bitCount == 4 ? (picture.width + 1) / 2 : picture.width;
    EXPECT_EQ(ReadFile(dir / "pic.CEL").size(), static_cast<std::size_t>(32 + rowBytes * picture.height));
  } else {
    EXPECT_EQ(r.exitStatus, 255);
    EXPECT_EQ(ListDir(dir.path()), (Names{"pic.bmp"}));
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, ZarnCorpusTest, ::testing::ValuesIn(::kiss::testing::CorpusPictures()),
                         ::kiss::testing::CorpusTestName);

}  // namespace
}  // namespace kiss::zarn_test
