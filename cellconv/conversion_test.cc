#include "cellconv/conversion.h"

#include <gtest/gtest.h>

namespace kiss::cellconv {
namespace {

TEST(FitOutputModeTest, DepthDecidesWhatTheOptionsCannot) {
  struct Case {
    std::int16_t requested;
    std::uint16_t colorCount;
    std::int16_t fitted;
  };
  const Case cases[] = {
      {2, 16, 2},  {4, 16, 4},  {8, 16, 4},   // 16 colours: /8 is the 4-bit KiSS/GS cell
      {2, 256, 8}, {4, 256, 8}, {8, 256, 8},  // 256 colours: always 8 bits, /2 included
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.fitted, FitOutputMode(c.requested, c.colorCount))
        << c.requested << " for " << c.colorCount << " colours";
  }
}

}  // namespace
}  // namespace kiss::cellconv
