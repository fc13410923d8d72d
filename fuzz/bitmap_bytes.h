// The harnesses' one reading of BMP bytes, apart from the product's reader
// that it checks: the header fields by their places, the pixels of a row,
// and the bytes of a small picture made to measure.
#ifndef KISS_FUZZ_BITMAP_BYTES_H_
#define KISS_FUZZ_BITMAP_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/bitmap.h"

namespace kiss::fuzz {

// Little-endian numbers at `at`; bytes past the end read as 0.
std::uint32_t Le32(std::span<const std::uint8_t> bytes, std::size_t at);
std::uint16_t Le16(std::span<const std::uint8_t> bytes, std::size_t at);

// The info header sizes of the Windows forms, whose fields lie alike.
bool IsWindowsHeader(std::uint16_t headerSize);

// The fields of a picture's headers as they lie in its bytes, whatever the
// signature: the OS/2 form (a 12-byte info header) has 16-bit sizes, the
// Windows forms 32-bit ones, of which the low 16 bits are taken.
struct PictureFields {
  std::uint32_t pixelOffset = 0;
  std::uint16_t headerSize = 0;
  bool os2 = false;
  bool windows = false;
  std::uint16_t width = 0;  // the size and depth only for the two forms
  std::int16_t height = 0;
  std::uint16_t bits = 0;
  std::size_t bitsAt = 28;        // where the depth field lies: 24 for OS/2
  std::uint32_t compression = 0;  // Windows forms only
};
PictureFields ReadPictureFields(std::span<const std::uint8_t> bytes);

// The pixels of row y of the picture (row 0 at the top), one per position,
// as zarn reads them: 255 (4 bits: 15) beyond the end of the bytes. `info`
// is what the product's reader took from the headers.
void PictureRow(std::span<const std::uint8_t> picture, const BitmapInfo& info, int y,
                std::vector<std::uint8_t>& pixels);

// A picture of `width` x 1 pixels of index 1 with `bits` per pixel, its
// colour table (grey ramps, shifted by `tint`) of the depth's size.
std::vector<std::uint8_t> MakePicture(bool os2, std::uint16_t bits, std::uint16_t width, std::uint8_t tint);

}  // namespace kiss::fuzz

#endif  // KISS_FUZZ_BITMAP_BYTES_H_
