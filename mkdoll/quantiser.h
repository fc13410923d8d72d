// One palette for the colours of many pictures.
//
// The colours come as a histogram: each distinct colour once, with the
// number of pixels that use it. When they fit, the palette is exactly them;
// otherwise it is chosen in Oklab, weighted by the pixels: a median cut
// (boxes split where the split lowers the squared error most) gives the
// start, and k-means steps (each colour to its nearest entry, each entry to
// the mean of its colours) refine it. The entries are then rounded to 8-bit
// sRGB and every colour takes its nearest entry. The result depends on the
// histogram alone, its order included, and is the same on every system.
#ifndef KISS_MKDOLL_QUANTISER_H_
#define KISS_MKDOLL_QUANTISER_H_

#include <cstdint>
#include <vector>

#include "mkdoll/color_space.h"

namespace kiss::mkdoll {

struct HistogramEntry {
  PackedRgb color = 0;
  std::uint64_t count = 0;
};

struct Quantised {
  std::vector<PackedRgb> palette;      // at most the colours asked for
  std::vector<std::uint32_t> entryOf;  // by histogram entry: its palette entry
  bool exact = false;                  // the palette is the histogram's colours, in its order
  // Over the pixels, in Oklab: the mean distance of a colour from its entry,
  // and the largest.
  double meanError = 0;
  double worstError = 0;
};

// The palette of at most `maxColors` (1 or more) entries for `histogram`
// (distinct colours, counts above 0). When the histogram holds no more than
// `maxColors` colours, the palette is they, in the histogram's order.
Quantised Quantise(const std::vector<HistogramEntry>& histogram, std::size_t maxColors);

// The entry of `palette` (its Oklab colours `labs`) nearest to `lab`; ties
// go to the lower entry.
std::uint32_t NearestEntry(const std::vector<Lab>& labs, const Lab& lab);

}  // namespace kiss::mkdoll

#endif  // KISS_MKDOLL_QUANTISER_H_
