/*
 * Checks the benchmark inputs by reading them back from a temporary directory or by probing the
 * pixel functions directly. Pictures are compared with a BMP assembled in one piece by the test
 * support code, and small files are measured against the size their own headers imply. PixelAt and
 * PaletteRgb feed both sides of the picture comparison, so that test covers file layout and row
 * packing, while the box test covers the pattern's edges.
 */
#include "bench/bench_inputs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/cell.h"
#include "formats/palette.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/temp_dir.h"

namespace kiss::bench {
namespace {

using kiss::testing::ReadFile;
using kiss::testing::ScopedTempDir;

// The picture written row by row, bottom row first, must be byte for byte
// the BMP that the builder makes whole from the same pixels.
TEST(WritePictureTest, MatchesTheTestBuilder) {
  // The 1 x 1 picture is all box and has no background. Background 0 and background 15 take both
  // ends of the 4-bit range, the latter making the pattern wrap to 0. Width 13 at 4 bits fills 7
  // bytes and needs padding to 8, while width 100 at 8 bits needs none.
  const struct {
    int width, height, bitCount, background;
  } cases[] = {
      {1, 1, 8, 7}, {13, 9, 4, 7}, {64, 40, 4, 0}, {100, 37, 8, 200}, {5, 70, 8, 3}, {33, 33, 4, 15},
  };
  ScopedTempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.bitCount));
    Picture picture;
    picture.width = c.width;
    picture.height = c.height;
    picture.bitCount = c.bitCount;
    picture.background = static_cast<std::uint8_t>(c.background);
    const Box box = BoxFor(picture);

    kiss::testing::BmpPicture expected = c.bitCount == 8 ? kiss::testing::MakeBmp8(c.width, c.height, {})
                                                         : kiss::testing::MakeBmp4(c.width, c.height, {});
    // Pixels are appended top row first, although WritePicture stores the bottom row first.
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) expected.pixels.push_back(PixelAt(picture, box, x, y));
    }
    const std::vector<std::uint8_t> rgb = PaletteRgb(c.bitCount);
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) expected.palette.push_back({rgb[i], rgb[i + 1], rgb[i + 2]});

    // Every case reuses this path, so each picture replaces the one before it.
    const std::string path = dir / "PIC.BMP";
    ASSERT_TRUE(WritePicture(path, picture));
    EXPECT_EQ(ReadFile(path), kiss::testing::BuildBmp(expected));
  }
}

// The box is centred, at most 1280 square, and its edge pixels all differ
// from the background, so a crop finds exactly the box.
TEST(WritePictureTest, BoxEdgesDifferFromTheBackground) {
  Picture picture;
  // 4096 * 5 / 16 is exactly 1280, the largest side allowed.
  picture.width = 4096;
  picture.height = 16384;
  picture.bitCount = 4;
  picture.background = 7;
  const Box box = BoxFor(picture);
  EXPECT_EQ(box.width, 1280);
  EXPECT_EQ(box.height, 1280);
  EXPECT_EQ(box.left, (4096 - 1280) / 2);
  EXPECT_EQ(box.top, (16384 - 1280) / 2);
  // One counter can walk all four edges because the box is square.
  for (int i = 0; i < box.width; ++i) {
    EXPECT_NE(PixelAt(picture, box, box.left + i, box.top), 7);
    EXPECT_NE(PixelAt(picture, box, box.left + i, box.top + box.height - 1), 7);
    EXPECT_NE(PixelAt(picture, box, box.left, box.top + i), 7);
    EXPECT_NE(PixelAt(picture, box, box.left + box.width - 1, box.top + i), 7);
  }
  // The first column left of the box and the first row below it already count as outside.
  EXPECT_EQ(PixelAt(picture, box, box.left - 1, box.top), 7);
  EXPECT_EQ(PixelAt(picture, box, box.left, box.top + box.height), 7);
}

// Every small file is as long as its header says, so the inspector's
// reports of the benchmark directories carry no size warnings.
TEST(WriteSmallFilesTest, EveryFileHasItsIdealSize) {
  ScopedTempDir dir;
  ASSERT_TRUE(WriteSmallFiles(dir.path(), 40));
  const std::vector<std::string> names = kiss::testing::ListDir(dir.path());
  ASSERT_EQ(names.size(), 40u);
  int cells = 0, palettes = 0;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ASSERT_EQ(name.size(), 12u);
    const std::vector<std::uint8_t> bytes = ReadFile(dir / name);
    // The 12 characters are eight, a dot and three, so the extension with its dot starts at
    // position 8.
    const std::string extension = name.substr(8);
    std::size_t ideal = 0;
    if (extension == ".CEL") {
      ++cells;
      // Both cell forms share one extension, so the magic decides which header to decode.
      if (HasKissMagic(bytes)) {
        const CellHeader header = DecodeCellHeader(bytes);
        EXPECT_EQ(header.mark, kCellMark);
        ideal = kCellHeaderSize + CellRowBytes(header.width, header.bitsPerPixel) * header.height;
      } else {
        const CellHeaderV224 header = DecodeCellHeaderV224(bytes);
        EXPECT_LE(header.width, 640);
        EXPECT_LE(header.height, 400);
        ideal = kCellHeaderV224Size + CellRowBytes(header.width, 4) * header.height;
      }
    } else {
      ASSERT_EQ(extension, ".KCF");
      ++palettes;
      if (HasKissMagic(bytes)) {
        const PaletteHeader header = DecodePaletteHeader(bytes);
        EXPECT_EQ(header.mark, kPaletteMark);
        // A 12-bit colour takes 2 bytes and a 24-bit one 3. File 8, with 3 sets of 256 deep
        // colours, must hold 2304 bytes after its header.
        ideal = kPaletteHeaderSize +
                std::size_t{header.setCount} * header.colorsPerSet * (header.bitsPerColor == 12 ? 2 : 3);
      } else {
        ideal = kV224PaletteColors * 2;
      }
    }
    EXPECT_EQ(bytes.size(), ideal);
  }
  // Forty files are eight rounds of five kinds, each round with three cells and two palettes.
  EXPECT_EQ(cells, 24);
  EXPECT_EQ(palettes, 16);
}

}  // namespace
}  // namespace kiss::bench
