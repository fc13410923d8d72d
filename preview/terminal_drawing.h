// Drawing a picture on a terminal: two pixel rows a text line, with the
// half-block characters and 24-bit colour escapes.
#ifndef KISS_PREVIEW_TERMINAL_DRAWING_H_
#define KISS_PREVIEW_TERMINAL_DRAWING_H_

#include <cstdint>
#include <optional>
#include <string>

#include "common/host_file.h"
#include "preview/drawing.h"
#include "preview/picture_rows.h"

namespace kiss::preview {

// The smallest whole k for which every k-th column of a picture `width`
// pixels wide fits in `columns` columns; 1 when `columns` is 0 (not a
// terminal) or the picture fits.
std::uint32_t SamplingStep(std::uint32_t width, int columns);

// Draws every `step`-th pixel of every `step`-th row of the picture `rows`
// gives onto `out`, a line at a time, then closes `out`. Each line shows two
// pixel rows: U+2580 (upper half) in the upper pixel's colour over the lower
// one's as background, or U+2584 (lower half) when only the lower pixel is
// opaque, or a space on the default background when neither is. A
// transparent half takes the terminal's default colour (ESC[39m, ESC[49m);
// an odd last row's lower half is transparent, or `background` when given.
// Colour escapes are given only where the colour changes; every line ends
// with ESC[0m and a newline. Memory stays that of one line and two rows: the
// buffers are made before the first line goes out. Returns false, having
// written nothing, for a step of 0 or lines too long to hold, and false when
// a write or the close failed.
bool DrawOnTerminal(PictureRows& rows, std::uint32_t step, const std::optional<Rgb>& background, File& out);

// The text the same drawing of a whole picture gives.
std::string DrawOnTerminal(const Picture& picture, std::uint32_t step, const std::optional<Rgb>& background);

}  // namespace kiss::preview

#endif  // KISS_PREVIEW_TERMINAL_DRAWING_H_
