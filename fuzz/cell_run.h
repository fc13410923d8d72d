// What the bitmap targets share: the pictures an input stands for, the
// options it asks for, and the cell zarn must make of them, worked out
// without zarn's run, on in-memory files, from the picture's own pixels.
//
// An input is the picture, except that one whose reserved words (bytes 6
// and 7) hold "RP" stands for a larger picture: the bytes from its pixel
// offset to its end are repeated until every pixel row its header declares
// is there (up to kMaxPictureBytes). A header and a few rows thus describe
// pictures up to 4096 pixels wide and boxes beyond 1280 x 1280. The options
// come from the input's last two bytes (which stay part of the picture).
#ifndef KISS_FUZZ_CELL_RUN_H_
#define KISS_FUZZ_CELL_RUN_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kiss::fuzz {

// The largest picture an input may stand for: a little more than the
// 4096 x 1281 pixels of 8 bits that reach past the largest box.
inline constexpr std::size_t kMaxPictureBytes = 6u << 20;

// The picture `input` stands for, in the front of `picture` when it differs
// from the input; returns the bytes to use. `picture` only ever grows, so
// that a large picture after a smaller one costs no zeroing of its pages
// before they are written.
std::span<const std::uint8_t> ExpandPicture(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& picture);

// ExpandPicture with a buffer kept from one input to the next, so that a
// large picture does not cost a fresh allocation (and its pages) every time.
std::span<const std::uint8_t> ExpandPicture(std::span<const std::uint8_t> input);

// Options for the conversion from the last two input bytes.
std::vector<std::string> PickOptions(std::span<const std::uint8_t> input);

// Whether ExpectedCell checks the box and the cell's pixels against the
// picture's own pixels, as the bmp target does for every input; the zarn
// target, whose inputs are laid out alike, only compares the disk run's cell
// with the one the pieces make.
enum class PixelChecks { kDo, kSkip };

// The cell zarn must write for `picture` with `options`, or nothing when it
// must refuse the picture. Reads the headers, scans and extracts with zarn's
// pieces on in-memory files, and checks on the way the cell's header and
// size and, with PixelChecks::kDo, that the box and every cell pixel are
// what the picture's own pixels give (the background index and 0
// exchanged).
std::optional<std::vector<std::uint8_t>> ExpectedCell(std::span<const std::uint8_t> picture,
                                                      const std::vector<std::string>& options,
                                                      PixelChecks pixelChecks = PixelChecks::kDo);

}  // namespace kiss::fuzz

#endif  // KISS_FUZZ_CELL_RUN_H_
