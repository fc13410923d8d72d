// A picture handed over row by row, so that a writer never needs the whole
// canvas in memory: the drawing makes each row when it is asked for.
#ifndef KISS_PREVIEW_PICTURE_ROWS_H_
#define KISS_PREVIEW_PICTURE_ROWS_H_

#include <array>
#include <cstdint>
#include <span>

namespace kiss::preview {

// Red, green, blue and alpha.
using Rgba8 = std::array<std::uint8_t, 4>;

class PictureRows {
 public:
  virtual ~PictureRows() = default;

  virtual std::uint32_t Width() const = 0;
  virtual std::uint32_t Height() const = 0;

  // Fills `rgba` (Width() * 4 bytes) with row `y`, 0 at the top: red, green,
  // blue and alpha (0 or 255) a pixel. Rows are asked for top first; a writer
  // may go over them again from row 0 (a first pass that looks at the
  // colours, then one that writes them), and a pass may stop short of the
  // last row. The terminal drawing skips rows: every step-th is asked for.
  virtual void Row(std::uint32_t y, std::uint8_t* rgba) = 0;

  // A drawing through palettes knows before its first row every colour a
  // pixel can take. When they are at most 256, it lists them here, each
  // once, and IndexRow gives a row as indices into that list: what an
  // indexed PNG holds, without a look-up of every pixel's colour. Empty when
  // the drawing has no such list; the list may hold colours no pixel takes.
  virtual std::span<const Rgba8> Colors() const { return {}; }

  // Fills `indices` (Width() bytes) with row `y` as indices into Colors(),
  // the same pixels Row gives; asked for only when Colors() is not empty,
  // in the order Row is.
  virtual void IndexRow(std::uint32_t /*y*/, std::uint8_t* /*indices*/) {}
};

}  // namespace kiss::preview

#endif  // KISS_PREVIEW_PICTURE_ROWS_H_
