/*
 * Turns the header of either cell form into one layout and uses it to find and unpack pixel rows.
 * ReadCellLayout accepts any header, so callers must check the result before they pass it to
 * DecodeCellRow.
 */
#include "formats/cell_pixels.h"

#include <algorithm>

#include "formats/cell.h"

namespace kiss {

CellLayout ReadCellLayout(std::span<const std::uint8_t> bytes) {
  CellLayout layout;
  layout.gsForm = HasKissMagic(bytes);
  if (layout.gsForm) {
    const CellHeader header = DecodeCellHeader(bytes);
    layout.mark = header.mark;
    layout.bitsPerPixel = header.bitsPerPixel;
    layout.width = header.width;
    layout.height = header.height;
    layout.offsetX = header.offsetX;
    layout.offsetY = header.offsetY;
    layout.headerSize = kCellHeaderSize;
  } else {
    // Mark, depth and offsets keep their defaults, as this form does not store them.
    const CellHeaderV224 header = DecodeCellHeaderV224(bytes);
    layout.width = header.width;
    layout.height = header.height;
    layout.headerSize = kCellHeaderV224Size;
  }
  // Needs the depth set above. A 5 x 3 KiSS/GS cell at 4 bits has 3-byte rows and a fileSize of 32
  // + 3 * 3 = 41.
  layout.rowBytes = CellRowBytes(layout.width, layout.bitsPerPixel);
  // 65535 rows of 65535 bytes fit easily in 64 bits.
  layout.fileSize = layout.headerSize + std::uint64_t{layout.rowBytes} * layout.height;
  return layout;
}

bool HasCellDepth(const CellLayout& layout) { return layout.bitsPerPixel == 4 || layout.bitsPerPixel == 8; }

void DecodeCellRow(std::span<const std::uint8_t> file, const CellLayout& layout, std::uint32_t y,
                   std::span<std::uint8_t> indices) {
  const std::span<const std::uint8_t> row =
      file.subspan(layout.headerSize + std::uint64_t{layout.rowBytes} * y, layout.rowBytes);
  if (layout.bitsPerPixel == 8) {
    std::copy_n(row.begin(), layout.width, indices.begin());
    return;
  }
  // Two pixels a byte, the left one in the high nibble.
  for (std::uint32_t x = 0; x < layout.width; ++x) {
    const std::uint8_t byte = row[x / 2];
    // With width 5, pixel 4 is the high nibble of row[2]; the low nibble there is never used.
    indices[x] = (x % 2 == 0) ? static_cast<std::uint8_t>(byte >> 4) : static_cast<std::uint8_t>(byte & 0x0F);
  }
}

}  // namespace kiss
