/*
 * Holds the table of expected header facts for the corpus pictures and decides which of them count
 * as usable. A parameterized test draws its rows from CorpusPictures and is named by
 * CorpusTestName; CorpusFolderTest::SetUp then checks that the folder exists before the test body
 * runs, and PicturePath joins the row's path to that same folder. The table is constant and the
 * folder is fixed at build time, so tests share no changing state. A row is a claim about a file:
 * nothing here opens the picture to confirm it.
 */
#include "tests/support/bmp_corpus.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace kiss::testing {
namespace {

const CorpusPicture kPictures[] = {
    {"b/badbitcount.bmp", "???", "Windows 3.0 RGB", 30000, 127, 64, 0},
    {"b/badbitssize.bmp", "2", "Windows 3.0 RGB", 1, 127, 64, 0},
    {"b/baddens1.bmp", "2", "Windows 3.0 RGB", 1, 127, 64, 0},
    {"b/baddens2.bmp", "2", "Windows 3.0 RGB", 1, 127, 64, 0},
    {"b/badfilesize.bmp", "2", "Windows 3.0 RGB", 1, 127, 64, 0},
    {"b/badheadersize.bmp", "???", "Unknown", 0, 0, 0, 0},
    {"b/badpalettesize.bmp", "256", "Windows 3.0 RGB", 8, 127, 64, 0},
    {"b/badplanes.bmp", "2", "Windows 3.0 RGB", 1, 127, 64, 0},
    {"b/badrle.bmp", "256", "RLE Compression", 8, 127, 64, 0},
    {"b/badrle4.bmp", "16", "RLE Compression", 4, 127, 64, 0},
    {"b/badrle4bis.bmp", "16", "RLE Compression", 4, 127, 64, 0},
    {"b/badrle4ter.bmp", "16", "RLE Compression", 4, 127, 64, 0},
    {"b/badrlebis.bmp", "256", "RLE Compression", 8, 127, 64, 0},
    {"b/badrleter.bmp", "256", "RLE Compression", 8, 127, 64, 0},
    {"b/badwidth.bmp", "2", "Windows 3.0 RGB", 1, 65409, 64, 0},
    {"b/pal8badindex.bmp", "256", "Windows 3.0 RGB", 8, 127, 64, 1},
    {"b/reallybig.bmp", "True", "Windows 3.0 RGB", 24, 50880, -31616, 0},
    {"b/rgb16-880.bmp", "???", "RLE Compression", 16, 127, 64, 0},
    {"b/rletopdown.bmp", "256", "RLE Compression", 8, 127, -64, 0},
    {"b/shortfile.bmp", "2", "Windows 3.0 RGB", 1, 127, 64, 0},
    {"g/pal1.bmp", "2", "Windows 3.0 RGB", 1, 127, 64, 0},
    {"g/pal1bg.bmp", "2", "Windows 3.0 RGB", 1, 127, 64, 0},
    {"g/pal1wb.bmp", "2", "Windows 3.0 RGB", 1, 127, 64, 255},
    {"g/pal4.bmp", "16", "Windows 3.0 RGB", 4, 127, 64, 0},
    {"g/pal4gs.bmp", "16", "Windows 3.0 RGB", 4, 127, 64, 0},
    {"g/pal4rle.bmp", "16", "RLE Compression", 4, 127, 64, 0},
    {"g/pal8-0.bmp", "256", "Windows 3.0 RGB", 8, 127, 64, 0},
    {"g/pal8.bmp", "256", "Windows 3.0 RGB", 8, 127, 64, 0},
    {"g/pal8gs.bmp", "256", "Windows 3.0 RGB", 8, 127, 64, 0},
    {"g/pal8nonsquare.bmp", "256", "Windows 3.0 RGB", 8, 127, 32, 0},
    {"g/pal8os2.bmp", "256", "OS/2 compatible", 8, 127, 64, 0},
    {"g/pal8rle.bmp", "256", "RLE Compression", 8, 127, 64, 0},
    {"g/pal8topdown.bmp", "256", "Windows 3.0 RGB", 8, 127, -64, 5},
    {"g/pal8v4.bmp", "256", "Windows 3.0 RGB", 8, 127, 64, 0},
    {"g/pal8v5.bmp", "256", "Windows 3.0 RGB", 8, 127, 64, 0},
    {"g/pal8w124.bmp", "256", "Windows 3.0 RGB", 8, 124, 61, 1},
    {"g/pal8w125.bmp", "256", "Windows 3.0 RGB", 8, 125, 62, 0},
    {"g/pal8w126.bmp", "256", "Windows 3.0 RGB", 8, 126, 63, 0},
    {"g/rgb16-565.bmp", "???", "RLE Compression", 16, 127, 64, 0},
    {"g/rgb16-565pal.bmp", "???", "RLE Compression", 16, 127, 64, 0},
    {"g/rgb16.bmp", "???", "Windows 3.0 RGB", 16, 127, 64, 0},
    {"g/rgb16bfdef.bmp", "???", "RLE Compression", 16, 127, 64, 0},
    {"g/rgb24.bmp", "True", "Windows 3.0 RGB", 24, 127, 64, 0},
    {"g/rgb24pal.bmp", "True", "Windows 3.0 RGB", 24, 127, 64, 0},
    {"g/rgb32.bmp", "???", "Windows 3.0 RGB", 32, 127, 64, 0},
    {"g/rgb32bf.bmp", "???", "RLE Compression", 32, 127, 64, 0},
    {"g/rgb32bfdef.bmp", "???", "RLE Compression", 32, 127, 64, 0},
    {"q/pal1huffmsb.bmp", "???", "Unknown", 0, 0, 0, 0},
    {"q/pal1p1.bmp", "2", "Windows 3.0 RGB", 1, 127, 64, 0},
    {"q/pal2.bmp", "???", "Windows 3.0 RGB", 2, 127, 64, 0},
    {"q/pal2color.bmp", "???", "Windows 3.0 RGB", 2, 127, 64, 0},
    {"q/pal4rlecut.bmp", "16", "RLE Compression", 4, 127, 64, 0},
    {"q/pal4rletrns.bmp", "16", "RLE Compression", 4, 127, 64, 0},
    {"q/pal8offs.bmp", "256", "Windows 3.0 RGB", 8, 127, 64, 0},
    {"q/pal8os2-hs.bmp", "256", "OS/2 compatible", 8, 127, 64, 0},
    {"q/pal8os2-sz.bmp", "256", "OS/2 compatible", 8, 127, 64, 0},
    {"q/pal8os2sp.bmp", "256", "OS/2 compatible", 8, 127, 64, 0},
    {"q/pal8os2v2-16.bmp", "???", "Unknown", 0, 0, 0, 0},
    {"q/pal8os2v2-40sz.bmp", "256", "Windows 3.0 RGB", 8, 127, 64, 0},
    {"q/pal8os2v2-sz.bmp", "???", "Unknown", 0, 0, 0, 0},
    {"q/pal8os2v2.bmp", "???", "Unknown", 0, 0, 0, 0},
    {"q/pal8oversizepal.bmp", "256", "Windows 3.0 RGB", 8, 127, 64, 0},
    {"q/pal8rlecut.bmp", "256", "RLE Compression", 8, 127, 64, 0},
    {"q/pal8rletrns.bmp", "256", "RLE Compression", 8, 127, 64, 0},
    {"q/rgb16-231.bmp", "???", "RLE Compression", 16, 127, 64, 0},
    {"q/rgb16-3103.bmp", "???", "RLE Compression", 16, 127, 64, 0},
    {"q/rgb16faketrns.bmp", "???", "Windows 3.0 RGB", 16, 127, 64, 0},
    {"q/rgb24jpeg.bmp", "???", "RLE Compression", 0, 127, 64, 255},
    {"q/rgb24largepal.bmp", "True", "Windows 3.0 RGB", 24, 127, 64, 0},
    {"q/rgb24lprof.bmp", "True", "Windows 3.0 RGB", 24, 127, 64, 0},
    {"q/rgb24png.bmp", "???", "RLE Compression", 0, 127, 64, 137},
    {"q/rgb24prof.bmp", "True", "Windows 3.0 RGB", 24, 127, 64, 0},
    {"q/rgb24prof2.bmp", "True", "Windows 3.0 RGB", 24, 127, 64, 0},
    {"q/rgb24rle24.bmp", "???", "Unknown", 0, 0, 0, 0},
    {"q/rgb32-111110.bmp", "???", "RLE Compression", 32, 127, 64, 0},
    {"q/rgb32-7187.bmp", "???", "RLE Compression", 32, 127, 64, 0},
    {"q/rgb32-xbgr.bmp", "???", "RLE Compression", 32, 127, 64, 0},
    {"q/rgb32fakealpha.bmp", "???", "Windows 3.0 RGB", 32, 127, 64, 0},
    {"q/rgb32h52.bmp", "???", "RLE Compression", 32, 127, 64, 0},
    {"q/rgba16-1924.bmp", "???", "RLE Compression", 16, 127, 64, 0},
    {"q/rgba16-4444.bmp", "???", "RLE Compression", 16, 127, 64, 0},
    {"q/rgba16-5551.bmp", "???", "RLE Compression", 16, 127, 64, 0},
    {"q/rgba32-1.bmp", "???", "RLE Compression", 32, 127, 64, 0},
    {"q/rgba32-1010102.bmp", "???", "RLE Compression", 32, 127, 64, 0},
    {"q/rgba32-2.bmp", "???", "RLE Compression", 32, 127, 64, 0},
    {"q/rgba32-61754.bmp", "???", "RLE Compression", 32, 127, 64, 0},
    {"q/rgba32-81284.bmp", "???", "RLE Compression", 32, 127, 64, 0},
    {"q/rgba32abf.bmp", "???", "RLE Compression", 32, 127, 64, 0},
    {"q/rgba32h56.bmp", "???", "RLE Compression", 32, 127, 64, 0},
    {"q/rgba64.bmp", "???", "Windows 3.0 RGB", 64, 127, 64, 0},
    {"x/ba-bm.bmp", nullptr, nullptr, 0, 0, 0, 0},
};

}  // namespace

bool CorpusPicture::IsUsable() const {
  // IsBmp comes first because the comparisons below would pass a null kindLabel to strcmp for a
  // file that is not a BMP. The depth test also backs Colors, which answers 256 for every depth
  // other than 4.
  if (!IsBmp() || (bitCount != 4 && bitCount != 8)) return false;
  // The text is compared, not the pointer, and must match the table's spelling exactly; a
  // relabelled row would silently stop being usable. So g/pal8os2.bmp passes, while g/pal8rle.bmp
  // has 8 bits but fails on its label. The folder plays no part: b/pal8badindex.bmp is usable too.
  return std::strcmp(kindLabel, "Windows 3.0 RGB") == 0 || std::strcmp(kindLabel, "OS/2 compatible") == 0;
}

// The span points into the static table, so it stays valid for the whole run and callers need not
// copy the rows.
std::span<const CorpusPicture> CorpusPictures() { return kPictures; }

// KISS_CORPUS_DIR is a macro the build must define as a string; without it this does not compile.
std::string CorpusDirectory() { return KISS_CORPUS_DIR; }

// GoogleTest accepts only letters, digits and underscores in these names and requires them to be
// unique. For example, "q/rgba32-1.bmp" becomes "q_rgba32_1_bmp". Two paths that differ only in
// the replaced characters would collide, and a path with some other punctuation needs it added
// here.
std::string CorpusTestName(const ::testing::TestParamInfo<CorpusPicture>& info) {
  std::string name = info.param.path;
  for (char& c : name) {
    if (c == '/' || c == '.' || c == '-') c = '_';
  }
  return name;
}

// A fixture that overrides SetUp has to call this one, or its tests run without the folder check.
// Only the folder is checked, so a single missing picture shows up later, in the test that opens
// it.
void CorpusFolderTest::SetUp() {
  if (std::filesystem::is_directory(CorpusDirectory())) return;
  const char* ci = std::getenv("CI");
  // getenv returns null when CI is unset, hence the check before strcmp. The match is exact: "1"
  // or "TRUE" leads to a skip, not a failure.
  if (ci != nullptr && std::strcmp(ci, "true") == 0) {
    // FAIL returns from SetUp at once, so the skip below is not reached, and GoogleTest does not
    // run the test body after a fatal failure here.
    FAIL() << "BMP corpus not found at " << CorpusDirectory() << ", and CI needs it";
  }
  GTEST_SKIP() << "BMP corpus not found at " << CorpusDirectory();
}

// The separator is added here, so KISS_CORPUS_DIR needs no trailing slash.
std::string CorpusTest::PicturePath() const { return CorpusDirectory() + "/" + GetParam().path; }

}  // namespace kiss::testing
