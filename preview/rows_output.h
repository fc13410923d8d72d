// Where a picture given row by row goes out: a PNG file or the terminal.
// Both go through the whole-picture writers for now, the rows gathered into
// one Picture first; a writer that takes the rows as they come replaces
// them here, and nowhere else.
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
// opaque, else RGBA. Returns false as WritePng does.
bool WritePngRows(PictureRows& rows, File& file);

// The terminal text of `rows`, as DrawOnTerminal draws a picture.
std::string DrawRowsOnTerminal(PictureRows& rows, std::uint32_t step, const std::optional<Rgb>& background);

}  // namespace kiss::preview

#endif  // KISS_PREVIEW_ROWS_OUTPUT_H_
