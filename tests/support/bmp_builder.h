// Builds BMP files byte by byte for tests, examples and benchmarks, including
// deliberately broken ones. A plain library (kiss_bmp_builder): it needs
// neither GoogleTest nor the suite's own code.
//
// Every field that a reader has to validate can be set or overridden, so a test
// can produce exactly the malformed file that shows a fault. The builder never
// refuses a combination: whatever the fields say is what gets written.
//
// A whole file in memory comes from BuildBmp. A picture too large for that is
// written as BuildBmpHeaders followed by PackBmpRow of each row, bottom row
// first for a positive height.
#ifndef KISS_TESTS_SUPPORT_BMP_BUILDER_H_
#define KISS_TESTS_SUPPORT_BMP_BUILDER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kiss::testing {

// One colour-table entry as {red, green, blue}.
using Rgb = std::array<std::uint8_t, 3>;

struct BmpPicture {
  enum class Header { kWindows40, kOs2_12 };

  int width = 1;
  // A negative height means the rows are stored top-down.
  int height = 1;
  // 1, 2, 4 and 8 pack colour indexes; 16, 24 and 32 write the pixel's byte
  // into every colour byte (the fourth byte of a 32-bit pixel is 0). Any other
  // value writes rows of the computed size filled with paddingByte.
  int bitCount = 8;
  Header header = Header::kWindows40;
  // Overrides the header size written at offset 14. A value larger than the
  // header's own size pads the header with zeros up to that size (e.g. 108 or
  // 124), which moves the colour table and the default pixel offset with it.
  std::optional<std::uint32_t> headerSizeField;
  // Written into the Windows header only.
  std::uint32_t compression = 0;
  // Colour table. Entry i that is not given here is written as
  // DefaultPaletteEntry(i), so an empty palette means the default one.
  std::vector<Rgb> palette;
  // Number of colour-table entries written. Default: palette.size() when a
  // palette is given, else 2^bitCount for bitCount 1..8, else none.
  std::optional<int> paletteEntries;
  // One colour index (or byte) per pixel, TOP row first, width*|height|
  // entries; entries past the end read as 0. Indexes are masked to bitCount
  // bits when packed.
  std::vector<std::uint8_t> pixels;
  // Value of the row padding bytes. Unused bits at the end of a row's last
  // pixel byte (e.g. the low nibble after an odd 4-bit width) take the
  // matching bits of this byte.
  std::uint8_t paddingByte = 0;
  // Overrides bfOffBits. The pixel rows are still written right after the
  // colour table; only the field changes.
  std::optional<std::uint32_t> pixelOffsetField;
  // Cuts the finished file to this many bytes (bfSize still states the full
  // size). Rows past the cut are never generated, so a header may claim a
  // huge picture cheaply.
  std::optional<std::size_t> truncateTo;
  // The biClrUsed field (Windows header only).
  std::uint32_t clrUsed = 0;
};

// Returns the complete file for `bmp`. Never fails.
std::vector<std::uint8_t> BuildBmp(const BmpPicture& bmp);

// Returns what comes before the pixel rows of the file for `bmp`: the file
// header, the info header and the colour table (cut as truncateTo says).
// `bmp.pixels` is not used. Never fails.
std::vector<std::uint8_t> BuildBmpHeaders(const BmpPicture& bmp);

// Returns one stored pixel row of BmpRowBytes(bmp.width, bmp.bitCount) bytes
// made from `rowPixels`, the row's colour indexes left to right (missing ones
// read as 0), packed and padded as BuildBmp does. `bmp.pixels` is not used.
// Never fails.
std::vector<std::uint8_t> PackBmpRow(const BmpPicture& bmp, std::span<const std::uint8_t> rowPixels);

// Returns the colour written for colour-table entry `index` when no palette
// entry was given: {index*7, index*13, index*29} mod 256, distinct for
// indexes 0..255.
Rgb DefaultPaletteEntry(int index);

// Returns the number of bytes in one stored pixel row: the row's bits rounded
// up to a multiple of 32. Returns 0 for a non-positive width or bitCount.
std::size_t BmpRowBytes(int width, int bitCount);

// Returns a 4-bit Windows BMP with the 16-entry default palette.
BmpPicture MakeBmp4(int width, int height, std::vector<std::uint8_t> pixels);

// Returns an 8-bit Windows BMP with the 256-entry default palette.
BmpPicture MakeBmp8(int width, int height, std::vector<std::uint8_t> pixels);

// Returns width*height pixels (top row first) all set to `value`; empty when
// either dimension is not positive.
std::vector<std::uint8_t> FilledPixels(int width, int height, std::uint8_t value);

// Sets the pixel at column x, row y (counted from the top) in a top-row-first
// pixel vector of the given width, growing the vector with zeros if needed.
// Throws std::out_of_range, changing nothing, for coordinates outside the row
// width (a test that does so fails).
void SetPixel(std::vector<std::uint8_t>& pixels, int width, int x, int y, std::uint8_t value);

}  // namespace kiss::testing

#endif  // KISS_TESTS_SUPPORT_BMP_BUILDER_H_
