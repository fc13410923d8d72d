// Every picture of the public BMP corpus offered as the first source of a
// default run. The expected outcome of each file was worked out from its
// header bytes by the reading rules: signature, header size, depth,
// compression, and the first byte at the pixel offset (the corner index).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "quim_test_util.h"

namespace kiss::quim_test {
namespace {

enum Outcome { kNotBmp, kUnsupported, kAccepted };

struct CorpusCase {
  const char* file;
  Outcome outcome;
  const char* colorLabel;
  const char* kind;
  int colors;  // for accepted pictures
  int corner;  // for accepted pictures
};

const CorpusCase kCorpus[] = {
    {"b/badbitcount.bmp", kUnsupported, "???", "Windows 3.0 RGB", 0, 0},
    {"b/badbitssize.bmp", kUnsupported, "2", "Windows 3.0 RGB", 0, 0},
    {"b/baddens1.bmp", kUnsupported, "2", "Windows 3.0 RGB", 0, 0},
    {"b/baddens2.bmp", kUnsupported, "2", "Windows 3.0 RGB", 0, 0},
    {"b/badfilesize.bmp", kUnsupported, "2", "Windows 3.0 RGB", 0, 0},
    {"b/badheadersize.bmp", kUnsupported, "???", "Unknown", 0, 0},
    {"b/badpalettesize.bmp", kAccepted, "256", "Windows 3.0 RGB", 256, 0},
    {"b/badplanes.bmp", kUnsupported, "2", "Windows 3.0 RGB", 0, 0},
    {"b/badrle.bmp", kUnsupported, "256", "RLE Compression", 0, 0},
    {"b/badrle4.bmp", kUnsupported, "16", "RLE Compression", 0, 0},
    {"b/badrle4bis.bmp", kUnsupported, "16", "RLE Compression", 0, 0},
    {"b/badrle4ter.bmp", kUnsupported, "16", "RLE Compression", 0, 0},
    {"b/badrlebis.bmp", kUnsupported, "256", "RLE Compression", 0, 0},
    {"b/badrleter.bmp", kUnsupported, "256", "RLE Compression", 0, 0},
    {"b/badwidth.bmp", kUnsupported, "2", "Windows 3.0 RGB", 0, 0},
    {"b/pal8badindex.bmp", kAccepted, "256", "Windows 3.0 RGB", 256, 1},
    {"b/reallybig.bmp", kUnsupported, "True", "Windows 3.0 RGB", 0, 0},
    {"b/rgb16-880.bmp", kUnsupported, "???", "RLE Compression", 0, 0},
    {"b/rletopdown.bmp", kUnsupported, "256", "RLE Compression", 0, 0},
    {"b/shortfile.bmp", kUnsupported, "2", "Windows 3.0 RGB", 0, 0},
    {"g/pal1.bmp", kUnsupported, "2", "Windows 3.0 RGB", 0, 0},
    {"g/pal1bg.bmp", kUnsupported, "2", "Windows 3.0 RGB", 0, 0},
    {"g/pal1wb.bmp", kUnsupported, "2", "Windows 3.0 RGB", 0, 0},
    {"g/pal4.bmp", kAccepted, "16", "Windows 3.0 RGB", 16, 0},
    {"g/pal4gs.bmp", kAccepted, "16", "Windows 3.0 RGB", 16, 0},
    {"g/pal4rle.bmp", kUnsupported, "16", "RLE Compression", 0, 0},
    {"g/pal8-0.bmp", kAccepted, "256", "Windows 3.0 RGB", 256, 0},
    {"g/pal8.bmp", kAccepted, "256", "Windows 3.0 RGB", 256, 0},
    {"g/pal8gs.bmp", kAccepted, "256", "Windows 3.0 RGB", 256, 0},
    {"g/pal8nonsquare.bmp", kAccepted, "256", "Windows 3.0 RGB", 256, 0},
    {"g/pal8os2.bmp", kAccepted, "256", "OS/2 compatible", 256, 0},
    {"g/pal8rle.bmp", kUnsupported, "256", "RLE Compression", 0, 0},
    {"g/pal8topdown.bmp", kAccepted, "256", "Windows 3.0 RGB", 256, 5},
    {"g/pal8v4.bmp", kUnsupported, "???", "Unknown", 0, 0},
    {"g/pal8v5.bmp", kUnsupported, "???", "Unknown", 0, 0},
    {"g/pal8w124.bmp", kAccepted, "256", "Windows 3.0 RGB", 256, 1},
    {"g/pal8w125.bmp", kAccepted, "256", "Windows 3.0 RGB", 256, 0},
    {"g/pal8w126.bmp", kAccepted, "256", "Windows 3.0 RGB", 256, 0},
    {"g/rgb16-565.bmp", kUnsupported, "???", "RLE Compression", 0, 0},
    {"g/rgb16-565pal.bmp", kUnsupported, "???", "RLE Compression", 0, 0},
    {"g/rgb16.bmp", kUnsupported, "???", "Windows 3.0 RGB", 0, 0},
    {"g/rgb16bfdef.bmp", kUnsupported, "???", "RLE Compression", 0, 0},
    {"g/rgb24.bmp", kUnsupported, "True", "Windows 3.0 RGB", 0, 0},
    {"g/rgb24pal.bmp", kUnsupported, "True", "Windows 3.0 RGB", 0, 0},
    {"g/rgb32.bmp", kUnsupported, "???", "Windows 3.0 RGB", 0, 0},
    {"g/rgb32bf.bmp", kUnsupported, "???", "RLE Compression", 0, 0},
    {"g/rgb32bfdef.bmp", kUnsupported, "???", "RLE Compression", 0, 0},
    {"q/pal1huffmsb.bmp", kUnsupported, "???", "Unknown", 0, 0},
    {"q/pal1p1.bmp", kUnsupported, "2", "Windows 3.0 RGB", 0, 0},
    {"q/pal2.bmp", kUnsupported, "???", "Windows 3.0 RGB", 0, 0},
    {"q/pal2color.bmp", kUnsupported, "???", "Windows 3.0 RGB", 0, 0},
    {"q/pal4rlecut.bmp", kUnsupported, "16", "RLE Compression", 0, 0},
    {"q/pal4rletrns.bmp", kUnsupported, "16", "RLE Compression", 0, 0},
    {"q/pal8offs.bmp", kAccepted, "256", "Windows 3.0 RGB", 256, 0},
    {"q/pal8os2-hs.bmp", kAccepted, "256", "OS/2 compatible", 256, 0},
    {"q/pal8os2-sz.bmp", kAccepted, "256", "OS/2 compatible", 256, 0},
    {"q/pal8os2sp.bmp", kAccepted, "256", "OS/2 compatible", 256, 0},
    {"q/pal8os2v2-16.bmp", kUnsupported, "???", "Unknown", 0, 0},
    {"q/pal8os2v2-40sz.bmp", kAccepted, "256", "Windows 3.0 RGB", 256, 0},
    {"q/pal8os2v2-sz.bmp", kUnsupported, "???", "Unknown", 0, 0},
    {"q/pal8os2v2.bmp", kUnsupported, "???", "Unknown", 0, 0},
    {"q/pal8oversizepal.bmp", kAccepted, "256", "Windows 3.0 RGB", 256, 0},
    {"q/pal8rlecut.bmp", kUnsupported, "256", "RLE Compression", 0, 0},
    {"q/pal8rletrns.bmp", kUnsupported, "256", "RLE Compression", 0, 0},
    {"q/rgb16-231.bmp", kUnsupported, "???", "RLE Compression", 0, 0},
    {"q/rgb16-3103.bmp", kUnsupported, "???", "RLE Compression", 0, 0},
    {"q/rgb16faketrns.bmp", kUnsupported, "???", "Windows 3.0 RGB", 0, 0},
    {"q/rgb24jpeg.bmp", kUnsupported, "???", "Unknown", 0, 0},
    {"q/rgb24largepal.bmp", kUnsupported, "True", "Windows 3.0 RGB", 0, 0},
    {"q/rgb24lprof.bmp", kUnsupported, "???", "Unknown", 0, 0},
    {"q/rgb24png.bmp", kUnsupported, "???", "Unknown", 0, 0},
    {"q/rgb24prof.bmp", kUnsupported, "???", "Unknown", 0, 0},
    {"q/rgb24prof2.bmp", kUnsupported, "???", "Unknown", 0, 0},
    {"q/rgb24rle24.bmp", kUnsupported, "???", "Unknown", 0, 0},
    {"q/rgb32-111110.bmp", kUnsupported, "???", "RLE Compression", 0, 0},
    {"q/rgb32-7187.bmp", kUnsupported, "???", "RLE Compression", 0, 0},
    {"q/rgb32-xbgr.bmp", kUnsupported, "???", "Unknown", 0, 0},
    {"q/rgb32fakealpha.bmp", kUnsupported, "???", "Windows 3.0 RGB", 0, 0},
    {"q/rgb32h52.bmp", kUnsupported, "???", "Unknown", 0, 0},
    {"q/rgba16-1924.bmp", kUnsupported, "???", "Unknown", 0, 0},
    {"q/rgba16-4444.bmp", kUnsupported, "???", "Unknown", 0, 0},
    {"q/rgba16-5551.bmp", kUnsupported, "???", "Unknown", 0, 0},
    {"q/rgba32-1.bmp", kUnsupported, "???", "Unknown", 0, 0},
    {"q/rgba32-1010102.bmp", kUnsupported, "???", "Unknown", 0, 0},
    {"q/rgba32-2.bmp", kUnsupported, "???", "Unknown", 0, 0},
    {"q/rgba32-61754.bmp", kUnsupported, "???", "Unknown", 0, 0},
    {"q/rgba32-81284.bmp", kUnsupported, "???", "Unknown", 0, 0},
    {"q/rgba32abf.bmp", kUnsupported, "???", "RLE Compression", 0, 0},
    {"q/rgba32h56.bmp", kUnsupported, "???", "Unknown", 0, 0},
    {"q/rgba64.bmp", kUnsupported, "???", "Windows 3.0 RGB", 0, 0},
    {"x/ba-bm.bmp", kNotBmp, "", "", 0, 0},
};

std::string Expected(const CorpusCase& c) {
  const std::string start = kBanner + kDestinationPrompt + SourcePrompt(0);
  if (c.outcome == kNotBmp) return start + "Not BMP File error\n" + kUsage;
  const std::string report = Report("SRC.BMP", c.colorLabel, c.kind);
  if (c.outcome == kUnsupported) {
    return start + report + "Not supported type error\n" + SourcePrompt(0) + kAbort + kUsage;
  }
  return start + report + ModeLine(c.colors, c.colors == 256 ? kMode24 : kMode12) +
         (c.corner != 0 ? CornerWarning(c.corner, 0) : "") + SourcePrompt(1) +
         Summary("OUT.KCF", 1);
}

TEST(QuimCorpusTest, EveryPictureAsFirstSource) {
  const std::filesystem::path corpus = KISS_CORPUS_DIR;
  if (!std::filesystem::is_directory(corpus)) {
    GTEST_SKIP() << "BMP corpus not found at " << corpus;
  }
  std::size_t files = 0;
  for (const auto& sub : std::filesystem::directory_iterator(corpus)) {
    for (const auto& entry : std::filesystem::directory_iterator(sub.path())) {
      files += entry.path().extension() == ".bmp";
    }
  }
  EXPECT_EQ(files, std::size(kCorpus)) << "the corpus changed; extend the table";

  for (const CorpusCase& c : kCorpus) {
    SCOPED_TRACE(c.file);
    kiss::testing::ScopedTempDir dir;
    std::filesystem::copy_file(corpus / c.file, dir / "src.bmp");
    const kiss::testing::RunResult r = RunQuim(dir, {}, "out\nsrc\n\n");
    ASSERT_FALSE(r.timedOut) << r;
    EXPECT_EQ(r.termSignal, 0) << r;
    EXPECT_EQ(r.exitStatus, c.outcome == kAccepted ? 0 : 255) << r;
    EXPECT_EQ(r.out, Expected(c));
    if (c.outcome == kAccepted) {
      EXPECT_EQ(kiss::testing::ListDir(dir.path()), (std::vector<std::string>{"OUT.KCF", "src.bmp"}));
      const auto palette = kiss::testing::ReadFile(dir / "OUT.KCF");
      EXPECT_EQ(palette.size(), 32u + static_cast<std::size_t>(c.colors) * (c.colors == 256 ? 3 : 2));
    } else {
      EXPECT_EQ(kiss::testing::ListDir(dir.path()), (std::vector<std::string>{"src.bmp"}));
    }
  }
}

}  // namespace
}  // namespace kiss::quim_test
