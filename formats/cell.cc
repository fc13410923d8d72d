/*
 * Converts cell headers between structs and their little-endian bytes, and computes and packs
 * pixel rows. Encoders and decoders mirror each other field by field, so a layout change must be
 * made in both. Nothing here checks the magic, mark or depth; callers do that.
 */
#include "formats/cell.h"

#include <cstring>

#include <algorithm>

#include "formats/byte_reader.h"

namespace kiss {

std::array<std::uint8_t, kCellHeaderSize> EncodeCellHeader(const CellHeader& header) {
  // Zero-filled first, so the reserved bytes 6 to 7 and 16 to 31 need no stores.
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
  // Overwrites the struct's default: input that ends before byte 4 gives mark 0, not kCellMark.
  header.mark = reader.ReadU8();
  header.bitsPerPixel = reader.ReadU8();
  reader.Skip(2);
  header.width = reader.ReadU16Le();
  header.height = reader.ReadU16Le();
  // Undoes the encoder's cast: -2 is stored as 0xFFFE and comes back as -2.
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

void PackCellRow4(const std::uint8_t* pixels, std::size_t count, std::uint8_t* out) {
  // Runs of a fixed length through arrays of their own, which the compiler
  // does in vector registers; the rest pair by pair.
  constexpr std::size_t kRun = 16;
  // For 37 pixels there are 18 pairs: one run packs 16, the pair loop 2, and the last pixel goes
  // alone into out[18].
  const std::size_t pairs = count / 2;
  std::size_t i = 0;
  for (; i + kRun <= pairs; i += kRun) {
    std::array<std::uint8_t, 2 * kRun> in;
    std::array<std::uint8_t, kRun> run;
    std::memcpy(in.data(), pixels + 2 * i, in.size());
    for (std::size_t k = 0; k < kRun; ++k) {
      // Masking keeps stray high bits out of the neighbour: 0x13 and 0x25 give 0x35.
      run[k] = static_cast<std::uint8_t>(((in[2 * k] & 0x0F) << 4) | (in[2 * k + 1] & 0x0F));
    }
    std::memcpy(out + i, run.data(), run.size());
  }
  for (; i < pairs; ++i) out[i] = static_cast<std::uint8_t>(((pixels[2 * i] & 0x0F) << 4) | (pixels[2 * i + 1] & 0x0F));
  if ((count & 1) != 0) out[pairs] = static_cast<std::uint8_t>((pixels[count - 1] & 0x0F) << 4);
}

}  // namespace kiss
