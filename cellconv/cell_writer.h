// The second half of a conversion: the boxed pixels of the picture, read
// again from the source a row at a time from the box's top row down, go
// straight into the cell. Nothing of the run is stored outside it: the only
// rows held are those the source's stream holds and the one being written.
#ifndef KISS_CELLCONV_CELL_WRITER_H_
#define KISS_CELLCONV_CELL_WRITER_H_

#include <cstdint>

#include "cellconv/crop_scan.h"
#include "common/host_file.h"
#include "formats/bitmap.h"

namespace kiss::cellconv {

// Writes the cell of the pixels inside `box` (at least 1 x 1 and inside the
// picture) of a 16-colour (4-bit) or 256-colour (8-bit) picture to the empty
// stream `cell`: the 4-byte v2.24 header when `outputMode` is 2, else the
// 32-byte KiSS/GS header (8 bits per pixel when `outputMode` is 8, else 4),
// then the rows top-down, `backgroundIndex` (0 to the highest index) and 0
// exchanged. Each row is read from `source` where the row size rule puts it
// after `bitmap.pixelOffset`; `bitmap.bitmapWidth` is at most 4096. Returns
// 0 when every pixel was read and written; returns 1 after printing " File
// read error\n" when the source ends before a row of the box (the top row's
// padding excepted) or a read fails, and after " File convert error\n" when
// the cell refused a pixel byte. The cell then holds the header and the rows
// before the failing one. Header writes and seeks are not tested here; the
// caller's checked Close() of the cell catches what they lose.
int WriteCell(File& source, const BitmapInfo& bitmap, std::int16_t backgroundIndex, const CropBox& box,
              std::int16_t outputMode, File& cell);

}  // namespace kiss::cellconv

#endif  // KISS_CELLCONV_CELL_WRITER_H_
