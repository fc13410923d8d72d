/*
 * Turns a list of drawing layers into the files of a doll: one cell for each layer with an opaque
 * pixel, a shared palette, a configuration and, if wanted, a preview. Main parses the command line
 * and hands over to Run, which reads and checks all layers, has the colours chosen, builds the
 * files' bytes in memory and passes them to WriteDoll. No output is opened until every layer has
 * been accepted. A layer's index ties the steps together: it selects its name, its pixels, its
 * cell and its object number.
 */
#include "mkdoll/mkdoll.h"

#include <cstdio>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/host_file.h"
#include "formats/cell.h"
#include "formats/doll_config.h"
#include "formats/palette.h"
#include "mkdoll/doll_making.h"
#include "mkdoll/layers.h"
#include "mkdoll/messages.h"
#include "mkdoll/names.h"
#include "mkdoll/options.h"
#include "preview/doll_drawing.h"

#ifndef KISS_VERSION
// Shown by --version when the build defines no version.
#define KISS_VERSION "unknown"
#endif

namespace kiss::mkdoll {
namespace {

constexpr int kFailure = 1;
constexpr int kUsageFailure = 2;

// Returns the exit status so that a caller can report and leave in one statement; an empty name
// gives a message that belongs to no single file.
int Fail(const std::string& name, const std::string& what) {
  Complain(kProgramName, name.empty() ? what : name + ": " + what);
  return kFailure;
}

// True when the file system tells that something of this kind exists.
bool Exists(EntryKind kind) { return kind != EntryKind::kMissing && kind != EntryKind::kUnknown; }

// The whole file at host path `path`. Returns false with `what` filled when
// it cannot be read.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& what) {
  // Checked before opening so that a missing file and one that will not open get different
  // messages.
  if (!Exists(KindOfEntry(path))) {
    what = kNoSuchFile;
    return false;
  }
  const std::unique_ptr<File> file = File::OpenHostPath(path, File::Mode::kRead);
  if (file == nullptr) {
    what = kCannotRead;
    return false;
  }
  bytes.clear();
  // Grows the buffer by 1 MiB, reads into the new part and trims it to what arrived; a short read
  // ends the loop. A file of 2.5 MiB takes three reads, and one of exactly 2 MiB also takes three,
  // the last bringing nothing.
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  for (;;) {
    const std::size_t had = bytes.size();
    bytes.resize(had + kChunk);
    const std::size_t got = file->Read(bytes.data() + had, kChunk);
    bytes.resize(had + got);
    if (got < kChunk) break;
  }
  return true;
}

// Reads and checks every layer: all of one canvas size within the limits.
bool ReadLayers(const Options& options, std::vector<Layer>& layers, int& status) {
  std::uint32_t canvasWidth = 0, canvasHeight = 0;
  for (const std::string& name : options.layers) {
    std::vector<std::uint8_t> bytes;
    std::string what;
    std::uint32_t width = 0, height = 0;
    // The second call runs only if the first succeeded, so `what` holds the reason of the one that
    // failed.
    if (!ReadWholeFile(FindHostPath(name), bytes, what) || !ReadLayerSize(bytes, width, height, what)) {
      status = Fail(name, what);
      return false;
    }
    // Tested on the header's size, before DecodeLayer allocates memory for the pixels. Both limits
    // matter: 16384 x 4096 is exactly 67108864 pixels and passes, while 16384 x 16384 keeps to the
    // side limit but has too many pixels.
    if (width > kMaxCanvasSide || height > kMaxCanvasSide || std::uint64_t{width} * height > kMaxCanvasPixels) {
      status = Fail(name, Format(kCanvasTooLarge, width, height));
      return false;
    }
    // The first layer sets the canvas size that the others must match, which is why the message
    // names it.
    if (!layers.empty() && (width != canvasWidth || height != canvasHeight)) {
      status = Fail(name, Format(kOtherSize, width, height, canvasWidth, canvasHeight, options.layers.front().c_str()));
      return false;
    }
    canvasWidth = width;
    canvasHeight = height;
    Layer layer;
    if (!DecodeLayer(bytes, options.matte, layer, what)) {
      status = Fail(name, what);
      return false;
    }
    // Layers without opaque pixels are kept too, so that layers[i] belongs to options.layers[i].
    layers.push_back(std::move(layer));
  }
  return true;
}

// Builds a cell file: the header, then the rows of palette indices at 4 or 8 bits a pixel. The
// casts lose nothing because ReadLayers limits a side to 16384: sizes fit 16 unsigned bits, and
// offsets, at most 16383, fit 16 signed ones.
std::vector<std::uint8_t> CellBytes(const Layer& layer, const DollCell& cell, unsigned bitsPerPixel) {
  CellHeader header;
  header.bitsPerPixel = static_cast<std::uint8_t>(bitsPerPixel);
  header.width = static_cast<std::uint16_t>(layer.width);
  header.height = static_cast<std::uint16_t>(layer.height);
  header.offsetX = static_cast<std::int16_t>(layer.left);
  header.offsetY = static_cast<std::int16_t>(layer.top);
  const auto head = EncodeCellHeader(header);
  const std::uint32_t rowBytes = CellRowBytes(layer.width, bitsPerPixel);
  std::vector<std::uint8_t> bytes(head.begin(), head.end());
  bytes.resize(head.size() + std::size_t{rowBytes} * layer.height);
  std::uint8_t* out = bytes.data() + head.size();
  // `out` moves by the stored row size, while the indices are laid out one byte a pixel,
  // layer.width to a row.
  for (std::uint32_t y = 0; y < layer.height; ++y, out += rowBytes) {
    const std::uint8_t* row = cell.indices.data() + std::size_t{y} * layer.width;
    if (bitsPerPixel == 4) {
      PackCellRow4(row, layer.width, out);
    } else {
      std::copy(row, row + layer.width, out);
    }
  }
  return bytes;
}

// Builds a palette file with a single set of three bytes a colour. The header promises `colors`
// entries, so a shorter palette is filled up with black: 5 colours in a set of 16 are followed by
// 11 black ones, 48 bytes of colour in all.
std::vector<std::uint8_t> PaletteBytes(const std::vector<PackedRgb>& palette, unsigned colors) {
  PaletteHeader header;
  header.bitsPerColor = 24;
  header.colorsPerSet = static_cast<std::uint16_t>(colors);
  header.setCount = 1;
  const auto head = EncodePaletteHeader(header);
  std::vector<std::uint8_t> bytes(head.begin(), head.end());
  for (unsigned k = 0; k < colors; ++k) {
    const PackedRgb color = k < palette.size() ? palette[k] : 0;
    bytes.insert(bytes.end(), {RedOf(color), GreenOf(color), BlueOf(color)});
  }
  return bytes;
}

// The configuration: the canvas, palette 0, a cell line for every layer
// with a cell (object number = layer number), the top layer's first, in
// set 0 only, and set 0 with every such object at 0,0.
DollConfig MakeConfig(const std::vector<Layer>& layers, const std::vector<std::string>& cellNames,
                      const std::string& paletteName) {
  DollConfig config;
  config.width = layers.front().canvasWidth;
  config.height = layers.front().canvasHeight;
  config.palettes.push_back({paletteName, 0});
  ConfigSet set;
  // Counts down because layers are given bottom first while the configuration lists the top one
  // first.
  for (std::size_t i = layers.size(); i-- > 0;) {
    if (cellNames[i].empty()) continue;
    ConfigCell cell;
    cell.object = static_cast<std::uint32_t>(i);
    cell.file = cellNames[i];
    cell.sets = 1;
    config.cells.push_back(cell);
  }
  for (std::size_t i = 0; i < layers.size(); ++i) {
    // A layer without a cell still takes a place, holding no position, so that the index in this
    // list remains the object number.
    set.positions.push_back(cellNames[i].empty() ? std::nullopt : std::optional<ConfigPosition>(ConfigPosition{}));
  }
  config.sets.push_back(set);
  return config;
}

// One file of the run: its name in DIR, its bytes, and the hidden file that
// takes its name when the run ends well.
struct Output {
  std::string name;
  std::string path;
  std::vector<std::uint8_t> bytes;
  std::unique_ptr<File> file;
};

// Opens, writes and closes the outputs in separate passes, so a name that cannot be created or a
// failed write is found before any file is closed. Relies on the order Run builds: with a preview,
// it is the last output and the configuration comes right before it. Returns the exit status.
int WriteDoll(const Options& options, std::vector<Output>& outputs, bool preview) {
  const std::string& dir = options.output;
  bool created = false;
  if (const EntryKind kind = KindOfEntry(dir); Exists(kind)) {
    if (kind != EntryKind::kDirectory) return Fail(options.output, kNotADirectory);
  } else {
    if (!MakeDirectory(dir)) return Fail(options.output, kCannotCreate);
    created = true;
  }
  // Every hidden file is opened and written before any takes its name.
  const auto abandon = [&](const std::string& name, const std::string& what) {
    // Files are let go before the directory is removed, since that works only on an empty one. A
    // directory that was there before the run is left alone.
    for (Output& output : outputs) output.file.reset();
    if (created) RemoveEmptyDirectory(dir);
    return Fail(name, what);
  };
  for (Output& output : outputs) {
    output.path = JoinHostPath(dir, output.name);
    output.file = File::OpenHostPath(output.path, File::Mode::kReplaceWhole);
    if (output.file == nullptr) return abandon(output.path, kCannotCreate);
  }
  // The preview has no bytes yet, though its file is already open; the loops below leave it out.
  const std::size_t written = preview ? outputs.size() - 1 : outputs.size();
  for (std::size_t i = 0; i < written; ++i) {
    if (!outputs[i].file->Write(outputs[i].bytes.data(), outputs[i].bytes.size())) {
      return abandon(outputs[i].path, kWriteFailed);
    }
  }
  for (std::size_t i = 0; i < written; ++i) {
    if (!outputs[i].file->Close()) return abandon(outputs[i].path, kWriteFailed);
  }
  if (preview) {
    // Drawn from the configuration just written, as celtopng draws it.
    preview::Problem problem;
    // The configuration and the files it names must be closed by now, since the drawing reads them
    // by path. outputs[written - 1] is the configuration, as `written` leaves out the preview
    // behind it.
    if (!preview::DrawDollToPng(outputs[written - 1].path, 0, *outputs.back().file, problem)) {
      const std::string what = problem.name.empty() ? problem.what : problem.name + ": " + problem.what;
      outputs.back().file.reset();
      return Fail(outputs.back().path, Format(kPreviewFailed, what.c_str()));
    }
  }
  return 0;
}

// Does the work once the options are known, and returns the exit status.
int Run(const Options& options) {
  std::vector<Layer> layers;
  int status = 0;
  if (!ReadLayers(options, layers, status)) return status;
  bool anyCell = false;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    if (layers[i].pixels.empty()) {
      Complain(kProgramName, options.layers[i] + ": " + kEmptyLayer);
    } else {
      anyCell = true;
    }
  }
  // One empty layer only earns a warning, but with no cell at all there is no doll to make. Past
  // this point `layers` is also known not to be empty, which MakeConfig needs for its front().
  if (!anyCell) return Fail({}, kAllEmpty);

  const MadeDoll doll = MakeDoll(layers, options.colors, options.backdrop, options.dither);
  // Taken from the doll, not from the options, because the default number of colours depends on
  // what the layers hold.
  const unsigned colors = doll.colors;
  const unsigned bitsPerPixel = colors == 16 ? 4 : 8;

  // Lives across the loop so that names given to earlier layers count when the next is chosen.
  std::set<std::string> taken;
  std::vector<std::string> cellNames(layers.size());
  std::vector<Output> outputs;
  std::string report;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    // Leaves cellNames[i] empty, the mark by which MakeConfig knows that the layer has no cell.
    if (layers[i].pixels.empty()) continue;
    cellNames[i] = UniqueName(CellBaseName(options.layers[i]), taken) + ".cel";
    outputs.push_back({cellNames[i], {}, CellBytes(layers[i], doll.cells[i], bitsPerPixel), nullptr});
    report += Format(kCellLine, cellNames[i].c_str(), layers[i].width, layers[i].height, layers[i].left, layers[i].top,
                     doll.cells[i].colorsUsed, doll.cells[i].colorsUsed == 1 ? kColour : kColours);
  }
  const std::string paletteName = options.name + ".kcf";
  outputs.push_back({paletteName, {}, PaletteBytes(doll.palette, colors), nullptr});
  if (doll.quantised.exact) {
    report += Format(kExactPalette, paletteName.c_str(), colors, static_cast<unsigned long long>(doll.distinctColors));
  } else {
    report +=
        Format(kQuantisedPalette, paletteName.c_str(), colors, static_cast<unsigned long long>(doll.distinctColors),
               static_cast<unsigned long long>(doll.quantised.palette.size()), doll.quantised.meanError,
               doll.quantised.worstError);
  }
  // The configuration goes after the cells and palette and directly before the preview; WriteDoll
  // finds it by that place.
  outputs.push_back({options.name + ".cnf", {}, WriteDollConfig(MakeConfig(layers, cellNames, paletteName)), nullptr});
  if (options.preview) outputs.push_back({options.name + "-preview.png", {}, {}, nullptr});
  // The outputs hold their own bytes by now, so the pixels are released before the files are
  // written and the preview drawn.
  layers.clear();

  status = WriteDoll(options, outputs, options.preview);
  if (status != 0) return status;
  // Printed only after WriteDoll succeeded, so the report does not describe a doll that failed to
  // be written.
  if (!WriteStandardOutputText(report)) return Fail(kStandardOutput, kStandardOutputFailed);
  return 0;
}

}  // namespace

// Help and version count as failures only if standard output cannot take the text; a usage error
// gives status 2, and everything else that fails gives 1.
int Main(std::span<const std::string_view> args) {
  Options options;
  std::string error;
  switch (ParseCommandLine(args, options, error)) {
    case CommandLine::kHelp: return WriteStandardOutputText(kUsage) ? 0 : Fail(kStandardOutput, kStandardOutputFailed);
    case CommandLine::kVersion:
      return WriteStandardOutputText(std::string(kProgramName) + " (kiss_tools) " + KISS_VERSION + "\n")
                 ? 0
                 : Fail(kStandardOutput, kStandardOutputFailed);
    case CommandLine::kUsageError:
      Complain(kProgramName, error);
      std::fputs(kTryHelp, stderr);
      return kUsageFailure;
    case CommandLine::kRun: break;
  }
  // Large canvases can exhaust memory anywhere in Run; catching it here turns that into a message
  // and status 1 instead of an uncaught exception.
  try {
    return Run(options);
  } catch (const std::bad_alloc&) {
    return Fail({}, kOutOfMemory);
  }
}

}  // namespace kiss::mkdoll
