#include "preview/inputs.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

#include "common/console.h"
#include "common/file_names.h"
#include "formats/cell.h"
#include "formats/palette.h"
#include "formats/png_signature.h"
#include "preview/messages.h"

namespace kiss::preview {
namespace {

// A picture of more than 2^28 pixels would take over 1 GiB as RGBA, and PNG
// rows of more than 32768 pixels are beyond what viewers commonly take.
constexpr std::int64_t kMaxSide = 32768;
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;

// The largest headerless palette: ten sets of 16 colours.
constexpr std::uint64_t kMaxHeaderlessSets = 10;

std::string ExtensionOf(const std::string& name) { return std::string(HostExtension(name)); }

bool HasPaletteExtension(const std::string& name) { return IsPaletteExtension(ExtensionOf(name)); }

std::uint32_t Le32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
         std::uint32_t{bytes[at + 3]} << 24;
}

// "BM" and an info header of one of the sizes BMP files have.
bool IsBmp(std::span<const std::uint8_t> head) {
  if (head.size() < 18 || head[0] != 'B' || head[1] != 'M') return false;
  const std::uint32_t infoSize = Le32(head, 14);
  for (const std::uint32_t known : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u}) {
    if (infoSize == known) return true;
  }
  return false;
}

// Lines of text that begin as a configuration's do: no control byte but tab,
// line ends and the end-of-text byte, and a first byte that starts a line a
// configuration knows (or a blank or an empty line). A v2.24 cell begins
// with its width and height, which hold a 0 byte unless the cell is at least
// 256 pixels wide and high.
bool LooksLikeConfiguration(std::span<const std::uint8_t> head) {
  if (head.empty()) return false;
  if (std::string_view(";=([%#$ \t\r\n").find(static_cast<char>(head[0])) == std::string_view::npos) return false;
  for (const std::uint8_t byte : head) {
    if (byte == 0x1A) break;
    if ((byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n') || byte == 0x7F) return false;
  }
  return true;
}

}  // namespace

bool HasConfigurationExtension(const std::string& name) { return IsConfigurationExtension(ExtensionOf(name)); }

// A picture is told first; a KiSS file is what byte 4 says; any other file
// is a headerless palette or a configuration by its extension, else a
// configuration or a v2.24 cell by its content.
FileKind Recognise(std::span<const std::uint8_t> head, const std::string& name, std::string& what) {
  if (IsBmp(head)) {
    what = kBmpPicture;
    return FileKind::kBmp;
  }
  if (HasPngSignature(head)) {
    what = kPngPicture;
    return FileKind::kPng;
  }
  if (HasKissMagic(head)) {
    if (head.size() <= 4) {
      what = Format(kNoKind, static_cast<unsigned long long>(head.size()));
      return FileKind::kOther;
    }
    const std::uint8_t mark = head[4];
    if (mark == kCellMark) return FileKind::kCell;
    if (mark == kPaletteMark) return FileKind::kPalette;
    what = Format(kOtherKind, static_cast<unsigned>(mark));
    return FileKind::kOther;
  }
  if (HasPaletteExtension(name)) return FileKind::kPalette;
  if (HasConfigurationExtension(name) || LooksLikeConfiguration(head)) return FileKind::kConfiguration;
  return FileKind::kCell;
}

namespace {

// Reads the rest of `file` after the bytes already in `bytes`, keeping at
// most `keep` bytes in all and counting every byte into `size`, then closes
// it. Returns false with `what` filled on a read error.
bool ReadRest(File& file, std::uint64_t keep, std::vector<std::uint8_t>& bytes, std::uint64_t& size,
              std::string& what) {
  std::array<std::uint8_t, 65536> block;
  size = bytes.size();
  if (keep != UINT64_MAX && keep > bytes.size()) bytes.reserve(static_cast<std::size_t>(keep));
  for (;;) {
    const std::size_t got = file.Read(block.data(), block.size());
    if (got == 0) break;
    const std::uint64_t room = keep > bytes.size() ? keep - bytes.size() : 0;
    const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(room, got));
    bytes.insert(bytes.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(kept));
    size += got;
  }
  // A read error and the end of the file both read nothing; only the stream
  // tells them apart, and it reports a read error on Close.
  if (file.Close()) return true;
  what = kReadError;
  return false;
}

}  // namespace

bool ReadCell(File& file, std::vector<std::uint8_t> bytes, std::uint64_t fileSize, CellInput& cell, unsigned scale,
              std::string& what) {
  const CellLayout layout = ReadCellLayout(bytes);
  if (bytes.size() < layout.headerSize) {
    what = Format(kCellShort, static_cast<unsigned long long>(bytes.size()), layout.headerSize);
    return false;
  }
  if (layout.bitsPerPixel != 4 && layout.bitsPerPixel != 8) {
    what = Format(kCellDepth, layout.bitsPerPixel);
    return false;
  }
  if (!PictureFits(layout.width, layout.height, scale, what)) return false;
  // Judged by its size before its pixels are read, when the size is known.
  if (fileSize != kUnknownSize && fileSize != layout.fileSize) {
    what =
        Format(kCellSize, static_cast<unsigned long long>(fileSize), static_cast<unsigned long long>(layout.fileSize));
    return false;
  }
  std::uint64_t size = 0;
  if (!ReadRest(file, layout.fileSize, bytes, size, what)) return false;
  if (size != layout.fileSize) {
    what = Format(kCellSize, static_cast<unsigned long long>(size), static_cast<unsigned long long>(layout.fileSize));
    return false;
  }
  cell.bytes = std::move(bytes);
  cell.layout = layout;
  return true;
}

bool ReadPalette(File& file, std::vector<std::uint8_t> bytes, std::uint64_t fileSize, PaletteInput& palette,
                 std::string& what) {
  const bool headerless = !HasKissMagic(bytes);
  // A headerless palette is judged by its size alone, before it is read.
  if (headerless && fileSize != kUnknownSize &&
      (fileSize == 0 || fileSize % kHeaderlessSetBytes != 0 || fileSize > kMaxHeaderlessSets * kHeaderlessSetBytes)) {
    what = Format(fileSize % kHeaderlessSetBytes == 0 && fileSize != 0 ? kHeaderlessSets : kHeaderlessSize,
                  static_cast<unsigned long long>(fileSize));
    return false;
  }
  if (!headerless) {
    const PaletteLayout layout = ReadPaletteLayout(bytes, 0);
    if (bytes.size() < kPaletteHeaderSize) {
      what = Format(kPaletteShort, static_cast<unsigned long long>(bytes.size()));
      return false;
    }
    if (layout.bitsPerColor != 12 && layout.bitsPerColor != 24) {
      what = Format(kPaletteDepth, layout.bitsPerColor);
      return false;
    }
    if (layout.colorsPerSet != 16 && layout.colorsPerSet != 256) {
      what = Format(kPaletteColors, layout.colorsPerSet);
      return false;
    }
    if (layout.setCount == 0) {
      what = kPaletteNoSet;
      return false;
    }
  }
  const std::uint64_t keep =
      headerless ? kMaxHeaderlessSets * kHeaderlessSetBytes : ReadPaletteLayout(bytes, 0).fileSize;
  if (!headerless && fileSize != kUnknownSize && fileSize != keep) {
    what = Format(kPaletteSize, static_cast<unsigned long long>(fileSize), static_cast<unsigned long long>(keep));
    return false;
  }
  std::uint64_t size = 0;
  if (!ReadRest(file, keep, bytes, size, what)) return false;
  const PaletteLayout layout = ReadPaletteLayout(bytes, size);
  if (headerless && (size == 0 || size != layout.fileSize)) {
    what = Format(kHeaderlessSize, static_cast<unsigned long long>(size));
    return false;
  }
  if (headerless && layout.setCount > kMaxHeaderlessSets) {
    what = Format(kHeaderlessSets, static_cast<unsigned long long>(size));
    return false;
  }
  if (!headerless && size != layout.fileSize) {
    what =
        Format(kPaletteSize, static_cast<unsigned long long>(size), static_cast<unsigned long long>(layout.fileSize));
    return false;
  }
  palette.bytes = std::move(bytes);
  palette.layout = layout;
  return true;
}

// Why `hostPath` could not be opened for reading.
const char* OpenFailure(const std::string& hostPath) {
  switch (KindOfEntry(hostPath)) {
    case EntryKind::kMissing: return kNoSuchFile;
    case EntryKind::kDirectory: return kIsDirectory;
    case EntryKind::kOther: return kNotRegularFile;
    case EntryKind::kRegularFile:
    case EntryKind::kUnknown: break;
  }
  return kCannotRead;
}

bool PictureFits(std::int64_t width, std::int64_t height, unsigned scale, std::string& what) {
  const std::int64_t scaledWidth = width * scale;
  const std::int64_t scaledHeight = height * scale;
  // Both sides are at most 32768 before the product is taken, so it cannot wrap.
  if (scaledWidth <= kMaxSide && scaledHeight <= kMaxSide && scaledWidth * scaledHeight <= kMaxPixels) {
    return true;
  }
  what = Format(kTooLarge, static_cast<long long>(scaledWidth), static_cast<long long>(scaledHeight));
  return false;
}

std::vector<std::uint8_t> ReadHead(File& file) {
  std::vector<std::uint8_t> head(kCellHeaderSize);
  head.resize(file.Read(head.data(), head.size()));
  return head;
}

bool ReadInputStream(File& file, const std::string& name, const std::string& hostPath, unsigned scale, Inputs& inputs,
                     Problem& problem, std::uint64_t fileSize) {
  problem = {name, {}, false};
  std::vector<std::uint8_t> head = ReadHead(file);
  const FileKind kind = Recognise(head, name, problem.what);
  if (kind == FileKind::kOther || kind == FileKind::kBmp || kind == FileKind::kPng) return false;
  if (kind == FileKind::kConfiguration) {
    problem.what = kConfigurationNotAlone;
    problem.usage = true;
    return false;
  }
  if (kind == FileKind::kPalette) {
    PaletteInput palette{name, hostPath, {}, {}};
    if (!ReadPalette(file, std::move(head), fileSize, palette, problem.what)) return false;
    inputs.palettes.push_back(std::move(palette));
    return true;
  }
  if (inputs.palettes.empty()) {
    problem.what = kCellBeforePalette;
    problem.usage = true;
    return false;
  }
  CellInput cell{name, hostPath, {}, {}, inputs.palettes.size() - 1};
  if (!ReadCell(file, std::move(head), fileSize, cell, scale, problem.what)) return false;
  inputs.cells.push_back(std::move(cell));
  return true;
}

std::unique_ptr<File> OpenInput(const std::string& hostPath, std::uint64_t& fileSize, std::string& what) {
  std::unique_ptr<File> file = File::OpenHostPath(hostPath, File::Mode::kRead);
  if (file == nullptr) {
    what = OpenFailure(hostPath);
    return nullptr;
  }
  fileSize = kUnknownSize;
  RegularFileSize(hostPath, fileSize);
  return file;
}

bool ReadInput(const std::string& name, unsigned scale, Inputs& inputs, Problem& problem) {
  const std::string hostPath = FindHostPath(name);
  std::uint64_t fileSize = kUnknownSize;
  const std::unique_ptr<File> file = OpenInput(hostPath, fileSize, problem.what);
  if (file == nullptr) {
    problem.name = name;
    problem.usage = false;
    return false;
  }
  return ReadInputStream(*file, name, hostPath, scale, inputs, problem, fileSize);
}

bool CheckSet(const Inputs& inputs, std::uint32_t set, Problem& problem) {
  for (const CellInput& cell : inputs.cells) {
    const PaletteInput& palette = inputs.palettes[cell.palette];
    if (set >= palette.layout.setCount) {
      problem = {palette.name, Format(kNoSuchSet, set, palette.layout.setCount - 1), false};
      return false;
    }
  }
  return true;
}

}  // namespace kiss::preview
