// Cell and palette file bytes for tests, written out byte by byte from the
// layouts (never through the formats library's encoders or size rules, which
// the tests check): headers, and whole files whose size matches (or, on
// request, exceeds) what their header implies.
#ifndef KISS_TESTS_SUPPORT_KISS_FILES_H_
#define KISS_TESTS_SUPPORT_KISS_FILES_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kiss::testing {

// Returns `front` followed by `back`. Never fails.
std::vector<std::uint8_t> Concat(std::vector<std::uint8_t> front, const std::vector<std::uint8_t>& back);

// Returns the 32-byte header of a KiSS/GS cell. The numbers are cut to the
// field widths (8 bits, unsigned 16, unsigned 16, signed 16, signed 16), so
// a test may pass any int. Never fails.
std::vector<std::uint8_t> GsCellHeader(int bitsPerPixel, int width, int height, int offsetX = 0, int offsetY = 0);

// Returns the 4-byte header of a v2.24 cell. Never fails.
std::vector<std::uint8_t> V224CellHeader(int width, int height);

// Returns a whole KiSS/GS cell: GsCellHeader and the pixel rows its header
// implies (every byte 0x12), then `extra` more bytes. Never fails.
std::vector<std::uint8_t> GsCellFile(int bitsPerPixel, int width, int height, int offsetX = 0, int offsetY = 0,
                                     std::size_t extra = 0);

// Returns a whole v2.24 cell: V224CellHeader and its 4-bit pixel rows
// (every byte 0x34). Never fails.
std::vector<std::uint8_t> V224CellFile(int width, int height);

// Returns the 32-byte header of a KiSS/GS palette. Never fails.
std::vector<std::uint8_t> GsPaletteHeader(int bitsPerColor, int colorsPerSet, int setCount);

// Returns a whole KiSS/GS palette: GsPaletteHeader and `setCount` sets of
// `colorsPerSet` colours of 2 bytes at 12 bits a colour, else 3 (every byte
// 0x05). Never fails.
std::vector<std::uint8_t> GsPaletteFile(int bitsPerColor, int colorsPerSet, int setCount);

// Returns `size` bytes of a headerless palette: 12-bit colours 0xAE 0x0C,
// whose second byte has the zero high nibble every such colour has. Never
// fails.
std::vector<std::uint8_t> HeaderlessPaletteFile(std::size_t size);

}  // namespace kiss::testing

#endif  // KISS_TESTS_SUPPORT_KISS_FILES_H_
