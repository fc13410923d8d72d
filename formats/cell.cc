#include "formats/cell.h"

#include <algorithm>

#include "formats/byte_reader.h"

namespace kiss {

std::array<std::uint8_t, kCellHeaderSize> EncodeCellHeader(const CellHeader& header) {
  std::array<std::uint8_t, kCellHeaderSize> bytes{};
  std::copy(kKissMagic.begin(), kKissMagic.end(), bytes.begin());
  bytes[4] = header.mark;
  bytes[5] = header.bitsPerPixel;
  StoreU16Le(&bytes[8], header.width);
  StoreU16Le(&bytes[10], header.height);
  StoreU16Le(&bytes[12], static_cast<std::uint16_t>(header.offsetX));
  StoreU16Le(&bytes[14], static_cast<std::uint16_t>(header.offsetY));
  return bytes;
}

std::array<std::uint8_t, kCellHeaderV224Size> EncodeCellHeaderV224(const CellHeaderV224& header) {
  std::array<std::uint8_t, kCellHeaderV224Size> bytes{};
  StoreU16Le(&bytes[0], header.width);
  StoreU16Le(&bytes[2], header.height);
  return bytes;
}

CellHeader DecodeCellHeader(std::span<const std::uint8_t> bytes) {
  ByteReader reader(bytes);
  reader.Skip(4);
  CellHeader header;
  header.mark = reader.ReadU8();
  header.bitsPerPixel = reader.ReadU8();
  reader.Skip(2);
  header.width = reader.ReadU16Le();
  header.height = reader.ReadU16Le();
  header.offsetX = static_cast<std::int16_t>(reader.ReadU16Le());
  header.offsetY = static_cast<std::int16_t>(reader.ReadU16Le());
  return header;
}

CellHeaderV224 DecodeCellHeaderV224(std::span<const std::uint8_t> bytes) {
  ByteReader reader(bytes);
  CellHeaderV224 header;
  header.width = reader.ReadU16Le();
  header.height = reader.ReadU16Le();
  return header;
}

std::uint32_t CellRowBytes(std::uint32_t width, unsigned bitsPerPixel) {
  return bitsPerPixel == 4 ? (width + 1) / 2 : width;
}

}  // namespace kiss
