/*
 * Writes palette headers and 12-bit colours as stored bytes and reads headers back, by the places
 * that palette.h sets out.
 */
#include "formats/palette.h"

#include <algorithm>

#include "formats/byte_reader.h"

namespace kiss {

std::array<std::uint8_t, kPaletteHeaderSize> EncodePaletteHeader(const PaletteHeader& header) {
  std::array<std::uint8_t, kPaletteHeaderSize> bytes{};
  std::copy(kKissMagic.begin(), kKissMagic.end(), bytes.begin());
  bytes[4] = header.mark;
  bytes[5] = header.bitsPerColor;
  StoreU16Le(&bytes[8], header.colorsPerSet);
  StoreU16Le(&bytes[10], header.setCount);
  return bytes;
}

PaletteHeader DecodePaletteHeader(std::span<const std::uint8_t> bytes) {
  ByteReader reader(bytes);
  reader.Skip(4);
  PaletteHeader header;
  header.mark = reader.ReadU8();
  header.bitsPerColor = reader.ReadU8();
  // Steps over reserved bytes 6 and 7, so that colorsPerSet is read from byte 8.
  reader.Skip(2);
  header.colorsPerSet = reader.ReadU16Le();
  header.setCount = reader.ReadU16Le();
  return header;
}

std::array<std::uint8_t, 2> EncodeColor12(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  // Red 0xAB, green 0xCD and blue 0xEF give 0xA0 | 0x0E = 0xAE, then 0x0C.
  return {static_cast<std::uint8_t>((red & 0xF0) | (blue >> 4)), static_cast<std::uint8_t>(green >> 4)};
}

}  // namespace kiss
