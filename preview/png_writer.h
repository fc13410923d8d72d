// PNG output of a picture, 8 bits a sample: a palette of the picture's
// colours when it has at most 256, else RGB or RGBA.
#ifndef KISS_PREVIEW_PNG_WRITER_H_
#define KISS_PREVIEW_PNG_WRITER_H_

#include "common/host_file.h"
#include "preview/drawing.h"
#include "preview/picture_rows.h"

namespace kiss::preview {

// Encodes the picture `rows` gives as PNG, writes it to `file` and closes
// the file. A drawing that lists its colours (PictureRows::Colors) is
// written with that palette, its rows read once as indices. Otherwise a
// picture of at most 256 distinct RGBA values is written with a palette of
// them, any other as RGB when every pixel is opaque, else as RGBA; the rows
// are then read twice, from row 0 down each time: once to count the colours
// (stopping where the answer is known: past 256 colours and a transparent
// pixel), once to write them. A palette comes with a transparency chunk
// when any of its colours is not opaque. Only a few rows are held at a
// time. Returns false for a picture of no pixels or one too big for PNG,
// when compression failed, or when any write or the close failed (a
// kReplace file is then abandoned, leaving the old one).
bool WritePng(PictureRows& rows, File& file);

// The same for a whole picture in memory.
bool WritePng(const Picture& picture, File& file);

}  // namespace kiss::preview

#endif  // KISS_PREVIEW_PNG_WRITER_H_
