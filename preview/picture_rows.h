// A picture handed over row by row, so that a writer never needs the whole
// canvas in memory: the drawing makes each row when it is asked for.
#ifndef KISS_PREVIEW_PICTURE_ROWS_H_
#define KISS_PREVIEW_PICTURE_ROWS_H_

#include <cstdint>

namespace kiss::preview {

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
};

}  // namespace kiss::preview

#endif  // KISS_PREVIEW_PICTURE_ROWS_H_
