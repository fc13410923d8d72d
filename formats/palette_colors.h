// Reading a whole palette file: the layout it has (either form, see
// palette.h) and its colours as 8-bit red, green and blue.
#ifndef KISS_FORMATS_PALETTE_COLORS_H_
#define KISS_FORMATS_PALETTE_COLORS_H_

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kiss {

struct PaletteLayout {
  bool headerless = false;     // no header: 12-bit colours in sets of 16
  std::uint8_t mark = 0;       // byte 4 of a KiSS/GS file; 0 when headerless
  unsigned bitsPerColor = 12;  // as the header says
  std::uint32_t colorsPerSet = 16;
  // As the header says; for a headerless file its size divided by 32.
  std::uint32_t setCount = 0;
  std::uint32_t headerSize = 0;     // 32 or 0
  std::uint32_t bytesPerColor = 2;  // 2 for exactly 12 bits, else 3
  // headerSize + setCount * colorsPerSet * bytesPerColor: the size the file
  // must have (for a headerless file, a whole number of sets).
  std::uint64_t fileSize = 0;
};

// Returns the layout of a palette whose first bytes are `bytes` (at least 32
// when the file has them; missing bytes read as 0) and whose size is
// `fileSize`: the KiSS/GS form when they begin with the magic, else the
// headerless form. Never fails; the caller checks the mark, the depth, the
// colours per set, the sets and the size.
PaletteLayout ReadPaletteLayout(std::span<const std::uint8_t> bytes, std::uint64_t fileSize);

// True when the colours are of a depth a palette has, 12 or 24 bits: the
// only ones DecodePaletteSet reads. Every headerless layout has it.
bool HasPaletteDepth(const PaletteLayout& layout);

// True when a set holds as many colours as a palette's sets do, 16 or 256.
bool HasPaletteSetSize(const PaletteLayout& layout);

// A colour of 8 bits a component: red, green, blue.
using Rgb8 = std::array<std::uint8_t, 3>;

// The colour of a 12-bit encoding (bytes 0 and 1 as stored), each 4-bit
// component v widened to v * 17, so 0xF gives 0xFF and 0 gives 0.
Rgb8 DecodeColor12(std::uint8_t byte0, std::uint8_t byte1);

// Returns the colorsPerSet colours of set `set` of a palette whose whole
// file is `file`. The caller makes sure that `file` holds layout.fileSize
// bytes and that set < setCount.
std::vector<Rgb8> DecodePaletteSet(std::span<const std::uint8_t> file, const PaletteLayout& layout, std::uint32_t set);

}  // namespace kiss

#endif  // KISS_FORMATS_PALETTE_COLORS_H_
