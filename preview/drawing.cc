#include "preview/drawing.h"

#include <algorithm>
#include <cstring>

#include "common/console.h"
#include "preview/messages.h"

namespace kiss::preview {
namespace {

// An empty picture of `width` x `height`: transparent, or `background`.
Picture BlankPicture(std::uint32_t width, std::uint32_t height, const std::optional<Rgb>& background) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.channels = background ? 3 : 4;
  const std::size_t count = std::size_t{width} * height;
  if (!background) {
    picture.pixels.assign(count * 4, 0);
    return picture;
  }
  picture.pixels.resize(count * 3);
  for (std::size_t i = 0; i < count; ++i) std::memcpy(&picture.pixels[i * 3], background->data(), 3);
  return picture;
}

void PutPixel(Picture& picture, std::size_t index, const Rgb& color) {
  std::uint8_t* pixel = &picture.pixels[index * picture.channels];
  pixel[0] = color[0];
  pixel[1] = color[1];
  pixel[2] = color[2];
  if (picture.channels == 4) pixel[3] = 0xFF;
}

}  // namespace

bool DrawCells(Inputs& inputs, std::uint32_t set, const std::optional<Rgb>& background, unsigned scale,
               const std::string& outputName, Picture& picture, Problem& problem) {
  std::int64_t left = 0;
  std::int64_t top = 0;
  std::int64_t right = INT64_MIN;
  std::int64_t bottom = INT64_MIN;
  for (const CellInput& cell : inputs.cells) {
    left = std::min<std::int64_t>(left, cell.layout.offsetX);
    top = std::min<std::int64_t>(top, cell.layout.offsetY);
    right = std::max<std::int64_t>(right, std::int64_t{cell.layout.offsetX} + cell.layout.width);
    bottom = std::max<std::int64_t>(bottom, std::int64_t{cell.layout.offsetY} + cell.layout.height);
  }
  const std::int64_t width = std::max<std::int64_t>(0, right - left);
  const std::int64_t height = std::max<std::int64_t>(0, bottom - top);
  problem = {outputName, {}, false};
  if (width == 0 || height == 0) {
    problem.what = Format(kNoPixels, static_cast<long long>(width), static_cast<long long>(height));
    return false;
  }
  if (!PictureFits(width, height, scale, problem.what)) return false;
  picture = BlankPicture(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), background);

  std::vector<std::vector<Rgb8>> colors(inputs.palettes.size());
  std::vector<std::uint8_t> row;
  for (CellInput& cell : inputs.cells) {
    const PaletteInput& palette = inputs.palettes[cell.palette];
    std::vector<Rgb8>& setColors = colors[cell.palette];
    if (setColors.empty()) setColors = DecodePaletteSet(palette.bytes, palette.layout, set);
    const CellLayout& layout = cell.layout;
    row.resize(layout.width);
    const std::size_t x0 = static_cast<std::size_t>(layout.offsetX - left);
    const std::size_t y0 = static_cast<std::size_t>(layout.offsetY - top);
    for (std::uint32_t y = 0; y < layout.height; ++y) {
      DecodeCellRow(cell.bytes, layout, y, row);
      const std::size_t start = (y0 + y) * picture.width + x0;
      for (std::uint32_t x = 0; x < layout.width; ++x) {
        const std::uint8_t index = row[x];
        if (index >= palette.layout.colorsPerSet) {
          problem = {cell.name, Format(kIndexTooHigh, x, y, index, palette.layout.colorsPerSet, palette.name.c_str()),
                     false};
          return false;
        }
        if (index != 0) PutPixel(picture, start + x, setColors[index]);
      }
    }
    std::vector<std::uint8_t>().swap(cell.bytes);
  }
  return true;
}

bool DrawSwatches(const Inputs& inputs, const std::optional<Rgb>& background, unsigned scale,
                  const std::string& outputName, Picture& picture, Problem& problem) {
  std::int64_t rows = 0;
  for (const PaletteInput& palette : inputs.palettes) {
    rows += std::int64_t{palette.layout.setCount} * (palette.layout.colorsPerSet / kSwatchesPerRow);
  }
  problem = {outputName, {}, false};
  const std::int64_t width = kSwatchSide * kSwatchesPerRow;
  if (!PictureFits(width, rows * kSwatchSide, scale, problem.what)) return false;
  picture = BlankPicture(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(rows * kSwatchSide), background);
  std::size_t y = 0;
  for (const PaletteInput& palette : inputs.palettes) {
    for (std::uint32_t set = 0; set < palette.layout.setCount; ++set) {
      const std::vector<Rgb8> colors = DecodePaletteSet(palette.bytes, palette.layout, set);
      for (std::size_t first = 0; first < colors.size(); first += kSwatchesPerRow) {
        for (std::size_t line = 0; line < kSwatchSide; ++line, ++y) {
          for (std::size_t x = 0; x < picture.width; ++x) {
            PutPixel(picture, y * picture.width + x, colors[first + x / kSwatchSide]);
          }
        }
      }
    }
  }
  return true;
}

Picture ScalePicture(const Picture& picture, unsigned scale) {
  Picture scaled;
  scaled.width = picture.width * scale;
  scaled.height = picture.height * scale;
  scaled.channels = picture.channels;
  scaled.pixels.resize(std::size_t{scaled.width} * scaled.height * scaled.channels);
  const std::size_t channels = picture.channels;
  const std::size_t rowBytes = std::size_t{scaled.width} * channels;
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    std::uint8_t* out = &scaled.pixels[std::size_t{y} * scale * rowBytes];
    const std::uint8_t* in = &picture.pixels[std::size_t{y} * picture.width * channels];
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      for (unsigned k = 0; k < scale; ++k) {
        std::memcpy(out + (std::size_t{x} * scale + k) * channels, in + std::size_t{x} * channels, channels);
      }
    }
    for (unsigned k = 1; k < scale; ++k) std::memcpy(out + k * rowBytes, out, rowBytes);
  }
  return scaled;
}

}  // namespace kiss::preview
