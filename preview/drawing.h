// Drawing cells through their palettes, and palettes as swatches, a row at
// a time or into a whole picture of 8-bit channels.
#ifndef KISS_PREVIEW_DRAWING_H_
#define KISS_PREVIEW_DRAWING_H_

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "preview/inputs.h"
#include "preview/picture_rows.h"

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

// The canvas the cells of a run are drawn on: from (left, top) in the cells'
// own coordinates, width x height pixels.
struct CellCanvas {
  std::int64_t left = 0;
  std::int64_t top = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// `color` as an opaque RGBA colour.
inline Rgba8 Opaque(const Rgb8& color) { return {color[0], color[1], color[2], 0xFF}; }

// The colours of a drawing through palettes as one list (what
// PictureRows::Colors gives): `first` at index 0, for index 0 of a cell and
// what no cell covers, then colours 1 on of each palette in turn, each
// colour once. `colors` holds a palette's colours by palette number, empty
// for a palette the drawing does not use. Past 256 colours there is no list.
class IndexedColors {
 public:
  IndexedColors(const Rgba8& first, const std::vector<std::vector<Rgb8>>& colors);

  // The list; empty when the colours are more than 256.
  std::span<const Rgba8> Colors() const { return colors_; }
  // From a pixel index of a cell through palette `palette` to the list's.
  const std::array<std::uint8_t, 256>& Table(std::size_t palette) const { return tables_[palette]; }

 private:
  std::vector<Rgba8> colors_;
  std::vector<std::array<std::uint8_t, 256>> tables_;  // by palette number
};

// Finds the canvas of the cells of `inputs`: from (min(0, left edges),
// min(0, top edges)) to the largest right and bottom edges. Returns false
// with `problem` filled, naming `outputName`, for a canvas of no pixels or
// one too big for `scale`.
bool PlanCellCanvas(const Inputs& inputs, unsigned scale, const std::string& outputName, CellCanvas& canvas,
                    Problem& problem);

// Tests every pixel index of `cell` against the colours per set of
// `palette`. Returns false with `what` filled at the first beyond.
bool CellIndicesFit(const CellInput& cell, const PaletteInput& palette, std::string& what);

// The same for every cell of `inputs`, in order, with its palette; returns
// false with `problem` filled, naming the cell, at the first beyond.
bool CheckCellIndices(const Inputs& inputs, Problem& problem);

// The cells of `inputs` drawn in order (a later one over an earlier one),
// each at its offset, through set `set` of its palette, on `canvas`, a row
// at a time: only the cells that cover a row are looked at for it. Index 0
// and what no cell covers are transparent, or `background` when given. The
// caller has checked the set (CheckSet) and the indices (CheckCellIndices);
// `inputs` must outlive the rows.
class CellRows : public PictureRows {
 public:
  CellRows(const Inputs& inputs, std::uint32_t set, const std::optional<Rgb>& background, const CellCanvas& canvas);

  std::uint32_t Width() const override { return canvas_.width; }
  std::uint32_t Height() const override { return canvas_.height; }
  void Row(std::uint32_t y, std::uint8_t* rgba) override;
  std::span<const Rgba8> Colors() const override { return indexed_.Colors(); }
  void IndexRow(std::uint32_t y, std::uint8_t* indices) override;

 private:
  // Calls `draw(cell, x)` for every cell that covers row `y`, in order,
  // with its pixel indices there in `indices_` and `x` the canvas column
  // of the first.
  template <typename Draw>
  void DrawCells(std::uint32_t y, Draw draw);

  const Inputs& inputs_;
  std::optional<Rgb> background_;
  CellCanvas canvas_;
  std::vector<std::vector<Rgb8>> colors_;  // by palette, of set `set`
  IndexedColors indexed_;
  std::vector<std::uint8_t> indices_;
};

// The height of the swatches of every set of every palette of `inputs`.
// Returns false with `problem` filled when they would be too big for
// `scale`.
bool PlanSwatches(const Inputs& inputs, unsigned scale, const std::string& outputName, std::uint32_t& height,
                  Problem& problem);

// Every set of every palette in order as rows of 16 squares of 16 x 16
// pixels, 256 pixels wide, colour 0 included, a row at a time.
class SwatchRows : public PictureRows {
 public:
  SwatchRows(const Inputs& inputs, std::uint32_t height) : inputs_(inputs), height_(height) {}

  std::uint32_t Width() const override { return kSwatchSide * kSwatchesPerRow; }
  std::uint32_t Height() const override { return height_; }
  void Row(std::uint32_t y, std::uint8_t* rgba) override;

 private:
  const Inputs& inputs_;
  std::uint32_t height_;
};

// `rows` with every pixel made `scale` x `scale` pixels; the row below is
// asked for once for every `scale` rows given.
class ScaledRows : public PictureRows {
 public:
  ScaledRows(PictureRows& rows, unsigned scale);

  std::uint32_t Width() const override { return rows_.Width() * scale_; }
  std::uint32_t Height() const override { return rows_.Height() * scale_; }
  void Row(std::uint32_t y, std::uint8_t* rgba) override;
  std::span<const Rgba8> Colors() const override { return rows_.Colors(); }
  void IndexRow(std::uint32_t y, std::uint8_t* indices) override;

 private:
  PictureRows& rows_;
  unsigned scale_;
  std::vector<std::uint8_t> row_;
  std::uint32_t rowY_ = UINT32_MAX;  // which row `row_` holds
  std::vector<std::uint8_t> indexRow_;
  std::uint32_t indexRowY_ = UINT32_MAX;  // which row `indexRow_` holds
};

// The whole picture of `rows`: RGBA, or RGB (alpha dropped) when
// `channels` is 3.
Picture PictureOf(PictureRows& rows, unsigned channels);

// Draws every cell of `inputs` in order, each at its offset, through set
// `set` of its palette, over a canvas reaching from (min(0, left edges),
// min(0, top edges)) to the largest right and bottom edges. Index 0 and
// what no cell covers are transparent, or `background` when given (then the
// picture is RGB). Frees the cells' bytes once drawn. The caller has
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
