/*
 * Assembles cell and palette files in memory: a header function lays down the fixed fields, and
 * the matching file function appends filler sized from the same arguments. Sizes are computed from
 * the numbers as cut to their header fields, so header and body agree even for out-of-range
 * arguments.
 */
#include "tests/support/kiss_files.h"

namespace kiss::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Written out here, not taken from the formats library, so that a fault in
// its encoders cannot hide in what the tests expect.
void PutU16(Bytes& bytes, std::size_t at, int value) {
  // Low byte first: 258 is stored as 02 01, and -1 as FF FF. The vector must already reach at + 1,
  // since indexing does not grow it.
  bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

Bytes KissHeader(std::uint8_t mark, int depth) {
  // Bytes not set here or by the caller stay zero.
  Bytes bytes(32, 0);
  bytes[0] = 'K';
  bytes[1] = 'i';
  bytes[2] = 'S';
  bytes[3] = 'S';
  bytes[4] = mark;
  bytes[5] = static_cast<std::uint8_t>(depth);
  return bytes;
}

// Bytes of one pixel row: two pixels a byte at 4 bits, else one.
std::size_t RowBytes(int width, int bitsPerPixel) {
  // Cut as PutU16 cuts it, so a width of 65537 counts as 1.
  const std::size_t w = static_cast<std::uint16_t>(width);
  // An odd 4-bit width rounds up: 5 pixels take 3 bytes.
  return static_cast<std::uint8_t>(bitsPerPixel) == 4 ? (w + 1) / 2 : w;
}

}  // namespace

Bytes Concat(Bytes front, const Bytes& back) {
  front.insert(front.end(), back.begin(), back.end());
  return front;
}

Bytes GsCellHeader(int bitsPerPixel, int width, int height, int offsetX, int offsetY) {
  Bytes bytes = KissHeader(0x20, bitsPerPixel);
  PutU16(bytes, 8, width);
  PutU16(bytes, 10, height);
  PutU16(bytes, 12, offsetX);
  PutU16(bytes, 14, offsetY);
  return bytes;
}

Bytes V224CellHeader(int width, int height) {
  Bytes bytes(4, 0);
  PutU16(bytes, 0, width);
  PutU16(bytes, 2, height);
  return bytes;
}

Bytes GsCellFile(int bitsPerPixel, int width, int height, int offsetX, int offsetY, std::size_t extra) {
  Bytes bytes = GsCellHeader(bitsPerPixel, width, height, offsetX, offsetY);
  const std::size_t pixelBytes = RowBytes(width, bitsPerPixel) * static_cast<std::uint16_t>(height);
  // A 5x3 cell at 4 bits gets 3 * 3 = 9 pixel bytes, 41 in all with no extra.
  bytes.resize(bytes.size() + pixelBytes + extra, 0x12);
  return bytes;
}

Bytes V224CellFile(int width, int height) {
  Bytes bytes = V224CellHeader(width, height);
  const std::size_t pixelBytes = RowBytes(width, 4) * static_cast<std::uint16_t>(height);
  bytes.resize(bytes.size() + pixelBytes, 0x34);
  return bytes;
}

Bytes GsPaletteHeader(int bitsPerColor, int colorsPerSet, int setCount) {
  Bytes bytes = KissHeader(0x10, bitsPerColor);
  PutU16(bytes, 8, colorsPerSet);
  PutU16(bytes, 10, setCount);
  return bytes;
}

Bytes GsPaletteFile(int bitsPerColor, int colorsPerSet, int setCount) {
  Bytes bytes = GsPaletteHeader(bitsPerColor, colorsPerSet, setCount);
  const std::size_t colorBytes = static_cast<std::uint8_t>(bitsPerColor) == 12 ? 2 : 3;
  // Starting the product in size_t avoids int overflow at 65535 * 65535.
  bytes.resize(bytes.size() + std::size_t{static_cast<std::uint16_t>(setCount)} *
                                  static_cast<std::uint16_t>(colorsPerSet) * colorBytes,
               0x05);
  return bytes;
}

Bytes HeaderlessPaletteFile(std::size_t size) {
  Bytes bytes(size);
  // An odd size ends on a lone 0xAE, half a colour.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = i % 2 == 0 ? 0xAE : 0x0C;
  return bytes;
}

}  // namespace kiss::testing
