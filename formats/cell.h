// Cell files (.CEL): one image of colour indices; index 0 is transparent.
//
// KiSS/GS form, CellHeader, 32 bytes, little-endian:
//   0   4 bytes  magic "KiSS" (4B 69 53 53), no terminator
//   4   u8       mark 0x20: a cell (a KiSS/GS palette has 0x10 here)
//   5   u8       bitsPerPixel, 4 or 8
//   6   u16      reserved, 0
//   8   u16      width in pixels
//   10  u16      height in pixels
//   12  s16      offsetX: column of the cell's left edge in its picture, or 0
//   14  s16      offsetY: row of the cell's top edge (row 0 at the top), or 0
//   16  16 bytes reserved, 0
// KiSS v2.24 form, CellHeaderV224, 4 bytes: u16 width, u16 height; no magic,
// no offset, always 4 bits per pixel.
//
// The pixel rows follow the header directly, top row first, with no padding
// between rows and nothing after the last one. 8 bits per pixel: `width`
// bytes a row. 4 bits per pixel: (width + 1) / 2 bytes a row, the left pixel
// in the high nibble; for an odd width the last low nibble of a row is 0.
//
// A reader takes the first 32 bytes (a v2.24 cell may be shorter): when
// bytes 0 to 3 are "KiSS" the file is a KiSS/GS file and a cell only when
// byte 4 is 0x20; otherwise it is a v2.24 cell. A v2.24 cell starting with
// "KiSS" would be far wider than 640 pixels, so a valid one is never
// mistaken for the KiSS/GS form.
#ifndef KISS_FORMATS_CELL_H_
#define KISS_FORMATS_CELL_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/kiss_magic.h"

namespace kiss {

inline constexpr std::uint8_t kCellMark = 0x20;
inline constexpr std::size_t kCellHeaderSize = 32;
inline constexpr std::size_t kCellHeaderV224Size = 4;
// The v2.24 form is meant for screens of 640 x 400: zarn writes no larger
// v2.24 cell, and tesh warns about one.
inline constexpr std::uint16_t kV224MaxCellWidth = 640;
inline constexpr std::uint16_t kV224MaxCellHeight = 400;

struct CellHeader {
  std::uint8_t mark = kCellMark;
  std::uint8_t bitsPerPixel = 4;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::int16_t offsetX = 0;
  std::int16_t offsetY = 0;
};

struct CellHeaderV224 {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

// The 32 header bytes of the KiSS/GS form (magic and reserved fields included).
std::array<std::uint8_t, kCellHeaderSize> EncodeCellHeader(const CellHeader& header);
// The 4 header bytes of the v2.24 form.
std::array<std::uint8_t, kCellHeaderV224Size> EncodeCellHeaderV224(const CellHeaderV224& header);

// Decodes the KiSS/GS header fields from the first bytes of a file; missing
// bytes read as 0. The magic is not checked here.
CellHeader DecodeCellHeader(std::span<const std::uint8_t> bytes);
// Decodes the v2.24 header from the first bytes of a file; missing bytes read as 0.
CellHeaderV224 DecodeCellHeaderV224(std::span<const std::uint8_t> bytes);

// Bytes one pixel row of a cell takes: (width + 1) / 2 for 4 bits per pixel,
// `width` for every other depth.
std::uint32_t CellRowBytes(std::uint32_t width, unsigned bitsPerPixel);

// Packs `count` pixels of 4 bits (their low nibbles) into (count + 1) / 2
// bytes, the left pixel in the high nibble; for an odd count the last low
// nibble is 0.
void PackCellRow4(const std::uint8_t* pixels, std::size_t count, std::uint8_t* out);

}  // namespace kiss

#endif  // KISS_FORMATS_CELL_H_
