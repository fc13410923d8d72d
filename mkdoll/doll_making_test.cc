/*
 * Checks the making of a doll from small layers built in memory: the order and counts of the
 * histogram, the choice between 16 and 256 colours, and the indices with and without dithering.
 * The tests go from an index through the doll's palette back to a colour and compare that with the
 * source pixel. The exact cases demand the same colour, the quantised ones the nearest entry, and
 * the dithered one a close mean.
 */
#include "mkdoll/doll_making.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kiss::mkdoll {
namespace {

constexpr std::uint32_t T = kTransparent;

// The canvas is as large as the layer's box. The caller must give width x height pixels, rows top
// first.
Layer MakeLayer(std::uint32_t width, std::uint32_t height, std::vector<std::uint32_t> pixels) {
  Layer layer;
  layer.canvasWidth = layer.width = width;
  layer.canvasHeight = layer.height = height;
  layer.pixels = std::move(pixels);
  return layer;
}

TEST(DollMaking, ColoursCountedInTheOrderFirstMet) {
  // 0x30 is met first and 0x10 second, with one pixel in the first layer and two in the last,
  // which makes 3. The empty layer between them must change nothing.
  const std::vector<Layer> layers = {MakeLayer(2, 2, {0x30, T, 0x10, 0x30}), Layer{},
                                     MakeLayer(3, 1, {0x20, 0x10, 0x10})};
  const std::vector<HistogramEntry> histogram = CountColors(layers);
  ASSERT_EQ(histogram.size(), 3u);
  EXPECT_EQ(histogram[0].color, 0x30u);
  EXPECT_EQ(histogram[0].count, 2u);
  EXPECT_EQ(histogram[1].color, 0x10u);
  EXPECT_EQ(histogram[1].count, 3u);
  EXPECT_EQ(histogram[2].color, 0x20u);
  EXPECT_EQ(histogram[2].count, 1u);
}

TEST(DollMaking, ExactColoursAndTheirCounts) {
  struct Case {
    unsigned asked;
    std::size_t distinct;
    unsigned colors;
  };
  // Colour 0 is taken by the backdrop, so 15 colours are the most that fit in 16, and 255 the most
  // that fit in 256.
  const Case cases[] = {{0, 15, 16}, {0, 16, 256}, {256, 3, 256}, {16, 15, 16}, {0, 255, 256}};
  for (const Case& c : cases) {
    std::vector<std::uint32_t> pixels;
    // Each step gives another grey: 0x000000, 0x010101 and so on, up to 0xFEFEFE for 255 colours.
    for (std::size_t i = 0; i < c.distinct; ++i) pixels.push_back(static_cast<std::uint32_t>(i * 0x010101));
    pixels.push_back(T);
    const std::vector<Layer> layers = {MakeLayer(static_cast<std::uint32_t>(pixels.size()), 1, pixels)};
    // Dithering is asked for on purpose: with an exact palette it must not alter a pixel.
    const MadeDoll doll = MakeDoll(layers, c.asked, 0xABCDEF, true);
    EXPECT_EQ(doll.colors, c.colors) << c.distinct;
    ASSERT_TRUE(doll.quantised.exact) << c.distinct;
    ASSERT_EQ(doll.palette.size(), c.distinct + 1);
    EXPECT_EQ(doll.palette[0], 0xABCDEFu);
    const DollCell& cell = doll.cells[0];
    EXPECT_EQ(cell.colorsUsed, c.distinct);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      if (pixels[i] == T) {
        EXPECT_EQ(cell.indices[i], 0);
      } else {
        EXPECT_EQ(doll.palette[cell.indices[i]], pixels[i]) << i;
      }
    }
  }
}

// A gradient of 64 x 64 distinct colours with a transparent column.
Layer Gradient() {
  std::vector<std::uint32_t> pixels;
  for (std::uint32_t y = 0; y < 64; ++y) {
    // 63 x 4 = 252, so each channel stays within its byte. The transparent column leaves 63 x 64 =
    // 4032 colours.
    for (std::uint32_t x = 0; x < 64; ++x) pixels.push_back(x == 5 ? T : (x * 4) << 16 | (y * 4) << 8 | 0x40);
  }
  return MakeLayer(64, 64, pixels);
}

TEST(DollMaking, QuantisedPixelsTakeTheirNearestEntry) {
  const std::vector<Layer> layers = {Gradient(), MakeLayer(1, 1, {0x123456})};
  const MadeDoll doll = MakeDoll(layers, 16, 0, false);
  EXPECT_EQ(doll.colors, 16u);
  ASSERT_FALSE(doll.quantised.exact);
  ASSERT_LE(doll.palette.size(), 16u);
  std::vector<Lab> labs;
  // The backdrop is left out, so index i of a cell matches labs[i - 1].
  for (std::size_t k = 1; k < doll.palette.size(); ++k) labs.push_back(ToLab(doll.palette[k]));
  for (std::size_t l = 0; l < layers.size(); ++l) {
    for (std::size_t i = 0; i < layers[l].pixels.size(); ++i) {
      const std::uint8_t index = doll.cells[l].indices[i];
      if (layers[l].pixels[i] == T) {
        EXPECT_EQ(index, 0);
        continue;
      }
      ASSERT_GE(index, 1);
      const Lab lab = ToLab(layers[l].pixels[i]);
      // Distances are compared, not indices, so that another entry at the same distance passes as
      // well.
      EXPECT_EQ(SquaredDistance(lab, labs[index - 1]), SquaredDistance(lab, labs[NearestEntry(labs, lab)]));
    }
  }
}

TEST(DollMaking, DitherKeepsTheMeanColourOfAnArea) {
  // A flat colour between two entries: with error diffusion the mean of
  // the pixels' entries comes close to it, without it every pixel is one.
  std::vector<std::uint32_t> pixels(40 * 40, 0x808080);
  pixels[0] = 0x000000;
  pixels[1] = 0xFFFFFF;
  pixels[2] = 0xFF0000;
  const std::vector<Layer> layers = {MakeLayer(40, 40, pixels)};
  // Four colours into three entries: the grey shares one.
  const MadeDoll plain = MakeDoll(layers, 16, 0, false);
  ASSERT_TRUE(plain.quantised.exact);
  std::vector<std::uint32_t> many = pixels;
  // Adds 30 colours, with red from 0 to 232, to the four already there. These 34 no longer fit in
  // 15 entries, so the palette is not exact and dithering takes effect.
  for (std::uint32_t i = 0; i < 30; ++i) many[3 + i] = PackRgb(static_cast<std::uint8_t>(i * 8), 0, 255);
  const std::vector<Layer> stack = {MakeLayer(40, 40, many)};
  const MadeDoll flat = MakeDoll(stack, 16, 0, false);
  const MadeDoll dithered = MakeDoll(stack, 16, 0, true);
  ASSERT_FALSE(dithered.quantised.exact);
  // Dithering may change the indices but not the palette, so the two means below differ only by
  // the choice of entries.
  EXPECT_EQ(flat.palette, dithered.palette);
  const auto meanGreen = [&](const MadeDoll& doll) {
    double sum = 0;
    // The special colours end at pixel 32. Starting at 100 skips them and the rest of the first
    // two rows, so only pixels whose source green is 128 are averaged.
    for (std::size_t i = 100; i < many.size(); ++i) sum += GreenOf(doll.palette[doll.cells[0].indices[i]]);
    return sum / static_cast<double>(many.size() - 100);
  };
  // Equality is allowed, for the case that the plain mapping already meets the mean.
  EXPECT_LE(std::abs(meanGreen(dithered) - 128), std::abs(meanGreen(flat) - 128));
  EXPECT_NEAR(meanGreen(dithered), 128, 3);
}

}  // namespace
}  // namespace kiss::mkdoll
