/*
 * Draws cells through palettes, and palettes as swatches, in three stages: a plan function
 * measures the picture and tests its size, the cell indices are checked, and a row source then
 * yields one row at a time. PictureOf pulls those rows into a whole picture, while ScaledRows
 * wraps another source to enlarge it on the way. The row sources keep references to the inputs and
 * decode from them on each request, so the cell bytes must stay until the last row is drawn.
 * DrawCells and DrawSwatches use the scale for the size test alone; their pictures come out
 * unscaled.
 */
#include "preview/drawing.h"

#include <algorithm>
#include <cstring>

#include "common/console.h"
#include "preview/messages.h"

namespace kiss::preview {
namespace {

void PutPixel(std::uint8_t* rgba, std::size_t x, const Rgb& color) {
  std::uint8_t* pixel = rgba + x * 4;
  pixel[0] = color[0];
  pixel[1] = color[1];
  pixel[2] = color[2];
  pixel[3] = 0xFF;
}

// Set `set` of every palette a cell of `inputs` draws with, by palette
// number; empty for the others.
std::vector<std::vector<Rgb8>> UsedColors(const Inputs& inputs, std::uint32_t set) {
  std::vector<std::vector<Rgb8>> colors(inputs.palettes.size());
  for (const CellInput& cell : inputs.cells) {
    const PaletteInput& palette = inputs.palettes[cell.palette];
    // An empty entry also means "not decoded yet", so a palette shared by several cells is decoded
    // once.
    if (colors[cell.palette].empty()) colors[cell.palette] = DecodePaletteSet(palette.bytes, palette.layout, set);
  }
  return colors;
}

// A row of `width` pixels, all transparent or all `background`.
void Clear(std::uint8_t* rgba, std::uint32_t width, const std::optional<Rgb>& background) {
  if (!background) {
    std::memset(rgba, 0, std::size_t{width} * 4);
    return;
  }
  for (std::uint32_t x = 0; x < width; ++x) PutPixel(rgba, x, *background);
}

}  // namespace

// Searches the list linearly for each colour and notes its position in the palette's table. A
// palette colour equal to `first` gets entry 0 rather than a second place.
IndexedColors::IndexedColors(const Rgba8& first, const std::vector<std::vector<Rgb8>>& colors)
    : colors_{first}, tables_(colors.size()) {
  for (std::size_t palette = 0; palette < colors.size(); ++palette) {
    std::array<std::uint8_t, 256>& table = tables_[palette];
    // Entries the loop below never reaches, index 0 among them, lead to list entry 0.
    table.fill(0);
    for (std::size_t i = 1; i < colors[palette].size() && i < table.size(); ++i) {
      const Rgba8 rgba = Opaque(colors[palette][i]);
      const auto found = std::find(colors_.begin(), colors_.end(), rgba);
      // A 257th colour would not fit the one-byte table entries. The tables go with the list, so
      // Table must not be called once Colors is empty.
      if (found == colors_.end() && colors_.size() == 256) {
        colors_.clear();
        tables_.clear();
        return;
      }
      // When the colour is new, `found` is the end, and its distance is the position the colour is
      // about to get. This must come before push_back, which may invalidate the iterator.
      table[i] = static_cast<std::uint8_t>(found - colors_.begin());
      if (found == colors_.end()) colors_.push_back(rgba);
    }
  }
}

bool PlanCellCanvas(const Inputs& inputs, unsigned scale, const std::string& outputName, CellCanvas& canvas,
                    Problem& problem) {
  // Left and top start at 0 so that the canvas reaches the origin, but right and bottom start at
  // the minimum so that they follow the cells. A cell 2 wide at -5 gives left -5, right -3 and
  // width 2. Without cells, the difference is INT64_MIN, which still fits and becomes 0 below.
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
  // Written on success too, so callers must go by the return value and not by whether `problem` is
  // filled.
  problem = {outputName, {}, false};
  if (width == 0 || height == 0) {
    problem.what = Format(kNoPixels, static_cast<long long>(width), static_cast<long long>(height));
    return false;
  }
  if (!PictureFits(width, height, scale, problem.what)) return false;
  canvas = {left, top, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
  return true;
}

bool CellIndicesFit(const CellInput& cell, const PaletteInput& palette, std::string& what) {
  const CellLayout& layout = cell.layout;
  // A palette of as many colours as the depth can name takes any index.
  if (HasCellDepth(layout) && palette.layout.colorsPerSet >= (std::uint32_t{1} << layout.bitsPerPixel)) return true;
  std::vector<std::uint8_t> row(layout.width);
  for (std::uint32_t y = 0; y < layout.height; ++y) {
    DecodeCellRow(cell.bytes, layout, y, row);
    for (std::uint32_t x = 0; x < layout.width; ++x) {
      if (row[x] >= palette.layout.colorsPerSet) {
        what = Format(kIndexTooHigh, x, y, row[x], palette.layout.colorsPerSet, palette.name.c_str());
        return false;
      }
    }
  }
  return true;
}

// Each cell's palette number must already be a valid position in `inputs.palettes`; it is not
// tested here.
bool CheckCellIndices(const Inputs& inputs, Problem& problem) {
  for (const CellInput& cell : inputs.cells) {
    std::string what;
    if (!CellIndicesFit(cell, inputs.palettes[cell.palette], what)) {
      problem = {cell.name, what, false};
      return false;
    }
  }
  return true;
}

// Members are initialised in the order they are declared, so `colors_` must stay declared before
// `indexed_`, which reads it.
CellRows::CellRows(const Inputs& inputs, std::uint32_t set, const std::optional<Rgb>& background,
                   const CellCanvas& canvas)
    : inputs_(inputs),
      background_(background),
      canvas_(canvas),
      colors_(UsedColors(inputs, set)),
      indexed_(background ? Opaque(*background) : Rgba8{0, 0, 0, 0}, colors_) {}

template <typename Draw>
void CellRows::DrawCells(std::uint32_t y, Draw draw) {
  const std::int64_t canvasY = canvas_.top + y;
  for (const CellInput& cell : inputs_.cells) {
    const CellLayout& layout = cell.layout;
    // Turns a canvas row into a row of the cell, signed because either offset may be negative.
    // With top at -1, canvas row 0 is row 0 of a cell at -1 and row -1 of a cell at 0, which is
    // skipped.
    const std::int64_t row = canvasY - layout.offsetY;
    if (row < 0 || row >= layout.height) continue;
    // One buffer serves all cells, so `draw` must use the indices before the next cell overwrites
    // them.
    indices_.resize(layout.width);
    DecodeCellRow(cell.bytes, layout, static_cast<std::uint32_t>(row), indices_);
    // Not negative as long as the canvas was planned from these same inputs, since its left is the
    // smallest offset or 0.
    draw(cell, static_cast<std::size_t>(layout.offsetX - canvas_.left));
  }
}

void CellRows::Row(std::uint32_t y, std::uint8_t* rgba) {
  Clear(rgba, canvas_.width, background_);
  DrawCells(y, [&](const CellInput& cell, std::size_t at) {
    const std::vector<Rgb8>& colors = colors_[cell.palette];
    for (std::size_t x = 0; x < indices_.size(); ++x) {
      // Skipping index 0 lets earlier cells show through. The colour lookup has no bounds test and
      // relies on CheckCellIndices.
      if (indices_[x] != 0) PutPixel(rgba, at + x, colors[indices_[x]]);
    }
  });
}

void CellRows::IndexRow(std::uint32_t y, std::uint8_t* indices) {
  // Entry 0 of the list is the background or the transparent colour, so zeroes suit both cases.
  std::memset(indices, 0, canvas_.width);
  DrawCells(y, [&](const CellInput& cell, std::size_t at) {
    const std::array<std::uint8_t, 256>& table = indexed_.Table(cell.palette);
    for (std::size_t x = 0; x < indices_.size(); ++x) {
      if (indices_[x] != 0) indices[at + x] = table[indices_[x]];
    }
  });
}

bool PlanSwatches(const Inputs& inputs, unsigned scale, const std::string& outputName, std::uint32_t& height,
                  Problem& problem) {
  std::int64_t rows = 0;
  for (const PaletteInput& palette : inputs.palettes) {
    // Counts rows of squares: two sets of 16 colours and one more make 3 rows, or 48 pixels, and a
    // set of 256 makes 16 rows.
    rows += std::int64_t{palette.layout.setCount} * (palette.layout.colorsPerSet / kSwatchesPerRow);
  }
  problem = {outputName, {}, false};
  if (!PictureFits(kSwatchSide * kSwatchesPerRow, rows * kSwatchSide, scale, problem.what)) return false;
  height = static_cast<std::uint32_t>(rows * kSwatchSide);
  return true;
}

void SwatchRows::Row(std::uint32_t y, std::uint8_t* rgba) {
  // Which palette, set and first colour the row of squares shows.
  std::uint32_t square = y / kSwatchSide;
  for (const PaletteInput& palette : inputs_.palettes) {
    const std::uint32_t perSet = palette.layout.colorsPerSet / kSwatchesPerRow;
    const std::uint64_t squares = std::uint64_t{palette.layout.setCount} * perSet;
    // Steps past whole palettes. If the first has two rows of squares, y = 40 gives square 2,
    // which becomes 0 in the second. A palette with no rows is passed over here, before the
    // division by `perSet`.
    if (square >= squares) {
      square -= static_cast<std::uint32_t>(squares);
      continue;
    }
    const std::vector<Rgb8> colors = DecodePaletteSet(palette.bytes, palette.layout, square / perSet);
    const std::size_t first = std::size_t{square % perSet} * kSwatchesPerRow;
    for (std::uint32_t x = 0; x < Width(); ++x) PutPixel(rgba, x, colors[first + x / kSwatchSide]);
    return;
  }
}

ScaledRows::ScaledRows(PictureRows& rows, unsigned scale)
    : rows_(rows), scale_(scale), row_(std::size_t{rows.Width()} * 4) {}

void ScaledRows::Row(std::uint32_t y, std::uint8_t* rgba) {
  const std::uint32_t source = y / scale_;
  // The starting value UINT32_MAX stands for no row held yet. At scale 3, rows 0, 1 and 2 share
  // source row 0, which is fetched once if they are asked for in order.
  if (source != rowY_) {
    rows_.Row(source, row_.data());
    rowY_ = source;
  }
  const std::uint32_t width = rows_.Width();
  for (std::uint32_t x = 0; x < width; ++x) {
    for (unsigned k = 0; k < scale_; ++k) std::memcpy(rgba + (std::size_t{x} * scale_ + k) * 4, &row_[x * 4], 4);
  }
}

void ScaledRows::IndexRow(std::uint32_t y, std::uint8_t* indices) {
  const std::uint32_t source = y / scale_;
  // Kept apart from the RGBA cache, so mixing Row and IndexRow calls does not spoil either.
  if (source != indexRowY_) {
    indexRow_.resize(rows_.Width());
    rows_.IndexRow(source, indexRow_.data());
    indexRowY_ = source;
  }
  for (std::uint32_t x = 0; x < rows_.Width(); ++x)
    std::memset(indices + std::size_t{x} * scale_, indexRow_[x], scale_);
}

Picture PictureOf(PictureRows& rows, unsigned channels) {
  Picture picture;
  picture.width = rows.Width();
  picture.height = rows.Height();
  picture.channels = channels;
  const std::size_t width = picture.width;
  picture.pixels.resize(width * picture.height * channels);
  // Four channels are written straight into the picture; the buffer is needed just to drop the
  // alpha.
  std::vector<std::uint8_t> row(channels == 4 ? 0 : width * 4);
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    std::uint8_t* out = &picture.pixels[y * width * channels];
    if (channels == 4) {
      rows.Row(y, out);
      continue;
    }
    rows.Row(y, row.data());
    for (std::size_t x = 0; x < width; ++x) std::memcpy(out + x * 3, &row[x * 4], 3);
  }
  return picture;
}

bool DrawCells(Inputs& inputs, std::uint32_t set, const std::optional<Rgb>& background, unsigned scale,
               const std::string& outputName, Picture& picture, Problem& problem) {
  CellCanvas canvas;
  // The canvas is tested first, so its problem is reported ahead of a bad index. `picture` is left
  // as it was on failure.
  if (!PlanCellCanvas(inputs, scale, outputName, canvas, problem) || !CheckCellIndices(inputs, problem)) return false;
  CellRows rows(inputs, set, background, canvas);
  picture = PictureOf(rows, background ? 3 : 4);
  // Swapping with an empty vector gives up the storage, which clear() need not do. It has to
  // follow PictureOf, because `rows` decodes from these bytes.
  for (CellInput& cell : inputs.cells) std::vector<std::uint8_t>().swap(cell.bytes);
  return true;
}

bool DrawSwatches(const Inputs& inputs, const std::optional<Rgb>& background, unsigned scale,
                  const std::string& outputName, Picture& picture, Problem& problem) {
  std::uint32_t height = 0;
  if (!PlanSwatches(inputs, scale, outputName, height, problem)) return false;
  SwatchRows rows(inputs, height);
  // The background's colour is not drawn, as squares cover the whole width; its presence merely
  // selects RGB.
  picture = PictureOf(rows, background ? 3 : 4);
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
    // Row 0 of each block is already in place, so copying starts at 1.
    for (unsigned k = 1; k < scale; ++k) std::memcpy(out + k * rowBytes, out, rowBytes);
  }
  return scaled;
}

}  // namespace kiss::preview
