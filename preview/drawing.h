// Drawing cells through their palettes, and palettes as swatches, into a
// picture of 8-bit channels.
#ifndef KISS_PREVIEW_DRAWING_H_
#define KISS_PREVIEW_DRAWING_H_

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "preview/inputs.h"

namespace kiss::preview {

using Rgb = std::array<std::uint8_t, 3>;

// Rows top first, no padding; 4 channels (RGBA, alpha 0 or 255) or 3 (RGB).
struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  unsigned channels = 4;
  std::vector<std::uint8_t> pixels;
};

// The side of one swatch square, and the squares in a row.
inline constexpr std::uint32_t kSwatchSide = 16;
inline constexpr std::uint32_t kSwatchesPerRow = 16;

// Draws every cell of `inputs` in order, each at its offset, through set
// `set` of its palette, over a canvas reaching from (min(0, left edges),
// min(0, top edges)) to the largest right and bottom edges. Index 0 and
// what no cell covers are transparent, or `background` when given (then the
// picture is RGB). Frees each cell's bytes once drawn. The caller has
// checked the set (CheckSet). Returns false with `problem` filled for a
// pixel index beyond its palette's colours, a canvas of no pixels or one too
// big for `scale`; `outputName` names the picture in those last two.
bool DrawCells(Inputs& inputs, std::uint32_t set, const std::optional<Rgb>& background, unsigned scale,
               const std::string& outputName, Picture& picture, Problem& problem);

// Draws every set of every palette in order as rows of 16 squares of 16 x 16
// pixels, 256 pixels wide, colour 0 included. Returns false with `problem`
// filled when the picture would be too big for `scale`.
bool DrawSwatches(const Inputs& inputs, const std::optional<Rgb>& background, unsigned scale,
                  const std::string& outputName, Picture& picture, Problem& problem);

// Returns `picture` with every pixel made `scale` x `scale` pixels.
Picture ScalePicture(const Picture& picture, unsigned scale);

}  // namespace kiss::preview

#endif  // KISS_PREVIEW_DRAWING_H_
