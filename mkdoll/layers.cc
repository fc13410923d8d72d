#include "mkdoll/layers.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "formats/png_signature.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb/stb_image.h>

namespace kiss::mkdoll {
namespace {

constexpr char kNotAPicture[] = "not a PNG or BMP picture";
constexpr char kDamagedChunk[] = "a damaged picture (a chunk runs past the end of the file)";

struct StbFree {
  void operator()(void* pixels) const { stbi_image_free(pixels); }
};

int ByteCount(std::span<const std::uint8_t> bytes) {
  return bytes.size() > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(bytes.size());
}

// A 16-bit sample as 8 bits, rounded: x * 257 gives x.
inline std::uint32_t To8(std::uint32_t sample) { return (sample * 255 + 32767) / 65535; }

inline std::uint32_t Blend(std::uint32_t color, std::uint32_t alpha, std::uint32_t matte) {
  return (color * alpha + matte * (255 - alpha) + 127) / 255;
}

// The pixel of 8-bit red, green, blue and alpha, opaque when `opaque`.
inline std::uint32_t Pixel(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a, bool opaque,
                           const std::optional<PackedRgb>& matte) {
  if (!opaque) return kTransparent;
  if (matte && a < 255) {
    r = Blend(r, a, RedOf(*matte));
    g = Blend(g, a, GreenOf(*matte));
    b = Blend(b, a, BlueOf(*matte));
  }
  return r << 16 | g << 8 | b;
}

// Cuts the canvas `full` (width x height) to the box of its opaque pixels.
void Crop(std::vector<std::uint32_t>& full, std::uint32_t width, std::uint32_t height, Layer& layer) {
  std::uint32_t left = width, right = 0, top = height, bottom = 0;
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint32_t* row = full.data() + std::size_t{y} * width;
    std::uint32_t x = 0;
    while (x < width && row[x] == kTransparent) ++x;
    if (x == width) continue;
    std::uint32_t last = width - 1;
    while (row[last] == kTransparent) --last;
    left = std::min(left, x);
    right = std::max(right, last);
    top = std::min(top, y);
    bottom = y;
  }
  layer.canvasWidth = width;
  layer.canvasHeight = height;
  layer.pixels.clear();
  if (top == height) {
    layer.left = layer.top = layer.width = layer.height = 0;
    return;
  }
  layer.left = left;
  layer.top = top;
  layer.width = right - left + 1;
  layer.height = bottom - top + 1;
  if (layer.width == width && layer.height == height) {
    layer.pixels = std::move(full);
    return;
  }
  layer.pixels.resize(std::size_t{layer.width} * layer.height);
  for (std::uint32_t y = 0; y < layer.height; ++y) {
    const std::uint32_t* row = full.data() + std::size_t{top + y} * width + left;
    std::copy(row, row + layer.width, layer.pixels.data() + std::size_t{y} * layer.width);
  }
}

// Walks a PNG's chunks. False for a chunk longer than what is left of the
// file: the decoder would reserve the memory a chunk's length claims before
// it finds the bytes missing. An empty image-data chunk is allowed and holds
// nothing, but the decoder copies from it into memory it has not reserved
// yet; when there is one, `kept` is the file without its empty image-data
// chunks, else it stays empty. Other pictures pass untouched.
bool WalkPngChunks(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& kept) {
  kept.clear();
  if (!HasPngSignature(bytes)) return true;
  const auto is = [&](std::size_t at, const char* type) {
    return std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at + 8), type);
  };
  std::size_t at = 8;
  std::size_t copied = 0;  // bytes before `at` already in `kept`, or to be
  while (bytes.size() - at >= 8) {
    const std::uint32_t length = std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
                                 std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
    if (length > bytes.size() - at - 8) return false;
    if (is(at, "IEND")) break;
    const std::size_t next = std::min(at + std::size_t{length} + 12, bytes.size());
    if (length == 0 && is(at, "IDAT")) {
      kept.insert(kept.end(), bytes.begin() + static_cast<std::ptrdiff_t>(copied),
                  bytes.begin() + static_cast<std::ptrdiff_t>(at));
      copied = next;
    }
    at = next;
  }
  if (copied != 0) kept.insert(kept.end(), bytes.begin() + static_cast<std::ptrdiff_t>(copied), bytes.end());
  return true;
}

}  // namespace

bool ReadLayerSize(std::span<const std::uint8_t> bytes, std::uint32_t& width, std::uint32_t& height,
                   std::string& what) {
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(bytes.data(), ByteCount(bytes), &w, &h, &channels) || w < 1 || h < 1) {
    what = kNotAPicture;
    return false;
  }
  width = static_cast<std::uint32_t>(w);
  height = static_cast<std::uint32_t>(h);
  return true;
}

bool DecodeLayer(std::span<const std::uint8_t> bytes, const std::optional<PackedRgb>& matte, Layer& layer,
                 std::string& what) {
  std::vector<std::uint8_t> kept;
  if (!WalkPngChunks(bytes, kept)) {
    what = kDamagedChunk;
    return false;
  }
  if (!kept.empty()) bytes = kept;
  int w = 0, h = 0, channels = 0;
  const int size = ByteCount(bytes);
  const bool deep = stbi_is_16_bit_from_memory(bytes.data(), size) != 0;
  std::unique_ptr<void, StbFree> decoded(
      deep ? static_cast<void*>(stbi_load_16_from_memory(bytes.data(), size, &w, &h, &channels, 4))
           : static_cast<void*>(stbi_load_from_memory(bytes.data(), size, &w, &h, &channels, 4)));
  if (decoded == nullptr || w < 1 || h < 1) {
    const char* reason = stbi_failure_reason();
    what = reason != nullptr && decoded == nullptr && stbi_info_from_memory(bytes.data(), size, &w, &h, &channels)
               ? std::string("a damaged picture (") + reason + ")"
               : kNotAPicture;
    return false;
  }
  const auto width = static_cast<std::uint32_t>(w);
  const auto height = static_cast<std::uint32_t>(h);
  const std::size_t count = std::size_t{width} * height;
  std::vector<std::uint32_t> full(count);
  if (deep) {
    const auto* in = static_cast<const std::uint16_t*>(decoded.get());
    for (std::size_t i = 0; i < count; ++i, in += 4) {
      full[i] = Pixel(To8(in[0]), To8(in[1]), To8(in[2]), To8(in[3]), in[3] >= 32768, matte);
    }
  } else {
    const auto* in = static_cast<const std::uint8_t*>(decoded.get());
    for (std::size_t i = 0; i < count; ++i, in += 4) full[i] = Pixel(in[0], in[1], in[2], in[3], in[3] >= 128, matte);
  }
  decoded.reset();
  Crop(full, width, height, layer);
  return true;
}

}  // namespace kiss::mkdoll
