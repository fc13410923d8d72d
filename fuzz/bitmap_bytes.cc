/*
 * Reads BMP header fields and pixel rows straight from a byte span, and builds one-row pictures as
 * byte vectors. LeField lies under the header reads and gives 0 past the end, so a cut header
 * still yields fields. PictureRow takes its sizes and offset from the caller's BitmapInfo instead,
 * and fills what the picture lacks with the missing value.
 */
#include "fuzz/bitmap_bytes.h"

#include <algorithm>

#include "fuzz/fuzz_util.h"

namespace kiss::fuzz {
namespace {

// `size` is at most 4, since a fifth byte would be shifted by the full 32 bits.
std::uint32_t LeField(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint32_t byte = at + i < bytes.size() ? bytes[at + i] : 0;
    value |= byte << (8 * i);
  }
  return value;
}

void PutLe(std::vector<std::uint8_t>& bytes, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

std::uint32_t Le32(std::span<const std::uint8_t> bytes, std::size_t at) { return LeField(bytes, at, 4); }

std::uint16_t Le16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(LeField(bytes, at, 2));
}

bool IsWindowsHeader(std::uint16_t headerSize) {
  return headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 || headerSize == 124;
}

PictureFields ReadPictureFields(std::span<const std::uint8_t> bytes) {
  PictureFields fields;
  fields.pixelOffset = Le32(bytes, 10);
  fields.headerSize = Le16(bytes, 14);
  // Only the low 16 bits of the size field were read, so any high half is ignored in choosing the
  // form.
  fields.os2 = fields.headerSize == 12;
  fields.windows = IsWindowsHeader(fields.headerSize);
  if (fields.os2) {
    fields.width = Le16(bytes, 18);
    // The cast makes the height signed: 0xFFFF is read as -1.
    fields.height = static_cast<std::int16_t>(Le16(bytes, 20));
    fields.bitsAt = 24;
  } else if (fields.windows) {
    fields.width = Le16(bytes, 18);
    fields.height = static_cast<std::int16_t>(Le16(bytes, 22));
    fields.compression = Le32(bytes, 30);
  }
  if (fields.os2 || fields.windows) fields.bits = Le16(bytes, fields.bitsAt);
  return fields;
}

KISS_FUZZ_HARNESS_ONLY void PictureRow(std::span<const std::uint8_t> picture, const BitmapInfo& info, int y,
                                       std::vector<std::uint8_t>& pixels) {
  const std::size_t rowBytes = BitmapRowBytes(info.bitmapWidth, info.colorCount);
  // Rows are stored bottom first: with a height of 3, row 0 starts two rows after pixelOffset. y
  // must lie from 0 to bitmapHeight - 1, or the difference goes negative and wraps in the unsigned
  // cast.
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
  // When no byte is held, the pointer stays at the picture's start instead of being formed beyond
  // its end.
  const std::uint8_t* bytes = picture.data() + (held > 0 ? start : 0);
  std::uint8_t* out = pixels.data();
  if (!fourBit) {
    std::copy_n(bytes, held, out);
    std::fill(out + held, out + width, kMissingByte);
    return;
  }
  // The minimum leaves out the spare low nibble of an odd row. At width 5, 3 held bytes give 5
  // pixels, not 6; with only 2 held, 4 pixels are read and the fifth becomes 15.
  const std::size_t heldPixels = std::min(width, 2 * held);
  for (std::size_t x = 0; x + 1 < heldPixels; x += 2) {
    out[x] = bytes[x / 2] >> 4;
    out[x + 1] = bytes[x / 2] & 0x0F;
  }
  // The pair loop stops before an odd last pixel, which sits in a high nibble: for 5 pixels, that
  // of byte 2.
  if (heldPixels % 2 == 1) out[heldPixels - 1] = bytes[heldPixels / 2] >> 4;
  std::fill(out + heldPixels, out + width, static_cast<std::uint8_t>(kMissingByte & 0x0F));
}

std::vector<std::uint8_t> MakePicture(bool os2, std::uint16_t bits, std::uint16_t width, std::uint8_t tint) {
  // Depths other than 4 and 8 get no colour table.
  const std::uint32_t colors = bits == 4 ? 16 : bits == 8 ? 256 : 0;
  const std::uint32_t entry = os2 ? 3 : 4;
  const std::uint32_t infoSize = os2 ? 12 : 40;
  std::vector<std::uint8_t> bytes = {'B', 'M'};
  PutLe(bytes, 0, 4);
  PutLe(bytes, 0, 4);
  // The pixels follow the table directly: at 4 bits, 14 + 12 + 48 = 74 for OS/2 and 14 + 40 + 64 =
  // 118 for Windows.
  PutLe(bytes, 14 + infoSize + colors * entry, 4);
  PutLe(bytes, infoSize, 4);
  const int sizeWidth = os2 ? 2 : 4;
  PutLe(bytes, width, sizeWidth);
  PutLe(bytes, 1, sizeWidth);
  PutLe(bytes, 1, 2);
  PutLe(bytes, bits, 2);
  if (!os2) {
    // These 24 zero bytes complete the 40-byte header; the first four are the compression field,
    // where 0 means uncompressed.
    for (int i = 0; i < 6; ++i) PutLe(bytes, 0, 4);
  }
  for (std::uint32_t i = 0; i < colors; ++i) {
    for (std::uint32_t c = 0; c < entry; ++c) bytes.push_back(static_cast<std::uint8_t>(i + tint));
  }
  // Rounds the row up to whole 4-byte groups: 5 pixels of 4 bits are 20 bits, so 4 bytes. A depth
  // of 0 is sized as 24.
  const std::uint32_t rowBytes = 4 * ((std::uint32_t{width} * (bits ? bits : 24) + 31) / 32);
  for (std::uint32_t i = 0; i < rowBytes; ++i) bytes.push_back(bits == 4 ? 0x11 : 1);
  return bytes;
}

}  // namespace kiss::fuzz
