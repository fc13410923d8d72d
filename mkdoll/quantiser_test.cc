/*
 * Checks both ways through Quantise: the plain copy when the colours fit, and the median cut with
 * its refinement when they do not. The histograms are made by a repeatable generator or built
 * around fixed centres. No palette from a search is stored here; the tests check properties
 * instead, such as nearest entries, error figures and order, recomputed from the result.
 */
#include "mkdoll/quantiser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace kiss::mkdoll {
namespace {

// A deterministic spread of colours: a linear congruential sequence.
std::vector<HistogramEntry> Spread(std::size_t count, std::uint32_t seed) {
  std::vector<HistogramEntry> histogram;
  std::vector<PackedRgb> seen;
  std::uint32_t state = seed;
  while (histogram.size() < count) {
    // Unsigned arithmetic wraps at 32 bits, which keeps the sequence the same on every system.
    state = state * 1664525u + 1013904223u;
    // The shift leaves 24 bits, just enough for a packed colour.
    const PackedRgb color = state >> 8;
    // Quantise expects distinct colours, so a repeat is skipped and the loop runs on until `count`
    // different ones are found.
    if (std::find(seen.begin(), seen.end(), color) != seen.end()) continue;
    seen.push_back(color);
    // The low six bits give a count from 1 to 64; the 1 added keeps it above 0, as Quantise
    // requires.
    histogram.push_back({color, 1 + (state & 0x3F)});
  }
  return histogram;
}

TEST(Quantiser, ColoursThatFitAreKeptInTheirOrder) {
  const std::vector<HistogramEntry> histogram = {{0x102030, 5}, {0x000000, 1}, {0xFFFFFF, 9}};
  // 3 is the boundary: as many colours as entries still counts as a fit.
  for (const std::size_t maxColors : {std::size_t{3}, std::size_t{15}, std::size_t{255}}) {
    const Quantised q = Quantise(histogram, maxColors);
    EXPECT_TRUE(q.exact);
    EXPECT_EQ(q.palette, (std::vector<PackedRgb>{0x102030, 0x000000, 0xFFFFFF}));
    EXPECT_EQ(q.entryOf, (std::vector<std::uint32_t>{0, 1, 2}));
  }
}

TEST(Quantiser, EveryColourTakesItsNearestEntry) {
  const std::vector<HistogramEntry> histogram = Spread(3000, 7);
  for (const std::size_t maxColors : {std::size_t{15}, std::size_t{255}}) {
    const Quantised q = Quantise(histogram, maxColors);
    ASSERT_FALSE(q.exact);
    ASSERT_LE(q.palette.size(), maxColors);
    ASSERT_EQ(q.entryOf.size(), histogram.size());
    std::vector<Lab> labs;
    for (const PackedRgb rgb : q.palette) labs.push_back(ToLab(rgb));
    double sum = 0, weight = 0, worst = 0;
    std::vector<bool> used(q.palette.size());
    for (std::size_t i = 0; i < histogram.size(); ++i) {
      const Lab lab = ToLab(histogram[i].color);
      const std::uint32_t entry = q.entryOf[i];
      ASSERT_LT(entry, q.palette.size());
      used[entry] = true;
      // Compares distances rather than entry numbers, because two entries can be equally near and
      // Finish renumbers the entries after such ties are settled.
      EXPECT_EQ(SquaredDistance(lab, labs[entry]), SquaredDistance(lab, labs[NearestEntry(labs, lab)])) << i;
      const double error = std::sqrt(SquaredDistance(lab, labs[entry]));
      sum += error * static_cast<double>(histogram[i].count);
      weight += static_cast<double>(histogram[i].count);
      worst = std::max(worst, error);
    }
    // Finish drops the entries that take no colour, so each one left must have been marked.
    EXPECT_EQ(std::count(used.begin(), used.end(), false), 0) << "an entry no colour takes";
    EXPECT_NEAR(q.meanError, sum / weight, 1e-12);
    EXPECT_DOUBLE_EQ(q.worstError, worst);
  }
}

TEST(Quantiser, SeparateClustersGetAnEntryEach) {
  // Eight tight clusters of 40 colours around far-apart centres: eight
  // entries put one in each, every colour close to its own.
  const PackedRgb centres[] = {0x202020, 0xE0E0E0, 0xD02020, 0x20D020, 0x2020D0, 0xD0D020, 0x20D0D0, 0xD020D0};
  std::vector<HistogramEntry> histogram;
  for (const PackedRgb centre : centres) {
    for (int i = 0; i < 40; ++i) {
      // The offsets run over 4 x 5 x 2 = 40 distinct combinations: i = 39 gives 3, 4 and 1. The
      // highest channel value is 0xE0 + 4, so none overflows.
      const auto dr = static_cast<std::uint8_t>(i % 4), dg = static_cast<std::uint8_t>(i / 4 % 5),
                 db = static_cast<std::uint8_t>(i / 20);
      histogram.push_back({PackRgb(RedOf(centre) + dr, GreenOf(centre) + dg, BlueOf(centre) + db), 10});
    }
  }
  const Quantised q = Quantise(histogram, 8);
  ASSERT_EQ(q.palette.size(), 8u);
  EXPECT_LT(q.worstError, 0.02);
  for (std::size_t c = 0; c < 8; ++c) {
    // Each cluster fills 40 places in a row, so its colours are compared with the first of them.
    for (std::size_t i = 1; i < 40; ++i) EXPECT_EQ(q.entryOf[c * 40 + i], q.entryOf[c * 40]) << c << " " << i;
  }
}

TEST(Quantiser, AHeavyColourKeepsItsOwnEntry) {
  std::vector<HistogramEntry> histogram = Spread(500, 3);
  // The other 499 colours weigh at most 499 x 64 = 31936 together, so whichever entry takes this
  // one has the most pixels and is ranked first.
  histogram[250].count = 1000000;
  const Quantised q = Quantise(histogram, 15);
  EXPECT_EQ(q.palette[0], histogram[250].color) << "the entry of the most pixels comes first";
  EXPECT_EQ(q.entryOf[250], 0u);
}

TEST(Quantiser, SameHistogramSameResult) {
  const std::vector<HistogramEntry> histogram = Spread(5000, 11);
  const Quantised first = Quantise(histogram, 255);
  const Quantised second = Quantise(histogram, 255);
  EXPECT_EQ(first.palette, second.palette);
  EXPECT_EQ(first.entryOf, second.entryOf);
  // Compared without a tolerance: a repeated run must give the very same sums, not merely close
  // ones.
  EXPECT_EQ(first.meanError, second.meanError);
}

}  // namespace
}  // namespace kiss::mkdoll
