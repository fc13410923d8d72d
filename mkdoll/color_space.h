// Colours as the eye compares them: 8-bit sRGB to Oklab and back.
//
// Every step is additions, multiplications, divisions, square roots (which
// IEEE arithmetic rounds alike everywhere) and root iterations of a fixed
// count, so that the same colour gives the same numbers on every system and
// build: no library power or cube-root functions, whose last bits differ
// between systems.
#ifndef KISS_MKDOLL_COLOR_SPACE_H_
#define KISS_MKDOLL_COLOR_SPACE_H_

#include <array>
#include <cstdint>

namespace kiss::mkdoll {

// An Oklab colour: lightness L (0 to 1), a and b.
struct Lab {
  double l = 0;
  double a = 0;
  double b = 0;
};

// A colour packed as 0xRRGGBB.
using PackedRgb = std::uint32_t;

inline constexpr std::uint8_t RedOf(PackedRgb c) { return static_cast<std::uint8_t>(c >> 16); }
inline constexpr std::uint8_t GreenOf(PackedRgb c) { return static_cast<std::uint8_t>(c >> 8); }
inline constexpr std::uint8_t BlueOf(PackedRgb c) { return static_cast<std::uint8_t>(c); }
inline constexpr PackedRgb PackRgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return PackedRgb{red} << 16 | PackedRgb{green} << 8 | blue;
}

// The Oklab colour of an sRGB colour.
Lab ToLab(PackedRgb rgb);

// The sRGB colour nearest to `lab` in Oklab among the 8-bit colours around
// its exact sRGB value.
PackedRgb NearestRgb(const Lab& lab);

inline double SquaredDistance(const Lab& p, const Lab& q) {
  const double dl = p.l - q.l;
  const double da = p.a - q.a;
  const double db = p.b - q.b;
  return dl * dl + da * da + db * db;
}

// The square root, 0 for what is not above 0.
double SquareRoot(double x);

}  // namespace kiss::mkdoll

#endif  // KISS_MKDOLL_COLOR_SPACE_H_
