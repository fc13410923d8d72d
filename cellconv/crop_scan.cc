#include "cellconv/crop_scan.h"

#include <algorithm>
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

// The pixels of one row against the background: whole bytes compared at
// once, the nibbles of a 4-bit row's partial bytes one at a time.
template <int (*PixelAt)(const std::uint8_t*, int)>
class RowTest {
 public:
  RowTest(int background, std::uint16_t colorCount, int width)
      : background_(background),
        fourBit_(colorCount == 16),
        canCompare_(background >= 0 && background < colorCount),
        backgroundRow_(fourBit_ ? (static_cast<std::size_t>(width) + 1) / 2 : static_cast<std::size_t>(width),
                       static_cast<std::uint8_t>(fourBit_ ? background * 0x11 : background)) {}

  // True when pixels `from` to `to` - 1 are all background.
  bool AllBackground(const std::uint8_t* row, int from, int to) const {
    if (from >= to) return true;
    if (!canCompare_) return false;
    if (fourBit_) {
      // The nibbles outside whole bytes, then the bytes between.
      if ((from & 1) != 0 && PixelAt(row, from++) != background_) return false;
      if ((to & 1) != 0 && PixelAt(row, --to) != background_) return false;
      from >>= 1;
      to >>= 1;
    }
    return std::memcmp(row + from, backgroundRow_.data(), static_cast<std::size_t>(to - from)) == 0;
  }

  // The first or last pixel from `from` to `to` - 1 that is not background;
  // there is one.
  int First(const std::uint8_t* row, int from) const {
    while (PixelAt(row, from) == background_) ++from;
    return from;
  }
  int Last(const std::uint8_t* row, int to) const {
    while (PixelAt(row, to - 1) == background_) --to;
    return to - 1;
  }

 private:
  int background_;
  bool fourBit_;
  bool canCompare_;
  std::vector<std::uint8_t> backgroundRow_;
};

template <int (*PixelAt)(const std::uint8_t*, int)>
std::optional<CropBox> Scan(File& source, const BitmapInfo& bitmap, std::int16_t backgroundIndex, OffsetRule rule,
                            std::uint16_t colorCount) {
  const std::size_t rowBytes = BitmapRowBytes(bitmap.bitmapWidth, colorCount);
  // A width of 0 stores rows of no bytes, so nothing is read.
  if (rowBytes == 0) return FinishBox(kStartLow, kStartLow, 0, 0, rule);
  const int width = bitmap.bitmapWidth;
  // Rows are looked at where the file's block holds them; the spare row (at
  // most 4096 bytes for the widths the run admits) takes one that the block
  // does not.
  std::vector<std::uint8_t> spare(rowBytes);
  const RowTest<PixelAt> test(backgroundIndex, colorCount, width);

  std::int16_t left = kStartLow, top = kStartLow, right = 0, bottom = 0;
  for (int y = bitmap.bitmapHeight - 1; y >= 0; --y) {
    const std::uint8_t* row = ReadPixelRow(source, spare.data(), rowBytes, bitmap, y == 0);
    if (row == nullptr) return std::nullopt;
    if (test.AllBackground(row, 0, width)) continue;
    // Only a pixel left of the box or right of it can move an edge: the
    // first differing one from the left, the last from the right. Padding
    // positions at and beyond the width never count.
    const int edge = std::min<int>(left, width);
    if (!test.AllBackground(row, 0, edge)) left = static_cast<std::int16_t>(test.First(row, 0));
    if (!test.AllBackground(row, right + 1, width)) right = static_cast<std::int16_t>(test.Last(row, width));
    if (y > bottom) bottom = static_cast<std::int16_t>(y);
    if (y < top) top = static_cast<std::int16_t>(y);
  }

  return FinishBox(left, top, right, bottom, rule);
}

}  // namespace

const std::uint8_t* ReadPixelRow(File& source, std::uint8_t* spare, std::size_t rowBytes, const BitmapInfo& bitmap,
                                 bool topRow) {
  if (const std::uint8_t* row = source.ReadInPlace(rowBytes)) return row;
  const std::size_t got = source.Read(spare, rowBytes);
  if (got == rowBytes) return spare;
  // Only the top row's padding may be missing: the bytes its pixels use.
  const std::size_t pixelBytes = (std::size_t{bitmap.bitmapWidth} * (bitmap.colorCount == 16 ? 4 : 8) + 7) / 8;
  if (!topRow || got < pixelBytes) return nullptr;
  std::memset(spare + got, kMissingByte, rowBytes - got);
  return spare;
}

std::optional<CropBox> ScanCropBox4(File& source, const BitmapInfo& bitmap, std::int16_t backgroundIndex,
                                    OffsetRule rule) {
  return Scan<Pixel4>(source, bitmap, backgroundIndex, rule, 16);
}

std::optional<CropBox> ScanCropBox8(File& source, const BitmapInfo& bitmap, std::int16_t backgroundIndex,
                                    OffsetRule rule) {
  return Scan<Pixel8>(source, bitmap, backgroundIndex, rule, 256);
}

}  // namespace kiss::cellconv
