/*
 * Turns decoded layers into one shared palette and a cell of palette indices for each layer.
 * CountColors builds the histogram, Quantise reduces it to the entries there is room for, and
 * MakeDoll puts the backdrop in front of them as colour 0. That shifts each entry up by one: entry
 * k of the quantiser is palette index k + 1, and index 0 is left for transparent pixels. Each
 * layer then goes through MapLayer, or through DitherLayer when dithering is asked for and colours
 * were lost.
 */
#include "mkdoll/doll_making.h"

#include <algorithm>
#include <array>
#include <bitset>

#include "mkdoll/color_table.h"

namespace kiss::mkdoll {
namespace {

unsigned CountUsed(const std::vector<std::uint8_t>& indices) {
  std::bitset<256> seen;
  for (const std::uint8_t index : indices) seen.set(index);
  // Index 0 is transparency, not a colour in use.
  seen.reset(0);
  return static_cast<unsigned>(seen.count());
}

// Each pixel its colour's entry: runs of one colour are looked up once.
std::vector<std::uint8_t> MapLayer(const Layer& layer, const ColorTable& entries,
                                   const std::vector<std::uint8_t>& indexOfEntry) {
  std::vector<std::uint8_t> indices(layer.pixels.size());
  // The starting pair already agrees, transparent and index 0, so a layer that opens with
  // transparent pixels needs no lookup.
  std::uint32_t last = kTransparent;
  std::uint8_t lastIndex = 0;
  for (std::size_t i = 0; i < layer.pixels.size(); ++i) {
    const std::uint32_t pixel = layer.pixels[i];
    if (pixel != last) {
      last = pixel;
      // Find has to succeed, as kAbsent would index far outside indexOfEntry. It does because the
      // table holds the colours of these same layers.
      lastIndex = pixel == kTransparent ? 0 : indexOfEntry[entries.Find(pixel)];
    }
    indices[i] = lastIndex;
  }
  return indices;
}

// Floyd-Steinberg error diffusion in 8-bit sRGB over the layer's opaque
// pixels, left to right on every row: 7/16 of a pixel's error goes right,
// 3/16, 5/16 and 1/16 to the row below. Transparent pixels take and give
// none. The nearest entry of each colour met is remembered.
std::vector<std::uint8_t> DitherLayer(const Layer& layer, const std::vector<PackedRgb>& palette) {
  std::vector<Lab> labs;
  // Starts at 1 to keep the backdrop from being chosen for an opaque pixel, so labs[k] belongs to
  // palette[k + 1].
  for (std::size_t k = 1; k < palette.size(); ++k) labs.push_back(ToLab(palette[k]));
  ColorTable nearest;
  const std::size_t width = layer.width;
  std::vector<std::uint8_t> indices(layer.pixels.size());
  // The errors for this row and the next, with a pixel to spare each side.
  std::vector<std::array<float, 3>> current(width + 2), next(width + 2);
  for (std::uint32_t y = 0; y < layer.height; ++y) {
    // After the swap below, next holds the errors of a row already done, which must not be added
    // again.
    std::fill(next.begin(), next.end(), std::array<float, 3>{});
    for (std::size_t x = 0; x < width; ++x) {
      const std::uint32_t pixel = layer.pixels[y * width + x];
      if (pixel == kTransparent) continue;
      const std::array<float, 3> wanted = {RedOf(pixel) + current[x + 1][0], GreenOf(pixel) + current[x + 1][1],
                                           BlueOf(pixel) + current[x + 1][2]};
      std::array<std::uint8_t, 3> level;
      for (int c = 0; c < 3; ++c) {
        // Only the colour looked up is clamped. The error further down is taken from the unclamped
        // value, so what is cut off here is still passed on.
        const float v = std::clamp(wanted[c], 0.0f, 255.0f);
        level[c] = static_cast<std::uint8_t>(v + 0.5f);
      }
      const PackedRgb rgb = PackRgb(level[0], level[1], level[2]);
      std::uint32_t entry = nearest.Find(rgb);
      if (entry == ColorTable::kAbsent) entry = nearest.FindOrAdd(rgb, NearestEntry(labs, ToLab(rgb)));
      indices[y * width + x] = static_cast<std::uint8_t>(entry + 1);
      const PackedRgb chosen = palette[entry + 1];
      const std::array<float, 3> error = {wanted[0] - RedOf(chosen), wanted[1] - GreenOf(chosen),
                                          wanted[2] - BlueOf(chosen)};
      for (int c = 0; c < 3; ++c) {
        // Pixel x has its error at x + 1, so x + 2 is its right neighbour. At the row's end that
        // is the spare place, and the share is dropped. An error of 16 is split into 7, 3, 5 and
        // 1.
        current[x + 2][c] += error[c] * (7.0f / 16);
        next[x][c] += error[c] * (3.0f / 16);
        next[x + 1][c] += error[c] * (5.0f / 16);
        next[x + 2][c] += error[c] * (1.0f / 16);
      }
    }
    current.swap(next);
  }
  return indices;
}

}  // namespace

std::vector<HistogramEntry> CountColors(const std::vector<Layer>& layers) {
  ColorTable entries;
  std::vector<HistogramEntry> histogram;
  for (const Layer& layer : layers) {
    std::uint32_t last = kTransparent;
    std::uint32_t lastEntry = 0;
    for (const std::uint32_t pixel : layer.pixels) {
      if (pixel == kTransparent) continue;
      // Transparent pixels leave last alone, so a run of one colour broken only by them is still
      // looked up once.
      if (pixel != last) {
        last = pixel;
        lastEntry = entries.FindOrAdd(pixel, static_cast<std::uint32_t>(histogram.size()));
        // FindOrAdd returns the offered number only for a new colour, and that number is the next
        // free place in the histogram. The push must follow at once to keep the two in step.
        if (lastEntry == histogram.size()) histogram.push_back({pixel, 0});
      }
      ++histogram[lastEntry].count;
    }
  }
  return histogram;
}

MadeDoll MakeDoll(const std::vector<Layer>& layers, unsigned colors, PackedRgb backdrop, bool dither) {
  MadeDoll doll;
  const std::vector<HistogramEntry> histogram = CountColors(layers);
  doll.distinctColors = histogram.size();
  // Colour 0 is the backdrop, so 16 colours have room for 15 of the layers': a 16th distinct
  // colour leads to 256.
  if (colors == 0) colors = histogram.size() <= 15 ? 16 : 256;
  doll.colors = colors;
  doll.quantised = Quantise(histogram, colors - 1);
  doll.palette.push_back(backdrop);
  doll.palette.insert(doll.palette.end(), doll.quantised.palette.begin(), doll.quantised.palette.end());

  ColorTable entries;
  for (std::size_t i = 0; i < histogram.size(); ++i)
    entries.FindOrAdd(histogram[i].color, static_cast<std::uint32_t>(i));
  std::vector<std::uint8_t> indexOfEntry(histogram.size());
  for (std::size_t i = 0; i < histogram.size(); ++i) {
    // At most 255 entries are asked for, so the highest index is 254 + 1 = 255 and fits in a byte.
    indexOfEntry[i] = static_cast<std::uint8_t>(doll.quantised.entryOf[i] + 1);
  }
  for (const Layer& layer : layers) {
    DollCell cell;
    if (!layer.pixels.empty()) {
      // With an exact palette there is no error to spread, so the plain mapping serves even when
      // dithering is asked for.
      cell.indices =
          dither && !doll.quantised.exact ? DitherLayer(layer, doll.palette) : MapLayer(layer, entries, indexOfEntry);
      cell.colorsUsed = CountUsed(cell.indices);
    }
    // Pushed for an empty layer too, so that cells[i] belongs to layers[i].
    doll.cells.push_back(std::move(cell));
  }
  return doll;
}

}  // namespace kiss::mkdoll
