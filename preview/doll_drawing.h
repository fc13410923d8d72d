// Drawing a doll from its configuration file, as a KiSS viewer shows it.
//
// Set k is drawn on a canvas of the configuration's screen size filled with
// colour 0 of palette 0 (in the set's colour set G); the cells are drawn
// from the last '#' line up to the first, so the first is in front. A cell
// is drawn when its object has a position in set k and its ':' list holds
// k; its top-left is the object's position plus the cell's own offset (0
// for a v2.24 cell); colour index 0 is transparent; what falls outside the
// canvas is cut off. A palette of one colour set serves every G; one with
// several but fewer than G + 1 is an error. Every pixel is opaque.
#ifndef KISS_PREVIEW_DOLL_DRAWING_H_
#define KISS_PREVIEW_DOLL_DRAWING_H_

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/host_file.h"
#include "formats/doll_config.h"
#include "formats/palette_colors.h"
#include "preview/drawing.h"
#include "preview/inputs.h"
#include "preview/picture_rows.h"

namespace kiss::preview {

// A configuration and every file it names, read and checked.
struct Doll {
  std::string name;  // the configuration's name in messages
  std::string hostPath;
  DollConfig config;
  std::vector<PaletteInput> palettes;  // by palette number
  std::vector<CellInput> cells;        // as config.cells, front first
};

// Reads the configuration at host path `hostPath`, named `name` in
// messages, and every file it names (at least one palette: the screen takes
// its colour 0), found beside it (letters without
// regard to case, as FindHostPath finds them). Every cell is checked
// against its palette, whether or not a set draws it. Returns false with
// `problem` filled: the name "doll.cnf:12" (the line where the faulty text
// stands) or "doll.cnf" for the file as a whole, and the fault, prefixed by
// the file's name as written in the line when the fault is in that file.
bool ReadDoll(const std::string& name, const std::string& hostPath, Doll& doll, Problem& problem);

// Tests that `doll` has set `set` and that every palette it draws in that
// set (palette 0 for the canvas included) has the set's colour set.
bool CheckDollSet(const Doll& doll, std::uint32_t set, Problem& problem);

// Set `set` of a doll read and checked (ReadDoll, CheckDollSet), drawn a
// row at a time: only the
// cells that cover a row are looked at for it, and no more than a row is
// kept.
class DollRows : public PictureRows {
 public:
  DollRows(const Doll& doll, std::uint32_t set);

  std::uint32_t Width() const override { return width_; }
  std::uint32_t Height() const override { return height_; }
  void Row(std::uint32_t y, std::uint8_t* rgba) override;
  std::span<const Rgba8> Colors() const override { return indexed_.Colors(); }
  void IndexRow(std::uint32_t y, std::uint8_t* indices) override;

 private:
  struct Placed {
    const CellInput* cell;
    std::size_t palette;
    std::int64_t left;
    std::int64_t top;
  };
  // Calls `draw(placed, x, indices, count)` for every cell that covers row
  // `y`, back to front, with the `count` pixel indices it has there from
  // canvas column `x` on (0 is see-through).
  template <typename Draw>
  void DrawCells(std::uint32_t y, Draw draw);

  std::uint32_t width_;
  std::uint32_t height_;
  std::vector<std::vector<Rgb8>> colors_;  // by palette number; empty for one not drawn
  std::vector<Placed> placed_;             // back first
  IndexedColors indexed_;
  std::vector<std::uint8_t> indices_;
};

// Reads the configuration at host path `configPath` and every file it names
// (found beside it, letters without regard to case), draws set `set` on the
// configuration's screen and writes it as a PNG to `out`, which it closes.
// Returns false with `problem` filled ("doll.cnf:12: no palette 2" as
// celtopng reports it) when the configuration or a file it names cannot be
// used, or the PNG could not be written. Every input is read and checked
// before the first byte goes to `out`; when one cannot be used, `out` is
// left as it is, open and unwritten (a kReplace file is then abandoned when
// it is destroyed).
bool DrawDollToPng(const std::string& configPath, std::uint32_t set, File& out, Problem& problem);

}  // namespace kiss::preview

#endif  // KISS_PREVIEW_DOLL_DRAWING_H_
