// The crop scan: the smallest rectangle of a picture holding every pixel
// that differs from the background index, and the cell offset derived from it.
#ifndef KISS_CELLCONV_CROP_SCAN_H_
#define KISS_CELLCONV_CROP_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/host_file.h"
#include "formats/bitmap.h"

namespace kiss::cellconv {

// Edges are inclusive, in picture coordinates (row 0 at the top). When no
// pixel differs from the background the start values remain (left and top
// 32767, right and bottom 0), so width and height come out as -32766, except
// with /F in OutputMode 2, which forces the box to (0, 0)-(0, 0).
struct CropBox {
  std::int16_t left = 0;
  std::int16_t top = 0;
  std::int16_t right = 0;
  std::int16_t bottom = 0;
  std::int16_t offsetX = 0;
  std::int16_t offsetY = 0;
  std::int16_t width = 0;
  std::int16_t height = 0;
};

// How the box becomes the cell's offset: with `fixCorner` (/F) the cell
// keeps its place in the picture, in OutputMode 2 (no offset in the cell) by
// cropping only on the right and at the bottom.
struct OffsetRule {
  bool fixCorner = false;
  std::int16_t outputMode = 4;  // as fitted to the picture
};

// Reads the pixel rows of a 16-colour (4-bit) or 256-colour (8-bit) picture
// from `source`, which stands at the first byte of the pixel data, exactly
// bitmapHeight * row size bytes (none when the height is 0 or less), one row
// at a time, and returns the box of the pixels that differ from
// `backgroundIndex`. `bitmap.bitmapWidth` is at most 4096. Padding positions
// at and beyond the width never count. Returns nothing when the file ends
// (or a read fails) before the pixel rows do; only the padding bytes of the
// last stored row (the top one) may be missing.
std::optional<CropBox> ScanCropBox4(File& source, const BitmapInfo& bitmap, std::int16_t backgroundIndex,
                                    OffsetRule rule);
std::optional<CropBox> ScanCropBox8(File& source, const BitmapInfo& bitmap, std::int16_t backgroundIndex,
                                    OffsetRule rule);

// The next stored row of `rowBytes` bytes from `source`: in place where the
// stream holds it, else read into `spare` (of `rowBytes` bytes). For the top
// row (`topRow`), the last one stored, its padding may be missing and reads
// as 255. Null when the file ends before the row's pixels do or a read fails.
const std::uint8_t* ReadPixelRow(File& source, std::uint8_t* spare, std::size_t rowBytes, const BitmapInfo& bitmap,
                                 bool topRow);

// True when the box holds at least one pixel in each direction.
inline bool HasPixels(const CropBox& box) { return box.width >= 1 && box.height >= 1; }

}  // namespace kiss::cellconv

#endif  // KISS_CELLCONV_CROP_SCAN_H_
