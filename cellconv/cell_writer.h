// The second half of a conversion: the boxed pixels of the picture go into
// the row store, a work file beside the source, and from there, rows
// reversed, into the cell file.
//
// Row store layout: one byte per pixel, no header, no separators. Stored row
// k (from 0) is picture row bottom - k and starts at byte k * width, so the
// rows lie bottom-up as in the BMP file and the store is width * height
// bytes long. The background index and index 0 are exchanged on the way in.
#ifndef KISS_CELLCONV_CELL_WRITER_H_
#define KISS_CELLCONV_CELL_WRITER_H_

#include <cstdint>

#include "cellconv/crop_scan.h"
#include "common/host_file.h"
#include "formats/bitmap.h"

namespace kiss::cellconv {

// Reads the pixel rows of the box's rows of a 16-colour (4-bit) or
// 256-colour (8-bit) picture from `source`, from where the row size rule
// puts them after `bitmap.pixelOffset`, and writes the pixels inside `box`
// (at least 1 x 1 and inside the picture), `backgroundIndex` (0 to the
// highest index) and 0 exchanged, to `rowStore`, empty and at position 0.
// `bitmap.bitmapWidth` is at most 4096. Bytes beyond the end of the source
// read as 255, as they do when every row is read in turn. Neither reads nor
// writes are tested: a row store that does not take its bytes ends early,
// which WriteCell then meets.
void ExtractRows4(File& source, File& rowStore, const BitmapInfo& bitmap, std::int16_t backgroundIndex,
                  const CropBox& box);
void ExtractRows8(File& source, File& rowStore, const BitmapInfo& bitmap, std::int16_t backgroundIndex,
                  const CropBox& box);

// Writes the cell to the empty stream `cell`: the 4-byte v2.24 header when
// `outputMode` is 2, else the 32-byte KiSS/GS header (8 bits per pixel when
// `outputMode` is 8, else 4), then the rows top-down, read from `rowStore`
// with one seek per row. Returns 0 when every pixel was read and written;
// returns 1 after printing " File convert error\n" when the row store ended
// early or failed, or the cell refused a pixel byte. The cell then holds the
// header, the rows before the failing one and the bytes of that row made
// from the pixels read before the failure. Header writes and seeks are not
// tested here; the caller's checked Close() of the cell catches what they
// lose.
int WriteCell(File& rowStore, File& cell, const CropBox& box, std::int16_t outputMode);

}  // namespace kiss::cellconv

#endif  // KISS_CELLCONV_CELL_WRITER_H_
