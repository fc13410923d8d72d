// What the bitmap targets share: the pictures an input stands for, the
// options it asks for, and the cell zarn must make of them, worked out
// without zarn's run, on in-memory files, from the picture's own pixels.
//
// An input is the picture, except that one whose reserved words (bytes 6
// and 7) hold "RP" stands for a larger picture: the bytes from its pixel
// offset to its end are repeated until every pixel row its header declares
// is there (up to kMaxPictureBytes). A header and a few rows thus describe
// pictures up to 4096 pixels wide and boxes beyond 1280 x 1280. The options
// come from the input's last two bytes (which stay part of the picture).
#ifndef KISS_FUZZ_CELL_RUN_H_
#define KISS_FUZZ_CELL_RUN_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cellconv/cell_writer.h"
#include "cellconv/conversion.h"
#include "cellconv/crop_scan.h"
#include "cellconv/options.h"
#include "common/host_file.h"
#include "formats/bitmap.h"
#include "formats/cell.h"
#include "fuzz/fuzz_util.h"

namespace kiss::fuzz {

inline std::uint32_t LeField(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint32_t byte = at + i < bytes.size() ? bytes[at + i] : 0;
    value |= byte << (8 * i);
  }
  return value;
}

inline std::uint32_t Le32(std::span<const std::uint8_t> bytes, std::size_t at) { return LeField(bytes, at, 4); }

inline std::uint16_t Le16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(LeField(bytes, at, 2));
}

// The info header sizes of the Windows forms, whose fields lie alike.
inline bool IsWindowsHeader(std::uint16_t headerSize) {
  return headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 || headerSize == 124;
}

// The largest picture an input may stand for: a little more than the
// 4096 x 1281 pixels of 8 bits that reach past the largest box.
constexpr std::size_t kMaxPictureBytes = 6u << 20;

// The picture `input` stands for, in the front of `picture` when it differs
// from the input; returns the bytes to use. `picture` only ever grows, so
// that a large picture after a smaller one costs no zeroing of its pages
// before they are written.
inline std::span<const std::uint8_t> ExpandPicture(std::span<const std::uint8_t> input,
                                                   std::vector<std::uint8_t>& picture) {
  if (input.size() < 8 || input[6] != 'R' || input[7] != 'P') return input;
  const std::uint16_t headerSize = Le16(input, 14);
  std::uint16_t width, bits;
  std::int16_t height;
  if (headerSize == 12) {
    width = Le16(input, 18);
    height = static_cast<std::int16_t>(Le16(input, 20));
    bits = Le16(input, 24);
  } else if (IsWindowsHeader(headerSize)) {
    width = Le16(input, 18);
    height = static_cast<std::int16_t>(Le16(input, 22));
    bits = Le16(input, 28);
  } else {
    return input;
  }
  if ((bits != 4 && bits != 8) || height <= 0) return input;
  const std::size_t pixelsPerGroup = bits == 4 ? 8 : 4;
  const std::size_t rowBytes = 4 * ((std::size_t{width} + pixelsPerGroup - 1) / pixelsPerGroup);
  const std::size_t pixelOffset = Le32(input, 10);
  const std::size_t wanted = std::min(kMaxPictureBytes, pixelOffset + rowBytes * static_cast<std::size_t>(height));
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

// Options for the conversion from the last two input bytes.
inline std::vector<std::string> PickOptions(std::span<const std::uint8_t> input) {
  std::vector<std::string> options;
  if (input.empty()) return options;
  const std::uint8_t last = input.back();
  const std::uint8_t value = input.size() >= 2 ? input[input.size() - 2] : 0;
  static const char* const kModes[] = {"", "/2", "/4", "-8"};
  if ((last & 3) != 0) options.push_back(kModes[last & 3]);
  if (last & 4) options.push_back("/F");
  if (last & 8) options.push_back("-i");
  if (last & 16) {
    // Mostly indices a 16-colour picture takes; sometimes any byte, a
    // negative one or one beyond 255.
    switch ((last >> 5) & 3) {
      case 0: options.push_back("/C" + std::to_string(value & 15)); break;
      case 1: options.push_back("/c" + std::to_string(value)); break;
      case 2: options.push_back("/C-" + std::to_string(value)); break;
      default: options.push_back("/C" + std::to_string(value + 250)); break;
    }
  }
  return options;
}

// The cell's checks that need no picture: its header form, its limits, its
// size exactly that of its header's ideal, and zero low nibbles at the end
// of odd 4-bit rows.
inline void CheckCell(const std::vector<std::uint8_t>& cell, bool v224Asked) {
  const bool gs = kiss::HasKissMagic(cell);
  KISS_FUZZ_CHECK(gs || v224Asked, "a v2.24 cell nobody asked for");
  std::uint32_t width = 0, height = 0, bits = 4, headerSize = 4;
  if (gs) {
    KISS_FUZZ_CHECK(cell.size() >= kiss::kCellHeaderSize, "cell shorter than its header");
    const kiss::CellHeader header = kiss::DecodeCellHeader(cell);
    KISS_FUZZ_CHECK(header.mark == kiss::kCellMark, "cell mark");
    KISS_FUZZ_CHECK(header.bitsPerPixel == 4 || header.bitsPerPixel == 8, "bits per pixel");
    width = header.width;
    height = header.height;
    bits = header.bitsPerPixel;
    headerSize = kiss::kCellHeaderSize;
  } else {
    KISS_FUZZ_CHECK(cell.size() >= kiss::kCellHeaderV224Size, "v2.24 cell shorter than its header");
    const kiss::CellHeaderV224 header = kiss::DecodeCellHeaderV224(cell);
    width = header.width;
    height = header.height;
    KISS_FUZZ_CHECK(width <= 640 && height <= 400, "v2.24 size limit");
  }
  KISS_FUZZ_CHECK(width >= 1 && height >= 1 && width <= 1280 && height <= 1280, "cell size limit");
  // Worked out here, not taken from the reader the inspector uses.
  const std::uint32_t rowBytes = bits == 4 ? (width + 1) / 2 : width;
  KISS_FUZZ_CHECK(cell.size() == headerSize + std::uint64_t{rowBytes} * height,
                  "cell size differs from its header's ideal size");
  if (bits == 4 && width % 2 == 1) {
    for (std::uint32_t r = 0; r < height; ++r) {
      KISS_FUZZ_CHECK((cell[headerSize + (r + 1) * rowBytes - 1] & 0x0F) == 0,
                      "odd row ends in a low nibble other than 0");
    }
  }
}

// The pixels of row y of the picture (row 0 at the top), one per position,
// as zarn reads them: 255 (4 bits: 15) beyond the end of the bytes.
KISS_FUZZ_HARNESS_ONLY inline void PictureRow(std::span<const std::uint8_t> picture, const BitmapInfo& info, int y,
                                              std::vector<std::uint8_t>& pixels) {
  const std::size_t rowBytes = BitmapRowBytes(info.bitmapWidth, info.colorCount);
  const std::uint64_t start =
      std::uint64_t{info.pixelOffset} + std::uint64_t{rowBytes} * static_cast<std::uint64_t>(info.bitmapHeight - 1 - y);
  const bool fourBit = info.colorCount == 16;
  const std::size_t width = info.bitmapWidth;
  pixels.resize(width);
  // The row's bytes that the picture holds, taken whole; the rest of the
  // row is the missing value. Plain pointers: the checked library accessors
  // would cost more than the work itself.
  const std::size_t needed = fourBit ? (width + 1) / 2 : width;
  const std::size_t held =
      start < picture.size() ? static_cast<std::size_t>(std::min<std::uint64_t>(picture.size() - start, needed)) : 0;
  const std::uint8_t* bytes = picture.data() + (held > 0 ? start : 0);
  std::uint8_t* out = pixels.data();
  if (!fourBit) {
    std::copy_n(bytes, held, out);
    std::fill(out + held, out + width, kMissingByte);
    return;
  }
  const std::size_t heldPixels = std::min(width, 2 * held);
  for (std::size_t x = 0; x + 1 < heldPixels; x += 2) {
    out[x] = bytes[x / 2] >> 4;
    out[x + 1] = bytes[x / 2] & 0x0F;
  }
  if (heldPixels % 2 == 1) out[heldPixels - 1] = bytes[heldPixels / 2] >> 4;
  std::fill(out + heldPixels, out + width, static_cast<std::uint8_t>(kMissingByte & 0x0F));
}

// The box the scan must find, worked out pixel by pixel.
KISS_FUZZ_HARNESS_ONLY inline cellconv::CropBox ExpectedBox(std::span<const std::uint8_t> picture,
                                                            const BitmapInfo& info, int background,
                                                            cellconv::OffsetRule rule) {
  int left = 32767, top = 32767, right = 0, bottom = 0;
  const std::uint64_t rowBytes = BitmapRowBytes(info.bitmapWidth, info.colorCount);
  const int missing = info.colorCount == 16 ? kMissingByte & 0x0F : kMissingByte;
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < info.bitmapHeight && info.bitmapWidth > 0; ++y) {
    const std::uint64_t start =
        std::uint64_t{info.pixelOffset} + rowBytes * static_cast<std::uint64_t>(info.bitmapHeight - 1 - y);
    // A row wholly beyond the end of the bytes holds nothing but the missing
    // value: taken whole, so that a tall picture of a few bytes stays quick.
    int first = 0, last = info.bitmapWidth - 1;
    if (start >= picture.size()) {
      if (missing == background) continue;
    } else {
      PictureRow(picture, info, y, pixels);
      const std::uint8_t* row = pixels.data();
      while (first <= last && row[first] == background) ++first;
      if (first > last) continue;
      while (row[last] == background) --last;
    }
    left = std::min(left, first);
    right = std::max(right, last);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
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

// Every pixel of the cell body against the picture's pixels in the box, the
// background index and 0 exchanged.
KISS_FUZZ_HARNESS_ONLY inline void CheckCellPixels(std::span<const std::uint8_t> picture, const BitmapInfo& info,
                                                   int background, const cellconv::CropBox& box,
                                                   std::span<const std::uint8_t> body) {
  const bool fourBit = info.colorCount == 16;
  const std::size_t rowBytes = fourBit ? (box.width + 1) / 2 : box.width;
  std::vector<std::uint8_t> pixels;
  for (int r = 0; r < box.height; ++r) {
    PictureRow(picture, info, box.top + r, pixels);
    const std::uint8_t* row = pixels.data() + box.left;
    const std::uint8_t* cellRow = body.data() + r * rowBytes;
    for (int c = 0; c < box.width; ++c) {
      const int pixel = row[c];
      const int expected = pixel == background ? 0 : pixel == 0 ? background : pixel;
      const std::uint8_t byte = cellRow[fourBit ? c / 2 : c];
      const int got = !fourBit ? byte : (c & 1) ? (byte & 0x0F) : (byte >> 4);
      KISS_FUZZ_CHECK(got == expected, "a cell pixel differs from the picture's");
    }
  }
}

inline bool SameBox(const cellconv::CropBox& a, const cellconv::CropBox& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom && a.offsetX == b.offsetX &&
         a.offsetY == b.offsetY && a.width == b.width && a.height == b.height;
}

// Whether ExpectedCell checks the box and the cell's pixels against the
// picture's own pixels, as the bmp target does for every input; the zarn
// target, whose inputs are laid out alike, only compares the disk run's cell
// with the one the pieces make.
enum class PixelChecks { kDo, kSkip };

// The cell zarn must write for `picture` with `options`, or nothing when it
// must refuse the picture. Reads the headers, scans and extracts with zarn's
// pieces on in-memory files, and checks on the way the cell's header and
// size and, with PixelChecks::kDo, that the box and every cell pixel are
// what the picture's own pixels give (the background index and 0
// exchanged).
inline std::optional<std::vector<std::uint8_t>> ExpectedCell(std::span<const std::uint8_t> picture,
                                                             const std::vector<std::string>& options,
                                                             PixelChecks pixelChecks = PixelChecks::kDo) {
  const std::vector<std::string_view> views(options.begin(), options.end());
  const cellconv::RunSettings settings = cellconv::ParseCommandLine(views).settings;
  auto source = File::FromMemory(picture);
  BitmapInfo info;
  if (ReadBitmapHeaders(*source, info) != BitmapError::NONE) return std::nullopt;
  if (CheckBitmapSupport(info) != BitmapError::NONE) return std::nullopt;
  if (info.bitmapWidth > 4096) return std::nullopt;

  const bool fourBit = info.colorCount == 16;
  const std::int16_t mode = cellconv::FitOutputMode(settings.outputMode, info.colorCount);
  KISS_FUZZ_CHECK(mode == (fourBit ? (settings.outputMode == 2 ? 2 : 4) : 8), "fitted mode");
  const cellconv::OffsetRule rule{settings.fixCorner, mode};
  const std::int16_t background = settings.backgroundIndex;
  KISS_FUZZ_CHECK(source->Seek(info.pixelOffset), "seek to the pixels");
  const std::optional<cellconv::CropBox> scanned = fourBit ? cellconv::ScanCropBox4(*source, info, background, rule)
                                                           : cellconv::ScanCropBox8(*source, info, background, rule);
  // A picture whose file ends inside its pixel rows is refused.
  if (!scanned) return std::nullopt;
  const cellconv::CropBox box = *scanned;
  KISS_FUZZ_CHECK(pixelChecks == PixelChecks::kSkip || SameBox(box, ExpectedBox(picture, info, background, rule)),
                  "the scan's box differs from the picture's");

  if (background < 0 || background >= info.colorCount) return std::nullopt;
  if (info.bitmapHeight <= 0 || info.bitmapWidth == 0 || !cellconv::HasPixels(box)) {
    return std::nullopt;
  }
  if (box.width > 1280 || box.height > 1280) return std::nullopt;
  if (mode == 2 && (box.width > 640 || box.height > 400)) return std::nullopt;

  auto cell = File::InMemory();
  KISS_FUZZ_CHECK(cellconv::WriteCell(*source, info, background, box, mode, *cell) == 0, "an in-memory cell failed");
  const std::span<const std::uint8_t> written = cell->MemoryBytes();
  std::vector<std::uint8_t> bytes(written.begin(), written.end());
  CheckCell(bytes, mode == 2);

  const std::size_t headerSize = mode == 2 ? kCellHeaderV224Size : kCellHeaderSize;
  if (mode != 2) {
    const CellHeader header = DecodeCellHeader(bytes);
    KISS_FUZZ_CHECK(header.width == box.width && header.height == box.height && header.offsetX == box.offsetX &&
                        header.offsetY == box.offsetY && header.bitsPerPixel == (fourBit ? 4 : 8),
                    "cell header differs from the box");
  } else {
    const CellHeaderV224 header = DecodeCellHeaderV224(bytes);
    KISS_FUZZ_CHECK(header.width == box.width && header.height == box.height, "v2.24 cell header differs from the box");
  }
  if (pixelChecks == PixelChecks::kDo) {
    CheckCellPixels(picture, info, background, box, std::span<const std::uint8_t>(bytes).subspan(headerSize));
  }
  return bytes;
}

}  // namespace kiss::fuzz

#endif  // KISS_FUZZ_CELL_RUN_H_
