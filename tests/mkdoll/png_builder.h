// Builds PNG files byte by byte for mkdoll's tests: every colour type and
// depth, a palette, a tRNS chunk, each row unfiltered.
#ifndef KISS_TESTS_MKDOLL_PNG_BUILDER_H_
#define KISS_TESTS_MKDOLL_PNG_BUILDER_H_

#include <array>
#include <cstdint>
#include <vector>

namespace kiss::mkdoll_test {

struct PngPicture {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA.
  std::uint8_t colorType = 6;
  std::uint8_t bitDepth = 8;
  // The samples of every row, top first, packed as the PNG stores them
  // (16-bit samples big-endian, depths below 8 several to a byte), without
  // the filter byte.
  std::vector<std::uint8_t> samples;
  std::vector<std::array<std::uint8_t, 3>> palette;  // PLTE, for colour type 3
  std::vector<std::uint8_t> transparency;            // tRNS as stored; empty: none
};

std::vector<std::uint8_t> BuildPng(const PngPicture& picture);

// An RGBA picture of 8-bit samples, four a pixel, rows top first.
std::vector<std::uint8_t> BuildRgbaPng(std::uint32_t width, std::uint32_t height,
                                       const std::vector<std::uint8_t>& rgba);

}  // namespace kiss::mkdoll_test

#endif  // KISS_TESTS_MKDOLL_PNG_BUILDER_H_
