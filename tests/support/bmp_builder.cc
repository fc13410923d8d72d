/*
 * Builds BMP files in memory from a BmpPicture, including ones whose header fields contradict
 * their contents or that end early. EmitHeaders works out the sizes and writes the headers and
 * colour table, then BuildBmp packs the picture one row at a time. Both write through an Emitter
 * that stops at the picture's truncation point, while the sizes in the headers still describe the
 * whole file. Pixels are given as one colour index per byte, top row first, whatever the bit
 * depth; packing and row order are settled only when the rows are stored.
 */
#include "tests/support/bmp_builder.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>

namespace kiss::testing {
namespace {

// These equal the bytes EmitHeaders writes field by field, the header's own size field included. A
// field added there must be counted here, or the offsets and the filler go wrong.
constexpr std::uint32_t kWindowsHeaderSize = 40;
constexpr std::uint32_t kOs2HeaderSize = 12;
constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::int32_t kPixelsPerMetre = 2835;  // 72 dots per inch.

// Collects the file while dropping everything past the truncation point, so
// a header that claims a giant picture costs no more than the bytes kept.
class Emitter {
 public:
  explicit Emitter(std::size_t limit) : limit_(limit) {}

  bool Full() const { return bytes_.size() >= limit_; }

  // Bytes past the limit are dropped silently, so a cut can fall inside a number: a limit of 4
  // keeps "BM" and the low half of the file size.
  void Byte(std::uint8_t value) {
    if (!Full()) bytes_.push_back(value);
  }
  // Low byte first; anything above 16 bits is lost.
  void U16(std::uint32_t value) {
    Byte(static_cast<std::uint8_t>(value));
    Byte(static_cast<std::uint8_t>(value >> 8));
  }
  void U32(std::uint32_t value) {
    U16(value & 0xFFFFu);
    U16(value >> 16);
  }
  void Repeat(std::uint8_t value, std::uint64_t count) {
    // Taking the minimum first keeps the subtraction from wrapping, and the count is cut to the
    // room left before it is narrowed to size_t.
    const std::uint64_t room = limit_ - std::min(limit_, bytes_.size());
    bytes_.insert(bytes_.end(), static_cast<std::size_t>(std::min(count, room)), value);
  }
  void Append(const std::vector<std::uint8_t>& more) {
    const std::size_t room = limit_ - std::min(limit_, bytes_.size());
    bytes_.insert(bytes_.end(), more.begin(), more.begin() + static_cast<std::ptrdiff_t>(std::min(room, more.size())));
  }

  // Leaves the emitter without its bytes, so it comes last.
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  std::size_t limit_;
  std::vector<std::uint8_t> bytes_;
};

// An explicit palette decides the count even if the bit depth could not address it all; otherwise
// 4 bits give 16 entries, and depths above 8 give none.
int DefaultEntryCount(const BmpPicture& bmp) {
  if (!bmp.palette.empty()) return static_cast<int>(bmp.palette.size());
  if (bmp.bitCount >= 1 && bmp.bitCount <= 8) return 1 << bmp.bitCount;
  return 0;
}

// Fills one stored row from the colour indexes of one picture row.
void PackRow(const BmpPicture& bmp, std::span<const std::uint8_t> rowPixels, std::vector<std::uint8_t>& out) {
  // Refilling also wipes the previous row, as BuildBmp reuses one buffer. Five 4-bit pixels take
  // 20 bits of a 4-byte row, so the last 12 bits keep the padding value.
  std::fill(out.begin(), out.end(), bmp.paddingByte);
  const int bits = bmp.bitCount;
  const bool packed = bits >= 1 && bits <= 8;
  const bool whole_bytes = bits > 8 && bits % 8 == 0;
  // Other depths, such as 12, leave the row as padding only.
  if ((!packed && !whole_bytes) || bmp.width <= 0) return;
  const std::uint64_t width = static_cast<std::uint64_t>(bmp.width);
  for (std::uint64_t x = 0; x < width; ++x) {
    const std::uint8_t value = x < rowPixels.size() ? rowPixels[static_cast<std::size_t>(x)] : 0;
    if (packed) {
      // Pixels run from the most significant bit of each byte downwards; the
      // widths that divide 8 never straddle a byte, the others may.
      const unsigned mask = (1u << bits) - 1u;
      for (int b = 0; b < bits; ++b) {
        // A 3-bit pixel at x = 2 covers bits 6, 7 and 8, so its last bit lands in the next byte.
        // That is why pixels are written bit by bit.
        const std::uint64_t bit = x * static_cast<std::uint64_t>(bits) + static_cast<std::uint64_t>(b);
        const unsigned shift = 7u - static_cast<unsigned>(bit % 8);
        const unsigned on = ((value & mask) >> (bits - 1 - b)) & 1u;
        std::uint8_t& target = out[static_cast<std::size_t>(bit / 8)];
        // The bit is cleared first because the padding byte may have set it.
        target = static_cast<std::uint8_t>((target & ~(1u << shift)) | (on << shift));
      }
    } else {
      const std::size_t bytes = static_cast<std::size_t>(bits / 8);
      for (std::size_t b = 0; b < bytes; ++b) {
        // The fourth byte of a 32-bit pixel is the reserved one.
        out[static_cast<std::size_t>(x) * bytes + b] = (bits == 32 && b == 3) ? 0 : value;
      }
    }
  }
}

// The pixels of picture row `row` (counted from the top) in bmp.pixels; those
// past its end are left out, so they read as 0.
std::span<const std::uint8_t> RowPixels(const BmpPicture& bmp, std::uint64_t row) {
  if (bmp.width <= 0) return {};
  const std::uint64_t width = static_cast<std::uint64_t>(bmp.width);
  // With width 4 and 10 pixels, row 2 starts at 8 and gets two pixels, and row 3 starts at 12 and
  // gets none.
  const std::uint64_t first = row * width;
  if (first >= bmp.pixels.size()) return {};
  const std::uint64_t count = std::min<std::uint64_t>(width, bmp.pixels.size() - first);
  return std::span<const std::uint8_t>(bmp.pixels)
      .subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(count));
}

}  // namespace

Rgb DefaultPaletteEntry(int index) {
  const unsigned i = static_cast<unsigned>(index);
  // Each channel wraps at 256, so index 10 gives (70, 130, 34). The factors are odd, so no two of
  // the indexes 0 to 255 share a value in any channel.
  return {static_cast<std::uint8_t>(i * 7u), static_cast<std::uint8_t>(i * 13u), static_cast<std::uint8_t>(i * 29u)};
}

std::size_t BmpRowBytes(int width, int bitCount) {
  if (width <= 0 || bitCount <= 0) return 0;
  const std::uint64_t bits = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bitCount);
  // Rounds up to whole groups of 32 bits: 41 pixels of 4 bits are 164 bits, hence 6 groups or 24
  // bytes.
  return static_cast<std::size_t>((bits + 31) / 32 * 4);
}

namespace {

// Writes the headers and colour table of `bmp` into `out`.
void EmitHeaders(const BmpPicture& bmp, Emitter& out) {
  const bool windows = bmp.header == BmpPicture::Header::kWindows40;
  const std::uint32_t natural_header = windows ? kWindowsHeaderSize : kOs2HeaderSize;
  const std::uint32_t header_field = bmp.headerSizeField.value_or(natural_header);
  // A size field larger than the real header is backed by zero bytes further down; a smaller one
  // changes only the field, and the full header is still written.
  const std::uint64_t header_bytes = std::max(natural_header, header_field);
  const std::uint64_t entry_bytes = windows ? 4 : 3;
  const int entries = std::max(0, bmp.paletteEntries.value_or(DefaultEntryCount(bmp)));
  const std::uint64_t table_bytes = static_cast<std::uint64_t>(entries) * entry_bytes;
  const std::size_t row_bytes = BmpRowBytes(bmp.width, bmp.bitCount);
  const std::uint64_t rows = static_cast<std::uint64_t>(std::llabs(static_cast<long long>(bmp.height)));
  const std::uint64_t image_bytes = row_bytes * rows;
  // For a 40 x 30 Windows picture of 4 bits with the default table this is 14 + 40 + 64 + 600 =
  // 718, with the pixels at 118.
  const std::uint64_t file_size = kFileHeaderSize + header_bytes + table_bytes + image_bytes;
  // An override changes only this field; the pixels still follow the colour table directly.
  const std::uint32_t pixel_offset =
      bmp.pixelOffsetField.value_or(static_cast<std::uint32_t>(kFileHeaderSize + header_bytes + table_bytes));

  out.Byte('B');
  out.Byte('M');
  out.U32(static_cast<std::uint32_t>(file_size));
  out.U16(0);
  out.U16(0);
  out.U32(pixel_offset);

  out.U32(header_field);
  if (windows) {
    out.U32(static_cast<std::uint32_t>(bmp.width));
    // A negative height goes out in two's complement, and BuildBmp then stores the top row first.
    out.U32(static_cast<std::uint32_t>(bmp.height));
    out.U16(1);
    out.U16(static_cast<std::uint32_t>(bmp.bitCount) & 0xFFFFu);
    out.U32(bmp.compression);
    out.U32(static_cast<std::uint32_t>(image_bytes));
    out.U32(kPixelsPerMetre);
    out.U32(kPixelsPerMetre);
    out.U32(bmp.clrUsed);
    out.U32(0);
  } else {
    out.U16(static_cast<std::uint32_t>(bmp.width) & 0xFFFFu);
    out.U16(static_cast<std::uint32_t>(bmp.height) & 0xFFFFu);
    out.U16(1);
    out.U16(static_cast<std::uint32_t>(bmp.bitCount) & 0xFFFFu);
  }
  out.Repeat(0, header_bytes - natural_header);

  // Checking Full() ends the loop early when a huge entry count meets a small limit.
  for (int i = 0; i < entries && !out.Full(); ++i) {
    const Rgb rgb = static_cast<std::size_t>(i) < bmp.palette.size() ? bmp.palette[static_cast<std::size_t>(i)]
                                                                     : DefaultPaletteEntry(i);
    // Rgb holds red first, the file blue first.
    out.Byte(rgb[2]);
    out.Byte(rgb[1]);
    out.Byte(rgb[0]);
    if (windows) out.Byte(0);
  }
}

std::size_t Limit(const BmpPicture& bmp) { return bmp.truncateTo.value_or(std::numeric_limits<std::size_t>::max()); }

}  // namespace

std::vector<std::uint8_t> BuildBmpHeaders(const BmpPicture& bmp) {
  Emitter out(Limit(bmp));
  EmitHeaders(bmp, out);
  return out.Take();
}

// The picture's truncation point is not applied here, unlike in BuildBmpHeaders.
std::vector<std::uint8_t> PackBmpRow(const BmpPicture& bmp, std::span<const std::uint8_t> rowPixels) {
  std::vector<std::uint8_t> row(BmpRowBytes(bmp.width, bmp.bitCount));
  PackRow(bmp, rowPixels, row);
  return row;
}

std::vector<std::uint8_t> BuildBmp(const BmpPicture& bmp) {
  Emitter out(Limit(bmp));
  EmitHeaders(bmp, out);
  // Positive heights store the bottom row first.
  const std::uint64_t rows = static_cast<std::uint64_t>(std::llabs(static_cast<long long>(bmp.height)));
  const bool bottom_up = bmp.height > 0;
  std::vector<std::uint8_t> row(BmpRowBytes(bmp.width, bmp.bitCount));
  for (std::uint64_t r = 0; r < rows && !out.Full(); ++r) {
    // With 3 rows stored bottom up, r = 0 takes picture row 2.
    PackRow(bmp, RowPixels(bmp, bottom_up ? rows - 1 - r : r), row);
    out.Append(row);
  }
  return out.Take();
}

BmpPicture MakeBmp4(int width, int height, std::vector<std::uint8_t> pixels) {
  BmpPicture bmp;
  bmp.width = width;
  bmp.height = height;
  bmp.bitCount = 4;
  bmp.pixels = std::move(pixels);
  return bmp;
}

BmpPicture MakeBmp8(int width, int height, std::vector<std::uint8_t> pixels) {
  BmpPicture bmp;
  bmp.width = width;
  bmp.height = height;
  bmp.bitCount = 8;
  bmp.pixels = std::move(pixels);
  return bmp;
}

std::vector<std::uint8_t> FilledPixels(int width, int height, std::uint8_t value) {
  if (width <= 0 || height <= 0) return {};
  return std::vector<std::uint8_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), value);
}

void SetPixel(std::vector<std::uint8_t>& pixels, int width, int x, int y, std::uint8_t value) {
  // An x past the width would land in the next row, so it is refused. The height is not known
  // here, so y has no upper bound.
  if (x < 0 || y < 0 || x >= width) {
    throw std::out_of_range("SetPixel(" + std::to_string(x) + ", " + std::to_string(y) + ") is outside a row of " +
                            std::to_string(width) + " pixels");
  }
  const std::size_t index = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
  // Growing fills the gap with 0, not with the value FilledPixels used.
  if (pixels.size() <= index) pixels.resize(index + 1, 0);
  pixels[index] = value;
}

}  // namespace kiss::testing
