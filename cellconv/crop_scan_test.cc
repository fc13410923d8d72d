#include "cellconv/crop_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "formats/bitmap.h"
#include "tests/support/bmp_builder.h"

namespace kiss::cellconv {
namespace {

using ::kiss::testing::BmpPicture;
using ::kiss::testing::BuildBmp;
using ::kiss::testing::FilledPixels;
using ::kiss::testing::MakeBmp4;
using ::kiss::testing::MakeBmp8;
using ::kiss::testing::SetPixel;

constexpr std::uint8_t kMarker = 0xA5;

struct ScanResult {
  CropBox box;
  bool complete;  // every pixel row was there
  int nextByte;   // the byte after what the scan read
};

// Scans the built picture as the run does: headers, seek to the pixel data,
// scan. A marker byte after the file shows where the scan stopped reading
// (a truncated picture keeps its cut: no marker is appended).
ScanResult Scan(const BmpPicture& picture, std::int16_t background, bool fixCorner = false,
                std::int16_t outputMode = 4) {
  std::vector<std::uint8_t> bytes = BuildBmp(picture);
  if (!picture.truncateTo) bytes.push_back(kMarker);
  auto file = File::FromMemory(bytes);
  BitmapInfo info;
  EXPECT_EQ(BitmapError::kNone, ReadBitmapHeaders(*file, info));
  file->Seek(info.pixelOffset);
  const OffsetRule rule{fixCorner, info.colorCount == 256 ? std::int16_t{8} : outputMode};
  ScanResult result;
  const std::optional<CropBox> box =
      info.colorCount == 16 ? ScanCropBox4(*file, info, background, rule) : ScanCropBox8(*file, info, background, rule);
  result.complete = box.has_value();
  result.box = box.value_or(CropBox{});
  result.nextByte = file->ReadByte();
  return result;
}

void ExpectBox(const CropBox& box, int left, int top, int right, int bottom, int offsetX, int offsetY) {
  EXPECT_EQ(box.left, left);
  EXPECT_EQ(box.top, top);
  EXPECT_EQ(box.right, right);
  EXPECT_EQ(box.bottom, bottom);
  EXPECT_EQ(box.offsetX, offsetX);
  EXPECT_EQ(box.offsetY, offsetY);
  EXPECT_EQ(box.width, right - left + 1);
  EXPECT_EQ(box.height, bottom - top + 1);
}

TEST(CropScanTest, SinglePixelAnywhereGivesA1x1Box) {
  struct Case {
    int bits, x, y;
  };
  // Corners included: the first stored row is the bottom row of the picture.
  const Case cases[] = {{8, 13, 4}, {8, 0, 9}, {8, 19, 0}, {4, 13, 4}, {4, 0, 9}, {4, 19, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bits << "-bit pixel at " << c.x << "," << c.y);
    std::vector<std::uint8_t> pixels = FilledPixels(20, 10, 3);
    SetPixel(pixels, 20, c.x, c.y, 7);
    const BmpPicture picture = c.bits == 8 ? MakeBmp8(20, 10, pixels) : MakeBmp4(20, 10, pixels);
    const ScanResult plain = Scan(picture, 3);
    ExpectBox(plain.box, c.x, c.y, c.x, c.y, 0, 0);
    EXPECT_EQ(plain.nextByte, kMarker);  // exactly the rows, padding included
    ExpectBox(Scan(picture, 3, /*fixCorner=*/true).box, c.x, c.y, c.x, c.y, c.x, c.y);
  }
}

TEST(CropScanTest, PaddingPositionsNeverCount) {
  // 8 bits, width 5: 3 padding bytes a row. 4 bits, width 5: the low nibble
  // of the third byte and one more byte are padding.
  for (const int bits : {8, 4}) {
    SCOPED_TRACE(bits);
    std::vector<std::uint8_t> pixels = FilledPixels(5, 3, 0);
    SetPixel(pixels, 5, 1, 1, 2);
    BmpPicture picture = bits == 8 ? MakeBmp8(5, 3, pixels) : MakeBmp4(5, 3, pixels);
    picture.paddingByte = 0xFF;
    const ScanResult result = Scan(picture, 0);
    ExpectBox(result.box, 1, 1, 1, 1, 0, 0);
    EXPECT_EQ(result.nextByte, kMarker);
  }
}

TEST(CropScanTest, OddWidthFourBitLastColumnCounts) {
  std::vector<std::uint8_t> pixels = FilledPixels(7, 2, 0);
  SetPixel(pixels, 7, 6, 0, 9);  // high nibble of the row's fourth byte
  BmpPicture picture = MakeBmp4(7, 2, pixels);
  picture.paddingByte = 0xEE;
  ExpectBox(Scan(picture, 0).box, 6, 0, 6, 0, 0, 0);
}

// Rows are read bottom-up; each of these rows moves an edge by a pixel
// just outside the box found so far (4 bits: high and low nibbles, and an
// odd width's last column), or lies inside it.
TEST(CropScanTest, PixelsJustOutsideTheBoxSoFarMoveItsEdges) {
  struct Pixel {
    int x, y;
  };
  struct Case {
    int width;
    std::vector<Pixel> pixels;
    int left, top, right, bottom;
  };
  const Case cases[] = {
      {13, {{5, 9}, {6, 9}, {7, 9}, {4, 8}, {8, 7}, {6, 6}}, 4, 6, 8, 9},
      {13, {{6, 9}, {5, 8}, {7, 7}, {12, 6}}, 5, 6, 12, 9},
      {13, {{12, 9}, {11, 8}, {0, 7}, {1, 6}}, 0, 6, 12, 9},
      {14, {{3, 9}, {10, 9}, {2, 8}, {11, 7}, {3, 5}, {10, 5}}, 2, 5, 11, 9},
      {14, {{7, 9}, {8, 8}, {6, 7}, {9, 2}, {5, 1}}, 5, 1, 9, 9},
  };
  for (const int bits : {8, 4}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << bits << " bits, width " << c.width << ", left " << c.left);
      std::vector<std::uint8_t> pixels = FilledPixels(c.width, 10, 2);
      for (const Pixel& p : c.pixels) SetPixel(pixels, c.width, p.x, p.y, 11);
      BmpPicture picture = bits == 8 ? MakeBmp8(c.width, 10, pixels) : MakeBmp4(c.width, 10, pixels);
      picture.paddingByte = 0xBB;
      ExpectBox(Scan(picture, 2).box, c.left, c.top, c.right, c.bottom, 0, 0);
    }
  }
}

TEST(CropScanTest, FixCornerModesOnColumns5To9Rows7To12) {
  std::vector<std::uint8_t> pixels = FilledPixels(16, 16, 0);
  for (int y = 7; y <= 12; ++y) {
    for (int x = 5; x <= 9; ++x) SetPixel(pixels, 16, x, y, 1);
  }
  const BmpPicture picture = MakeBmp4(16, 16, pixels);
  ExpectBox(Scan(picture, 0, true, 2).box, 0, 0, 9, 12, 0, 0);
  ExpectBox(Scan(picture, 0, true, 4).box, 5, 7, 9, 12, 5, 7);
  ExpectBox(Scan(picture, 0, false, 2).box, 5, 7, 9, 12, 0, 0);
  ExpectBox(Scan(picture, 0, false, 4).box, 5, 7, 9, 12, 0, 0);
}

// The scan needs every pixel row; only the padding of the last stored row
// (the top one) may be missing from the file.
TEST(CropScanTest, PictureCutInsideItsPixelRowsIsIncomplete) {
  struct Case {
    int bits, width;
    std::size_t cut;  // bytes taken off the end
    bool complete;
  };
  const Case cases[] = {
      {8, 4, 0, true},  {8, 4, 1, false}, {8, 4, 8, false},  // rows of 4 bytes, no padding
      {8, 3, 1, true},  {8, 3, 2, false},                    // 3 pixel bytes and 1 of padding
      {4, 3, 2, true},  {4, 3, 3, false},                    // 2 pixel bytes and 2 of padding
      {4, 4, 3, false}, {4, 8, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bits << " bits, width " << c.width << ", cut by " << c.cut);
    std::vector<std::uint8_t> pixels = FilledPixels(c.width, 4, 0);
    SetPixel(pixels, c.width, c.width - 1, 0, 1);  // the top row's last pixel differs
    BmpPicture picture = c.bits == 8 ? MakeBmp8(c.width, 4, pixels) : MakeBmp4(c.width, 4, pixels);
    if (c.cut > 0) picture.truncateTo = BuildBmp(picture).size() - c.cut;
    const ScanResult result = Scan(picture, 0);
    EXPECT_EQ(result.complete, c.complete);
    if (c.complete) ExpectBox(result.box, c.width - 1, 0, c.width - 1, 0, 0, 0);
  }
}

TEST(CropScanTest, NoDifferingPixelKeepsTheStartValues) {
  const BmpPicture picture = MakeBmp4(6, 3, FilledPixels(6, 3, 4));
  const CropBox box = Scan(picture, 4).box;
  EXPECT_EQ(box.left, 32767);
  EXPECT_EQ(box.top, 32767);
  EXPECT_EQ(box.right, 0);
  EXPECT_EQ(box.bottom, 0);
  EXPECT_EQ(box.width, -32766);
  EXPECT_EQ(box.height, -32766);
  EXPECT_FALSE(HasPixels(box));
  // /F in OutputMode 2 forces the corner: a 1 x 1 box at (0, 0).
  ExpectBox(Scan(picture, 4, true, 2).box, 0, 0, 0, 0, 0, 0);

  // No rows at all: nothing is read.
  BmpPicture topDown = MakeBmp8(3, -2, FilledPixels(3, 2, 1));
  const ScanResult rows = Scan(topDown, 0);
  EXPECT_FALSE(HasPixels(rows.box));
  EXPECT_EQ(rows.nextByte, 1);  // still at the first pixel byte
  EXPECT_FALSE(HasPixels(Scan(MakeBmp8(0, 5, {}), 0).box));
}

TEST(CropScanTest, BackgroundOutsideTheColoursMakesEveryPixelCount) {
  ExpectBox(Scan(MakeBmp4(6, 3, FilledPixels(6, 3, 15)), 16).box, 0, 0, 5, 2, 0, 0);
  ExpectBox(Scan(MakeBmp8(6, 3, FilledPixels(6, 3, 0)), -1).box, 0, 0, 5, 2, 0, 0);
}

}  // namespace
}  // namespace kiss::cellconv
