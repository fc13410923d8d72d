/*
 * Checks palette reading on files built in memory, from the layout through to single colours. The
 * tests put known colours behind a GsHeader or in a headerless buffer, take the layout with
 * ReadPaletteLayout and hand the same bytes to DecodePaletteSet. The depth and set size checks are
 * tried on layouts alone, without decoding a colour.
 */
#include "formats/palette_colors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace kiss {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Makes the 32 header bytes by hand rather than with EncodePaletteHeader, so an error there cannot
// hide one in the reader. The colour count comes as two bytes, low first: 0, 1 means 256.
Bytes GsHeader(std::uint8_t depth, std::uint8_t colorsLow, std::uint8_t colorsHigh, std::uint8_t sets) {
  Bytes bytes = {'K', 'i', 'S', 'S', 0x10, depth, 0, 0, colorsLow, colorsHigh, sets, 0};
  bytes.resize(32, 0);
  return bytes;
}

TEST(PaletteColorsTest, WidensTwelveBitColours) {
  // Byte 0 holds red 0xA and blue 0xE, byte 1 green 0xC, so this also catches components put in
  // the wrong order.
  EXPECT_EQ((Rgb8{0xAA, 0xCC, 0xEE}), DecodeColor12(0xAE, 0x0C));
  EXPECT_EQ((Rgb8{0xFF, 0xFF, 0xFF}), DecodeColor12(0xFF, 0x0F));
  EXPECT_EQ((Rgb8{0, 0, 0}), DecodeColor12(0x00, 0x00));
  EXPECT_EQ((Rgb8{0x11, 0x00, 0x22}), DecodeColor12(0x12, 0x00));
}

TEST(PaletteColorsTest, ReadsEachSetOfEitherDepth) {
  Bytes p12 = GsHeader(12, 16, 0, 2);
  // Red climbs from 0 to 15 within each set while green stays 1 and blue 0: colour 15 is stored as
  // F0 01 and read as FF 11 00.
  for (int i = 0; i < 32; ++i) p12.insert(p12.end(), {static_cast<std::uint8_t>(i % 16 << 4), 0x01});
  const PaletteLayout layout12 = ReadPaletteLayout(p12, p12.size());
  EXPECT_FALSE(layout12.headerless);
  EXPECT_EQ(0x10, layout12.mark);
  EXPECT_EQ(2u, layout12.setCount);
  EXPECT_EQ(32u + 2 * 16 * 2, layout12.fileSize);
  const std::vector<Rgb8> set1 = DecodePaletteSet(p12, layout12, 1);
  ASSERT_EQ(16u, set1.size());
  EXPECT_EQ((Rgb8{0x00, 0x11, 0x00}), set1[0]);
  EXPECT_EQ((Rgb8{0xFF, 0x11, 0x00}), set1[15]);

  Bytes p24 = GsHeader(24, 0, 1, 1);
  for (int i = 0; i < 256; ++i) {
    // Red rises as blue falls, so colour 200 must be 200, 0x80, 55; a position off by even one
    // byte would show.
    p24.insert(p24.end(), {static_cast<std::uint8_t>(i), 0x80, static_cast<std::uint8_t>(255 - i)});
  }
  const PaletteLayout layout24 = ReadPaletteLayout(p24, p24.size());
  EXPECT_EQ(256u, layout24.colorsPerSet);
  EXPECT_EQ(3u, layout24.bytesPerColor);
  EXPECT_EQ(p24.size(), layout24.fileSize);
  const std::vector<Rgb8> set0 = DecodePaletteSet(p24, layout24, 0);
  EXPECT_EQ((Rgb8{200, 0x80, 55}), set0[200]);
}

TEST(PaletteColorsTest, HeaderlessFilesAreWholeSetsOfSixteen) {
  Bytes v224(320, 0);
  // The offset is 288 + 30 = 318, the last colour of the 320 bytes, so a set or colour stepped
  // wrongly would miss it.
  v224[32 * 9 + 2 * 15] = 0xF0;  // set 9, colour 15: red
  const PaletteLayout layout = ReadPaletteLayout(v224, v224.size());
  EXPECT_TRUE(layout.headerless);
  EXPECT_EQ(10u, layout.setCount);
  EXPECT_EQ(16u, layout.colorsPerSet);
  EXPECT_EQ(320u, layout.fileSize);
  EXPECT_EQ((Rgb8{0xFF, 0, 0}), DecodePaletteSet(v224, layout, 9)[15]);
  // A size that is no whole number of sets: the size it would need differs.
  const PaletteLayout odd = ReadPaletteLayout(Bytes(33, 0), 33);
  EXPECT_EQ(1u, odd.setCount);
  EXPECT_EQ(32u, odd.fileSize);
}

TEST(PaletteColorsTest, KnowsTheDepthsAndSetSizesAPaletteHas) {
  struct Case {
    std::uint8_t depth;
    std::uint8_t colorsLow;
    std::uint8_t colorsHigh;
    bool depthHeld;
    bool setSizeHeld;
  };
  // After the two good rows each case spoils the depth or the set size but not both, which shows
  // that neither check leans on the other. The last has 256 + 16 = 272 colours: its low byte alone
  // would pass for 16.
  const Case cases[] = {
      {12, 16, 0, true, true},   {24, 0, 1, true, true},   {13, 16, 0, false, true},
      {0, 16, 0, false, true},   {25, 16, 0, false, true}, {12, 15, 0, true, false},
      {24, 255, 0, true, false}, {12, 0, 0, true, false},  {24, 16, 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << unsigned{c.depth} << " bits, " << (c.colorsHigh * 256 + c.colorsLow));
    // The size 64 has no effect here: with a header, the layout's size comes from the header
    // fields alone.
    const PaletteLayout layout = ReadPaletteLayout(GsHeader(c.depth, c.colorsLow, c.colorsHigh, 1), 64);
    EXPECT_EQ(c.depthHeld, HasPaletteDepth(layout));
    EXPECT_EQ(c.setSizeHeld, HasPaletteSetSize(layout));
  }
  // A headerless file has 12-bit colours in sets of 16, whatever its bytes.
  const PaletteLayout headerless = ReadPaletteLayout(Bytes(32, 0xFF), 32);
  EXPECT_TRUE(HasPaletteDepth(headerless));
  EXPECT_TRUE(HasPaletteSetSize(headerless));
}

}  // namespace
}  // namespace kiss
