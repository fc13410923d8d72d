#include "formats/cell_pixels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace kiss {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A KiSS/GS header, byte by byte: magic, mark, depth, width, height, offsets.
Bytes GsHeader(std::uint8_t mark, std::uint8_t depth, std::uint8_t width, std::uint8_t height, std::uint8_t offsetXLow,
               std::uint8_t offsetXHigh) {
  Bytes bytes = {'K', 'i', 'S', 'S', mark, depth, 0, 0, width, 0, height, 0, offsetXLow, offsetXHigh, 7, 0};
  bytes.resize(32, 0);
  return bytes;
}

std::vector<std::uint8_t> Rows(const Bytes& file, const CellLayout& layout) {
  std::vector<std::uint8_t> all;
  std::vector<std::uint8_t> row(layout.width);
  for (std::uint32_t y = 0; y < layout.height; ++y) {
    DecodeCellRow(file, layout, y, row);
    all.insert(all.end(), row.begin(), row.end());
  }
  return all;
}

TEST(CellPixelsTest, ReadsBothFormsAndTheirPixels) {
  // 3 x 2 at 4 bits: the odd width leaves the low nibble of each row's last byte unused.
  Bytes gs4 = GsHeader(0x20, 4, 3, 2, 0xFE, 0xFF);
  gs4.insert(gs4.end(), {0x12, 0x3F, 0x45, 0x6F});
  const CellLayout layout4 = ReadCellLayout(gs4);
  EXPECT_TRUE(layout4.gsForm);
  EXPECT_EQ(0x20, layout4.mark);
  EXPECT_EQ(4u, layout4.bitsPerPixel);
  EXPECT_EQ(-2, layout4.offsetX);
  EXPECT_EQ(7, layout4.offsetY);
  EXPECT_EQ(2u, layout4.rowBytes);
  EXPECT_EQ(36u, layout4.fileSize);
  EXPECT_EQ((std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}), Rows(gs4, layout4));

  Bytes gs8 = GsHeader(0x20, 8, 3, 2, 0, 0);
  gs8.insert(gs8.end(), {1, 2, 3, 0xFD, 0xFE, 0xFF});
  const CellLayout layout8 = ReadCellLayout(gs8);
  EXPECT_EQ(38u, layout8.fileSize);
  EXPECT_EQ((std::vector<std::uint8_t>{1, 2, 3, 0xFD, 0xFE, 0xFF}), Rows(gs8, layout8));

  const Bytes v224 = {3, 0, 2, 0, 0x12, 0x30, 0x45, 0x60};
  const CellLayout layoutV224 = ReadCellLayout(v224);
  EXPECT_FALSE(layoutV224.gsForm);
  EXPECT_EQ(4u, layoutV224.headerSize);
  EXPECT_EQ(0, layoutV224.offsetX);
  EXPECT_EQ(8u, layoutV224.fileSize);
  EXPECT_EQ((std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}), Rows(v224, layoutV224));
}

TEST(CellPixelsTest, TakesTheHeaderAsItIsForTheCallerToCheck) {
  // A palette's mark, an odd depth and a huge size are reported, not refused.
  Bytes header = GsHeader(0x10, 5, 0xFF, 0xFF, 0, 0);
  header[9] = 0xFF;
  header[11] = 0xFF;
  const CellLayout layout = ReadCellLayout(header);
  EXPECT_EQ(0x10, layout.mark);
  EXPECT_EQ(5u, layout.bitsPerPixel);
  EXPECT_EQ(32u + 65535ull * 65535ull, layout.fileSize);
  // Fewer than 4 bytes: the missing ones read as 0.
  EXPECT_EQ(4u, ReadCellLayout(Bytes{2}).fileSize);
}

TEST(CellPixelsTest, KnowsTheDepthsACellHas) {
  for (const unsigned depth : {0u, 1u, 4u, 5u, 8u, 24u, 255u}) {
    SCOPED_TRACE(depth);
    const bool expected = depth == 4 || depth == 8;
    EXPECT_EQ(expected, HasCellDepth(ReadCellLayout(GsHeader(0x20, static_cast<std::uint8_t>(depth), 1, 1, 0, 0))));
  }
  // The v2.24 form is always 4 bits a pixel, whatever its bytes hold.
  EXPECT_TRUE(HasCellDepth(ReadCellLayout(Bytes{1, 0, 1, 0, 0x20, 24})));
}

}  // namespace
}  // namespace kiss
