// Every picture of the public BMP corpus through zarn. The expectations come
// from each file's header bytes (signature, header size, depth, compression,
// width and height) and, for the pictures zarn converts, from its first
// pixel byte and its pixel rows, read while this table was written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tests/zarn/zarn_test_util.h"

namespace kiss::zarn_test {
namespace {

using ::kiss::testing::ListDir;
using ::kiss::testing::ReadFile;
using ::kiss::testing::ScopedTempDir;
using Names = std::vector<std::string>;

enum class Outcome {
  kNotBmp,        // signature not "BM"
  kNotSupported,  // depth other than 4 or 8, UNKNOWN header size, or compression
  kConverted,     // 16 or 256 colours; every picture here has non-zero pixels reaching all edges
  kTopDown,       // negative height
};

struct CorpusFile {
  const char* path;
  Outcome outcome;
  int bits = 0;   // kConverted: 4 or 8
  int width = 0;  // kConverted: the box is the whole picture
  int height = 0;
  bool warning = false;  // bottom-left pixel not index 0
};

constexpr Outcome kNo = Outcome::kNotSupported;

const CorpusFile kCorpus[] = {
    {"b/badbitcount.bmp", kNo},
    {"b/badbitssize.bmp", kNo},
    {"b/baddens1.bmp", kNo},
    {"b/baddens2.bmp", kNo},
    {"b/badfilesize.bmp", kNo},
    {"b/badheadersize.bmp", kNo},
    {"b/badpalettesize.bmp", Outcome::kConverted, 8, 127, 64},
    {"b/badplanes.bmp", kNo},
    {"b/badrle.bmp", kNo},
    {"b/badrle4.bmp", kNo},
    {"b/badrle4bis.bmp", kNo},
    {"b/badrle4ter.bmp", kNo},
    {"b/badrlebis.bmp", kNo},
    {"b/badrleter.bmp", kNo},
    {"b/badwidth.bmp", kNo},  // 1 bit: refused before the width
    {"b/pal8badindex.bmp", Outcome::kConverted, 8, 127, 64, true},
    {"b/reallybig.bmp", kNo},
    {"b/rgb16-880.bmp", kNo},
    {"b/rletopdown.bmp", kNo},
    {"b/shortfile.bmp", kNo},
    {"g/pal1.bmp", kNo},
    {"g/pal1bg.bmp", kNo},
    {"g/pal1wb.bmp", kNo},
    {"g/pal4.bmp", Outcome::kConverted, 4, 127, 64},
    {"g/pal4gs.bmp", Outcome::kConverted, 4, 127, 64},
    {"g/pal4rle.bmp", kNo},
    {"g/pal8-0.bmp", Outcome::kConverted, 8, 127, 64},
    {"g/pal8.bmp", Outcome::kConverted, 8, 127, 64},
    {"g/pal8gs.bmp", Outcome::kConverted, 8, 127, 64},
    {"g/pal8nonsquare.bmp", Outcome::kConverted, 8, 127, 32},
    {"g/pal8os2.bmp", Outcome::kConverted, 8, 127, 64},
    {"g/pal8rle.bmp", kNo},
    {"g/pal8topdown.bmp", Outcome::kTopDown, 8, 0, 0, true},
    {"g/pal8v4.bmp", kNo},
    {"g/pal8v5.bmp", kNo},
    {"g/pal8w124.bmp", Outcome::kConverted, 8, 124, 61, true},
    {"g/pal8w125.bmp", Outcome::kConverted, 8, 125, 62},
    {"g/pal8w126.bmp", Outcome::kConverted, 8, 126, 63},
    {"g/rgb16-565.bmp", kNo},
    {"g/rgb16-565pal.bmp", kNo},
    {"g/rgb16.bmp", kNo},
    {"g/rgb16bfdef.bmp", kNo},
    {"g/rgb24.bmp", kNo},
    {"g/rgb24pal.bmp", kNo},
    {"g/rgb32.bmp", kNo},
    {"g/rgb32bf.bmp", kNo},
    {"g/rgb32bfdef.bmp", kNo},
    {"q/pal1huffmsb.bmp", kNo},
    {"q/pal1p1.bmp", kNo},
    {"q/pal2.bmp", kNo},
    {"q/pal2color.bmp", kNo},
    {"q/pal4rlecut.bmp", kNo},
    {"q/pal4rletrns.bmp", kNo},
    {"q/pal8offs.bmp", Outcome::kConverted, 8, 127, 64},
    {"q/pal8os2-hs.bmp", Outcome::kConverted, 8, 127, 64},
    {"q/pal8os2-sz.bmp", Outcome::kConverted, 8, 127, 64},
    {"q/pal8os2sp.bmp", Outcome::kConverted, 8, 127, 64},
    {"q/pal8os2v2-16.bmp", kNo},
    {"q/pal8os2v2-40sz.bmp", Outcome::kConverted, 8, 127, 64},
    {"q/pal8os2v2-sz.bmp", kNo},
    {"q/pal8os2v2.bmp", kNo},
    {"q/pal8oversizepal.bmp", Outcome::kConverted, 8, 127, 64},
    {"q/pal8rlecut.bmp", kNo},
    {"q/pal8rletrns.bmp", kNo},
    {"q/rgb16-231.bmp", kNo},
    {"q/rgb16-3103.bmp", kNo},
    {"q/rgb16faketrns.bmp", kNo},
    {"q/rgb24jpeg.bmp", kNo},
    {"q/rgb24largepal.bmp", kNo},
    {"q/rgb24lprof.bmp", kNo},
    {"q/rgb24png.bmp", kNo},
    {"q/rgb24prof.bmp", kNo},
    {"q/rgb24prof2.bmp", kNo},
    {"q/rgb24rle24.bmp", kNo},
    {"q/rgb32-111110.bmp", kNo},
    {"q/rgb32-7187.bmp", kNo},
    {"q/rgb32-xbgr.bmp", kNo},
    {"q/rgb32fakealpha.bmp", kNo},
    {"q/rgb32h52.bmp", kNo},
    {"q/rgba16-1924.bmp", kNo},
    {"q/rgba16-4444.bmp", kNo},
    {"q/rgba16-5551.bmp", kNo},
    {"q/rgba32-1.bmp", kNo},
    {"q/rgba32-1010102.bmp", kNo},
    {"q/rgba32-2.bmp", kNo},
    {"q/rgba32-61754.bmp", kNo},
    {"q/rgba32-81284.bmp", kNo},
    {"q/rgba32abf.bmp", kNo},
    {"q/rgba32h56.bmp", kNo},
    {"q/rgba64.bmp", kNo},
    {"x/ba-bm.bmp", Outcome::kNotBmp},
};

std::string ExpectedOutput(const CorpusFile& file) {
  const std::string warning = file.warning ? kWarning : "";
  switch (file.outcome) {
    case Outcome::kNotBmp:
      return std::string("Not BMP File error\n") + kAbort;
    case Outcome::kNotSupported:
      return std::string("Not supported type error\n") + kAbort;
    case Outcome::kTopDown:
      return Heading(kGs8, 0) + warning + " Top-down bitmap is not supported.\n" + kAbort;
    case Outcome::kConverted:
      break;
  }
  return Heading(file.bits == 4 ? kGs4 : kGs8, 0) + warning + kComplete;
}

TEST(ZarnCorpusTest, EveryFileEndsAsItsHeaderSays) {
  struct stat info;
  if (::stat(KISS_CORPUS_DIR, &info) != 0) {
    GTEST_SKIP() << "BMP corpus not found at " << KISS_CORPUS_DIR;
  }
  int seen = 0;
  for (const char* group : {"b", "g", "q", "x"})
    seen += static_cast<int>(ListDir(std::string(KISS_CORPUS_DIR) + "/" + group).size());
  EXPECT_EQ(seen, static_cast<int>(std::size(kCorpus))) << "the corpus and this table differ";

  for (const CorpusFile& file : kCorpus) {
    SCOPED_TRACE(file.path);
    ScopedTempDir dir;
    const std::vector<std::uint8_t> bytes =
        ReadFile(std::string(KISS_CORPUS_DIR) + "/" + file.path);
    ::kiss::testing::WriteFile(dir / "pic.bmp", bytes);
    const auto r = RunZarn(dir, {"pic"});
    ASSERT_FALSE(r.timedOut) << r;
    EXPECT_EQ(r.termSignal, 0) << r;
    EXPECT_EQ(r.out, ExpectedOutput(file)) << r;
    if (file.outcome == Outcome::kConverted) {
      EXPECT_EQ(r.exitStatus, 0);
      ASSERT_EQ(ListDir(dir.path()), (Names{"pic.CEL", "pic.bmp"}));
      const int rowBytes = file.bits == 4 ? (file.width + 1) / 2 : file.width;
      EXPECT_EQ(ReadFile(dir / "pic.CEL").size(),
                static_cast<std::size_t>(32 + rowBytes * file.height));
    } else {
      EXPECT_EQ(r.exitStatus, 255);
      EXPECT_EQ(ListDir(dir.path()), (Names{"pic.TMP", "pic.bmp"}));
    }
  }
}

}  // namespace
}  // namespace kiss::zarn_test
