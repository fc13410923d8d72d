// Fuzzes mkdoll's layer reading and its quantiser with the input as a
// layer (PNG or BMP); byte 0 picks the options: bit 0 256 colours (else 16),
// bit 1 dithering, bit 2 a matte colour. Pictures of more than 2^16 pixels
// are left out after their size is read, to keep runs quick.
//
// What must hold: a picture taken has the size its header gave, and its box
// lies on its canvas; the palette has colour 0 and at most the colours asked
// for; every opaque pixel gets an index other than 0 within the palette and
// every transparent one 0; when the colours fit, each index gives its
// pixel's colour exactly.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "mkdoll/doll_making.h"
#include "mkdoll/layers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kiss::mkdoll;
  if (size < 1) return 0;
  const std::uint8_t options = data[0];
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  std::uint32_t width = 0, height = 0;
  std::string what;
  if (!ReadLayerSize(bytes, width, height, what) || std::uint64_t{width} * height > (1u << 16)) return 0;
  std::vector<Layer> layers(1);
  const std::optional<PackedRgb> matte = (options & 4) != 0 ? std::optional<PackedRgb>(0x336699) : std::nullopt;
  if (!DecodeLayer(bytes, matte, layers[0], what)) return 0;
  const Layer& layer = layers[0];
  KISS_FUZZ_CHECK(layer.canvasWidth == width && layer.canvasHeight == height, "the size the header gave");
  KISS_FUZZ_CHECK(layer.left + layer.width <= width && layer.top + layer.height <= height, "the box on the canvas");
  KISS_FUZZ_CHECK(layer.pixels.size() == std::size_t{layer.width} * layer.height, "the box's pixels");
  if (layer.pixels.empty()) return 0;

  const unsigned colors = (options & 1) != 0 ? 256 : 16;
  const MadeDoll doll = MakeDoll(layers, colors, 0xFFFFFF, (options & 2) != 0);
  KISS_FUZZ_CHECK(doll.palette.size() >= 2 && doll.palette.size() <= colors, "the palette's size");
  const std::vector<std::uint8_t>& indices = doll.cells[0].indices;
  KISS_FUZZ_CHECK(indices.size() == layer.pixels.size(), "an index a pixel");
  for (std::size_t i = 0; i < indices.size(); ++i) {
    const bool opaque = layer.pixels[i] != kTransparent;
    KISS_FUZZ_CHECK((indices[i] != 0) == opaque, "index 0 for the transparent pixels only");
    KISS_FUZZ_CHECK(indices[i] < doll.palette.size(), "an index within the palette");
    if (opaque && doll.quantised.exact) KISS_FUZZ_CHECK(doll.palette[indices[i]] == layer.pixels[i], "exact colours");
  }
  return 0;
}
