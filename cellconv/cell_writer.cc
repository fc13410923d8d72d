#include "cellconv/cell_writer.h"

#include <vector>

#include "cellconv/messages.h"
#include "common/console.h"
#include "formats/bitmap.h"
#include "formats/cell.h"

namespace kiss::cellconv {
namespace {

template <bool kFourBit>
void Extract(File& source, File& rowStore, const BitmapInfo& bitmap, std::int16_t backgroundIndex, const CropBox& box) {
  const std::size_t rowBytes = BitmapRowBytes(bitmap.bitmapWidth, kFourBit ? 16 : 256);
  if (rowBytes == 0 || box.width < 1) return;
  const auto background = static_cast<std::uint8_t>(backgroundIndex);
  // A spare source row for one the file's block does not hold, and one
  // stored row: at most 4096 and 1280 bytes for the pictures and boxes the
  // run admits.
  std::vector<std::uint8_t> spare(rowBytes);
  std::vector<std::uint8_t> stored(static_cast<std::size_t>(box.width));
  // The rows lie bottom-up at the row size apart, so the box's bottom row
  // is the first one read and its top row the last; the rows outside the
  // box are never read.
  const auto rowsBelow = static_cast<std::uint64_t>(bitmap.bitmapHeight - 1 - box.bottom);
  source.Seek(std::uint64_t{bitmap.pixelOffset} + rowBytes * rowsBelow);
  for (int y = box.bottom; y >= box.top; --y) {
    const std::uint8_t* row = ReadBitmapRow(source, spare.data(), rowBytes);
    for (int x = box.left; x <= box.right; ++x) {
      std::uint8_t pixel = row[kFourBit ? x >> 1 : x];
      if (kFourBit) pixel = (x & 1) ? (pixel & 0x0F) : (pixel >> 4);
      // The background and 0 exchanged.
      stored[static_cast<std::size_t>(x - box.left)] = pixel == background ? 0 : pixel == 0 ? background : pixel;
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
