#include "fuzz/cell_run.h"

#include <algorithm>
#include <string_view>

#include "cellconv/cell_writer.h"
#include "cellconv/conversion.h"
#include "cellconv/crop_scan.h"
#include "cellconv/options.h"
#include "common/host_file.h"
#include "formats/bitmap.h"
#include "formats/cell.h"
#include "fuzz/bitmap_bytes.h"
#include "fuzz/fuzz_util.h"

namespace kiss::fuzz {
namespace {

// What a picture zarn reads is converted with.
struct Conversion {
  BitmapInfo info;
  bool fourBit = false;
  std::int16_t mode = 4;
  cellconv::OffsetRule rule{};
  std::int16_t background = 0;
};

// The size and depth a cell's header gives, and its header's size.
struct CellShape {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bits = 4;
  std::uint32_t headerSize = 4;
};

CellShape ReadCellShape(const std::vector<std::uint8_t>& cell, bool v224Asked) {
  const bool gs = HasKissMagic(cell);
  KISS_FUZZ_CHECK(gs || v224Asked, "a v2.24 cell nobody asked for");
  CellShape shape;
  if (!gs) {
    KISS_FUZZ_CHECK(cell.size() >= kCellHeaderV224Size, "v2.24 cell shorter than its header");
    const CellHeaderV224 header = DecodeCellHeaderV224(cell);
    shape.width = header.width;
    shape.height = header.height;
    KISS_FUZZ_CHECK(shape.width <= 640 && shape.height <= 400, "v2.24 size limit");
    return shape;
  }
  KISS_FUZZ_CHECK(cell.size() >= kCellHeaderSize, "cell shorter than its header");
  const CellHeader header = DecodeCellHeader(cell);
  KISS_FUZZ_CHECK(header.mark == kCellMark, "cell mark");
  KISS_FUZZ_CHECK(header.bitsPerPixel == 4 || header.bitsPerPixel == 8, "bits per pixel");
  shape = {header.width, header.height, header.bitsPerPixel, kCellHeaderSize};
  return shape;
}

// The cell's checks that need no picture: its header form, its limits, its
// size exactly that of its header's ideal, and zero low nibbles at the end
// of odd 4-bit rows.
void CheckCell(const std::vector<std::uint8_t>& cell, bool v224Asked) {
  const CellShape shape = ReadCellShape(cell, v224Asked);
  KISS_FUZZ_CHECK(shape.width >= 1 && shape.height >= 1 && shape.width <= 1280 && shape.height <= 1280,
                  "cell size limit");
  // Worked out here, not taken from the reader the inspector uses.
  const std::uint32_t rowBytes = shape.bits == 4 ? (shape.width + 1) / 2 : shape.width;
  KISS_FUZZ_CHECK(cell.size() == shape.headerSize + std::uint64_t{rowBytes} * shape.height,
                  "cell size differs from its header's ideal size");
  if (shape.bits != 4 || shape.width % 2 == 0) return;
  for (std::uint32_t r = 0; r < shape.height; ++r) {
    KISS_FUZZ_CHECK((cell[shape.headerSize + (r + 1) * rowBytes - 1] & 0x0F) == 0,
                    "odd row ends in a low nibble other than 0");
  }
}

// The first and last pixel of row y that are not the background; false
// when there is none. A row wholly beyond the end of the bytes holds
// nothing but the missing value: taken whole, so that a tall picture of a
// few bytes stays quick.
KISS_FUZZ_HARNESS_ONLY bool RowExtent(std::span<const std::uint8_t> picture, const BitmapInfo& info, int y,
                                      int background, std::vector<std::uint8_t>& pixels, int& first, int& last) {
  const std::uint64_t rowBytes = BitmapRowBytes(info.bitmapWidth, info.colorCount);
  const std::uint64_t start =
      std::uint64_t{info.pixelOffset} + rowBytes * static_cast<std::uint64_t>(info.bitmapHeight - 1 - y);
  const int missing = info.colorCount == 16 ? kMissingByte & 0x0F : kMissingByte;
  first = 0;
  last = info.bitmapWidth - 1;
  if (start >= picture.size()) return missing != background;
  PictureRow(picture, info, y, pixels);
  const std::uint8_t* row = pixels.data();
  while (first <= last && row[first] == background) ++first;
  if (first > last) return false;
  while (row[last] == background) --last;
  return true;
}

cellconv::CropBox BoxOf(int left, int top, int right, int bottom, cellconv::OffsetRule rule) {
  if (rule.fixCorner && rule.outputMode == 2) left = top = 0;
  cellconv::CropBox box;
  box.left = static_cast<std::int16_t>(left);
  box.top = static_cast<std::int16_t>(top);
  box.right = static_cast<std::int16_t>(right);
  box.bottom = static_cast<std::int16_t>(bottom);
  if (rule.fixCorner) {
    box.offsetX = box.left;
    box.offsetY = box.top;
  }
  box.width = static_cast<std::int16_t>(right - left + 1);
  box.height = static_cast<std::int16_t>(bottom - top + 1);
  return box;
}

// The box the scan must find, worked out pixel by pixel.
KISS_FUZZ_HARNESS_ONLY cellconv::CropBox ExpectedBox(std::span<const std::uint8_t> picture, const Conversion& run) {
  int left = 32767, top = 32767, right = 0, bottom = 0;
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < run.info.bitmapHeight && run.info.bitmapWidth > 0; ++y) {
    int first = 0, last = 0;
    if (!RowExtent(picture, run.info, y, run.background, pixels, first, last)) continue;
    left = std::min(left, first);
    right = std::max(right, last);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  return BoxOf(left, top, right, bottom, run.rule);
}

// Every pixel of the cell body against the picture's pixels in the box, the
// background index and 0 exchanged.
KISS_FUZZ_HARNESS_ONLY void CheckCellPixels(std::span<const std::uint8_t> picture, const Conversion& run,
                                            const cellconv::CropBox& box, std::span<const std::uint8_t> body) {
  const std::size_t rowBytes = run.fourBit ? (box.width + 1) / 2 : box.width;
  const int background = run.background;
  std::vector<std::uint8_t> pixels;
  for (int r = 0; r < box.height; ++r) {
    PictureRow(picture, run.info, box.top + r, pixels);
    const std::uint8_t* row = pixels.data() + box.left;
    const std::uint8_t* cellRow = body.data() + r * rowBytes;
    for (int c = 0; c < box.width; ++c) {
      const int pixel = row[c];
      const int expected = pixel == background ? 0 : pixel == 0 ? background : pixel;
      const std::uint8_t byte = cellRow[run.fourBit ? c / 2 : c];
      const int got = !run.fourBit ? byte : (c & 1) ? (byte & 0x0F) : (byte >> 4);
      KISS_FUZZ_CHECK(got == expected, "a cell pixel differs from the picture's");
    }
  }
}

bool SameBox(const cellconv::CropBox& a, const cellconv::CropBox& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom && a.offsetX == b.offsetX &&
         a.offsetY == b.offsetY && a.width == b.width && a.height == b.height;
}

// The headers of the picture and what the options make of them, or nothing
// for a picture zarn does not read.
std::optional<Conversion> ReadPicture(File& source, const std::vector<std::string>& options) {
  const std::vector<std::string_view> views(options.begin(), options.end());
  const cellconv::RunSettings settings = cellconv::ParseCommandLine(views).settings;
  Conversion run;
  if (ReadBitmapHeaders(source, run.info) != BitmapError::kNone) return std::nullopt;
  if (CheckBitmapSupport(run.info) != BitmapError::kNone) return std::nullopt;
  if (run.info.bitmapWidth > 4096) return std::nullopt;
  run.fourBit = run.info.colorCount == 16;
  run.mode = cellconv::FitOutputMode(settings.outputMode, run.info.colorCount);
  KISS_FUZZ_CHECK(run.mode == (run.fourBit ? (settings.outputMode == 2 ? 2 : 4) : 8), "fitted mode");
  run.rule = cellconv::OffsetRule{settings.fixCorner, run.mode};
  run.background = settings.backgroundIndex;
  return run;
}

// Whether zarn goes on to write a cell of `box`.
bool MakesCell(const Conversion& run, const cellconv::CropBox& box) {
  if (run.background < 0 || run.background >= run.info.colorCount) return false;
  if (run.info.bitmapHeight <= 0 || run.info.bitmapWidth == 0 || !cellconv::HasPixels(box)) return false;
  if (box.width > 1280 || box.height > 1280) return false;
  return run.mode != 2 || (box.width <= 640 && box.height <= 400);
}

// The cell the writer makes of `box`, in memory.
std::vector<std::uint8_t> WriteCellInMemory(File& source, const Conversion& run, const cellconv::CropBox& box) {
  auto cell = File::InMemory();
  KISS_FUZZ_CHECK(cellconv::WriteCell(source, run.info, run.background, box, run.mode, *cell) == 0,
                  "an in-memory cell failed");
  const std::span<const std::uint8_t> written = cell->MemoryBytes();
  return std::vector<std::uint8_t>(written.begin(), written.end());
}

void CheckCellHeader(const std::vector<std::uint8_t>& bytes, const Conversion& run, const cellconv::CropBox& box) {
  CheckCell(bytes, run.mode == 2);
  if (run.mode == 2) {
    const CellHeaderV224 header = DecodeCellHeaderV224(bytes);
    KISS_FUZZ_CHECK(header.width == box.width && header.height == box.height, "v2.24 cell header differs from the box");
    return;
  }
  const CellHeader header = DecodeCellHeader(bytes);
  KISS_FUZZ_CHECK(header.width == box.width && header.height == box.height && header.offsetX == box.offsetX &&
                      header.offsetY == box.offsetY && header.bitsPerPixel == (run.fourBit ? 4 : 8),
                  "cell header differs from the box");
}

}  // namespace

std::span<const std::uint8_t> ExpandPicture(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& picture) {
  if (input.size() < 8 || input[6] != 'R' || input[7] != 'P') return input;
  const PictureFields fields = ReadPictureFields(input);
  if (!fields.os2 && !fields.windows) return input;
  if ((fields.bits != 4 && fields.bits != 8) || fields.height <= 0) return input;
  const std::size_t pixelsPerGroup = fields.bits == 4 ? 8 : 4;
  const std::size_t rowBytes = 4 * ((std::size_t{fields.width} + pixelsPerGroup - 1) / pixelsPerGroup);
  const std::size_t pixelOffset = fields.pixelOffset;
  const std::size_t wanted =
      std::min(kMaxPictureBytes, pixelOffset + rowBytes * static_cast<std::size_t>(fields.height));
  if (pixelOffset >= input.size() || wanted <= input.size()) return input;
  if (picture.size() < wanted) picture.resize(wanted);
  std::copy(input.begin(), input.end(), picture.begin());
  // The repeated bytes, from the pixel offset on, copied in spans that
  // double: each is a whole number of periods, so the next one starts where
  // the repetition goes on.
  for (std::size_t at = input.size(); at < wanted;) {
    const std::size_t count = std::min(at - pixelOffset, wanted - at);
    std::copy_n(picture.begin() + static_cast<std::ptrdiff_t>(pixelOffset), count,
                picture.begin() + static_cast<std::ptrdiff_t>(at));
    at += count;
  }
  return std::span<const std::uint8_t>(picture.data(), wanted);
}

std::span<const std::uint8_t> ExpandPicture(std::span<const std::uint8_t> input) {
  static std::vector<std::uint8_t> expanded;
  return ExpandPicture(input, expanded);
}

std::vector<std::string> PickOptions(std::span<const std::uint8_t> input) {
  std::vector<std::string> options;
  if (input.empty()) return options;
  const std::uint8_t last = input.back();
  const std::uint8_t value = input.size() >= 2 ? input[input.size() - 2] : 0;
  static const char* const kModes[] = {"", "/2", "/4", "-8"};
  if ((last & 3) != 0) options.push_back(kModes[last & 3]);
  if (last & 4) options.push_back("/F");
  if (last & 8) options.push_back("-i");
  if ((last & 16) == 0) return options;
  // Mostly indices a 16-colour picture takes; sometimes any byte, a
  // negative one or one beyond 255.
  switch ((last >> 5) & 3) {
    case 0: options.push_back("/C" + std::to_string(value & 15)); break;
    case 1: options.push_back("/c" + std::to_string(value)); break;
    case 2: options.push_back("/C-" + std::to_string(value)); break;
    default: options.push_back("/C" + std::to_string(value + 250)); break;
  }
  return options;
}

std::optional<std::vector<std::uint8_t>> ExpectedCell(std::span<const std::uint8_t> picture,
                                                      const std::vector<std::string>& options,
                                                      PixelChecks pixelChecks) {
  auto source = File::FromMemory(picture);
  const std::optional<Conversion> run = ReadPicture(*source, options);
  if (!run) return std::nullopt;
  KISS_FUZZ_CHECK(source->Seek(run->info.pixelOffset), "seek to the pixels");
  const std::optional<cellconv::CropBox> scanned =
      run->fourBit ? cellconv::ScanCropBox4(*source, run->info, run->background, run->rule)
                   : cellconv::ScanCropBox8(*source, run->info, run->background, run->rule);
  // A picture whose file ends inside its pixel rows is refused.
  if (!scanned) return std::nullopt;
  const cellconv::CropBox box = *scanned;
  const bool checkPixels = pixelChecks == PixelChecks::kDo;
  KISS_FUZZ_CHECK(!checkPixels || SameBox(box, ExpectedBox(picture, *run)),
                  "the scan's box differs from the picture's");
  if (!MakesCell(*run, box)) return std::nullopt;
  std::vector<std::uint8_t> bytes = WriteCellInMemory(*source, *run, box);
  CheckCellHeader(bytes, *run, box);
  const std::size_t headerSize = run->mode == 2 ? kCellHeaderV224Size : kCellHeaderSize;
  if (checkPixels) CheckCellPixels(picture, *run, box, std::span<const std::uint8_t>(bytes).subspan(headerSize));
  return bytes;
}

}  // namespace kiss::fuzz
