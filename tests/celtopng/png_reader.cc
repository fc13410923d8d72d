/*
 * Decodes an in-memory PNG into a plain byte vector, checking header and bit depth before the
 * pixels, so a failure at any step returns the default result with ok false.
 */
#include "tests/celtopng/png_reader.h"

#define STBI_ONLY_PNG
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace kiss::celtopng_test {

DecodedPng DecodePng(std::span<const std::uint8_t> bytes) {
  DecodedPng png;
  const int size = static_cast<int>(bytes.size());
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(bytes.data(), size, &width, &height, &channels)) return png;
  // stbi_load_from_memory would silently reduce 16-bit samples to 8, so such files are refused
  // first.
  if (stbi_is_16_bit_from_memory(bytes.data(), size)) return png;
  stbi_uc* pixels = stbi_load_from_memory(bytes.data(), size, &width, &height, &channels, 0);
  if (pixels == nullptr) return png;
  png.ok = true;
  png.width = width;
  png.height = height;
  png.channels = channels;
  // The cast makes the whole product std::size_t, not int; the copy must precede the free.
  png.pixels.assign(pixels, pixels + static_cast<std::size_t>(width) * height * channels);
  stbi_image_free(pixels);
  return png;
}

}  // namespace kiss::celtopng_test
