/*
 * Exercises DecodeLayer, and ReadLayerSize where a picture must be refused, on small pictures
 * built in memory, so every expected pixel can be worked out by hand. A test assembles PNG or BMP
 * bytes, passes them through Decode, which expects success, and compares either the cropped box
 * or, through OnCanvas, the whole canvas. The later tests edit the bytes of a finished PNG to
 * reach the handling of empty, cut and overlong chunks. The tests share no state.
 */
#include "mkdoll/layers.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/mkdoll/png_builder.h"

namespace kiss::mkdoll {
namespace {

using mkdoll_test::BuildPng;
using mkdoll_test::BuildRgbaPng;
using mkdoll_test::PngPicture;
using Bytes = std::vector<std::uint8_t>;

// All 32 bits set lies above every packed 24-bit colour, so even opaque white, 0xFFFFFF, stays
// distinct from it.
constexpr std::uint32_t T = kTransparent;

// Uses EXPECT rather than ASSERT because a fatal assertion cannot leave a function that returns a
// value; after a failed decode the caller's own comparisons still run.
Layer Decode(const Bytes& bytes, std::optional<PackedRgb> matte = std::nullopt) {
  Layer layer;
  std::string what;
  EXPECT_TRUE(DecodeLayer(bytes, matte, layer, what)) << what;
  return layer;
}

// The layer's pixels on its whole canvas, kTransparent outside its box.
std::vector<std::uint32_t> OnCanvas(const Layer& layer) {
  // Starting from all-transparent restores what cropping removed; a layer with a 0 x 0 box leaves
  // the canvas as it is here.
  std::vector<std::uint32_t> canvas(std::size_t{layer.canvasWidth} * layer.canvasHeight, T);
  for (std::uint32_t y = 0; y < layer.height; ++y) {
    for (std::uint32_t x = 0; x < layer.width; ++x) {
      // On a canvas 5 wide with a box 3 wide at 1,1, box pixel (2,1) is read from 1 * 3 + 2 = 5
      // and lands at (1 + 1) * 5 + 1 + 2 = 13.
      canvas[(layer.top + y) * layer.canvasWidth + layer.left + x] = layer.pixels[y * layer.width + x];
    }
  }
  return canvas;
}

// A 32-bit BMP of 40-byte header, no compression: blue, green, red, alpha a
// pixel, rows bottom first.
Bytes Bmp32(std::uint32_t width, std::uint32_t height, const Bytes& rgbaTopFirst) {
  // 54 bytes are the 14-byte file header and the 40-byte information header; fields not set below,
  // compression among them, stay 0.
  Bytes bytes(54, 0);
  // BMP fields are little-endian: the lowest byte goes first.
  const auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(2, 54 + width * height * 4);
  put32(10, 54);
  put32(14, 40);
  put32(18, width);
  put32(22, height);
  bytes[26] = 1;
  bytes[28] = 32;
  // The test reads y before the decrement, so the body sees height - 1 down to 0 and the unsigned
  // counter ends the loop properly. Rows need no padding, as four bytes a pixel always make a
  // multiple of four.
  for (std::uint32_t y = height; y-- > 0;) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint8_t* p = &rgbaTopFirst[(y * width + x) * 4];
      bytes.insert(bytes.end(), {p[2], p[1], p[0], p[3]});
    }
  }
  return bytes;
}

TEST(Layers, AlphaBelowOneHalfIsTransparentAndTheRestKeepsItsColour) {
  // 3 x 2: alpha 0, 127, 128 / 255, 1, 200; the box is all six pixels.
  const Bytes rgba = {9, 9, 9, 0, 10, 20, 30, 127, 40, 50, 60, 128, 70, 80, 90, 255, 1, 2, 3, 1, 200, 100, 0, 200};
  // Row 0 is opaque only in column 2, but row 1 reaches from column 0 to 2, so the box covers the
  // canvas and the transparent pixels inside it stay in the list.
  const Layer layer = Decode(BuildRgbaPng(3, 2, rgba));
  EXPECT_EQ(layer.canvasWidth, 3u);
  EXPECT_EQ(layer.canvasHeight, 2u);
  EXPECT_EQ(layer.pixels, (std::vector<std::uint32_t>{T, T, 0x28323C, 0x46505A, T, 0xC86400}));
}

TEST(Layers, MatteBlendsAsEditorsFlatten) {
  const Bytes rgba = {200, 100, 0, 128, 10, 20, 30, 255, 0, 0, 0, 100};
  // The third pixel has alpha 100 and stays transparent even with a matte; cropping then drops it,
  // which leaves two pixels. The second has alpha 255 and is not blended.
  const Layer layer = Decode(BuildRgbaPng(3, 1, rgba), PackRgb(0, 0, 255));
  // 200 * 128 / 255 = 100.39, 100 * 128 / 255 = 50.2, 255 * 127 / 255 = 127.
  EXPECT_EQ(layer.pixels, (std::vector<std::uint32_t>{PackRgb(100, 50, 127), 0x0A141E}));
}

TEST(Layers, BoxOfTheOpaquePixels) {
  Bytes rgba(5 * 4 * 4, 0);
  // Sets only the alpha, so an opaque pixel is black, 0, which must not be confused with a
  // transparent one.
  const auto set = [&](int x, int y) { rgba[(y * 5 + x) * 4 + 3] = 255; };
  set(1, 1);
  set(3, 2);
  // Opaque pixels at (1,1) and (3,2) give columns 1 to 3 and rows 1 to 2: a box of 3 x 2 with them
  // in opposite corners.
  const Layer layer = Decode(BuildRgbaPng(5, 4, rgba));
  EXPECT_EQ(layer.left, 1u);
  EXPECT_EQ(layer.top, 1u);
  EXPECT_EQ(layer.width, 3u);
  EXPECT_EQ(layer.height, 2u);
  EXPECT_EQ(layer.pixels, (std::vector<std::uint32_t>{0, T, T, T, T, 0}));

  // With no opaque pixel the box is 0 x 0, yet the canvas size is still recorded.
  const Layer empty = Decode(BuildRgbaPng(5, 4, Bytes(5 * 4 * 4, 0)));
  EXPECT_TRUE(empty.pixels.empty());
  EXPECT_EQ(empty.width, 0u);
  EXPECT_EQ(empty.canvasWidth, 5u);
}

TEST(Layers, SixteenBitSamples) {
  // RGBA of 16 bits: x * 257 gives x; alpha 32767 is transparent, 32768 not.
  PngPicture png;
  png.width = 3;
  png.colorType = 6;
  png.bitDepth = 16;
  // PNG stores 16-bit samples with the high byte first.
  const auto be = [](std::uint16_t v) {
    return Bytes{static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
  };
  for (const std::uint16_t v :
       {std::uint16_t{12 * 257}, std::uint16_t{34 * 257}, std::uint16_t{255 * 257}, std::uint16_t{32768},
        std::uint16_t{0}, std::uint16_t{0}, std::uint16_t{0}, std::uint16_t{32767}, std::uint16_t{0x1234},
        std::uint16_t{0x80FF}, std::uint16_t{0xFFFF}, std::uint16_t{65535}}) {
    const Bytes b = be(v);
    png.samples.insert(png.samples.end(), b.begin(), b.end());
  }
  const Layer layer = Decode(BuildPng(png));
  // 0x1234 = 4660 -> 18.13 -> 18; 0x80FF = 33023 -> 128.49 -> 128.
  EXPECT_EQ(layer.pixels, (std::vector<std::uint32_t>{PackRgb(12, 34, 255), T, PackRgb(18, 128, 255)}));
}

TEST(Layers, TransparencyChunks) {
  struct Case {
    const char* what;
    PngPicture png;
    std::vector<std::uint32_t> expected;
  };
  // In the first case the palette has three entries but only two alphas; entry 2, without one, is
  // opaque. The byte 0b00011011 holds the 2-bit indices 0, 1, 2, 3. Transparent levels and colours
  // are given as 16-bit values, so {0, 5} is level 5, and (1,2,4) stays opaque because it differs
  // from (1,2,3) in one sample.
  const Case cases[] = {
      {"palette with alphas",
       {4, 1, 3, 8, {0, 1, 2, 1}, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {0, 200}},
       {T, 0x040506, 0x070809, 0x040506}},
      {"palette of 2 bits",
       {4, 1, 3, 2, {0b00011011}, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}, {255, 127}},
       {0x010203, T, 0x070809, 0x0A0B0C}},
      {"grey with a transparent level", {3, 1, 0, 8, {5, 6, 5}, {}, {0, 5}}, {T, 0x060606, T}},
      {"grey of 1 bit", {3, 1, 0, 1, {0b10100000}, {}, {}}, {0xFFFFFF, 0x000000, 0xFFFFFF}},
      {"RGB with a transparent colour", {2, 1, 2, 8, {1, 2, 3, 1, 2, 4}, {}, {0, 1, 0, 2, 0, 3}}, {T, 0x010204}},
      {"grey and alpha", {2, 1, 4, 8, {50, 127, 60, 128}, {}, {}}, {T, 0x3C3C3C}},
      {"RGB of 16 bits", {1, 1, 2, 16, {0x01, 0x01, 0x80, 0x80, 0xFF, 0xFF}, {}, {}}, {PackRgb(1, 128, 255)}},
  };
  for (const Case& c : cases) {
    // Compared on the canvas because cropping would hide transparent edges: T, 0x060606, T is
    // stored as a single pixel with left = 1.
    EXPECT_EQ(OnCanvas(Decode(BuildPng(c.png))), c.expected) << c.what;
  }
}

TEST(Layers, BmpLayers) {
  // A 32-bit BMP's alpha counts.
  const Bytes rgba = {1, 2, 3, 255, 4, 5, 6, 0, 7, 8, 9, 128, 10, 11, 12, 127};
  EXPECT_EQ(OnCanvas(Decode(Bmp32(2, 2, rgba))), (std::vector<std::uint32_t>{0x010203, T, 0x070809, T}));
  // A 24-bit BMP is opaque.
  Bytes bmp24 = Bmp32(1, 1, {0, 0, 0, 0});
  // Drops the 32-bit pixel and keeps the header. Blue, green, red and one padding byte then fill
  // the row to four bytes, so the file size in the header, 58, still holds.
  bmp24.resize(54);
  bmp24[28] = 24;
  bmp24.insert(bmp24.end(), {0x30, 0x20, 0x10, 0});
  EXPECT_EQ(OnCanvas(Decode(bmp24)), (std::vector<std::uint32_t>{0x102030}));
}

TEST(Layers, EmptyImageDataChunksHoldNothing) {
  const Bytes rgba = {10, 20, 30, 255, 0, 0, 0, 0, 40, 50, 60, 255, 70, 80, 90, 128};
  const Bytes png = BuildRgbaPng(2, 2, rgba);
  // IHDR takes 25 bytes: 4 of length, 4 of type, 13 of data and 4 of CRC.
  const std::size_t idat = 8 + 25;  // after the signature and IHDR
  ASSERT_EQ(std::string(png.begin() + idat + 4, png.begin() + idat + 8), "IDAT");
  // An empty IDAT chunk (its CRC is that of the type alone) before the one
  // with the data, one between it and IEND, and one just before the end.
  const Bytes empty = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E};
  Bytes padded(png.begin(), png.begin() + idat);
  padded.insert(padded.end(), empty.begin(), empty.end());
  // IEND has no data, so it is 12 bytes: length, type and CRC.
  const std::size_t iend = png.size() - 12;
  padded.insert(padded.end(), png.begin() + idat, png.begin() + iend);
  padded.insert(padded.end(), empty.begin(), empty.end());
  padded.insert(padded.end(), png.begin() + iend, png.end());
  const std::vector<std::uint32_t> expected = {0x0A141E, T, 0x28323C, 0x46505A};
  EXPECT_EQ(OnCanvas(Decode(png)), expected);
  EXPECT_EQ(OnCanvas(Decode(padded)), expected);
}

TEST(Layers, WhatIsNoPicture) {
  const Bytes truncated = [] {
    Bytes png = BuildRgbaPng(4, 4, Bytes(64, 255));
    // Cuts off the 12 bytes of IEND and the last 8 of the image-data chunk, whose stated length
    // then runs past the end.
    png.resize(png.size() - 20);
    return png;
  }();
  // An IDAT chunk that claims 2 GiB in a file of a hundred bytes.
  const Bytes overlong = [] {
    Bytes png = BuildRgbaPng(4, 4, Bytes(64, 255));
    const std::size_t idat = 8 + 25;  // after the signature and IHDR
    EXPECT_EQ(std::string(png.begin() + idat + 4, png.begin() + idat + 8), "IDAT");
    // Overwrites the top byte of the big-endian length.
    png[idat] = 0x7F;
    return png;
  }();
  const Bytes cases[] = {{}, {'K', 'i', 'S', 'S', 0x20}, Bytes(100, 'x'), truncated, overlong};
  for (const Bytes& bytes : cases) {
    Layer layer;
    std::string what;
    std::uint32_t width = 0, height = 0;
    // DecodeLayer runs only when the header could be read, the order in which ReadLayers calls the
    // two; whichever refuses must fill `what`.
    const bool sized = ReadLayerSize(bytes, width, height, what);
    EXPECT_FALSE(sized && DecodeLayer(bytes, std::nullopt, layer, what)) << bytes.size();
    EXPECT_FALSE(what.empty());
  }
  // Refused before the decoder reserves what the chunk claims.
  Layer layer;
  std::string what;
  EXPECT_FALSE(DecodeLayer(overlong, std::nullopt, layer, what));
  EXPECT_EQ(what, "a damaged picture (a chunk runs past the end of the file)");
  std::uint32_t width = 0, height = 0;
  // The size comes from the header alone, so a picture with its end missing still reports it.
  ASSERT_TRUE(ReadLayerSize(truncated, width, height, what));
  EXPECT_EQ(width, 4u);
}

}  // namespace
}  // namespace kiss::mkdoll
