// bench_mkdoll: makes mkdoll's benchmark layers and measures colour errors.
//
//   bench_mkdoll layers OUT_DIR SOURCE.png...
//     cuts layer k (OUT_DIR/NN.png, RGBA) from source k: three overlapping
//     ellipses at places drawn from a fixed sequence, with an edge whose
//     alpha falls from 255 to 0 over 3 pixels; and writes OUT_DIR/packed.png,
//     every opaque pixel (alpha 128 or more) of all the layers in the order
//     mkdoll meets them, 1024 a row, the last row filled with the last pixel.
//   bench_mkdoll error PACKED.png RESULT.png PIXELS
//     the mean and the largest Oklab distance between the first PIXELS
//     pixels of the packed picture (those before its filling) and those of
//     a peer's result, and its colours.
//   bench_mkdoll doll-error PACKED.png DIR NAME COUNT
//     the same for mkdoll's output: DIR/NAME.kcf and the cells DIR/00.cel to
//     DIR/COUNT-1.cel, their opaque pixels in order.
// Prints "MEAN MAX COLOURS PIXELS".
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "common/host_file.h"
#include "mkdoll/color_space.h"
#include "mkdoll/layers.h"
#include "preview/png_writer.h"

namespace {

using kiss::mkdoll::Layer;
using kiss::mkdoll::PackedRgb;

std::vector<std::uint8_t> Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Decode(const std::string& path, Layer& layer) {
  std::string what;
  if (kiss::mkdoll::DecodeLayer(Slurp(path), std::nullopt, layer, what)) return true;
  std::fprintf(stderr, "bench_mkdoll: %s: %s\n", path.c_str(), what.c_str());
  return false;
}

// The opaque pixels of a layer in order.
void AppendOpaque(const Layer& layer, std::vector<PackedRgb>& out) {
  for (const std::uint32_t pixel : layer.pixels) {
    if (pixel != kiss::mkdoll::kTransparent) out.push_back(pixel);
  }
}

bool Write(const kiss::preview::Picture& picture, const std::string& path) {
  const auto file = kiss::File::OpenHostPath(path, kiss::File::Mode::kCreate);
  return file != nullptr && kiss::preview::WritePng(picture, *file);
}

int MakeLayers(const std::string& dir, const std::vector<std::string>& sources) {
  std::uint32_t state = 20261221;
  const auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / 16777216.0;
  };
  std::vector<PackedRgb> packed;
  for (std::size_t k = 0; k < sources.size(); ++k) {
    Layer source;
    if (!Decode(sources[k], source)) return 1;
    const std::uint32_t w = source.canvasWidth, h = source.canvasHeight;
    struct Ellipse {
      double cx, cy, rx, ry;
    };
    std::vector<Ellipse> ellipses;
    for (int e = 0; e < 3; ++e) {
      ellipses.push_back(
          {w * (0.25 + 0.5 * next()), h * (0.25 + 0.5 * next()), w * (0.12 + 0.2 * next()), h * (0.12 + 0.2 * next())});
    }
    kiss::preview::Picture picture;
    picture.width = w;
    picture.height = h;
    picture.channels = 4;
    picture.pixels.resize(std::size_t{w} * h * 4);
    for (std::uint32_t y = 0; y < h; ++y) {
      for (std::uint32_t x = 0; x < w; ++x) {
        // How far inside the nearest edge, in pixels (roughly).
        double inside = -1e9;
        for (const Ellipse& e : ellipses) {
          const double dx = (x - e.cx) / e.rx, dy = (y - e.cy) / e.ry;
          inside = std::max(inside, (1 - std::sqrt(dx * dx + dy * dy)) * std::min(e.rx, e.ry));
        }
        const double a = std::clamp(inside / 3.0, 0.0, 1.0);
        const std::size_t at = (std::size_t{y} * w + x) * 4;
        const PackedRgb rgb = source.pixels[std::size_t{y} * w + x];
        picture.pixels[at] = kiss::mkdoll::RedOf(rgb);
        picture.pixels[at + 1] = kiss::mkdoll::GreenOf(rgb);
        picture.pixels[at + 2] = kiss::mkdoll::BlueOf(rgb);
        picture.pixels[at + 3] = static_cast<std::uint8_t>(std::lround(a * 255));
      }
    }
    char name[32];
    std::snprintf(name, sizeof name, "/%02zu.png", k);
    if (!Write(picture, dir + name)) return 1;
    Layer layer;
    if (!Decode(dir + name, layer)) return 1;
    AppendOpaque(layer, packed);
  }
  kiss::preview::Picture picture;
  picture.width = 1024;
  picture.height = static_cast<std::uint32_t>((packed.size() + 1023) / 1024);
  picture.channels = 3;
  packed.resize(std::size_t{picture.width} * picture.height, packed.back());
  for (const PackedRgb rgb : packed) {
    picture.pixels.insert(picture.pixels.end(),
                          {kiss::mkdoll::RedOf(rgb), kiss::mkdoll::GreenOf(rgb), kiss::mkdoll::BlueOf(rgb)});
  }
  return Write(picture, dir + "/packed.png") ? 0 : 1;
}

int Report(const std::vector<PackedRgb>& original, const std::vector<PackedRgb>& result) {
  if (result.size() < original.size()) {
    std::fprintf(stderr, "bench_mkdoll: %zu pixels, not %zu\n", result.size(), original.size());
    return 1;
  }
  double sum = 0, worst = 0;
  std::set<PackedRgb> colours;
  for (std::size_t i = 0; i < original.size(); ++i) {
    const double d =
        std::sqrt(kiss::mkdoll::SquaredDistance(kiss::mkdoll::ToLab(original[i]), kiss::mkdoll::ToLab(result[i])));
    sum += d;
    worst = std::max(worst, d);
    colours.insert(result[i]);
  }
  std::printf("%.5f %.5f %zu %zu\n", sum / static_cast<double>(original.size()), worst, colours.size(),
              original.size());
  return 0;
}

std::uint32_t U16(const std::vector<std::uint8_t>& b, std::size_t at) { return b[at] | b[at + 1] << 8; }

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 3 && args[0] == "layers") {
    return MakeLayers(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
  }
  if ((args.size() == 4 && args[0] == "error") || (args.size() == 5 && args[0] == "doll-error")) {
    Layer packed;
    if (!Decode(args[1], packed)) return 1;
    // The packed picture's filling after its pixels is not counted.
    std::vector<PackedRgb> result;
    if (args[0] == "error") {
      Layer peer;
      if (!Decode(args[2], peer)) return 1;
      result = peer.pixels;
      result.resize(std::min(result.size(), static_cast<std::size_t>(std::atoll(args[3].c_str()))));
    } else {
      const std::vector<std::uint8_t> kcf = Slurp(args[2] + "/" + args[3] + ".kcf");
      for (int k = 0; k < std::atoi(args[4].c_str()); ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "/%02d.cel", k);
        const std::vector<std::uint8_t> cel = Slurp(args[2] + name);
        if (cel.size() < 32) continue;
        const unsigned bits = cel[5];
        const std::uint32_t w = U16(cel, 8), h = U16(cel, 10);
        const std::size_t row = bits == 4 ? (w + 1) / 2 : w;
        for (std::uint32_t y = 0; y < h; ++y) {
          for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint8_t byte = cel[32 + y * row + (bits == 4 ? x / 2 : x)];
            const unsigned index = bits == 8 ? byte : (x % 2 == 0 ? byte >> 4 : byte & 0x0F);
            if (index == 0) continue;
            const std::size_t at = 32 + 3 * index;
            result.push_back(kiss::mkdoll::PackRgb(kcf[at], kcf[at + 1], kcf[at + 2]));
          }
        }
      }
    }
    std::vector<PackedRgb> original = packed.pixels;
    original.resize(std::min(original.size(), result.size()));
    return Report(original, result);
  }
  std::fprintf(
      stderr, "usage: bench_mkdoll layers DIR SOURCE... | error PACKED RESULT PIXELS | doll-error PACKED DIR NAME N\n");
  return 2;
}
