/*
 * Turns a PngPicture into the bytes of a whole PNG file. After the signature come IHDR, PLTE and
 * tRNS if they hold anything, one IDAT and an empty IEND, an order that PNG readers rely on.
 * Fields go out as given, with no check that they agree with one another.
 */
#include "tests/mkdoll/png_builder.h"

#include <zlib.h>

#include <string_view>

namespace kiss::mkdoll_test {
namespace {

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The length counts the data alone, while the CRC covers type and data together, so both are
// joined in one buffer first.
void PutChunk(std::vector<std::uint8_t>& out, std::string_view type, const std::vector<std::uint8_t>& data) {
  PutU32(out, static_cast<std::uint32_t>(data.size()));
  std::vector<std::uint8_t> body(type.begin(), type.end());
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  PutU32(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

unsigned SamplesPerPixel(std::uint8_t colorType) {
  switch (colorType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
  }
}

}  // namespace

std::vector<std::uint8_t> BuildPng(const PngPicture& picture) {
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  PutU32(header, picture.width);
  PutU32(header, picture.height);
  // The three zeros select deflate, the standard filter set and no interlacing.
  header.insert(header.end(), {picture.bitDepth, picture.colorType, 0, 0, 0});
  PutChunk(out, "IHDR", header);
  if (!picture.palette.empty()) {
    std::vector<std::uint8_t> palette;
    for (const auto& entry : picture.palette) palette.insert(palette.end(), entry.begin(), entry.end());
    PutChunk(out, "PLTE", palette);
  }
  if (!picture.transparency.empty()) PutChunk(out, "tRNS", picture.transparency);
  // Rows start on a byte boundary, so bits round up: three palette pixels of 4 bits give (12 + 7)
  // / 8 = 2 bytes.
  const std::size_t rowBytes =
      (std::size_t{picture.width} * SamplesPerPixel(picture.colorType) * picture.bitDepth + 7) / 8;
  std::vector<std::uint8_t> raw;
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    raw.push_back(0);
    for (std::size_t i = 0; i < rowBytes; ++i) {
      const std::size_t at = y * rowBytes + i;
      // Missing samples become zero and surplus ones are ignored.
      raw.push_back(at < picture.samples.size() ? picture.samples[at] : 0);
    }
  }
  // `size` goes in as the buffer's capacity and comes back as the compressed length.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(size);
  compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
  packed.resize(size);
  PutChunk(out, "IDAT", packed);
  PutChunk(out, "IEND", {});
  return out;
}

std::vector<std::uint8_t> BuildRgbaPng(std::uint32_t width, std::uint32_t height,
                                       const std::vector<std::uint8_t>& rgba) {
  PngPicture picture;
  picture.width = width;
  picture.height = height;
  picture.samples = rgba;
  return BuildPng(picture);
}

}  // namespace kiss::mkdoll_test
