// Reading celtopng's files: each is recognised by its content (and, without
// the KiSS magic, by its extension), judged by its size before it is read,
// checked whole and kept in memory.
#ifndef KISS_PREVIEW_INPUTS_H_
#define KISS_PREVIEW_INPUTS_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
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

// What a file is, by its first bytes and its name. kOther, kBmp and kPng
// files cannot be drawn.
enum class FileKind { kCell, kPalette, kConfiguration, kBmp, kPng, kOther };

// The size of a file that is not known (a stream that is not a file).
inline constexpr std::uint64_t kUnknownSize = UINT64_MAX;

// Tells what the file whose first bytes (up to 32) are `head` is, for the
// name `name` it was given by. A BMP or PNG picture is told first, by its
// content whatever its name; a file that begins with the KiSS magic is what
// its byte 4 says; any other file is a headerless palette by the extension
// .KCF or .CCB, a configuration by .CNF, else a configuration when it begins
// as lines of text a configuration knows, else a v2.24 cell. `what` gets
// the message for kOther, kBmp and kPng.
FileKind Recognise(std::span<const std::uint8_t> head, const std::string& name, std::string& what);

// True when `name` ends in .cnf, letters without regard to case.
bool HasConfigurationExtension(const std::string& name);

// Opens `hostPath` for reading and gets its size (kUnknownSize when the
// system does not tell it). Returns null with `what` filled when it cannot
// be opened.
std::unique_ptr<File> OpenInput(const std::string& hostPath, std::uint64_t& fileSize, std::string& what);

// Up to the first 32 bytes of `file`, which stays open after them.
std::vector<std::uint8_t> ReadHead(File& file);

// Read the rest of a cell or a palette whose first bytes `head` were read
// from `file` (and whose whole size is `fileSize` when known), then close
// it. Each is judged by its header and its size before more is read, and no
// more is kept than its form needs; a headerless palette holds at most 10
// sets. A cell on its own too big to draw at `scale` is refused. Return
// false with `what` filled when the file cannot be used.
bool ReadCell(File& file, std::vector<std::uint8_t> head, std::uint64_t fileSize, CellInput& cell, unsigned scale,
              std::string& what);
bool ReadPalette(File& file, std::vector<std::uint8_t> head, std::uint64_t fileSize, PaletteInput& palette,
                 std::string& what);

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
// it was found, `fileSize` its size when known. A configuration is refused
// as a usage error: it is drawn on its own.
bool ReadInputStream(File& file, const std::string& name, const std::string& hostPath, unsigned scale, Inputs& inputs,
                     Problem& problem, std::uint64_t fileSize = kUnknownSize);

// Tests that `set` is below the set count of every palette a cell uses.
bool CheckSet(const Inputs& inputs, std::uint32_t set, Problem& problem);

}  // namespace kiss::preview

#endif  // KISS_PREVIEW_INPUTS_H_
