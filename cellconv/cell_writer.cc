#include "cellconv/cell_writer.h"

#include <array>
#include <cstring>
#include <vector>

#include "cellconv/messages.h"
#include "common/console.h"
#include "formats/bitmap.h"
#include "formats/cell.h"

namespace kiss::cellconv {
namespace {

// Rows are converted in runs of a fixed length through arrays of their own,
// which the compiler does in vector registers; the rest pixel by pixel.
constexpr std::size_t kRun = 16;

// The background and 0 exchanged: the background becomes 0 and 0 the
// background; with background 0 nothing changes.
inline std::uint8_t Exchanged(std::uint8_t pixel, std::uint8_t background) {
  return pixel == background ? 0 : pixel == 0 ? background : pixel;
}

// The pixels `left` to `right` of a source row, exchanged, one byte each.
void UnpackRow8(const std::uint8_t* row, int left, int right, std::uint8_t background, std::uint8_t* out) {
  const std::uint8_t* in = row + left;
  std::size_t count = static_cast<std::size_t>(right - left + 1);
  for (; count >= kRun; count -= kRun, in += kRun, out += kRun) {
    std::array<std::uint8_t, kRun> run;
    std::memcpy(run.data(), in, kRun);
    for (std::uint8_t& pixel : run) pixel = Exchanged(pixel, background);
    std::memcpy(out, run.data(), kRun);
  }
  for (std::size_t i = 0; i < count; ++i) out[i] = Exchanged(in[i], background);
}

// The same for two pixels a byte, the left one high.
void UnpackRow4(const std::uint8_t* row, int left, int right, std::uint8_t background, std::uint8_t* out) {
  const std::uint8_t* in = row + (left >> 1);
  int x = left;
  if ((x & 1) != 0) {
    *out++ = Exchanged(*in++ & 0x0F, background);
    ++x;
  }
  for (; right - x + 1 >= static_cast<int>(2 * kRun); x += 2 * kRun, in += kRun, out += 2 * kRun) {
    std::array<std::uint8_t, kRun> bytes;
    std::array<std::uint8_t, 2 * kRun> run;
    std::memcpy(bytes.data(), in, kRun);
    for (std::size_t k = 0; k < kRun; ++k) {
      run[2 * k] = Exchanged(bytes[k] >> 4, background);
      run[2 * k + 1] = Exchanged(bytes[k] & 0x0F, background);
    }
    std::memcpy(out, run.data(), run.size());
  }
  for (; x < right; x += 2) {
    *out++ = Exchanged(*in >> 4, background);
    *out++ = Exchanged(*in++ & 0x0F, background);
  }
  if (x == right) *out = Exchanged(*in >> 4, background);
}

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
    if (kFourBit) {
      UnpackRow4(row, box.left, box.right, background, stored.data());
    } else {
      UnpackRow8(row, box.left, box.right, background, stored.data());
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
    // In place where the store's block holds the whole row; a short row is
    // read into `pixels`.
    const std::uint8_t* row = rowStore.ReadInPlace(width);
    std::size_t got = width;
    if (row == nullptr) {
      got = rowStore.Read(pixels.data(), width);
      row = pixels.data();
    }
    const bool complete = got == width;
    if (outputMode == 8) {
      // Byte for byte: the pixels read before a failure are still written.
      if (got > 0 && !cell.Write(row, got)) return ConvertError();
    } else {
      // Two pixels a byte, the left one high. A pair whose right pixel could
      // not be read is never written; an odd width ends in a low nibble of 0.
      std::size_t bytes = got / 2;
      PackCellRow4(row, 2 * bytes, packed.data());
      if (complete && (width & 1) != 0) packed[bytes++] = static_cast<std::uint8_t>((row[width - 1] & 0x0F) << 4);
      if (bytes > 0 && !cell.Write(packed.data(), bytes)) return ConvertError();
    }
    if (!complete) return ConvertError();
  }
  return 0;
}

}  // namespace kiss::cellconv
