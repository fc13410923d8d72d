// Fuzzes celtopng's readers and drawing with the input as a palette file and
// a cell file. Byte 0 picks the options: bits 0-1 the scale - 1, bit 2 the
// set, bit 3 a background, bit 4 the palette's extension (.KCF or .CEL, so
// a file without the magic is read as a headerless palette or a v2.24 cell),
// bit 5 the second file's (.CEL or .CCB), bit 6 palettes only (swatches).
// Bytes 1-2 are the first file's length (little-endian, cut to what is
// left); the rest is the second file.
//
// What must hold: a file is taken only when its size is what its header
// implies (a headerless palette: a whole number of sets) and its fields are
// valid; a cell taken fits the picture limits at the scale on its own; a
// drawing succeeds exactly when its pixel indices are below their
// palette's colours and the canvas, from min(0, left and top edges) to the
// largest right and bottom edges, is neither empty nor over the limits, and
// then the picture has that size (swatches: 256 wide, 16 rows a 16 colours);
// scaling multiplies both sides; the terminal text has one line per two rows.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/host_file.h"
#include "fuzz/fuzz_util.h"
#include "preview/drawing.h"
#include "preview/inputs.h"
#include "preview/terminal_drawing.h"

namespace {

using kiss::preview::CellInput;
using kiss::preview::Inputs;
using kiss::preview::PaletteInput;
using kiss::preview::Picture;
using kiss::preview::Problem;

bool Read(std::span<const std::uint8_t> bytes, const std::string& name, unsigned scale, Inputs& inputs) {
  auto file = kiss::File::FromMemory(bytes);
  KISS_FUZZ_CHECK(file != nullptr, "FromMemory failed");
  const std::size_t palettes = inputs.palettes.size();
  const std::size_t cells = inputs.cells.size();
  Problem problem;
  const bool taken = kiss::preview::ReadInputStream(*file, name, name, scale, inputs, problem);
  KISS_FUZZ_CHECK(taken == problem.what.empty(), "a refusal without a reason, or a reason without one");
  KISS_FUZZ_CHECK(inputs.palettes.size() + inputs.cells.size() == palettes + cells + (taken ? 1 : 0),
                  "a file taken twice or not at all");
  if (!taken) return false;
  if (inputs.cells.size() > cells) {
    const CellInput& cell = inputs.cells.back();
    KISS_FUZZ_CHECK(cell.bytes.size() == bytes.size() && cell.bytes.size() == cell.layout.fileSize,
                    "a cell of the wrong size taken");
    KISS_FUZZ_CHECK(cell.layout.bitsPerPixel == 4 || cell.layout.bitsPerPixel == 8, "cell depth");
    std::string what;
    KISS_FUZZ_CHECK(kiss::preview::PictureFits(cell.layout.width, cell.layout.height, scale, what),
                    "a cell too big to draw taken");
  } else {
    const PaletteInput& palette = inputs.palettes.back();
    KISS_FUZZ_CHECK(palette.bytes.size() == bytes.size() && palette.bytes.size() == palette.layout.fileSize,
                    "a palette of the wrong size taken");
    KISS_FUZZ_CHECK(palette.layout.setCount > 0, "a palette of no set taken");
    KISS_FUZZ_CHECK(palette.layout.colorsPerSet == 16 || palette.layout.colorsPerSet == 256, "colours per set");
    KISS_FUZZ_CHECK(palette.layout.headerless || palette.layout.bitsPerColor == 12 || palette.layout.bitsPerColor == 24,
                    "bits per colour");
  }
  return true;
}

// True when every pixel of every cell is below its palette's colours.
bool IndicesValid(const Inputs& inputs) {
  for (const CellInput& cell : inputs.cells) {
    std::vector<std::uint8_t> row(cell.layout.width);
    for (std::uint32_t y = 0; y < cell.layout.height; ++y) {
      kiss::DecodeCellRow(cell.bytes, cell.layout, y, row);
      for (const std::uint8_t index : row) {
        if (index >= inputs.palettes[cell.palette].layout.colorsPerSet) return false;
      }
    }
  }
  return true;
}

void CheckPicture(const Picture& picture, std::int64_t width, std::int64_t height, unsigned scale) {
  KISS_FUZZ_CHECK(picture.width == width && picture.height == height, "picture size");
  KISS_FUZZ_CHECK(picture.pixels.size() == static_cast<std::size_t>(width * height) * picture.channels, "pixel bytes");
  const Picture scaled = kiss::preview::ScalePicture(picture, scale);
  KISS_FUZZ_CHECK(scaled.width == width * scale && scaled.height == height * scale, "scaled size");
  KISS_FUZZ_CHECK(scaled.width <= 32768 && scaled.height <= 32768 &&
                      std::uint64_t{scaled.width} * scaled.height <= (std::uint64_t{1} << 28),
                  "a picture over the limits");
  const std::string text = kiss::preview::DrawOnTerminal(scaled, 1, std::nullopt);
  KISS_FUZZ_CHECK(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) == (scaled.height + 1) / 2,
                  "terminal lines");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::uint8_t flags = data[0];
  const unsigned scale = (flags & 3u) + 1;
  const std::uint32_t set = (flags >> 2) & 1u;
  const std::optional<kiss::preview::Rgb> background =
      (flags & 8u) ? std::optional<kiss::preview::Rgb>(kiss::preview::Rgb{1, 2, 3}) : std::nullopt;
  const std::span<const std::uint8_t> rest(data + 3, size - 3);
  const std::size_t firstSize = std::min<std::size_t>(rest.size(), data[1] | data[2] << 8);
  const std::span<const std::uint8_t> first = rest.first(firstSize);
  const std::span<const std::uint8_t> second = rest.subspan(firstSize);

  Inputs inputs;
  if (!Read(first, (flags & 16u) ? "a.cel" : "a.kcf", scale, inputs)) return 0;
  const bool swatchesOnly = (flags & 64u) != 0;
  if (!swatchesOnly && !Read(second, (flags & 32u) ? "b.ccb" : "b.cel", scale, inputs)) return 0;

  Picture picture;
  Problem problem;
  if (inputs.cells.empty()) {
    std::int64_t rows = 0;
    for (const PaletteInput& palette : inputs.palettes)
      rows += std::int64_t{palette.layout.setCount} * palette.layout.colorsPerSet / 16;
    std::string what;
    const bool fits = kiss::preview::PictureFits(256, rows * 16, scale, what);
    const bool drawn = kiss::preview::DrawSwatches(inputs, background, scale, "x.png", picture, problem);
    KISS_FUZZ_CHECK(drawn == fits, "swatches drawn exactly when they fit");
    if (drawn) CheckPicture(picture, 256, rows * 16, scale);
    return 0;
  }
  if (!kiss::preview::CheckSet(inputs, set, problem)) {
    KISS_FUZZ_CHECK(set >= inputs.palettes[inputs.cells[0].palette].layout.setCount, "a set refused that exists");
    return 0;
  }
  const kiss::CellLayout layout = inputs.cells[0].layout;
  const std::int64_t left = std::min<std::int64_t>(0, layout.offsetX);
  const std::int64_t top = std::min<std::int64_t>(0, layout.offsetY);
  const std::int64_t width = std::max<std::int64_t>(0, layout.offsetX + std::int64_t{layout.width} - left);
  const std::int64_t height = std::max<std::int64_t>(0, layout.offsetY + std::int64_t{layout.height} - top);
  std::string what;
  const bool expected =
      IndicesValid(inputs) && width > 0 && height > 0 && kiss::preview::PictureFits(width, height, scale, what);
  const bool drawn = kiss::preview::DrawCells(inputs, set, background, scale, "x.png", picture, problem);
  KISS_FUZZ_CHECK(drawn == expected, "cells drawn exactly when their indices and canvas allow");
  if (drawn) CheckPicture(picture, width, height, scale);
  return 0;
}
