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

int Fail(const char* message) {
  Print(message);
  return 1;
}

}  // namespace

int WriteCell(File& source, const BitmapInfo& bitmap, std::int16_t backgroundIndex, const CropBox& box,
              std::int16_t outputMode, File& cell) {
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
  const bool fourBit = bitmap.colorCount == 16;
  const std::size_t rowBytes = BitmapRowBytes(bitmap.bitmapWidth, fourBit ? 16 : 256);
  if (box.width < 1 || box.height < 1 || rowBytes == 0) return 0;

  const auto background = static_cast<std::uint8_t>(backgroundIndex);
  const auto width = static_cast<std::size_t>(box.width);
  // A spare source row for one the stream's block does not hold, the box's
  // part of a row one byte a pixel, and that part packed: at most 4096,
  // 1280 and 640 bytes for the pictures and boxes the run admits.
  std::vector<std::uint8_t> spare(rowBytes);
  std::vector<std::uint8_t> pixels(width);
  std::vector<std::uint8_t> packed((width + 1) / 2);
  for (int y = box.top; y <= box.bottom; ++y) {
    // The rows lie bottom-up at the row size apart; positions are 64-bit, so
    // pixel data far into a file is read from the right place. Going back
    // through the file a row at a time, the stream's block holds the rows
    // before the one read, so the rows cost a read a block, not a read a row.
    const auto rowsBelow = static_cast<std::uint64_t>(bitmap.bitmapHeight - 1 - y);
    source.Seek(std::uint64_t{bitmap.pixelOffset} + rowBytes * rowsBelow);
    const std::uint8_t* row = ReadPixelRow(source, spare.data(), rowBytes, bitmap, y == 0);
    if (row == nullptr) return Fail(kPixelReadError);
    if (fourBit) {
      UnpackRow4(row, box.left, box.right, background, pixels.data());
    } else {
      UnpackRow8(row, box.left, box.right, background, pixels.data());
    }
    bool written = true;
    if (outputMode == 8) {
      written = cell.Write(pixels.data(), width);
    } else {
      // Two pixels a byte, the left one high; an odd width ends in a low
      // nibble of 0.
      PackCellRow4(pixels.data(), width, packed.data());
      written = cell.Write(packed.data(), packed.size());
    }
    if (!written) return Fail(kConvertError);
  }
  return 0;
}

}  // namespace kiss::cellconv
