// The doll made in memory from decoded layers: the shared palette, each
// layer's cell indices and what the report tells of them.
#ifndef KISS_MKDOLL_DOLL_MAKING_H_
#define KISS_MKDOLL_DOLL_MAKING_H_

#include <cstdint>
#include <vector>

#include "mkdoll/layers.h"
#include "mkdoll/quantiser.h"

namespace kiss::mkdoll {

struct DollCell {
  std::vector<std::uint8_t> indices;  // the layer's box, rows top first; 0 transparent
  unsigned colorsUsed = 0;            // distinct indices other than 0
};

struct MadeDoll {
  unsigned colors = 0;             // the palette's colours per set: 16 or 256
  std::vector<PackedRgb> palette;  // colour 0 the backdrop, then the layers' colours
  std::size_t distinctColors = 0;  // opaque colours in all the layers
  Quantised quantised;
  std::vector<DollCell> cells;  // by layer; empty for an empty layer
};

// The histogram of the opaque colours of `layers`, in the order first met:
// layers in order, rows top down, pixels left to right.
std::vector<HistogramEntry> CountColors(const std::vector<Layer>& layers);

// Makes the palette of at most `colors` entries (16 or 256; 0 chooses 16
// when the layers hold at most 15 colours, else 256) and every layer's
// indices, each pixel its nearest entry or, with `dither`, with
// Floyd-Steinberg error diffusion over its layer's opaque pixels when the
// colours are quantised.
MadeDoll MakeDoll(const std::vector<Layer>& layers, unsigned colors, PackedRgb backdrop, bool dither);

}  // namespace kiss::mkdoll

#endif  // KISS_MKDOLL_DOLL_MAKING_H_
