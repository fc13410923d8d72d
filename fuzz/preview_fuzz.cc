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
// scaling multiplies both sides; the terminal text has one line per two rows;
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
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/file_names.h"
#include "common/host_file.h"
#include "fuzz/fuzz_util.h"
#include "preview/celtopng.h"
#include "preview/drawing.h"
#include "preview/inputs.h"
#include "preview/messages.h"
#include "preview/options.h"
#include "preview/png_writer.h"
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

std::uint32_t Be32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
         bytes[at + 3];
}

bool StartsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// A PNG: the signature, then chunks (length, type, data, CRC) that exactly
// fill the bytes, the first the header and the last the end chunk. When
// `width` is not 0, the header must give that size, 8 bits a sample, and
// a palette, RGB, or (for a picture of 4 channels) RGBA.
void CheckPng(std::span<const std::uint8_t> png, std::uint32_t width, std::uint32_t height, unsigned channels) {
  KISS_FUZZ_CHECK(png.size() >= 8 + 25 + 12 && std::equal(std::begin(kPngSignature), std::end(kPngSignature), png.begin()),
                  "PNG signature");
  KISS_FUZZ_CHECK(Be32(png, 8) == 13 && std::string_view(reinterpret_cast<const char*>(png.data()) + 12, 4) == "IHDR", "PNG header chunk");
  if (width != 0) {
    KISS_FUZZ_CHECK(Be32(png, 16) == width && Be32(png, 20) == height, "PNG size");
    KISS_FUZZ_CHECK(png[24] == 8 && (png[25] == 3 || png[25] == 2 || (channels == 4 && png[25] == 6)),
                    "PNG depth and colour type");
  }
  std::size_t at = 8;
  std::string_view last;
  while (at + 12 <= png.size()) {
    const std::uint64_t length = Be32(png, at);
    last = std::string_view(reinterpret_cast<const char*>(png.data() + at + 4), 4);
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

void CheckPicture(const Picture& picture, std::int64_t width, std::int64_t height, unsigned scale) {
  KISS_FUZZ_CHECK(picture.width == width && picture.height == height, "picture size");
  KISS_FUZZ_CHECK(picture.pixels.size() == static_cast<std::size_t>(width * height) * picture.channels, "pixel bytes");
  const std::uint64_t scaledWidth = std::uint64_t{picture.width} * scale;
  const std::uint64_t scaledHeight = std::uint64_t{picture.height} * scale;
  KISS_FUZZ_CHECK(scaledWidth <= 32768 && scaledHeight <= 32768 && scaledWidth * scaledHeight <= (std::uint64_t{1} << 28),
                  "a picture over the limits");
  const std::uint64_t pixels = scaledWidth * scaledHeight;
  std::optional<Picture> scaled;
  if (pixels <= kScaledPixels) {
    scaled = kiss::preview::ScalePicture(picture, scale);
    KISS_FUZZ_CHECK(scaled->width == scaledWidth && scaled->height == scaledHeight, "scaled size");
    KISS_FUZZ_CHECK(scaled->pixels.size() == pixels * scaled->channels, "scaled pixel bytes");
  }
  // At scale 1 the picture itself, as the program draws it.
  const Picture* whole = scaled ? &*scaled : scale == 1 ? &picture : nullptr;
  // Every step-th pixel as on a terminal of 80 columns (of a picture too
  // large to scale here, those pixels taken from the unscaled one), and for
  // a wider picture up to the size above every pixel too.
  const auto terminalLines = [&](std::uint32_t step) {
    const std::string text = whole ? kiss::preview::DrawOnTerminal(*whole, step, std::nullopt)
                                   : kiss::preview::DrawOnTerminal(SampledPicture(picture, scale, step), 1, std::nullopt);
    KISS_FUZZ_CHECK(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) ==
                        (scaledHeight + 2 * step - 1) / (2 * step),
                    "terminal lines");
  };
  const std::uint32_t sampling = kiss::preview::SamplingStep(static_cast<std::uint32_t>(scaledWidth), 80);
  terminalLines(sampling);
  if (sampling > 1 && pixels <= kWholePixels) terminalLines(1);
  if (pixels > kWholePixels) return;
  auto png = kiss::File::InMemory();
  KISS_FUZZ_CHECK(kiss::preview::WritePng(*scaled, *png), "a PNG could not be written to memory");
  CheckPng(png->MemoryBytes(), scaled->width, scaled->height, scaled->channels);
}

// Tells whether the run `options` asks for is quick: it fails before it
// draws (a file it names is missing or refused, or the picture is over the
// limits), or its picture, scaled, has at most 2^18 pixels. Reads the files
// as the run will, in memory.
bool QuickRun(const kiss::preview::Options& options, std::span<const std::uint8_t> first, const std::string& firstName,
              std::span<const std::uint8_t> second, const std::string& secondName, bool swatchesOnly) {
  Inputs inputs;
  Problem problem;
  for (const std::string& name : options.files) {
    const bool isFirst = kiss::EqualsIgnoringCase(name, firstName);
    const bool isSecond = !swatchesOnly && kiss::EqualsIgnoringCase(name, secondName);
    if (!isFirst && !isSecond) return true;
    auto file = kiss::File::FromMemory(isFirst ? first : second);
    if (!kiss::preview::ReadInputStream(*file, name, name, options.scale, inputs, problem)) return true;
  }
  std::int64_t width = 256, height = 0;
  if (inputs.cells.empty()) {
    for (const PaletteInput& palette : inputs.palettes) {
      height += std::int64_t{palette.layout.setCount} * palette.layout.colorsPerSet;
    }
  } else {
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
    for (const CellInput& cell : inputs.cells) {
      left = std::min<std::int64_t>(left, cell.layout.offsetX);
      top = std::min<std::int64_t>(top, cell.layout.offsetY);
      right = std::max<std::int64_t>(right, cell.layout.offsetX + std::int64_t{cell.layout.width});
      bottom = std::max<std::int64_t>(bottom, cell.layout.offsetY + std::int64_t{cell.layout.height});
    }
    width = right - left;
    height = bottom - top;
  }
  std::string what;
  if (!kiss::preview::PictureFits(width, height, options.scale, what)) return true;
  return static_cast<std::uint64_t>(width * height) * options.scale * options.scale <= (std::uint64_t{1} << 18);
}

// A descriptor (standard output or error) taken into memory until Finish().
class Capture {
 public:
  explicit Capture(int fd) : fd_(fd), saved_(::dup(fd)) {
    static const int memory = ::memfd_create("kiss_fuzz_capture", MFD_CLOEXEC);
    static const int memoryError = ::memfd_create("kiss_fuzz_capture", MFD_CLOEXEC);
    memory_ = fd == STDOUT_FILENO ? memory : memoryError;
    KISS_FUZZ_CHECK(saved_ >= 0 && memory_ >= 0 && ::ftruncate(memory_, 0) == 0, "no memory file for the output");
    std::fflush(nullptr);
    ::lseek(memory_, 0, SEEK_SET);
    ::dup2(memory_, fd_);
  }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  ~Capture() { Finish(); }

  // Puts the descriptor back and returns what was written to it.
  std::string Finish() {
    if (saved_ < 0) return {};
    std::fflush(nullptr);
    ::dup2(saved_, fd_);
    ::close(saved_);
    saved_ = -1;
    struct stat status;
    KISS_FUZZ_CHECK(::fstat(memory_, &status) == 0, "the captured output's size");
    std::string text(static_cast<std::size_t>(status.st_size), '\0');
    KISS_FUZZ_CHECK(::pread(memory_, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()),
                    "the captured output");
    return text;
  }

 private:
  int fd_;
  int saved_;
  int memory_ = -1;
};

// The whole program on the two files, in the scratch directory, with
// `commandLine` before their names (see the top of this file).
void WholeRun(const std::string& commandLine, bool namesGiven, std::span<const std::uint8_t> first,
              const std::string& firstName, std::span<const std::uint8_t> second, const std::string& secondName,
              bool swatchesOnly) {

  std::vector<std::string> args(1);
  char previous = '\0';
  for (const char c : commandLine) {
    if (c == '\0' || c == '/' || (c == '.' && previous == '.')) continue;
    previous = c;
    if (c == ' ') {
      args.emplace_back();
    } else {
      args.back() += c;
    }
  }
  if (commandLine.empty()) args.clear();
  if (!namesGiven) {
    args.push_back(firstName);
    if (!swatchesOnly) args.push_back(secondName);
  }
  const std::vector<std::string_view> views(args.begin(), args.end());
  kiss::preview::Options options;
  std::string usageError;
  const kiss::preview::CommandLine parsed = kiss::preview::ParseCommandLine(views, options, usageError);
  if (parsed == kiss::preview::CommandLine::kRun &&
      !QuickRun(options, first, firstName, second, secondName, swatchesOnly)) {
    return;
  }

  const std::string& dir = kiss::fuzz::ScratchDir();
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) names.push_back(entry.path().string());
  for (const std::string& name : names) kiss::fuzz::RemoveEntry(name);
  kiss::fuzz::WriteWholeFile(dir + "/" + firstName, first);
  if (!swatchesOnly) kiss::fuzz::WriteWholeFile(dir + "/" + secondName, second);

  const auto before = kiss::fuzz::DirectoryFiles(dir);
  const bool verbose = std::getenv("KISS_FUZZ_VERBOSE") != nullptr;
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::string out, err;
  int status;
  {
    std::optional<Capture> errorCapture;
    if (!verbose) errorCapture.emplace(STDERR_FILENO);
    Capture outputCapture(STDOUT_FILENO);
    std::filesystem::current_path(dir);
    status = kiss::preview::Main(views);
    std::filesystem::current_path(cwd);
    out = outputCapture.Finish();
    if (errorCapture) err = errorCapture->Finish();
  }
  if (verbose) std::fprintf(stderr, "status %d, %zu bytes on standard output\n", status, out.size());
  const auto after = kiss::fuzz::DirectoryFiles(dir);
  std::vector<std::string> written;
  for (const auto& [name, bytes] : after) {
    const auto old = before.find(name);
    if (old == before.end() || old->second != bytes) written.push_back(name);
  }
  for (const auto& [name, bytes] : before) KISS_FUZZ_CHECK(after.count(name) == 1, "a file went away");

  const std::string prefix = std::string(kiss::preview::kProgramName) + ": ";
  switch (parsed) {
    case kiss::preview::CommandLine::kUsageError:
      KISS_FUZZ_CHECK(status == 2 && out.empty() && written.empty(), "a usage error's status and output");
      KISS_FUZZ_CHECK(verbose || err == prefix + usageError + "\n" + kiss::preview::kTryHelp, "a usage error's message");
      return;
    case kiss::preview::CommandLine::kHelp:
      KISS_FUZZ_CHECK(status == 0 && out == kiss::preview::kUsage && err.empty() && written.empty(), "help");
      return;
    case kiss::preview::CommandLine::kVersion:
      KISS_FUZZ_CHECK(status == 0 && StartsWith(out, prefix.substr(0, prefix.size() - 2) + " (kiss_tools) ") &&
                          err.empty() && written.empty(),
                      "version");
      return;
    case kiss::preview::CommandLine::kRun: break;
  }
  // A run fails with status 1, or 2 for a misuse that only the files show
  // (a cell named before any palette).
  KISS_FUZZ_CHECK(status == 0 || status == 1 || status == 2, "a run's exit status");
  if (status != 0) {
    KISS_FUZZ_CHECK(out.empty() && written.empty(), "a failed run wrote something");
    KISS_FUZZ_CHECK(verbose || (StartsWith(err, prefix) && err.back() == '\n' &&
                                (err.find(kiss::preview::kTryHelp) != std::string::npos) == (status == 2)),
                    "a failed run's message");
    return;
  }
  KISS_FUZZ_CHECK(err.empty(), "a message from a run that succeeded");
  if (options.terminal) {
    KISS_FUZZ_CHECK(!out.empty() && out.back() == '\n' && written.empty(), "the terminal text");
  } else if (options.output == "-") {
    KISS_FUZZ_CHECK(written.empty(), "a file written for standard output");
    CheckPng(std::span(reinterpret_cast<const std::uint8_t*>(out.data()), out.size()), 0, 0, 0);
  } else {
    KISS_FUZZ_CHECK(out.empty() && written.size() == 1, "not one file written");
    KISS_FUZZ_CHECK(!options.output || written[0] == *options.output, "the picture written under another name");
    CheckPng(after.at(written[0]), 0, 0, 0);
  }
}

// The readers and the drawing in memory, with the options from byte 0.
void DrawInMemory(std::uint8_t flags, std::span<const std::uint8_t> first, const std::string& firstName,
                  std::span<const std::uint8_t> second, const std::string& secondName, bool swatchesOnly) {
  const unsigned scale = (flags & 3u) + 1;
  const std::uint32_t set = (flags >> 2) & 1u;
  const std::optional<kiss::preview::Rgb> background =
      (flags & 8u) ? std::optional<kiss::preview::Rgb>(kiss::preview::Rgb{1, 2, 3}) : std::nullopt;
  Inputs inputs;
  if (!Read(first, firstName, scale, inputs)) return;
  if (!swatchesOnly && !Read(second, secondName, scale, inputs)) return;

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
    return;
  }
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
  const bool drawn = kiss::preview::DrawCells(inputs, set, background, scale, "x.png", picture, problem);
  KISS_FUZZ_CHECK(drawn == expected, "cells drawn exactly when their indices and canvas allow");
  if (drawn) CheckPicture(picture, width, height, scale);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::uint8_t flags = data[0];
  const bool wholeRun = (flags & 128u) != 0;
  std::span<const std::uint8_t> rest(data + 3, size - 3);
  std::string commandLine;
  bool namesGiven = false;
  if (wholeRun && !rest.empty()) {
    namesGiven = (rest[0] & 128u) != 0;
    const std::size_t length = std::min<std::size_t>(rest.size() - 1, rest[0] & 127u);
    commandLine.assign(reinterpret_cast<const char*>(rest.data() + 1), length);
    rest = rest.subspan(1 + length);
  }
  const std::size_t firstSize = std::min<std::size_t>(rest.size(), data[1] | data[2] << 8);
  const std::span<const std::uint8_t> first = rest.first(firstSize);
  const std::span<const std::uint8_t> second = rest.subspan(firstSize);
  const std::string firstName = (flags & 16u) ? "a.cel" : "a.kcf";
  const std::string secondName = (flags & 32u) ? "b.ccb" : "b.cel";
  const bool swatchesOnly = (flags & 64u) != 0;

  DrawInMemory(flags, first, firstName, second, secondName, swatchesOnly);
  if (wholeRun) WholeRun(commandLine, namesGiven, first, firstName, second, secondName, swatchesOnly);
  return 0;
}
