// Reading an artist's drawing layers: PNG or BMP pictures of any colour type
// and depth, each pixel either transparent or an opaque 8-bit colour.
//
// A pixel whose alpha is below one half (below 128 of 255; below 32768 of
// 65535) is transparent; every other one is opaque with its colour as
// stored, not multiplied by its alpha, or, with a matte colour m, blended
// over it as an editor flattens a picture: c * a / 255 + m * (255 - a) / 255,
// rounded. 16-bit samples become 8 bits so that x * 257 gives x back.
// Transparency is what the picture says: a PNG's alpha channel or its tRNS
// chunk (a palette's alphas; a grey or RGB picture's transparent colour), a
// 32-bit BMP's alpha mask; other pictures are opaque.
#ifndef KISS_MKDOLL_LAYERS_H_
#define KISS_MKDOLL_LAYERS_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "mkdoll/color_space.h"

namespace kiss::mkdoll {

// The largest canvas a doll is made on.
inline constexpr std::uint32_t kMaxCanvasSide = 16384;
inline constexpr std::uint64_t kMaxCanvasPixels = std::uint64_t{1} << 26;

// A transparent pixel in Layer::pixels.
inline constexpr std::uint32_t kTransparent = 0xFFFFFFFF;

// One layer, cut to the box of its opaque pixels.
struct Layer {
  std::uint32_t canvasWidth = 0;
  std::uint32_t canvasHeight = 0;
  // The box: its top-left on the canvas and its size; 0 x 0 for a layer with
  // no opaque pixel.
  std::uint32_t left = 0;
  std::uint32_t top = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // The box's pixels, rows top first: PackedRgb, or kTransparent.
  std::vector<std::uint32_t> pixels;
};

// The canvas size a picture's header gives. Returns false with `what`
// filled when the bytes are no PNG or BMP picture stb_image reads.
bool ReadLayerSize(std::span<const std::uint8_t> bytes, std::uint32_t& width, std::uint32_t& height, std::string& what);

// Decodes a whole picture. Returns false with `what` filled when it cannot.
bool DecodeLayer(std::span<const std::uint8_t> bytes, const std::optional<PackedRgb>& matte, Layer& layer,
                 std::string& what);

}  // namespace kiss::mkdoll

#endif  // KISS_MKDOLL_LAYERS_H_
