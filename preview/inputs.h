// Reading celtopng's files: each is recognised by its content (and, without
// the KiSS magic, by its extension), checked whole and kept in memory.
#ifndef KISS_PREVIEW_INPUTS_H_
#define KISS_PREVIEW_INPUTS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/host_file.h"
#include "formats/cell_pixels.h"
#include "formats/palette_colors.h"

namespace kiss::preview {

// What went wrong, and with which name; `usage` marks a command-line error.
struct Problem {
  std::string name;
  std::string what;
  bool usage = false;
};

struct PaletteInput {
  std::string name;                 // as given
  std::string hostPath;             // where it was found
  std::vector<std::uint8_t> bytes;  // the whole file
  PaletteLayout layout;
};

struct CellInput {
  std::string name;
  std::string hostPath;
  std::vector<std::uint8_t> bytes;  // the whole file
  CellLayout layout;
  std::size_t palette = 0;  // index into Inputs::palettes
};

struct Inputs {
  std::vector<PaletteInput> palettes;
  std::vector<CellInput> cells;  // in drawing order
};

// Tells whether a picture of `width` x `height` pixels scaled by `scale` is
// small enough to draw: at most 32768 pixels wide and high and 2^28 pixels in
// all. Otherwise fills `what` with the message.
bool PictureFits(std::int64_t width, std::int64_t height, unsigned scale, std::string& what);

// Reads one file named as the user gave it: looked up as given, else each
// component ignoring case. Palettes go to `inputs.palettes`; a cell goes to
// `inputs.cells` with the latest palette. A cell that is on its own too big
// to draw at `scale` is refused before its pixels are read. Returns false
// with `problem` filled when the file cannot be used.
bool ReadInput(const std::string& name, unsigned scale, Inputs& inputs, Problem& problem);

// ReadInput on a stream already open: `name` is the name as given (its
// extension tells a headerless palette from a v2.24 cell), `hostPath` where
// it was found.
bool ReadInputStream(File& file, const std::string& name, const std::string& hostPath, unsigned scale, Inputs& inputs,
                     Problem& problem);

// Tests that `set` is below the set count of every palette a cell uses.
bool CheckSet(const Inputs& inputs, std::uint32_t set, Problem& problem);

}  // namespace kiss::preview

#endif  // KISS_PREVIEW_INPUTS_H_
