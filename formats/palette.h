// Palette files (.KCF): one or more sets of colours that cells index into.
//
// KiSS/GS form: PaletteHeader, 32 bytes, little-endian, then the sets.
//   0   4 bytes  magic "KiSS" (4B 69 53 53), no terminator
//   4   u8       mark 0x10: a palette (a KiSS/GS cell has 0x20 here)
//   5   u8       bitsPerColor: 12 or 24
//   6   u16      reserved, 0
//   8   u16      colorsPerSet: 16 or 256
//   10  u16      setCount: 1 to 10 as written
//   12  20 bytes reserved, 0
// The colours of set 0 (colour 0 first), then set 1, and so on, 2 bytes a
// colour for 12 bits and 3 for 24: the file is exactly
// 32 + setCount * colorsPerSet * bytes-per-colour long.
//
// KiSS v2.24 form: no header; 160 colours of 12 bits, read as 10 sets of 16
// colours, 320 bytes. A headerless file of 256 bytes (8 sets) is the older
// v2.18 form. A reader takes every file that does not begin with "KiSS" as
// headerless, 32 bytes a set; none can begin with it, since the second byte
// of a 12-bit colour has a zero high nibble and the magic's second is 0x69.
//
// Colour encodings from 8-bit red, green and blue:
//   24 bits: red, green, blue.
//   12 bits: byte 0 = red high nibble << 4 | blue high nibble,
//            byte 1 = green high nibble; the low nibbles are dropped.
#ifndef KISS_FORMATS_PALETTE_H_
#define KISS_FORMATS_PALETTE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/kiss_magic.h"

namespace kiss {

inline constexpr std::uint8_t kPaletteMark = 0x10;
inline constexpr std::size_t kPaletteHeaderSize = 32;
inline constexpr std::size_t kHeaderlessSetBytes = 32;  // 16 colours of 12 bits
inline constexpr std::size_t kV224PaletteColors = 160;
// The most sets a palette holds: quim gathers no more, and tesh warns about a
// header that claims more.
inline constexpr int kMaxPaletteSets = 10;

struct PaletteHeader {
  std::uint8_t mark = kPaletteMark;
  std::uint8_t bitsPerColor = 12;
  std::uint16_t colorsPerSet = 16;
  std::uint16_t setCount = 1;
};

// The 32 header bytes (magic and reserved fields included).
std::array<std::uint8_t, kPaletteHeaderSize> EncodePaletteHeader(const PaletteHeader& header);

// Decodes the header fields from the first bytes of a file; missing bytes
// read as 0. The magic is not checked here (see HasKissMagic).
PaletteHeader DecodePaletteHeader(std::span<const std::uint8_t> bytes);

// The two bytes of a 12-bit colour.
std::array<std::uint8_t, 2> EncodeColor12(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

}  // namespace kiss

#endif  // KISS_FORMATS_PALETTE_H_
