#include "mkdoll/color_space.h"

#include <algorithm>
#include <cmath>

namespace kiss::mkdoll {
namespace {

// x^(1/3) for x >= 0: x is scaled by powers of 8 (exact) into [1/8, 1),
// where a fixed number of Newton steps from 0.8 reaches full precision.
double CubeRoot(double x) {
  if (!(x > 0)) return 0;
  double scale = 1;
  while (x < 0.125) {
    x *= 8;
    scale *= 0.5;
  }
  while (x >= 1) {
    x *= 0.125;
    scale *= 2;
  }
  double t = 0.8;
  for (int i = 0; i < 8; ++i) t = (2 * t + x / (t * t)) / 3;
  return t * scale;
}

// x^(1/5) for x in [0.09, 1], by Newton steps from 0.8.
double FifthRoot(double x) {
  double t = 0.8;
  for (int i = 0; i < 10; ++i) {
    const double t2 = t * t;
    t = (4 * t + x / (t2 * t2)) / 5;
  }
  return t;
}

// The linear light of each 8-bit sRGB value: the sRGB curve, with
// x^2.4 = x^2 * (x^(1/5))^2.
struct LinearTable {
  std::array<double, 256> values{};
  LinearTable() {
    for (int c = 0; c < 256; ++c) {
      const double v = c / 255.0;
      if (v <= 0.04045) {
        values[c] = v / 12.92;
      } else {
        const double x = (v + 0.055) / 1.055;
        const double r = FifthRoot(x);
        values[c] = x * x * r * r;
      }
    }
  }
};

const std::array<double, 256>& Linear() {
  static const LinearTable table;
  return table.values;
}

Lab FromLinear(double r, double g, double b) {
  const double l = CubeRoot(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const double m = CubeRoot(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const double s = CubeRoot(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
          1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

// The 8-bit value whose linear light is nearest to `v`.
int NearestLevel(double v) {
  const std::array<double, 256>& linear = Linear();
  const auto above = std::lower_bound(linear.begin(), linear.end(), v);
  if (above == linear.begin()) return 0;
  if (above == linear.end()) return 255;
  const auto level = static_cast<int>(above - linear.begin());
  return (*above - v) < (v - linear[level - 1]) ? level : level - 1;
}

}  // namespace

Lab ToLab(PackedRgb rgb) {
  const std::array<double, 256>& linear = Linear();
  return FromLinear(linear[RedOf(rgb)], linear[GreenOf(rgb)], linear[BlueOf(rgb)]);
}

PackedRgb NearestRgb(const Lab& lab) {
  const double l = lab.l + 0.3963377774 * lab.a + 0.2158037573 * lab.b;
  const double m = lab.l - 0.1055613458 * lab.a - 0.0638541728 * lab.b;
  const double s = lab.l - 0.0894841775 * lab.a - 1.2914855480 * lab.b;
  const double l3 = l * l * l;
  const double m3 = m * m * m;
  const double s3 = s * s * s;
  const int red = NearestLevel(4.0767416621 * l3 - 3.3077115913 * m3 + 0.2309699292 * s3);
  const int green = NearestLevel(-1.2684380046 * l3 + 2.6097574011 * m3 - 0.3413193965 * s3);
  const int blue = NearestLevel(-0.0041960863 * l3 - 0.7034186147 * m3 + 1.7076147010 * s3);
  // The levels nearest in each channel alone; the best of their neighbours
  // in Oklab, ties to the first met.
  PackedRgb best =
      PackRgb(static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green), static_cast<std::uint8_t>(blue));
  double bestDistance = SquaredDistance(ToLab(best), lab);
  for (int dr = -1; dr <= 1; ++dr) {
    for (int dg = -1; dg <= 1; ++dg) {
      for (int db = -1; db <= 1; ++db) {
        const int r = red + dr;
        const int g = green + dg;
        const int b = blue + db;
        if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) continue;
        const PackedRgb candidate =
            PackRgb(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b));
        const double distance = SquaredDistance(ToLab(candidate), lab);
        if (distance < bestDistance) {
          bestDistance = distance;
          best = candidate;
        }
      }
    }
  }
  return best;
}

double SquareRoot(double x) {
  if (!(x > 0)) return 0;
  return std::sqrt(x);
}

}  // namespace kiss::mkdoll
