// A whole picture in memory handed over as rows.
#ifndef KISS_PREVIEW_PICTURE_AS_ROWS_H_
#define KISS_PREVIEW_PICTURE_AS_ROWS_H_

#include <cstdint>
#include <cstring>

#include "preview/drawing.h"
#include "preview/picture_rows.h"

namespace kiss::preview {

// The rows of `picture`, which must outlive this; an RGB picture's pixels
// come out opaque.
class PictureAsRows : public PictureRows {
 public:
  explicit PictureAsRows(const Picture& picture) : picture_(picture) {}

  std::uint32_t Width() const override { return picture_.width; }
  std::uint32_t Height() const override { return picture_.height; }

  void Row(std::uint32_t y, std::uint8_t* rgba) override {
    const std::size_t width = picture_.width;
    const std::uint8_t* row = picture_.pixels.data() + std::size_t{y} * width * picture_.channels;
    if (picture_.channels == 4) {
      std::memcpy(rgba, row, width * 4);
      return;
    }
    for (std::size_t x = 0; x < width; ++x, row += 3, rgba += 4) {
      rgba[0] = row[0];
      rgba[1] = row[1];
      rgba[2] = row[2];
      rgba[3] = 255;
    }
  }

 private:
  const Picture& picture_;
};

}  // namespace kiss::preview

#endif  // KISS_PREVIEW_PICTURE_AS_ROWS_H_
