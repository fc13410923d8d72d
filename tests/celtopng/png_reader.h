// Reads PNG files back for the tests, with stb_image.h: a decoder written
// apart from celtopng's own writer.
#ifndef KISS_TESTS_CELTOPNG_PNG_READER_H_
#define KISS_TESTS_CELTOPNG_PNG_READER_H_

#include <cstdint>
#include <span>
#include <vector>

namespace kiss::celtopng_test {

struct DecodedPng {
  bool ok = false;
  int width = 0;
  int height = 0;
  // 4 (RGBA) when the file has alpha or a palette's transparency, else 3 (RGB).
  int channels = 0;
  std::vector<std::uint8_t> pixels;  // rows top first, `channels` bytes a pixel
};

// Decodes `bytes` as a PNG of 8 bits a channel; ok is false when it is not
// one.
DecodedPng DecodePng(std::span<const std::uint8_t> bytes);

}  // namespace kiss::celtopng_test

#endif  // KISS_TESTS_CELTOPNG_PNG_READER_H_
