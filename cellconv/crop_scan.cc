#include "cellconv/crop_scan.h"

#include <cstring>
#include <vector>

namespace kiss::cellconv {
namespace {

constexpr std::int16_t kStartLow = 32767;

// Pixel x of an unpacked or packed row, by depth.
inline int Pixel4(const std::uint8_t* row, int x) {
  const std::uint8_t byte = row[x >> 1];
  return (x & 1) ? (byte & 0x0F) : (byte >> 4);
}
inline int Pixel8(const std::uint8_t* row, int x) { return row[x]; }

// Applies the offset rule to the edges found and derives the size, in
// 16-bit arithmetic as the cell header holds it.
CropBox FinishBox(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom, OffsetRule rule) {
  CropBox box;
  if (rule.fixCorner && rule.outputMode == 2) {
    // The v2.24 cell carries no offset, so the corner is kept by cropping
    // only on the right and at the bottom.
    left = 0;
    top = 0;
  }
  box.left = left;
  box.top = top;
  box.right = right;
  box.bottom = bottom;
  if (rule.fixCorner) {
    box.offsetX = left;
    box.offsetY = top;
  }
  box.width = static_cast<std::int16_t>(right - left + 1);
  box.height = static_cast<std::int16_t>(bottom - top + 1);
  return box;
}

template <int (*PixelAt)(const std::uint8_t*, int)>
CropBox Scan(File& source, const BitmapInfo& bitmap, std::int16_t backgroundIndex, OffsetRule rule,
             std::uint16_t colorCount) {
  const std::size_t rowBytes = BitmapRowBytes(bitmap.bitmapWidth, colorCount);
  // One row of the file at a time: at most 4096 bytes for the widths the
  // run admits. A width of 0 stores rows of no bytes, so nothing is read.
  std::vector<std::uint8_t> row(rowBytes);
  if (rowBytes == 0) return FinishBox(kStartLow, kStartLow, 0, 0, rule);
  const int width = bitmap.bitmapWidth;
  const int background = backgroundIndex;

  std::int16_t left = kStartLow, top = kStartLow, right = 0, bottom = 0;
  // A row of nothing but background, as whole bytes: the first W pixels of a
  // row are its first W (or W / 2) bytes, plus a high nibble for odd 4-bit W.
  const bool fourBit = colorCount == 16;
  const bool canCompare = background >= 0 && background < colorCount;
  const auto backgroundByte = static_cast<std::uint8_t>(fourBit ? background * 0x11 : background);
  const std::size_t wholeBytes = fourBit ? static_cast<std::size_t>(width) / 2 : static_cast<std::size_t>(width);
  const std::vector<std::uint8_t> backgroundRow(wholeBytes, backgroundByte);
  for (int y = bitmap.bitmapHeight - 1; y >= 0; --y) {
    ReadBitmapBytes(source, row.data(), rowBytes);
    if (canCompare && (wholeBytes == 0 || std::memcmp(row.data(), backgroundRow.data(), wholeBytes) == 0) &&
        (!fourBit || (width & 1) == 0 || (row[wholeBytes] >> 4) == background)) {
      continue;
    }
    // The first and last differing pixel within the width decide the row;
    // everything between them cannot move the box.
    int first = 0;
    while (first < width && PixelAt(row.data(), first) == background) ++first;
    if (first == width) continue;
    int last = width - 1;
    while (PixelAt(row.data(), last) == background) --last;
    if (first < left) left = static_cast<std::int16_t>(first);
    if (last > right) right = static_cast<std::int16_t>(last);
    if (y > bottom) bottom = static_cast<std::int16_t>(y);
    if (y < top) top = static_cast<std::int16_t>(y);
  }

  return FinishBox(left, top, right, bottom, rule);
}

}  // namespace

CropBox ScanCropBox4(File& source, const BitmapInfo& bitmap, std::int16_t backgroundIndex, OffsetRule rule) {
  return Scan<Pixel4>(source, bitmap, backgroundIndex, rule, 16);
}

CropBox ScanCropBox8(File& source, const BitmapInfo& bitmap, std::int16_t backgroundIndex, OffsetRule rule) {
  return Scan<Pixel8>(source, bitmap, backgroundIndex, rule, 256);
}

}  // namespace kiss::cellconv
