// Inputs for the benchmark: large pictures written row by row, and
// directories of many small cell and palette files.
//
// The pictures are the converter's worst honest case for its size: a
// background index everywhere except one box of other indices, so the whole
// pixel array has to be read twice while the cell stays at most 1280 x 1280.
#ifndef KISS_BENCH_BENCH_INPUTS_H_
#define KISS_BENCH_BENCH_INPUTS_H_

#include <cstdint>
#include <string>
#include <vector>

namespace kiss::bench {

// The rectangle of non-background pixels in a benchmark picture, in picture
// coordinates (row 0 at the top).
struct Box {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

struct Picture {
  int width = 1;
  int height = 1;
  int bitCount = 8;  // 4 or 8
  std::uint8_t background = 7;
};

// The box of a picture: a square of min(1280, 5/16 of the shorter side)
// pixels (at least 1), centred.
Box BoxFor(const Picture& picture);

// The colour index of pixel (x, y), row 0 at the top: the background outside
// the box; inside, a pattern of the other indices, 0 included.
std::uint8_t PixelAt(const Picture& picture, const Box& box, int x, int y);

// The colour table written: 16 or 256 entries {red, green, blue}.
std::vector<std::uint8_t> PaletteRgb(int bitCount);

// Writes the picture as an uncompressed Windows BMP (40-byte info header,
// full colour table, rows bottom-up, padding bytes 0), one row in memory at a
// time. Returns false when the file cannot be written completely.
bool WritePicture(const std::string& path, const Picture& picture);

// Writes the cell that the converter makes of the picture with its
// background index: the box, the background exchanged with index 0, in the
// KiSS/GS form of the picture's depth with no offset. Returns false when the
// file cannot be written completely.
bool WriteExpectedCell(const std::string& path, const Picture& picture);

// Writes `count` small files into the existing directory `dir`: KiSS/GS cells
// of 4 and 8 bits per pixel, v2.24 cells, KiSS/GS palettes and headerless
// v2.24 palettes in turn, each well formed. Names are upper case 8.3 names.
// Returns false when a file cannot be written.
bool WriteSmallFiles(const std::string& dir, int count);

}  // namespace kiss::bench

#endif  // KISS_BENCH_BENCH_INPUTS_H_
