// Checks a drawing's rows as indices (PictureRows::IndexRow) against its
// rows as pixels.
#ifndef KISS_TESTS_CELTOPNG_INDEX_ROWS_H_
#define KISS_TESTS_CELTOPNG_INDEX_ROWS_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "preview/picture_rows.h"

namespace kiss::celtopng_test {

// Fails the test unless `rows` lists its colours, each once, and every row's
// indices into them give the pixels its Row gives.
inline void ExpectIndexRowsAreRows(preview::PictureRows& rows) {
  const std::span<const preview::Rgba8> colors = rows.Colors();
  ASSERT_FALSE(colors.empty());
  ASSERT_LE(colors.size(), 256u);
  std::vector<preview::Rgba8> sorted(colors.begin(), colors.end());
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted.end(), std::adjacent_find(sorted.begin(), sorted.end())) << "a colour listed twice";
  std::vector<std::uint8_t> rgba(std::size_t{rows.Width()} * 4);
  std::vector<std::uint8_t> indices(rows.Width());
  for (std::uint32_t y = 0; y < rows.Height(); ++y) {
    rows.Row(y, rgba.data());
    rows.IndexRow(y, indices.data());
    for (std::uint32_t x = 0; x < rows.Width(); ++x) {
      ASSERT_LT(indices[x], colors.size()) << x << ", " << y;
      const preview::Rgba8& color = colors[indices[x]];
      ASSERT_TRUE(std::equal(color.begin(), color.end(), &rgba[std::size_t{x} * 4])) << x << ", " << y;
    }
  }
}

}  // namespace kiss::celtopng_test

#endif  // KISS_TESTS_CELTOPNG_INDEX_ROWS_H_
