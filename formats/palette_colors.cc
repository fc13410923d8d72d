/*
 * Finds where a palette's colours lie and widens them to 8 bits a component. ReadPaletteLayout
 * brings both file forms to one PaletteLayout, so DecodePaletteSet finds a set by the same sum
 * with or without a header. Header values pass through unchecked, and decoding indexes the file by
 * them, so the depth and size must be checked in between.
 */
#include "formats/palette_colors.h"

#include "formats/palette.h"

namespace kiss {

PaletteLayout ReadPaletteLayout(std::span<const std::uint8_t> bytes, std::uint64_t fileSize) {
  PaletteLayout layout;
  if (!HasKissMagic(bytes)) {
    layout.headerless = true;
    // The division drops a part set: 33 bytes give 1 set and a layout.fileSize of 32, which the
    // caller can tell from 33.
    layout.setCount = static_cast<std::uint32_t>(fileSize / kHeaderlessSetBytes);
    layout.fileSize = std::uint64_t{layout.setCount} * kHeaderlessSetBytes;
    return layout;
  }
  const PaletteHeader header = DecodePaletteHeader(bytes);
  layout.mark = header.mark;
  layout.bitsPerColor = header.bitsPerColor;
  layout.colorsPerSet = header.colorsPerSet;
  layout.setCount = header.setCount;
  layout.headerSize = kPaletteHeaderSize;
  layout.bytesPerColor = header.bitsPerColor == 12 ? 2 : 3;
  // The product is 64-bit from its first factor: 65535 sets of 65535 colours at 3 bytes would
  // overflow 32 bits.
  layout.fileSize = layout.headerSize + std::uint64_t{layout.setCount} * layout.colorsPerSet * layout.bytesPerColor;
  return layout;
}

bool HasPaletteDepth(const PaletteLayout& layout) { return layout.bitsPerColor == 12 || layout.bitsPerColor == 24; }

bool HasPaletteSetSize(const PaletteLayout& layout) { return layout.colorsPerSet == 16 || layout.colorsPerSet == 256; }

Rgb8 DecodeColor12(std::uint8_t byte0, std::uint8_t byte1) {
  // Times 17 repeats the nibble (0xA gives 0xAA); the mask lets whole bytes be passed.
  const auto widen = [](unsigned nibble) { return static_cast<std::uint8_t>((nibble & 0x0F) * 17); };
  return {widen(byte0 >> 4), widen(byte1), widen(byte0)};
}

std::vector<Rgb8> DecodePaletteSet(std::span<const std::uint8_t> file, const PaletteLayout& layout, std::uint32_t set) {
  std::vector<Rgb8> colors(layout.colorsPerSet);
  std::uint64_t position = layout.headerSize + std::uint64_t{set} * layout.colorsPerSet * layout.bytesPerColor;
  for (Rgb8& color : colors) {
    if (layout.bytesPerColor == 2) {
      color = DecodeColor12(file[position], file[position + 1]);
    } else {
      color = {file[position], file[position + 1], file[position + 2]};
    }
    position += layout.bytesPerColor;
  }
  return colors;
}

}  // namespace kiss
