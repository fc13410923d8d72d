// Writing the gathered palette sets as one palette file.
#ifndef KISS_PALCONV_PALETTE_WRITER_H_
#define KISS_PALCONV_PALETTE_WRITER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "palconv/palette_store.h"

namespace kiss::palconv {

// Result of WritePaletteFile.
inline constexpr int kWriteDone = 0;
inline constexpr int kWriteFailed = 1;

// Moves the background colour to index 0 of every one of the first
// `setCount` sets, exchanging whole entries. An index of 0, or one outside
// the colour count, changes nothing.
void ExchangeBackground(PaletteStore& store, std::int16_t backgroundIndex, int setCount);

// The bytes of the palette file for the first `setCount` sets as the store
// holds them now: KiSS/GS header and colours of 24 bits (output mode 8) or
// 12 bits (mode 4), or, in mode 2, no header and 160 colours of 12 bits that
// repeat the sets from set 0 until 160 are out (none at all when there is no
// set to repeat). Never fails.
std::vector<std::uint8_t> EncodePaletteFile(const PaletteStore& store, std::int16_t outputMode, int setCount);

// Writes the first `setCount` sets of the store as the file
// `destinationName`, after the background exchange (announced with
// " Background color is %d.\n" when the index is not 0). The bytes go to a
// hidden file beside the destination, which takes its name only when written
// and closed whole. Returns kWriteDone; kWriteFailed after
// "File '%s' open error\n" when the file cannot be created (nothing
// exchanged), or after "File '%s' write error\n" when a write or the close
// failed (the hidden file is then deleted and an existing palette of that
// name stays as it was).
int WritePaletteFile(RunState& state, const std::string& destinationName, int setCount);

}  // namespace kiss::palconv

#endif  // KISS_PALCONV_PALETTE_WRITER_H_
