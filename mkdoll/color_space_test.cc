/*
 * Checks the Oklab conversion against known values, then for properties over all 256 levels:
 * colours must survive the way there and back, and lighter greys must get a higher lightness.
 */
#include "mkdoll/color_space.h"

#include <gtest/gtest.h>

namespace kiss::mkdoll {
namespace {

TEST(ColorSpace, KnownColoursInOklab) {
  struct Case {
    PackedRgb rgb;
    Lab lab;
  };
  // Reference values of the Oklab definition for sRGB white, black and the
  // primaries.
  const Case cases[] = {
      {0xFFFFFF, {1.0, 0.0, 0.0}},
      {0x000000, {0.0, 0.0, 0.0}},
      {0xFF0000, {0.627955, 0.224863, 0.125846}},
      {0x00FF00, {0.866440, -0.233888, 0.179498}},
      {0x0000FF, {0.452014, -0.032457, -0.311528}},
  };
  for (const Case& c : cases) {
    const Lab lab = ToLab(c.rgb);
    // The reference values have six decimals, so they are compared with a tolerance and not for
    // equality.
    EXPECT_NEAR(lab.l, c.lab.l, 1e-4) << std::hex << c.rgb;
    EXPECT_NEAR(lab.a, c.lab.a, 1e-4) << std::hex << c.rgb;
    EXPECT_NEAR(lab.b, c.lab.b, 1e-4) << std::hex << c.rgb;
  }
}

TEST(ColorSpace, EveryLevelComesBackFromOklab) {
  for (int level = 0; level < 256; ++level) {
    const auto v = static_cast<std::uint8_t>(level);
    for (const PackedRgb rgb : {PackRgb(v, v, v), PackRgb(v, 0, 0), PackRgb(0, v, 255), PackRgb(v, 128, 255 - v)}) {
      // Equality is exact here: being one level off in a single channel fails.
      EXPECT_EQ(NearestRgb(ToLab(rgb)), rgb) << std::hex << rgb;
    }
  }
}

TEST(ColorSpace, LightnessRisesWithGrey) {
  // Below the lightness 0 of black, so that level 0 passes the strict comparison too.
  double previous = -1;
  for (int level = 0; level < 256; ++level) {
    const auto v = static_cast<std::uint8_t>(level);
    const double l = ToLab(PackRgb(v, v, v)).l;
    EXPECT_GT(l, previous) << level;
    previous = l;
  }
}

}  // namespace
}  // namespace kiss::mkdoll
