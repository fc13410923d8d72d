#include "cellconv/cell_writer.h"

#include <array>
#include <vector>

#include "cellconv/messages.h"
#include "common/console.h"
#include "formats/bitmap.h"
#include "formats/cell.h"

namespace kiss::cellconv {
namespace {

// Index exchange as a table: the background becomes 0 and 0 the background;
// with background 0 it is the identity.
std::array<std::uint8_t, 256> ExchangeTable(std::int16_t backgroundIndex) {
  std::array<std::uint8_t, 256> table;
  for (int i = 0; i < 256; ++i) table[i] = static_cast<std::uint8_t>(i);
  const auto background = static_cast<std::uint8_t>(backgroundIndex);
  table[background] = 0;
  table[0] = background;
  return table;
}

template <bool kFourBit>
void Extract(File& source, File& rowStore, const BitmapInfo& bitmap, std::int16_t backgroundIndex, const CropBox& box) {
  const std::size_t rowBytes = BitmapRowBytes(bitmap.bitmapWidth, kFourBit ? 16 : 256);
  const std::array<std::uint8_t, 256> exchange = ExchangeTable(backgroundIndex);
  // One source row and one stored row: at most 4096 and 1280 bytes for the
  // pictures and boxes the run admits.
  std::vector<std::uint8_t> row(rowBytes);
  std::vector<std::uint8_t> stored(box.width > 0 ? static_cast<std::size_t>(box.width) : 0);
  if (rowBytes == 0 || stored.empty()) return;
  for (int y = bitmap.bitmapHeight - 1; y >= 0; --y) {
    // Every row is read in full, also those outside the box, so that the
    // next row starts where the row size rule says.
    ReadBitmapBytes(source, row.data(), rowBytes);
    if (y < box.top || y > box.bottom) continue;
    for (int x = box.left; x <= box.right; ++x) {
      int pixel = row[kFourBit ? x >> 1 : x];
      if (kFourBit) pixel = (x & 1) ? (pixel & 0x0F) : (pixel >> 4);
      stored[static_cast<std::size_t>(x - box.left)] = exchange[pixel];
    }
    rowStore.Write(stored.data(), stored.size());
  }
}

int ConvertError() {
  Print(kConvertError);
  return 1;
}

}  // namespace

void ExtractRows4(File& source, File& rowStore, const BitmapInfo& bitmap, std::int16_t backgroundIndex,
                  const CropBox& box) {
  Extract<true>(source, rowStore, bitmap, backgroundIndex, box);
}

void ExtractRows8(File& source, File& rowStore, const BitmapInfo& bitmap, std::int16_t backgroundIndex,
                  const CropBox& box) {
  Extract<false>(source, rowStore, bitmap, backgroundIndex, box);
}

int WriteCell(File& rowStore, File& cell, const CropBox& box, std::int16_t outputMode) {
  CellHeader header;
  header.bitsPerPixel = outputMode == 8 ? 8 : 4;
  header.width = static_cast<std::uint16_t>(box.width);
  header.height = static_cast<std::uint16_t>(box.height);
  header.offsetX = box.offsetX;
  header.offsetY = box.offsetY;
  CellHeaderV224 headerV224;
  headerV224.width = header.width;
  headerV224.height = header.height;
  if (outputMode == 2) {
    const auto bytes = EncodeCellHeaderV224(headerV224);
    cell.Write(bytes.data(), bytes.size());
  } else {
    const auto bytes = EncodeCellHeader(header);
    cell.Write(bytes.data(), bytes.size());
  }
  if (box.width < 1 || box.height < 1) return 0;

  const auto width = static_cast<std::uint32_t>(box.width);
  const auto height = static_cast<std::uint32_t>(box.height);
  std::vector<std::uint8_t> pixels(width);
  std::vector<std::uint8_t> packed((width + 1) / 2);
  for (std::uint32_t r = 0; r < height; ++r) {
    // The cell is top-down, the store bottom-up: output row r is stored row
    // height - 1 - r. Positions are 32-bit, so stores beyond 64 KiB work.
    rowStore.Seek(width * (height - 1 - r));
    const std::size_t got = rowStore.Read(pixels.data(), width);
    const bool complete = got == width;
    if (outputMode == 8) {
      // Byte for byte: the pixels read before a failure are still written.
      if (got > 0 && !cell.Write(pixels.data(), got)) return ConvertError();
    } else {
      // Two pixels a byte, the left one high. A pair whose right pixel could
      // not be read is never written; an odd width ends in a low nibble of 0.
      const std::size_t bytes = complete ? packed.size() : got / 2;
      for (std::size_t i = 0; i < bytes; ++i) {
        const std::size_t x = 2 * i;
        const std::uint8_t right = x + 1 < width ? pixels[x + 1] & 0x0F : 0;
        packed[i] = static_cast<std::uint8_t>(((pixels[x] & 0x0F) << 4) | right);
      }
      if (bytes > 0 && !cell.Write(packed.data(), bytes)) return ConvertError();
    }
    if (!complete) return ConvertError();
  }
  return 0;
}

}  // namespace kiss::cellconv
