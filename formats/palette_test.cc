/*
 * Checks the palette header and 12-bit colour encoders against bytes written out by hand, and the
 * header decoder against both a whole header and one cut short.
 */
#include "formats/palette.h"

#include <gtest/gtest.h>

#include <vector>

#include "formats/cell.h"

namespace kiss {
namespace {

TEST(PaletteHeaderTest, EncodesAndDecodes) {
  PaletteHeader header;
  header.bitsPerColor = 24;
  header.colorsPerSet = 256;
  header.setCount = 10;
  const auto bytes = EncodePaletteHeader(header);
  // Starting from zeros also checks the reserved bytes and the zero high byte of setCount.
  std::vector<std::uint8_t> expected(32, 0);
  expected[0] = 'K';
  expected[1] = 'i';
  expected[2] = 'S';
  expected[3] = 'S';
  expected[4] = 0x10;
  expected[5] = 24;
  expected[9] = 1;  // 256
  expected[10] = 10;
  EXPECT_EQ(expected, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));

  const PaletteHeader decoded = DecodePaletteHeader(bytes);
  EXPECT_EQ(0x10, decoded.mark);
  EXPECT_EQ(24, decoded.bitsPerColor);
  EXPECT_EQ(256, decoded.colorsPerSet);
  EXPECT_EQ(10, decoded.setCount);

  // Nine bytes end halfway through colorsPerSet: its low byte gives 16 and the missing high byte
  // counts as 0. setCount is missing altogether, so it becomes 0, not the struct's default of 1.
  const std::uint8_t shortHeader[] = {'K', 'i', 'S', 'S', 0x10, 12, 0, 0, 16};
  const PaletteHeader cut = DecodePaletteHeader(shortHeader);
  EXPECT_EQ(16, cut.colorsPerSet);
  EXPECT_EQ(0, cut.setCount);
}

TEST(Color12Test, KeepsTheHighNibbles) {
  EXPECT_EQ((std::array<std::uint8_t, 2>{0xAE, 0x0C}), EncodeColor12(0xAB, 0xCD, 0xEF));
  // Components below 16 have nothing in the high nibble and turn black.
  EXPECT_EQ((std::array<std::uint8_t, 2>{0x00, 0x00}), EncodeColor12(0x0F, 0x0F, 0x0F));
  EXPECT_EQ((std::array<std::uint8_t, 2>{0xFF, 0x0F}), EncodeColor12(0xFF, 0xFF, 0xFF));
  // The second byte never has a high nibble, so no headerless file starts with the magic.
  EXPECT_NE(kKissMagic[1], EncodeColor12(0xFF, 0xFF, 0xFF)[1]);
}

}  // namespace
}  // namespace kiss
