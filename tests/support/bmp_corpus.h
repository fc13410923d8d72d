// The public BMP corpus: one row of header facts per picture, shared by the
// whole-program tests of zarn and quim, and the fixture that finds the
// corpus folder.
//
// The facts were read from each file's own bytes while the table was
// written, not from the suite's reader: the signature, the info header's
// form and compression (as its kind label), the depth (as its colour label),
// width and height as the reader takes them, and the colour index of the
// first stored pixel.
#ifndef KISS_TESTS_SUPPORT_BMP_CORPUS_H_
#define KISS_TESTS_SUPPORT_BMP_CORPUS_H_

#include <gtest/gtest.h>

#include <ostream>
#include <span>
#include <string>

namespace kiss::testing {

struct CorpusPicture {
  const char* path;        // below the corpus folder, as "g/pal8.bmp"
  const char* colorLabel;  // the depth's label; null for a file that is not a BMP
  const char* kindLabel;   // the info header's kind label; null for a file that is not a BMP
  int bitCount;            // 0 for an info header of unknown form
  int width;
  int height;  // negative: rows stored top-down
  int corner;  // the first stored (bottom-left) pixel's colour index

  bool IsBmp() const { return colorLabel != nullptr; }
  // An uncompressed 16- or 256-colour picture with an OS/2 or Windows header.
  bool IsUsable() const;
  // The cell or palette colours a usable picture has: 16 or 256.
  int Colors() const { return bitCount == 4 ? 16 : 256; }
};

// Every file of the corpus, in the order of its folders and names.
std::span<const CorpusPicture> CorpusPictures();

// The corpus folder this build was configured with.
std::string CorpusDirectory();

// Test names take the path with '/', '.' and '-' as '_'.
std::string CorpusTestName(const ::testing::TestParamInfo<CorpusPicture>& info);

// A test that reads the corpus folder. It is skipped when the folder is
// missing, except under CI (the environment variable CI is "true"), where a
// missing corpus is a failure.
class CorpusFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
};

// A test of one corpus picture, with the same rule.
class CorpusTest : public CorpusFolderTest, public ::testing::WithParamInterface<CorpusPicture> {
 protected:
  // The picture's file.
  std::string PicturePath() const;
};

inline std::ostream& operator<<(std::ostream& out, const CorpusPicture& picture) { return out << picture.path; }

}  // namespace kiss::testing

#endif  // KISS_TESTS_SUPPORT_BMP_CORPUS_H_
