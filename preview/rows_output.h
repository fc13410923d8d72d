// Where a picture given row by row goes out: a PNG file or the terminal.
// The PNG is streamed a row at a time (no filter, zlib's deflate), so that
// a large canvas is never held whole; the terminal drawing gathers the rows
// into one Picture first. Writers of the rows as they come replace both
// here, and nowhere else.
#ifndef KISS_PREVIEW_ROWS_OUTPUT_H_
#define KISS_PREVIEW_ROWS_OUTPUT_H_

#include <cstdint>
#include <optional>
#include <string>

#include "common/host_file.h"
#include "preview/drawing.h"
#include "preview/picture_rows.h"

namespace kiss::preview {

// Writes `rows` as a PNG to `file`, then closes it: RGB when every pixel is
// opaque, else RGBA (a first pass over the rows tells). Returns false when
// any write or the close failed (a kReplace file is then abandoned, leaving
// the old one).
bool WritePngRows(PictureRows& rows, File& file);

// The terminal text of `rows`, as DrawOnTerminal draws a picture.
std::string DrawRowsOnTerminal(PictureRows& rows, std::uint32_t step, const std::optional<Rgb>& background);

}  // namespace kiss::preview

#endif  // KISS_PREVIEW_ROWS_OUTPUT_H_
