/*
 * Reads a doll's configuration with the palettes and cells it names, then composes one of its sets
 * row by row. ReadDoll fills a Doll, CheckDollSet tests the chosen set against it, and a DollRows
 * may be built only after both succeed, as it indexes sets and colours without testing them again.
 * Its constructor decodes the needed palettes and lists the visible cells back to front; Row and
 * IndexRow then share DrawCells to paint them over the canvas. DrawDollToPng runs the whole
 * sequence.
 */
#include "preview/doll_drawing.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/console.h"
#include "preview/messages.h"
#include "preview/png_writer.h"

namespace kiss::preview {
namespace {

// "doll.cnf:12", or "doll.cnf" for line 0.
std::string Where(const std::string& name, int line) { return line == 0 ? name : name + ":" + std::to_string(line); }

// The whole of a configuration file.
bool ReadWhole(const std::string& hostPath, std::vector<std::uint8_t>& bytes, std::string& what) {
  // OpenInput needs somewhere to put a size; the loop does not use it and reads until nothing
  // comes.
  std::uint64_t size = kUnknownSize;
  const std::unique_ptr<File> file = OpenInput(hostPath, size, what);
  if (file == nullptr) return false;
  std::array<std::uint8_t, 65536> block;
  // Appends to `bytes`, so the caller passes an empty vector. A read of 0 bytes ends the loop
  // without telling the end from a failure; the result of Close decides that.
  for (std::size_t got; (got = file->Read(block.data(), block.size())) != 0;) {
    bytes.insert(bytes.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
  }
  if (file->Close()) return true;
  what = kReadError;
  return false;
}

// Where a name of the configuration stands: beside it, found as celtopng
// finds the names it is given.
std::string Beside(const std::string& configHostPath, const std::string& file) {
  const std::string directory = HostParentPath(configHostPath);
  return FindHostPath(directory.empty() ? file : JoinHostPath(directory, file));
}

bool ReadNamedPalette(const std::string& hostPath, PaletteInput& palette, std::string& what) {
  std::uint64_t size = kUnknownSize;
  const std::unique_ptr<File> file = OpenInput(hostPath, size, what);
  if (file == nullptr) return false;
  // Recognising the file takes its first bytes, so the head is handed on to ReadPalette together
  // with the file, which is by then past them. ReadNamedCell does the same.
  std::vector<std::uint8_t> head = ReadHead(*file);
  // Any file without the magic is a headerless palette here.
  switch (Recognise(head, "palette.kcf", what)) {
    case FileKind::kPalette: break;
    case FileKind::kCell: what = kCellNotPalette; return false;
    case FileKind::kBmp: what = kBmpNotPalette; return false;
    case FileKind::kPng: what = kPngNotPalette; return false;
    default: return false;
  }
  return ReadPalette(*file, std::move(head), size, palette, what);
}

bool ReadNamedCell(const std::string& name, const std::string& hostPath, CellInput& cell, std::string& what) {
  std::uint64_t size = kUnknownSize;
  const std::unique_ptr<File> file = OpenInput(hostPath, size, what);
  if (file == nullptr) return false;
  std::vector<std::uint8_t> head = ReadHead(*file);
  // Unlike a palette, a cell is recognised with its real name as well as its first bytes. In the
  // default case `what` stays as Recognise left it.
  switch (Recognise(head, name, what)) {
    case FileKind::kCell: break;
    case FileKind::kPalette: what = kPaletteNotCell; return false;
    case FileKind::kConfiguration: what = kConfigurationNotCell; return false;
    default: return false;
  }
  return ReadCell(*file, std::move(head), size, cell, 1, what);
}

// The set of `palette` that colour set `colorSet` takes: its only one, or
// that one.
std::uint32_t PaletteSet(const PaletteInput& palette, std::uint32_t colorSet) {
  return palette.layout.setCount == 1 ? 0 : colorSet;
}

// Bit `set` of `cell.sets` says whether the cell belongs to the set: a value of 2 means set 1
// alone. Its object also needs a position, and a set may list fewer positions than there are
// objects, hence the size test. `set` must already be known to exist.
bool DrawnIn(const Doll& doll, const ConfigCell& cell, std::uint32_t set) {
  const ConfigSet& positions = doll.config.sets[set];
  return (cell.sets >> set & 1) != 0 && cell.object < positions.positions.size() &&
         positions.positions[cell.object].has_value();
}

}  // namespace

bool ReadDoll(const std::string& name, const std::string& hostPath, Doll& doll, Problem& problem) {
  doll = Doll{};
  doll.name = name;
  doll.hostPath = hostPath;
  // The problem starts out naming the whole file, so a step that fills in just `what` reports
  // without a line number. Faults tied to a line replace the name.
  problem = {name, {}, false};
  std::vector<std::uint8_t> bytes;
  if (!ReadWhole(hostPath, bytes, problem.what)) return false;
  ConfigError error;
  if (!ParseDollConfig(bytes, doll.config, error)) {
    problem = {Where(name, error.line), error.what, false};
    return false;
  }
  if (doll.config.palettes.empty()) {
    problem.what = kNoPaletteLine;
    return false;
  }
  // Palettes are loaded before cells because each cell is checked against its palette. Both lists
  // keep the order of the configuration, so one index serves a line and its file. After a failure
  // `doll` is left partly filled.
  for (const ConfigPalette& line : doll.config.palettes) {
    PaletteInput palette{line.file, Beside(hostPath, line.file), {}, {}};
    if (!ReadNamedPalette(palette.hostPath, palette, problem.what)) {
      // The right-hand side is built completely before it is assigned, so it can still read the
      // old `problem.what`.
      problem = {Where(name, line.line), line.file + ": " + problem.what, false};
      return false;
    }
    doll.palettes.push_back(std::move(palette));
  }
  for (const ConfigCell& line : doll.config.cells) {
    CellInput cell{line.file, Beside(hostPath, line.file), {}, {}, line.palette};
    std::string what;
    // The indices are tested only once the cell has been read. Drawing relies on this test when it
    // looks up colours.
    if (!ReadNamedCell(line.file, cell.hostPath, cell, what) ||
        !CellIndicesFit(cell, doll.palettes[line.palette], what)) {
      problem = {Where(name, line.line), line.file + ": " + what, false};
      return false;
    }
    doll.cells.push_back(std::move(cell));
  }
  return true;
}

bool CheckDollSet(const Doll& doll, std::uint32_t set, Problem& problem) {
  const std::vector<ConfigSet>& sets = doll.config.sets;
  if (set >= sets.size()) {
    problem = {doll.name, Format(kNoDollSet, set, static_cast<unsigned>(sets.size() - 1)), false};
    return false;
  }
  // A set's number and its colour set are separate: the sets are counted in order, while this
  // value picks the colours.
  const std::uint32_t colorSet = sets[set].colorSet;
  std::vector<bool> used(doll.palettes.size(), false);
  // The canvas takes its colour from palette 0, even when no cell drawn in the set uses that
  // palette.
  if (!used.empty()) used[0] = true;
  for (const ConfigCell& cell : doll.config.cells) {
    if (DrawnIn(doll, cell, set)) used[cell.palette] = true;
  }
  for (std::size_t i = 0; i < used.size(); ++i) {
    const PaletteLayout& layout = doll.palettes[i].layout;
    // Colour sets count from 0, so a palette of 2 serves 0 and 1 and fails for 2. A palette of one
    // set is exempt because PaletteSet maps it to 0. The lowest faulty palette number is the one
    // reported.
    if (used[i] && layout.setCount > 1 && layout.setCount <= colorSet) {
      problem = {
          Where(doll.name, sets[set].line),
          Format(kNoColorSet, static_cast<unsigned>(i), doll.palettes[i].name.c_str(), layout.setCount, colorSet),
          false};
      return false;
    }
  }
  return true;
}

namespace {

// Set `set` of every palette the canvas or a cell of the set draws with, by
// palette number; empty for the others.
std::vector<std::vector<Rgb8>> UsedColors(const Doll& doll, std::uint32_t set) {
  const std::uint32_t colorSet = doll.config.sets[set].colorSet;
  std::vector<std::vector<Rgb8>> colors(doll.palettes.size());
  const auto use = [&](std::size_t i) {
    const PaletteInput& palette = doll.palettes[i];
    // Cells may share a palette; the test for empty decodes it once.
    if (colors[i].empty()) colors[i] = DecodePaletteSet(palette.bytes, palette.layout, PaletteSet(palette, colorSet));
  };
  // Needed even for a set without cells, as the constructor and Row read colors_[0][0].
  use(0);
  for (const ConfigCell& line : doll.config.cells) {
    if (DrawnIn(doll, line, set)) use(line.palette);
  }
  return colors;
}

}  // namespace

// The members are initialised in the order the class declares them, so colors_ must stay declared
// before indexed_, which is built from it. The cells are kept by pointer: the doll must outlive
// this object, with its cell list unchanged.
DollRows::DollRows(const Doll& doll, std::uint32_t set)
    : width_(doll.config.width),
      height_(doll.config.height),
      colors_(UsedColors(doll, set)),
      indexed_(Opaque(colors_[0][0]), colors_) {
  const ConfigSet& positions = doll.config.sets[set];
  // Counts down from the last cell so that the first is placed last and ends up in front. The test
  // comes before the decrement, which keeps the unsigned index from wrapping and copes with an
  // empty list.
  for (std::size_t i = doll.cells.size(); i-- > 0;) {
    const ConfigCell& line = doll.config.cells[i];
    if (!DrawnIn(doll, line, set)) continue;
    const CellInput& cell = doll.cells[i];
    // DrawnIn has just made sure that this position exists.
    const ConfigPosition& at = *positions.positions[line.object];
    // Added in 64 bits, so that the sum cannot overflow. An object at x 1 with a cell offset of -2
    // gives a left edge of -1.
    const std::int64_t left = std::int64_t{at.x} + cell.layout.offsetX;
    const std::int64_t top = std::int64_t{at.y} + cell.layout.offsetY;
    // A cell wholly off the canvas is never looked at again.
    if (left >= width_ || top >= height_ || left + cell.layout.width <= 0 || top + cell.layout.height <= 0) continue;
    placed_.push_back({&cell, line.palette, left, top});
  }
}

template <typename Draw>
void DollRows::DrawCells(std::uint32_t y, Draw draw) {
  for (const Placed& placed : placed_) {
    const CellLayout& layout = placed.cell->layout;
    // Signed, because a cell may begin above the canvas: with top -1, canvas row 0 shows row 1 of
    // the cell.
    const std::int64_t row = std::int64_t{y} - placed.top;
    if (row < 0 || row >= layout.height) continue;
    // One buffer serves all cells in turn, so `draw` must be done with the indices before it
    // returns.
    indices_.resize(layout.width);
    DecodeCellRow(placed.cell->bytes, layout, static_cast<std::uint32_t>(row), indices_);
    // Clips the row to the canvas. With width 3 at left -1 on a canvas 4 wide, first is 1 and last
    // 3: two pixels from column 0. With width 2 at left 3, first is 0 and last 1: one pixel at
    // column 3. The cells dropped by the constructor are those for which last could fall below
    // first.
    const std::int64_t first = std::max<std::int64_t>(0, -placed.left);
    const std::int64_t last = std::min<std::int64_t>(layout.width, std::int64_t{width_} - placed.left);
    draw(placed, static_cast<std::size_t>(placed.left + first), indices_.data() + first,
         static_cast<std::size_t>(last - first));
  }
}

void DollRows::Row(std::uint32_t y, std::uint8_t* rgba) {
  // The canvas: colour 0 of palette 0.
  const Rgba8 canvas = Opaque(colors_[0][0]);
  for (std::uint32_t x = 0; x < width_; ++x) std::memcpy(rgba + std::size_t{x} * 4, canvas.data(), 4);
  DrawCells(y, [&](const Placed& placed, std::size_t at, const std::uint8_t* indices, std::size_t count) {
    const std::vector<Rgb8>& colors = colors_[placed.palette];
    for (std::size_t x = 0; x < count; ++x) {
      // Copies red, green and blue and leaves the canvas's alpha. Later cells overwrite earlier
      // ones, which puts the front on top.
      if (indices[x] != 0) std::memcpy(rgba + (at + x) * 4, colors[indices[x]].data(), 3);
    }
  });
}

void DollRows::IndexRow(std::uint32_t y, std::uint8_t* indices) {
  // Index 0 stands for the canvas colour here, as indexed_ was given that colour first.
  std::memset(indices, 0, width_);
  DrawCells(y, [&](const Placed& placed, std::size_t at, const std::uint8_t* cell, std::size_t count) {
    const std::array<std::uint8_t, 256>& table = indexed_.Table(placed.palette);
    for (std::size_t x = 0; x < count; ++x) {
      // A cell's index counts within its own palette; the table turns it into an index into the
      // colours all palettes share. A see-through pixel leaves what lies behind it.
      if (cell[x] != 0) indices[at + x] = table[cell[x]];
    }
  });
}

bool DrawDollToPng(const std::string& configPath, std::uint32_t set, File& out, Problem& problem) {
  Doll doll;
  // The path also serves as the name in messages. Both checks must pass before DollRows is built,
  // and returning here leaves `out` untouched.
  if (!ReadDoll(configPath, configPath, doll, problem) || !CheckDollSet(doll, set, problem)) return false;
  DollRows rows(doll, set);
  if (WritePng(rows, out)) return true;
  problem = {{}, kWriteFailed, false};
  return false;
}

}  // namespace kiss::preview
