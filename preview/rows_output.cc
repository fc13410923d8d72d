#include "preview/rows_output.h"

#include "preview/png_writer.h"
#include "preview/terminal_drawing.h"

namespace kiss::preview {
namespace {

// The rows as one picture, three channels when every alpha is 255.
Picture Gather(PictureRows& rows) {
  Picture picture;
  picture.width = rows.Width();
  picture.height = rows.Height();
  const std::size_t rowBytes = std::size_t{picture.width} * 4;
  picture.pixels.resize(rowBytes * picture.height);
  bool opaque = true;
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    std::uint8_t* row = &picture.pixels[y * rowBytes];
    rows.Row(y, row);
    for (std::size_t x = 3; x < rowBytes; x += 4) opaque = opaque && row[x] == 0xFF;
  }
  if (!opaque) return picture;
  const std::size_t count = std::size_t{picture.width} * picture.height;
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t c = 0; c < 3; ++c) picture.pixels[i * 3 + c] = picture.pixels[i * 4 + c];
  }
  picture.pixels.resize(count * 3);
  picture.channels = 3;
  return picture;
}

}  // namespace

bool WritePngRows(PictureRows& rows, File& file) { return WritePng(Gather(rows), file); }

std::string DrawRowsOnTerminal(PictureRows& rows, std::uint32_t step, const std::optional<Rgb>& background) {
  return DrawOnTerminal(Gather(rows), step, background);
}

}  // namespace kiss::preview
