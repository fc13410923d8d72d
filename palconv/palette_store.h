// The palette sets gathered from the source pictures, and the reading of one
// source picture into them.
#ifndef KISS_PALCONV_PALETTE_STORE_H_
#define KISS_PALCONV_PALETTE_STORE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/host_file.h"
#include "formats/palette.h"
#include "palconv/options.h"

namespace kiss::palconv {

inline constexpr std::size_t kMaxColorsPerSet = 256;

// Colours 3 bytes each (red, green, blue), room for 10 sets of 256. Set k
// holds entries k * colorCount to (k + 1) * colorCount - 1.
struct PaletteStore {
  std::array<std::uint8_t, kMaxPaletteSets * kMaxColorsPerSet * 3> entries{};
  std::uint16_t nextFree = 0;    // byte index of the next entry
  std::uint16_t colorCount = 0;  // colours per set, fixed by the first picture

  // Appends one colour. Returns false, storing nothing, when the store is full.
  bool Append(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  // The first byte (red) of entry `index`; the caller keeps it below the
  // number of entries appended.
  std::uint8_t* Entry(std::size_t index) { return &entries[index * 3]; }
  const std::uint8_t* Entry(std::size_t index) const { return &entries[index * 3]; }
};

// The run state that reading and writing share; one instance per run.
struct RunState {
  std::int16_t outputMode = 0;  // 0 until the first picture completes it
  TestState testState = TestState::kNone;
  std::int16_t backgroundIndex = 0;
  PaletteStore store;
};

// Result of ReadSourceSet.
inline constexpr int kSetAccepted = 0;
inline constexpr int kSetRejected = -1;  // ask for another file
inline constexpr int kSetFailed = 1;     // the run ends

// Reads the picture `sourceName` (a built name) as set number `setNumber`
// (the sets accepted so far): prints its report, completes the output mode
// and fixes the colour count on set 0, appends its colour table and tests or
// adopts its bottom-left pixel as the background index. Returns kSetAccepted;
// kSetRejected after "Not supported type error\n" or the colour-count
// message; kSetFailed after an open or header read error, a missing "BM",
// an out-of-range background index, or the report of a test-only run (and,
// silently, when the store has no room for the set). The source file is
// closed before it returns.
int ReadSourceSet(RunState& state, const std::string& sourceName, std::int16_t setNumber);

// ReadSourceSet on the picture open as `source`, standing at its first byte;
// `sourceName` is only reported. Returns what ReadSourceSet returns, except
// that nothing has to be opened.
int ReadSourceSet(RunState& state, File& source, const std::string& sourceName, std::int16_t setNumber);

}  // namespace kiss::palconv

#endif  // KISS_PALCONV_PALETTE_STORE_H_
