#include "support/kiss_files.h"

#include "formats/cell.h"
#include "formats/palette.h"

namespace kiss::testing {

using Bytes = std::vector<std::uint8_t>;

Bytes Concat(Bytes front, const Bytes& back) {
  front.insert(front.end(), back.begin(), back.end());
  return front;
}

Bytes GsCellHeader(int bitsPerPixel, int width, int height, int offsetX, int offsetY) {
  CellHeader header;
  header.bitsPerPixel = static_cast<std::uint8_t>(bitsPerPixel);
  header.width = static_cast<std::uint16_t>(width);
  header.height = static_cast<std::uint16_t>(height);
  header.offsetX = static_cast<std::int16_t>(offsetX);
  header.offsetY = static_cast<std::int16_t>(offsetY);
  const auto bytes = EncodeCellHeader(header);
  return Bytes(bytes.begin(), bytes.end());
}

Bytes V224CellHeader(int width, int height) {
  const auto bytes =
      EncodeCellHeaderV224({static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)});
  return Bytes(bytes.begin(), bytes.end());
}

Bytes GsCellFile(int bitsPerPixel, int width, int height, int offsetX, int offsetY, std::size_t extra) {
  Bytes bytes = GsCellHeader(bitsPerPixel, width, height, offsetX, offsetY);
  const std::size_t pixelBytes = std::size_t{CellRowBytes(static_cast<std::uint16_t>(width),
                                                          static_cast<std::uint8_t>(bitsPerPixel))} *
                                 static_cast<std::uint16_t>(height);
  bytes.resize(bytes.size() + pixelBytes + extra, 0x12);
  return bytes;
}

Bytes V224CellFile(int width, int height) {
  Bytes bytes = V224CellHeader(width, height);
  const std::size_t pixelBytes =
      std::size_t{CellRowBytes(static_cast<std::uint16_t>(width), 4)} * static_cast<std::uint16_t>(height);
  bytes.resize(bytes.size() + pixelBytes, 0x34);
  return bytes;
}

Bytes GsPaletteHeader(int bitsPerColor, int colorsPerSet, int setCount) {
  PaletteHeader header;
  header.bitsPerColor = static_cast<std::uint8_t>(bitsPerColor);
  header.colorsPerSet = static_cast<std::uint16_t>(colorsPerSet);
  header.setCount = static_cast<std::uint16_t>(setCount);
  const auto bytes = EncodePaletteHeader(header);
  return Bytes(bytes.begin(), bytes.end());
}

Bytes GsPaletteFile(int bitsPerColor, int colorsPerSet, int setCount) {
  Bytes bytes = GsPaletteHeader(bitsPerColor, colorsPerSet, setCount);
  const std::size_t colorBytes = static_cast<std::uint8_t>(bitsPerColor) == 12 ? 2 : 3;
  bytes.resize(bytes.size() + std::size_t{static_cast<std::uint16_t>(setCount)} *
                                  static_cast<std::uint16_t>(colorsPerSet) * colorBytes,
               0x05);
  return bytes;
}

Bytes HeaderlessPaletteFile(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = i % 2 == 0 ? 0xAE : 0x0C;
  return bytes;
}

}  // namespace kiss::testing
