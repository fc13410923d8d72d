#include "cellconv/cell_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/console.h"
#include "formats/bitmap.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/kiss_files.h"
#include "tests/support/temp_dir.h"

namespace kiss::cellconv {
namespace {

using ::kiss::testing::BmpPicture;
using ::kiss::testing::BuildBmp;
using ::kiss::testing::Concat;
using ::kiss::testing::GsCellHeader;
using ::kiss::testing::MakeBmp4;
using ::kiss::testing::MakeBmp8;
using ::kiss::testing::ReadFile;
using ::kiss::testing::ScopedTempDir;
using Bytes = std::vector<std::uint8_t>;

CropBox Box(int left, int top, int right, int bottom, int offsetX = 0, int offsetY = 0) {
  CropBox box;
  box.left = static_cast<std::int16_t>(left);
  box.top = static_cast<std::int16_t>(top);
  box.right = static_cast<std::int16_t>(right);
  box.bottom = static_cast<std::int16_t>(bottom);
  box.offsetX = static_cast<std::int16_t>(offsetX);
  box.offsetY = static_cast<std::int16_t>(offsetY);
  box.width = static_cast<std::int16_t>(right - left + 1);
  box.height = static_cast<std::int16_t>(bottom - top + 1);
  return box;
}

struct WriteResult {
  int status;
  std::string output;
  Bytes cell;
};

// Writes the cell of `box` of the built picture as the run does, the
// picture read from memory or, with `fromDisk`, from a file, into a real
// cell file.
WriteResult Write(const Bytes& bmp, const CropBox& box, std::int16_t background, std::int16_t outputMode,
                  bool fromDisk = false) {
  ScopedTempDir dir;
  std::unique_ptr<File> source;
  if (fromDisk) {
    ::kiss::testing::WriteFile(dir / "in.bmp", bmp);
    source = File::Open(dir / "in.bmp", File::Mode::kRead);
  } else {
    source = File::FromMemory(bmp);
  }
  BitmapInfo info;
  EXPECT_EQ(BitmapError::kNone, ReadBitmapHeaders(*source, info));
  const std::string path = dir / "out.cel";
  auto cell = File::Open(path, File::Mode::kCreate);
  EXPECT_TRUE(cell);
  WriteResult result;
  {
    ScopedOutputCapture capture;
    result.status = WriteCell(*source, info, background, box, outputMode, *cell);
    result.output = capture.text();
  }
  cell->Close();
  result.cell = ReadFile(path);
  return result;
}

// The 3 x 2 picture with rows (1, 2, 3) and (4, 5, 6), in either depth.
Bytes Picture3x2(int bits) {
  const std::vector<std::uint8_t> pixels = {1, 2, 3, 4, 5, 6};
  return BuildBmp(bits == 4 ? MakeBmp4(3, 2, pixels) : MakeBmp8(3, 2, pixels));
}

TEST(CellWriterTest, ThreeByTwoCellInEveryForm) {
  const WriteResult v224 = Write(Picture3x2(4), Box(0, 0, 2, 1), 0, 2);
  EXPECT_EQ(v224.status, 0);
  EXPECT_EQ(v224.output, "");
  EXPECT_EQ(v224.cell, (Bytes{3, 0, 2, 0, 0x12, 0x30, 0x45, 0x60}));

  const WriteResult gs4 = Write(Picture3x2(4), Box(0, 0, 2, 1, 7, 9), 0, 4);
  EXPECT_EQ(gs4.status, 0);
  EXPECT_EQ(gs4.cell, Concat(GsCellHeader(4, 3, 2, 7, 9), {0x12, 0x30, 0x45, 0x60}));
  ASSERT_EQ(gs4.cell.size(), 36u);
  EXPECT_EQ(gs4.cell[12], 7);  // offsetX where the format puts it
  EXPECT_EQ(gs4.cell[14], 9);

  const WriteResult gs8 = Write(Picture3x2(8), Box(0, 0, 2, 1), 0, 8);
  EXPECT_EQ(gs8.status, 0);
  EXPECT_EQ(gs8.cell, Concat(GsCellHeader(8, 3, 2), {1, 2, 3, 4, 5, 6}));
  ASSERT_EQ(gs8.cell.size(), 38u);
  EXPECT_EQ(gs8.cell[5], 8);
}

TEST(CellWriterTest, RefusedPixelWriteIsAConvertError) {
  ScopedTempDir dir;
  const std::string path = dir / "readonly.cel";
  ::kiss::testing::WriteFile(path, "");
  auto source = File::FromMemory(Picture3x2(8));
  BitmapInfo info;
  ASSERT_EQ(BitmapError::kNone, ReadBitmapHeaders(*source, info));
  auto cell = File::Open(path, File::Mode::kRead);  // takes no bytes at all
  ASSERT_TRUE(cell);
  ScopedOutputCapture capture;
  EXPECT_EQ(WriteCell(*source, info, 0, Box(0, 0, 2, 1), 8, *cell), 1);
  EXPECT_EQ(capture.text(), " File convert error\n");
}

std::uint8_t Pattern(int x, int y) { return static_cast<std::uint8_t>((x * 7 + y * 13) % 256); }

TEST(CellWriterTest, BoxOf100x50PictureIsWrittenTopDown) {
  std::vector<std::uint8_t> pixels(100 * 50);
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 100; ++x) pixels[y * 100 + x] = Pattern(x, y);
  }
  Bytes expected = GsCellHeader(8, 10, 10);
  for (int y = 5; y <= 14; ++y) {
    for (int x = 10; x <= 19; ++x) expected.push_back(Pattern(x, y));
  }
  for (const bool fromDisk : {false, true}) {
    const WriteResult result = Write(BuildBmp(MakeBmp8(100, 50, pixels)), Box(10, 5, 19, 14), 0, 8, fromDisk);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.cell, expected) << (fromDisk ? "from disk" : "from memory");
  }
}

TEST(CellWriterTest, BackgroundAndZeroAreExchanged) {
  // 4 bits, background 5: 5 becomes 0, 0 becomes 5, the rest stays. The
  // odd width leaves a padding nibble of 15 beside the box.
  auto picture = MakeBmp4(3, 2, {5, 0, 7, 0, 5, 15});
  picture.paddingByte = 0xFF;
  EXPECT_EQ(Write(BuildBmp(picture), Box(0, 0, 2, 1), 5, 4).cell,
            Concat(GsCellHeader(4, 3, 2), {0x05, 0x70, 0x50, 0xF0}));
  // Background 0: pixels pass unchanged.
  EXPECT_EQ(Write(BuildBmp(picture), Box(0, 0, 2, 1), 0, 4).cell,
            Concat(GsCellHeader(4, 3, 2), {0x50, 0x70, 0x05, 0xF0}));
}

// Boxes that start and end on either nibble of a byte, wide enough to be
// converted in long runs, in both depths, through to the cell.
TEST(CellWriterTest, WideBoxesFromEitherNibbleAreStoredExchangedAndPacked) {
  constexpr int kWidth = 150;
  constexpr int kHeight = 3;
  for (const int bits : {4, 8}) {
    const int values = bits == 4 ? 16 : 256;
    std::vector<std::uint8_t> pixels(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) pixels[y * kWidth + x] = static_cast<std::uint8_t>((x * 5 + y * 3) % values);
    }
    const Bytes bmp = BuildBmp(bits == 4 ? MakeBmp4(kWidth, kHeight, pixels) : MakeBmp8(kWidth, kHeight, pixels));
    for (const auto& [left, right] : {std::pair{3, 140}, std::pair{4, 141}, std::pair{1, 34}, std::pair{0, 149}}) {
      SCOPED_TRACE(::testing::Message() << bits << " bits, columns " << left << " to " << right);
      const int width = right - left + 1;
      Bytes store;
      for (int y = kHeight - 1; y >= 0; --y) {
        for (int x = left; x <= right; ++x) {
          const std::uint8_t pixel = pixels[y * kWidth + x];
          store.push_back(pixel == 9 ? 0 : pixel == 0 ? 9 : pixel);
        }
      }
      const WriteResult result = Write(bmp, Box(left, 0, right, kHeight - 1), 9, static_cast<std::int16_t>(bits));
      EXPECT_EQ(result.status, 0);
      Bytes expected = GsCellHeader(bits, width, kHeight);
      for (int r = 0; r < kHeight; ++r) {
        const std::uint8_t* row = store.data() + (kHeight - 1 - r) * width;
        for (int x = 0; x < width; x += bits == 4 ? 2 : 1) {
          if (bits == 8) {
            expected.push_back(row[x]);
          } else {
            expected.push_back(static_cast<std::uint8_t>(row[x] << 4 | (x + 1 < width ? row[x + 1] : 0)));
          }
        }
      }
      EXPECT_EQ(result.cell, expected);
    }
  }
}

TEST(CellWriterTest, BoxBeyond64KiBIsReadFromTheRightPlace) {
  std::vector<std::uint8_t> pixels(300 * 300);
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 300; ++x) pixels[y * 300 + x] = Pattern(x, y);
  }
  for (const bool fromDisk : {false, true}) {
    const WriteResult result = Write(BuildBmp(MakeBmp8(300, 300, pixels)), Box(0, 0, 299, 299), 0, 8, fromDisk);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.cell, Concat(GsCellHeader(8, 300, 300), pixels)) << (fromDisk ? "from disk" : "from memory");
  }
}

// A picture that has lost pixel rows since it was scanned is a read error
// as soon as the writing meets a missing row (the box's top row is read
// first); only the top row's padding may be missing. The cell then holds
// the header and the rows before the failing one.
TEST(CellWriterTest, RowsMissingFromThePictureAreAReadError) {
  // 8 bits, 4 x 4, pixel (x, y) = 4y + x + 1.
  std::vector<std::uint8_t> pixels8(16);
  for (int i = 0; i < 16; ++i) pixels8[i] = static_cast<std::uint8_t>(i + 1);
  const std::size_t whole8 = BuildBmp(MakeBmp8(4, 4, pixels8)).size();
  const auto cut8 = [&](std::size_t size) {
    BmpPicture picture = MakeBmp8(4, 4, pixels8);
    picture.truncateTo = size;
    return BuildBmp(picture);
  };
  // 4 bits, 3 x 2: rows of 2 pixel bytes and 2 padding bytes.
  const auto cut4 = [](std::size_t size) {
    BmpPicture picture = MakeBmp4(3, 2, {1, 2, 3, 4, 5, 6});
    picture.truncateTo = size;
    return BuildBmp(picture);
  };
  const std::size_t whole4 = BuildBmp(MakeBmp4(3, 2, {1, 2, 3, 4, 5, 6})).size();
  // The rows start past 4 GiB: a position kept in 32 bits would come round
  // to the headers and read them as pixels.
  BmpPicture far = MakeBmp8(4, 4, pixels8);
  far.pixelOffsetField = 0xFFFFFFFAu;
  struct Case {
    const char* name;
    Bytes picture;
    CropBox box;
    std::int16_t mode;
    int status;
    Bytes pixelBytes;  // what follows the header
  };
  const Case cases[] = {
      {"8 bits, top row cut", cut8(whole8 - 1), Box(1, 0, 2, 2), 8, 1, {}},
      {"8 bits, two rows gone", cut8(whole8 - 8), Box(0, 0, 3, 3), 8, 1, {}},
      {"8 bits, rows above the box gone", cut8(whole8 - 8), Box(1, 2, 2, 3), 8, 0, {10, 11, 14, 15}},
      {"4 bits, top row's padding gone", cut4(whole4 - 2), Box(0, 0, 2, 1), 4, 0, {0x12, 0x30, 0x45, 0x60}},
      {"4 bits, top row's pixels cut", cut4(whole4 - 3), Box(0, 0, 2, 1), 4, 1, {}},
      {"past 4 GiB", BuildBmp(far), Box(0, 0, 3, 0), 8, 1, {}},
  };
  for (const Case& c : cases) {
    for (const bool fromDisk : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.name << (fromDisk ? ", from disk" : ", from memory"));
      const WriteResult result = Write(c.picture, c.box, 0, c.mode, fromDisk);
      EXPECT_EQ(result.status, c.status);
      EXPECT_EQ(result.output, c.status == 0 ? "" : " File read error\n");
      EXPECT_EQ(result.cell, Concat(GsCellHeader(c.mode, c.box.width, c.box.height), c.pixelBytes));
    }
  }
}

}  // namespace
}  // namespace kiss::cellconv
