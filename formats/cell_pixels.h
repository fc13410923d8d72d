// Reading a whole cell file: the layout its header gives (either form, see
// cell.h) and its pixels as colour indices.
#ifndef KISS_FORMATS_CELL_PIXELS_H_
#define KISS_FORMATS_CELL_PIXELS_H_

#include <cstdint>
#include <span>

namespace kiss {

struct CellLayout {
  bool gsForm = false;        // KiSS/GS (32-byte header) rather than v2.24
  std::uint8_t mark = 0;      // byte 4 of a KiSS/GS file; 0 in the v2.24 form
  unsigned bitsPerPixel = 4;  // as the header says (always 4 in the v2.24 form)
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::int16_t offsetX = 0;  // 0 in the v2.24 form
  std::int16_t offsetY = 0;
  std::uint32_t headerSize = 0;  // 32 or 4
  std::uint32_t rowBytes = 0;    // CellRowBytes(width, bitsPerPixel)
  // headerSize + rowBytes * height: the size the file must have.
  std::uint64_t fileSize = 0;
};

// Returns the layout of a cell whose first bytes are `bytes` (at least 32
// when the file has them; missing bytes read as 0): the KiSS/GS form when
// they begin with the magic, else the v2.24 form. Never fails; the caller
// checks the mark, the depth and the size.
CellLayout ReadCellLayout(std::span<const std::uint8_t> bytes);

// True when the pixels are of a depth a cell has, 4 or 8 bits: the only
// ones DecodeCellRow reads. Every v2.24 layout has it.
bool HasCellDepth(const CellLayout& layout);

// Decodes pixel row `y` (0 at the top) of a cell whose whole file is `file`
// into `indices`, one colour index per pixel, `layout.width` of them. The
// caller makes sure that bitsPerPixel is 4 or 8, that `file` holds
// layout.fileSize bytes, that y < height and that `indices` has room.
void DecodeCellRow(std::span<const std::uint8_t> file, const CellLayout& layout, std::uint32_t y,
                   std::span<std::uint8_t> indices);

}  // namespace kiss

#endif  // KISS_FORMATS_CELL_PIXELS_H_
