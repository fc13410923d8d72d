// Fuzzes celtopng with the input as a palette file and a cell file: its
// readers, drawing and PNG writer in memory, and, for some inputs, its whole
// run, command line and all, through the disk. Byte 0 picks the options:
// bits 0-1 the scale - 1, bit 2 the set, bit 3 a background, bit 4 the
// palette's extension (.KCF or .CEL, so a file without the magic is read as
// a headerless palette or a v2.24 cell), bit 5 the second file's (.CEL or
// .CCB), bit 6 palettes only (swatches), bit 7 a whole run. Bytes 1-2 are
// the first file's length (little-endian, cut to what is left); with bit 7,
// bits 0-6 of byte 3 are the length of a command line that follows it, its
// arguments separated by spaces, and its bit 7 says that the command line
// names the files itself (else their names follow it). The rest is the
// second file.
//
// What must hold: a file is taken only when its size is what its header
// implies (a headerless palette: a whole number of sets) and its fields are
// valid; a cell taken fits the picture limits at the scale on its own; a
// drawing succeeds exactly when its pixel indices are below their
// palette's colours and the canvas, from min(0, left and top edges) to the
// largest right and bottom edges, is neither empty nor over the limits, and
// then the picture has that size (swatches: 256 wide, 16 rows a 16 colours);
// scaling multiplies both sides; a drawing of cells lists its colours, each
// once, and its rows as indices into them are its pixels; the terminal text
// has one line per two rows;
// the PNG of a picture is one: its signature, an 8-bit RGBA or RGB header of
// the picture's size, and the end chunk last. To bound a run's time, the
// picture is scaled only when the result has at most 2^18 pixels, and drawn
// on the terminal pixel by pixel and as a PNG only up to 2^16; the terminal
// drawing for 80 columns is checked on every picture.
//
// A whole run takes place in the scratch directory, which holds the two
// files (as a.kcf or a.cel, and b.cel or b.ccb) and nothing else; the
// command line has '/' and a '.' after a '.' taken out, so every name it
// gives stays there, and NUL, which no argument can hold. Standard output
// and standard error go to memory. A run that would draw a picture of more
// than 2^18 pixels is left out, to keep runs quick (the in-memory drawing
// has the large ones); one that fails before it draws is not. The run must
// end as its command line says: a usage error with status 2 and its
// message; help and version with status 0 and their text; a drawing with
// status 0, nothing on standard error, and one PNG (in the file it names,
// the only file written, or on standard output), or the terminal text; or
// with status 1 (2 for a misuse the files show, a cell before any palette,
// followed by the hint to try --help), its message on standard error and
// nothing written. Standard error is put back before any check, but a
// sanitizer's report of a fault inside the run goes to memory: replay a
// finding with KISS_FUZZ_VERBOSE set to see it.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_names.h"
#include "common/host_file.h"
#include "formats/png_signature.h"
#include "fuzz/fuzz_util.h"
#include "fuzz/process_io.h"
#include "preview/celtopng.h"
#include "preview/drawing.h"
#include "preview/inputs.h"
#include "preview/messages.h"
#include "preview/options.h"
#include "preview/png_writer.h"
#include "preview/terminal_drawing.h"

namespace {

using kiss::fuzz::StartsWith;
using kiss::preview::CellInput;
using kiss::preview::CommandLine;
using kiss::preview::Inputs;
using kiss::preview::PaletteInput;
using kiss::preview::Picture;
using kiss::preview::Problem;

// An input taken apart (see the top of this file).
struct PreviewInput {
  std::uint8_t flags = 0;
  std::span<const std::uint8_t> first;
  std::span<const std::uint8_t> second;
  std::string firstName;
  std::string secondName;
  bool swatchesOnly = false;
  bool wholeRun = false;
  std::string commandLine;
  bool namesGiven = false;
};

// A canvas's size, before scaling.
struct Canvas {
  std::int64_t width = 0;
  std::int64_t height = 0;
};

void CheckTakenCell(const CellInput& cell, std::size_t size, unsigned scale) {
  KISS_FUZZ_CHECK(cell.bytes.size() == size && cell.bytes.size() == cell.layout.fileSize,
                  "a cell of the wrong size taken");
  KISS_FUZZ_CHECK(cell.layout.bitsPerPixel == 4 || cell.layout.bitsPerPixel == 8, "cell depth");
  std::string what;
  KISS_FUZZ_CHECK(kiss::preview::PictureFits(cell.layout.width, cell.layout.height, scale, what),
                  "a cell too big to draw taken");
}

void CheckTakenPalette(const PaletteInput& palette, std::size_t size) {
  KISS_FUZZ_CHECK(palette.bytes.size() == size && palette.bytes.size() == palette.layout.fileSize,
                  "a palette of the wrong size taken");
  KISS_FUZZ_CHECK(palette.layout.setCount > 0, "a palette of no set taken");
  KISS_FUZZ_CHECK(palette.layout.colorsPerSet == 16 || palette.layout.colorsPerSet == 256, "colours per set");
  KISS_FUZZ_CHECK(palette.layout.headerless || palette.layout.bitsPerColor == 12 || palette.layout.bitsPerColor == 24,
                  "bits per colour");
}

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
    CheckTakenCell(inputs.cells.back(), bytes.size(), scale);
  } else {
    CheckTakenPalette(inputs.palettes.back(), bytes.size());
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

std::uint32_t Be32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
         bytes[at + 3];
}

// A PNG: the signature, then chunks (length, type, data, CRC) that exactly
// fill the bytes, the first the header and the last the end chunk. When
// `width` is not 0, the header must give that size, 8 bits a sample, and
// a palette, RGB, or (for a picture of 4 channels) RGBA.
void CheckPng(std::span<const std::uint8_t> png, std::uint32_t width, std::uint32_t height, unsigned channels) {
  KISS_FUZZ_CHECK(png.size() >= 8 + 25 + 12 && kiss::HasPngSignature(png), "PNG signature");
  KISS_FUZZ_CHECK(Be32(png, 8) == 13 && kiss::fuzz::AsText(png.subspan(12, 4)) == "IHDR", "PNG header chunk");
  if (width != 0) {
    KISS_FUZZ_CHECK(Be32(png, 16) == width && Be32(png, 20) == height, "PNG size");
    KISS_FUZZ_CHECK(png[24] == 8 && (png[25] == 3 || png[25] == 2 || (channels == 4 && png[25] == 6)),
                    "PNG depth and colour type");
  }
  std::size_t at = 8;
  std::string_view last;
  while (at + 12 <= png.size()) {
    const std::uint64_t length = Be32(png, at);
    last = kiss::fuzz::AsText(png.subspan(at + 4, 4));
    at += 12 + length;
  }
  KISS_FUZZ_CHECK(at == png.size() && last == "IEND", "PNG chunks");
}

// The pixels DrawOnTerminal visits with `step` in `picture` scaled by
// `scale`: every step-th pixel of every step-th row, taken from the
// unscaled picture. Drawn with step 1 it gives the same text as the scaled
// picture drawn with `step`.
KISS_FUZZ_HARNESS_ONLY Picture SampledPicture(const Picture& picture, unsigned scale, std::uint32_t step) {
  Picture sample;
  const std::uint64_t width = std::uint64_t{picture.width} * scale;
  const std::uint64_t height = std::uint64_t{picture.height} * scale;
  sample.width = static_cast<std::uint32_t>((width + step - 1) / step);
  sample.height = static_cast<std::uint32_t>((height + step - 1) / step);
  sample.channels = picture.channels;
  sample.pixels.resize(std::size_t{sample.width} * sample.height * sample.channels);
  const std::size_t channels = picture.channels;
  std::uint8_t* out = sample.pixels.data();
  for (std::uint64_t y = 0; y < height; y += step) {
    const std::uint8_t* row = picture.pixels.data() + y / scale * picture.width * channels;
    for (std::uint64_t x = 0; x < width; x += step, out += channels) {
      std::copy_n(row + x / scale * channels, channels, out);
    }
  }
  return sample;
}

// The checks on a drawn picture below are the same code on pictures of
// every size, so the costly ones are done only up to a size: the scaled
// picture up to 2^18 pixels (as large as a whole run draws), every pixel on
// the terminal and the PNG up to 2^16.
constexpr std::uint64_t kScaledPixels = std::uint64_t{1} << 18;
constexpr std::uint64_t kWholePixels = std::uint64_t{1} << 16;

// Every step-th pixel as on a terminal of 80 columns (of a picture too
// large to scale here, those pixels taken from the unscaled one), and for
// a wider picture up to the size above every pixel too. `whole` is the
// scaled picture, when there is one.
void CheckTerminal(const Picture& picture, const Picture* whole, unsigned scale) {
  const std::uint64_t scaledWidth = std::uint64_t{picture.width} * scale;
  const std::uint64_t scaledHeight = std::uint64_t{picture.height} * scale;
  const auto terminalLines = [&](std::uint32_t step) {
    const std::string text = whole
                                 ? kiss::preview::DrawOnTerminal(*whole, step, std::nullopt)
                                 : kiss::preview::DrawOnTerminal(SampledPicture(picture, scale, step), 1, std::nullopt);
    KISS_FUZZ_CHECK(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) ==
                        (scaledHeight + 2 * step - 1) / (2 * step),
                    "terminal lines");
  };
  const std::uint32_t sampling = kiss::preview::SamplingStep(static_cast<std::uint32_t>(scaledWidth), 80);
  terminalLines(sampling);
  if (sampling > 1 && scaledWidth * scaledHeight <= kWholePixels) terminalLines(1);
}

void CheckPicture(const Picture& picture, std::int64_t width, std::int64_t height, unsigned scale) {
  KISS_FUZZ_CHECK(picture.width == width && picture.height == height, "picture size");
  KISS_FUZZ_CHECK(picture.pixels.size() == static_cast<std::size_t>(width * height) * picture.channels, "pixel bytes");
  const std::uint64_t scaledWidth = std::uint64_t{picture.width} * scale;
  const std::uint64_t scaledHeight = std::uint64_t{picture.height} * scale;
  KISS_FUZZ_CHECK(
      scaledWidth <= 32768 && scaledHeight <= 32768 && scaledWidth * scaledHeight <= (std::uint64_t{1} << 28),
      "a picture over the limits");
  const std::uint64_t pixels = scaledWidth * scaledHeight;
  std::optional<Picture> scaled;
  if (pixels <= kScaledPixels) {
    scaled = kiss::preview::ScalePicture(picture, scale);
    KISS_FUZZ_CHECK(scaled->width == scaledWidth && scaled->height == scaledHeight, "scaled size");
    KISS_FUZZ_CHECK(scaled->pixels.size() == pixels * scaled->channels, "scaled pixel bytes");
  }
  // At scale 1 the picture itself, as the program draws it.
  CheckTerminal(picture, scaled ? &*scaled : scale == 1 ? &picture : nullptr, scale);
  if (pixels > kWholePixels) return;
  auto png = kiss::File::InMemory();
  KISS_FUZZ_CHECK(kiss::preview::WritePng(*scaled, *png), "a PNG could not be written to memory");
  CheckPng(png->MemoryBytes(), scaled->width, scaled->height, scaled->channels);
}

// The canvas the files drawn give: 256 wide and a row a colour for
// palettes only, else from min(0, left and top edges) to the largest right
// and bottom edges.
Canvas CanvasOf(const Inputs& inputs) {
  Canvas canvas{256, 0};
  if (inputs.cells.empty()) {
    for (const PaletteInput& palette : inputs.palettes) {
      canvas.height += std::int64_t{palette.layout.setCount} * palette.layout.colorsPerSet;
    }
    return canvas;
  }
  std::int64_t left = 0, top = 0, right = 0, bottom = 0;
  for (const CellInput& cell : inputs.cells) {
    left = std::min<std::int64_t>(left, cell.layout.offsetX);
    top = std::min<std::int64_t>(top, cell.layout.offsetY);
    right = std::max<std::int64_t>(right, cell.layout.offsetX + std::int64_t{cell.layout.width});
    bottom = std::max<std::int64_t>(bottom, cell.layout.offsetY + std::int64_t{cell.layout.height});
  }
  return {right - left, bottom - top};
}

// Tells whether the run `options` asks for is quick: it fails before it
// draws (a file it names is missing or refused, or the picture is over the
// limits), or its picture, scaled, has at most 2^18 pixels. Reads the files
// as the run will, in memory.
bool QuickRun(const kiss::preview::Options& options, const PreviewInput& input) {
  Inputs inputs;
  Problem problem;
  for (const std::string& name : options.files) {
    const bool isFirst = kiss::EqualsIgnoringCase(name, input.firstName);
    const bool isSecond = !input.swatchesOnly && kiss::EqualsIgnoringCase(name, input.secondName);
    if (!isFirst && !isSecond) return true;
    auto file = kiss::File::FromMemory(isFirst ? input.first : input.second);
    if (!kiss::preview::ReadInputStream(*file, name, name, options.scale, inputs, problem)) return true;
  }
  const Canvas canvas = CanvasOf(inputs);
  std::string what;
  if (!kiss::preview::PictureFits(canvas.width, canvas.height, options.scale, what)) return true;
  return static_cast<std::uint64_t>(canvas.width * canvas.height) * options.scale * options.scale <= kScaledPixels;
}

// The arguments of a whole run: the command line split at its spaces, with
// '/', NUL and a '.' after a '.' taken out, and the files' names after it
// unless it names them itself.
std::vector<std::string> WholeRunArgs(const PreviewInput& input) {
  std::vector<std::string> args(1);
  char previous = '\0';
  for (const char c : input.commandLine) {
    if (c == '\0' || c == '/' || (c == '.' && previous == '.')) continue;
    previous = c;
    if (c == ' ') {
      args.emplace_back();
    } else {
      args.back() += c;
    }
  }
  if (input.commandLine.empty()) args.clear();
  if (!input.namesGiven) {
    args.push_back(input.firstName);
    if (!input.swatchesOnly) args.push_back(input.secondName);
  }
  return args;
}

// What a whole run left.
struct RunOutcome {
  int status = 0;
  std::string out;
  std::string err;
  kiss::fuzz::DirectoryContents after;
  std::vector<std::string> written;
};

// Runs the program in the scratch directory, which holds the two files and
// nothing else.
RunOutcome RunProgram(const PreviewInput& input, const std::vector<std::string_view>& views) {
  const std::string& dir = kiss::fuzz::ScratchDir();
  for (const std::string& name : kiss::fuzz::DirectoryEntries(dir)) kiss::fuzz::RemoveEntry(dir + "/" + name);
  kiss::fuzz::WriteWholeFile(dir + "/" + input.firstName, input.first);
  if (!input.swatchesOnly) kiss::fuzz::WriteWholeFile(dir + "/" + input.secondName, input.second);
  const auto before = kiss::fuzz::DirectoryFiles(dir);
  RunOutcome outcome;
  {
    std::optional<kiss::fuzz::DescriptorCapture> errorCapture;
    if (!kiss::fuzz::Verbose()) errorCapture.emplace(STDERR_FILENO);
    kiss::fuzz::DescriptorCapture outputCapture(STDOUT_FILENO);
    kiss::fuzz::InDirectory(dir, [&] { outcome.status = kiss::preview::Main(views); });
    outcome.out = outputCapture.Finish();
    if (errorCapture) outcome.err = errorCapture->Finish();
  }
  if (kiss::fuzz::Verbose()) {
    std::fprintf(stderr, "status %d, %zu bytes on standard output\n", outcome.status, outcome.out.size());
  }
  outcome.after = kiss::fuzz::DirectoryFiles(dir);
  outcome.written = kiss::fuzz::ChangedFiles(before, outcome.after);
  return outcome;
}

// A usage error, help or version: their status and text, and nothing written.
void CheckEarlyEnd(CommandLine parsed, const std::string& usageError, const RunOutcome& run) {
  const std::string prefix = std::string(kiss::preview::kProgramName) + ": ";
  const bool nothingWritten = run.written.empty();
  if (parsed == CommandLine::kUsageError) {
    KISS_FUZZ_CHECK(run.status == 2 && run.out.empty() && nothingWritten, "a usage error's status and output");
    KISS_FUZZ_CHECK(kiss::fuzz::Verbose() || run.err == prefix + usageError + "\n" + kiss::preview::kTryHelp,
                    "a usage error's message");
  } else if (parsed == CommandLine::kHelp) {
    KISS_FUZZ_CHECK(run.status == 0 && run.out == kiss::preview::kUsage && run.err.empty() && nothingWritten, "help");
  } else {
    KISS_FUZZ_CHECK(run.status == 0 && StartsWith(run.out, prefix.substr(0, prefix.size() - 2) + " (kiss_tools) ") &&
                        run.err.empty() && nothingWritten,
                    "version");
  }
}

// A drawing: status 0 and its picture where the options send it, or status
// 1 (2 for a misuse that only the files show, a cell named before any
// palette) with its message and nothing written.
void CheckDrawingRun(const kiss::preview::Options& options, const RunOutcome& run) {
  KISS_FUZZ_CHECK(run.status == 0 || run.status == 1 || run.status == 2, "a run's exit status");
  if (run.status != 0) {
    const std::string prefix = std::string(kiss::preview::kProgramName) + ": ";
    KISS_FUZZ_CHECK(run.out.empty() && run.written.empty(), "a failed run wrote something");
    KISS_FUZZ_CHECK(
        kiss::fuzz::Verbose() || (StartsWith(run.err, prefix) && run.err.back() == '\n' &&
                                  (run.err.find(kiss::preview::kTryHelp) != std::string::npos) == (run.status == 2)),
        "a failed run's message");
    return;
  }
  KISS_FUZZ_CHECK(run.err.empty(), "a message from a run that succeeded");
  if (options.terminal) {
    KISS_FUZZ_CHECK(!run.out.empty() && run.out.back() == '\n' && run.written.empty(), "the terminal text");
  } else if (options.output == "-") {
    KISS_FUZZ_CHECK(run.written.empty(), "a file written for standard output");
    CheckPng(kiss::fuzz::AsBytes(run.out), 0, 0, 0);
  } else {
    KISS_FUZZ_CHECK(run.out.empty() && run.written.size() == 1, "not one file written");
    KISS_FUZZ_CHECK(!options.output || run.written[0] == *options.output, "the picture written under another name");
    CheckPng(run.after.at(run.written[0]), 0, 0, 0);
  }
}

// The whole program on the two files, in the scratch directory, with the
// input's command line (see the top of this file).
void WholeRun(const PreviewInput& input) {
  const std::vector<std::string> args = WholeRunArgs(input);
  const std::vector<std::string_view> views(args.begin(), args.end());
  kiss::preview::Options options;
  std::string usageError;
  const CommandLine parsed = kiss::preview::ParseCommandLine(views, options, usageError);
  if (parsed == CommandLine::kRun && !QuickRun(options, input)) return;
  const RunOutcome run = RunProgram(input, views);
  if (parsed == CommandLine::kRun) {
    CheckDrawingRun(options, run);
  } else {
    CheckEarlyEnd(parsed, usageError, run);
  }
}

// Swatches are drawn exactly when they fit.
void DrawSwatchesInMemory(Inputs& inputs, const std::optional<kiss::preview::Rgb>& background, unsigned scale) {
  std::int64_t rows = 0;
  for (const PaletteInput& palette : inputs.palettes) {
    rows += std::int64_t{palette.layout.setCount} * palette.layout.colorsPerSet / 16;
  }
  std::string what;
  const bool fits = kiss::preview::PictureFits(256, rows * 16, scale, what);
  Picture picture;
  Problem problem;
  const bool drawn = kiss::preview::DrawSwatches(inputs, background, scale, "x.png", picture, problem);
  KISS_FUZZ_CHECK(drawn == fits, "swatches drawn exactly when they fit");
  if (drawn) CheckPicture(picture, 256, rows * 16, scale);
}

// The cells' rows as indices (what their PNG holds) give the pixels their
// rows give, through a list of colours each listed once; a palette and a
// background hold no more than 256.
void CheckIndexRows(const Inputs& inputs, std::uint32_t set, const std::optional<kiss::preview::Rgb>& background) {
  kiss::preview::CellCanvas canvas;
  Problem problem;
  KISS_FUZZ_CHECK(kiss::preview::PlanCellCanvas(inputs, 1, "x.png", canvas, problem), "a canvas refused");
  kiss::preview::CellRows rows(inputs, set, background, canvas);
  const std::span<const kiss::preview::Rgba8> colors = rows.Colors();
  KISS_FUZZ_CHECK(!colors.empty() && colors.size() <= 256, "the colours of one palette listed");
  for (std::size_t i = 0; i < colors.size(); ++i) {
    KISS_FUZZ_CHECK(std::find(colors.begin(), colors.begin() + static_cast<std::ptrdiff_t>(i), colors[i]) ==
                        colors.begin() + static_cast<std::ptrdiff_t>(i),
                    "a colour listed twice");
  }
  std::vector<std::uint8_t> rgba(std::size_t{canvas.width} * 4);
  std::vector<std::uint8_t> indices(canvas.width);
  for (std::uint32_t y = 0; y < canvas.height; ++y) {
    rows.Row(y, rgba.data());
    rows.IndexRow(y, indices.data());
    for (std::uint32_t x = 0; x < canvas.width; ++x) {
      KISS_FUZZ_CHECK(indices[x] < colors.size() &&
                          std::equal(colors[indices[x]].begin(), colors[indices[x]].end(), &rgba[std::size_t{x} * 4]),
                      "a row's indices are not its pixels");
    }
  }
}

// Cells are drawn exactly when their set exists, their indices are below
// their palette's colours and their canvas is neither empty nor over the
// limits.
void DrawCellsInMemory(Inputs& inputs, std::uint32_t set, const std::optional<kiss::preview::Rgb>& background,
                       unsigned scale) {
  Picture picture;
  Problem problem;
  if (!kiss::preview::CheckSet(inputs, set, problem)) {
    KISS_FUZZ_CHECK(set >= inputs.palettes[inputs.cells[0].palette].layout.setCount, "a set refused that exists");
    return;
  }
  const kiss::CellLayout layout = inputs.cells[0].layout;
  const std::int64_t left = std::min<std::int64_t>(0, layout.offsetX);
  const std::int64_t top = std::min<std::int64_t>(0, layout.offsetY);
  const std::int64_t width = std::max<std::int64_t>(0, layout.offsetX + std::int64_t{layout.width} - left);
  const std::int64_t height = std::max<std::int64_t>(0, layout.offsetY + std::int64_t{layout.height} - top);
  std::string what;
  const bool expected =
      IndicesValid(inputs) && width > 0 && height > 0 && kiss::preview::PictureFits(width, height, scale, what);
  if (expected && static_cast<std::uint64_t>(width * height) <= kWholePixels) CheckIndexRows(inputs, set, background);
  const bool drawn = kiss::preview::DrawCells(inputs, set, background, scale, "x.png", picture, problem);
  KISS_FUZZ_CHECK(drawn == expected, "cells drawn exactly when their indices and canvas allow");
  if (drawn) CheckPicture(picture, width, height, scale);
}

// The readers and the drawing in memory, with the options from byte 0.
void DrawInMemory(const PreviewInput& input) {
  const unsigned scale = (input.flags & 3u) + 1;
  const std::uint32_t set = (input.flags >> 2) & 1u;
  const std::optional<kiss::preview::Rgb> background =
      (input.flags & 8u) ? std::optional<kiss::preview::Rgb>(kiss::preview::Rgb{1, 2, 3}) : std::nullopt;
  Inputs inputs;
  if (!Read(input.first, input.firstName, scale, inputs)) return;
  if (!input.swatchesOnly && !Read(input.second, input.secondName, scale, inputs)) return;
  if (inputs.cells.empty()) {
    DrawSwatchesInMemory(inputs, background, scale);
  } else {
    DrawCellsInMemory(inputs, set, background, scale);
  }
}

PreviewInput TakeApart(const std::uint8_t* data, std::size_t size) {
  PreviewInput input;
  input.flags = data[0];
  input.wholeRun = (input.flags & 128u) != 0;
  std::span<const std::uint8_t> rest(data + 3, size - 3);
  if (input.wholeRun && !rest.empty()) {
    input.namesGiven = (rest[0] & 128u) != 0;
    const std::size_t length = std::min<std::size_t>(rest.size() - 1, rest[0] & 127u);
    input.commandLine.assign(reinterpret_cast<const char*>(rest.data() + 1), length);
    rest = rest.subspan(1 + length);
  }
  const std::size_t firstSize = std::min<std::size_t>(rest.size(), data[1] | data[2] << 8);
  input.first = rest.first(firstSize);
  input.second = rest.subspan(firstSize);
  input.firstName = (input.flags & 16u) ? "a.cel" : "a.kcf";
  input.secondName = (input.flags & 32u) ? "b.ccb" : "b.cel";
  input.swatchesOnly = (input.flags & 64u) != 0;
  return input;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const PreviewInput input = TakeApart(data, size);
  DrawInMemory(input);
  if (input.wholeRun) WholeRun(input);
  return 0;
}
