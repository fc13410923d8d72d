/*
 * Checks the cell header encoders and decoders and the 4-bit row packer against literal bytes and
 * computed values. The full header is compared with a written-out 32-byte array before it is
 * decoded again, so a byte-order mistake shared by encoder and decoder still shows. The packing
 * test sizes its output with CellRowBytes, so the row size and the packer have to agree.
 */
#include "formats/cell.h"

#include <gtest/gtest.h>

#include <vector>

namespace kiss {
namespace {

TEST(CellHeaderTest, EncodesEveryFieldLittleEndian) {
  CellHeader header;
  header.bitsPerPixel = 8;
  header.width = 0x0102;
  header.height = 0x0304;
  header.offsetX = -2;
  header.offsetY = 0x0506;
  const auto bytes = EncodeCellHeader(header);
  // The two bytes of each size differ, so a swapped order shows: 0x0102 becomes 02 01. The offset
  // -2 is 0xFFFE in two's complement, stored as FE FF.
  const std::vector<std::uint8_t> expected = {'K',  'i',  'S',  'S',  0x20, 8, 0, 0, 0x02, 0x01, 0x04,
                                              0x03, 0xFE, 0xFF, 0x06, 0x05, 0, 0, 0, 0,    0,    0,
                                              0,    0,    0,    0,    0,    0, 0, 0, 0,    0};
  EXPECT_EQ(expected, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));

  const CellHeader decoded = DecodeCellHeader(bytes);
  EXPECT_EQ(0x20, decoded.mark);
  EXPECT_EQ(8, decoded.bitsPerPixel);
  EXPECT_EQ(0x0102, decoded.width);
  EXPECT_EQ(0x0304, decoded.height);
  EXPECT_EQ(-2, decoded.offsetX);
  EXPECT_EQ(0x0506, decoded.offsetY);
  EXPECT_TRUE(HasKissMagic(bytes));
}

TEST(CellHeaderTest, V224FormAndShortInput) {
  const auto bytes = EncodeCellHeaderV224({3, 2});
  EXPECT_EQ((std::vector<std::uint8_t>{3, 0, 2, 0}), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  EXPECT_FALSE(HasKissMagic(bytes));

  // Missing bytes decode as 0.
  const std::uint8_t shortCell[] = {0x10, 0x02, 0x05};
  const CellHeaderV224 v224 = DecodeCellHeaderV224(shortCell);
  EXPECT_EQ(0x0210, v224.width);
  EXPECT_EQ(0x0005, v224.height);
  // Nine bytes end in the middle of the width: its low byte 9 is there, its high byte and the
  // whole height are not.
  const std::uint8_t shortKiss[] = {'K', 'i', 'S', 'S', 0x20, 4, 0, 0, 9};
  const CellHeader kiss = DecodeCellHeader(shortKiss);
  EXPECT_EQ(9, kiss.width);
  EXPECT_EQ(0, kiss.height);
  EXPECT_FALSE(HasKissMagic(std::vector<std::uint8_t>{'K', 'i', 'S'}));
  EXPECT_FALSE(HasKissMagic(std::vector<std::uint8_t>{'K', 'I', 'S', 'S'}));
}

TEST(CellRowBytesTest, PacksFourBitPixelsInPairs) {
  EXPECT_EQ(2u, CellRowBytes(3, 4));
  EXPECT_EQ(1u, CellRowBytes(1, 4));
  EXPECT_EQ(50u, CellRowBytes(100, 4));
  EXPECT_EQ(3u, CellRowBytes(3, 8));
  EXPECT_EQ(7u, CellRowBytes(7, 24));
  // The widest 16-bit width: rounding up must not wrap, (65535 + 1) / 2 = 32768.
  EXPECT_EQ(32768u, CellRowBytes(65535, 4));
}

TEST(PackCellRow4Test, PairsLeftHighAndAnOddEndInTheHighNibble) {
  // Widths around the runs of 16 pairs the packer takes at once; high
  // nibbles in the pixels are dropped.
  for (const std::size_t width : {std::size_t{1}, std::size_t{2}, std::size_t{31}, std::size_t{32}, std::size_t{33},
                                  std::size_t{64}, std::size_t{77}}) {
    std::vector<std::uint8_t> pixels(width);
    // A step of 7 gives 16 neighbouring pixels 16 different low nibbles, so a misplaced pixel
    // shows. The first two are 0xF3 and 0xFA, which pack to 0x3A.
    for (std::size_t i = 0; i < width; ++i) pixels[i] = static_cast<std::uint8_t>((i * 7 + 3) | 0xF0);
    // The 0xEE fill makes a byte or nibble the packer leaves unwritten visible.
    std::vector<std::uint8_t> packed(CellRowBytes(static_cast<std::uint32_t>(width), 4), 0xEE);
    PackCellRow4(pixels.data(), width, packed.data());
    for (std::size_t i = 0; i < width; ++i) {
      const std::uint8_t nibble = i % 2 == 0 ? packed[i / 2] >> 4 : packed[i / 2] & 0x0F;
      EXPECT_EQ(nibble, pixels[i] & 0x0F) << width << " " << i;
    }
    if (width % 2 == 1) {
      EXPECT_EQ(packed.back() & 0x0F, 0) << width;
    }
  }
}

}  // namespace
}  // namespace kiss
