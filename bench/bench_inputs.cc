/*
 * Everything written here is computed from its arguments, so equal arguments give byte-identical
 * files. For pictures, BoxFor fixes a centred square and PixelAt gives the index of each position
 * in it. WritePicture and WriteExpectedCell each derive the box and pixels anew through these two,
 * so a picture and its cell agree without shared state, in whatever order they are made.
 * WriteSmallFiles takes a separate path: the file number alone selects format, size and contents,
 * and each file is assembled in memory before WriteWhole stores it.
 */
#include "bench/bench_inputs.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

#include "formats/cell.h"
#include "formats/palette.h"
#include "tests/support/bmp_builder.h"

namespace kiss::bench {
namespace {

constexpr int kMaxBoxSide = 1280;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Writes `bytes` to a new file; false when any of it did not reach the disk
// cache.
bool WriteWhole(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  FilePtr file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  // An empty vector may hand out a null pointer, so fwrite is skipped and an empty file results.
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    return false;
  }
  // The pointer is released first so that FileCloser does not close the file a second time. The
  // result of fclose counts because buffered bytes may fail to be written only at that point.
  return std::fclose(file.release()) == 0;
}

std::string Name(char kind, int index, const char* extension) {
  // Index 5 gives "C0000005.CEL", 12 characters. Names keep that length up to 9999999; a ten-digit
  // index still fits, with its terminator, in exactly 16 bytes.
  std::array<char, 16> name{};
  std::snprintf(name.data(), name.size(), "%c%07d.%s", kind, index, extension);
  return name.data();
}

// A cell of `width` x `height` with an arbitrary pixel pattern.
std::vector<std::uint8_t> CellPixels(int width, int height, unsigned bitsPerPixel) {
  std::vector<std::uint8_t> out;
  const std::uint32_t rowBytes = CellRowBytes(static_cast<std::uint32_t>(width), bitsPerPixel);
  for (int y = 0; y < height; ++y) {
    for (std::uint32_t b = 0; b < rowBytes; ++b) {
      std::uint8_t value = static_cast<std::uint8_t>(b * 37u + static_cast<unsigned>(y) * 11u);
      // An odd 4-bit row ends in a zero low nibble.
      if (bitsPerPixel == 4 && (width & 1) && b + 1 == rowBytes) value &= 0xF0;
      out.push_back(value);
    }
  }
  return out;
}

}  // namespace

// Integer division rounds down, which is why the side is clamped to at least 1: a 1 x 1 picture
// gives 5 / 16 = 0. For 13 x 9 the side is 45 / 16 = 2 and left is 11 / 2 = 5, so the odd spare
// column falls on the right.
Box BoxFor(const Picture& picture) {
  const int shorter = std::min(picture.width, picture.height);
  const int side = std::clamp(shorter * 5 / 16, 1, kMaxBoxSide);
  return {(picture.width - side) / 2, (picture.height - side) / 2, side, side};
}

std::uint8_t PixelAt(const Picture& picture, const Box& box, int x, int y) {
  if (x < box.left || x >= box.left + box.width || y < box.top || y >= box.top + box.height) {
    return picture.background;
  }
  const int colors = 1 << picture.bitCount;
  int value = (x * 3 + y * 5) % colors;
  // Stepping to the next index, modulo the colour count, keeps the background out of the box. With
  // 16 colours and background 15, pixel (12, 15) gives 111 % 16 = 15 and becomes 0.
  if (value == picture.background) value = (value + 1) % colors;
  return static_cast<std::uint8_t>(value);
}

std::vector<std::uint8_t> PaletteRgb(int bitCount) {
  const int entries = 1 << bitCount;
  std::vector<std::uint8_t> rgb;
  for (int i = 0; i < entries; ++i) {
    // Spreads the levels over 0 to 255: steps of 17 for 16 entries, steps of 1 for 256. Red
    // therefore differs in every entry; entry 1 of 16 is 17, 238, 8.
    const unsigned level = static_cast<unsigned>(i * 255 / (entries - 1));
    rgb.push_back(static_cast<std::uint8_t>(level));
    rgb.push_back(static_cast<std::uint8_t>(255 - level));
    rgb.push_back(static_cast<std::uint8_t>(level / 2));
  }
  return rgb;
}

bool WritePicture(const std::string& path, const Picture& picture) {
  // The pixel list stays empty because the layout only describes the format; the rows are packed
  // one by one below.
  kiss::testing::BmpPicture layout = picture.bitCount == 8 ? kiss::testing::MakeBmp8(picture.width, picture.height, {})
                                                           : kiss::testing::MakeBmp4(picture.width, picture.height, {});
  const std::vector<std::uint8_t> rgb = PaletteRgb(picture.bitCount);
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) layout.palette.push_back({rgb[i], rgb[i + 1], rgb[i + 2]});

  FilePtr file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  // The palette must be filled before this call, since nothing written later supplies the colour
  // table.
  const std::vector<std::uint8_t> head = kiss::testing::BuildBmpHeaders(layout);
  if (std::fwrite(head.data(), 1, head.size(), file.get()) != head.size()) return false;

  // One row in memory at a time, so that pictures of any size can be made.
  // Rows outside the box are all background and packed once.
  const Box box = BoxFor(picture);
  const std::vector<std::uint8_t> backgroundPixels(static_cast<std::size_t>(picture.width), picture.background);
  const std::vector<std::uint8_t> backgroundRow = kiss::testing::PackBmpRow(layout, backgroundPixels);
  // Starts as a background row, and only the box's columns are ever overwritten. Each box row
  // replaces the same columns, so no reset is needed between rows.
  std::vector<std::uint8_t> pixels(backgroundPixels);
  // Rows bottom-up: the first stored row is the bottom row of the picture.
  for (int y = picture.height - 1; y >= 0; --y) {
    // Declared outside the branch below because `out` may point to it until the fwrite at the end
    // of the iteration.
    std::vector<std::uint8_t> boxRow;
    const std::vector<std::uint8_t>* out = &backgroundRow;
    if (y >= box.top && y < box.top + box.height) {
      for (int x = box.left; x < box.left + box.width; ++x) {
        pixels[static_cast<std::size_t>(x)] = PixelAt(picture, box, x, y);
      }
      boxRow = kiss::testing::PackBmpRow(layout, pixels);
      out = &boxRow;
    }
    if (std::fwrite(out->data(), 1, out->size(), file.get()) != out->size()) return false;
  }
  return std::fclose(file.release()) == 0;
}

bool WriteExpectedCell(const std::string& path, const Picture& picture) {
  const Box box = BoxFor(picture);
  CellHeader header;
  header.bitsPerPixel = static_cast<std::uint8_t>(picture.bitCount);
  // The side never exceeds kMaxBoxSide, so the narrowing to 16 bits loses nothing.
  header.width = static_cast<std::uint16_t>(box.width);
  header.height = static_cast<std::uint16_t>(box.height);
  const auto head = EncodeCellHeader(header);
  std::vector<std::uint8_t> bytes(head.begin(), head.end());
  // Swaps the background with index 0: for background 7, 7 becomes 0, 0 becomes 7 and 3 stays 3.
  // With background 0 nothing changes. PixelAt never yields the background inside the box, so no
  // pixel of this cell ends up as 0.
  const auto exchange = [&](std::uint8_t value) -> std::uint8_t {
    if (value == picture.background) return 0;
    return value == 0 ? picture.background : value;
  };
  for (int y = box.top; y < box.top + box.height; ++y) {
    for (int x = box.left; x < box.left + box.width; ++x) {
      const std::uint8_t value = exchange(PixelAt(picture, box, x, y));
      if (picture.bitCount == 8) {
        bytes.push_back(value);
      } else if ((x - box.left) % 2 == 0) {
        bytes.push_back(static_cast<std::uint8_t>(value << 4));  // an odd width ends in a low nibble of 0
      } else {
        // The previous step left the low nibble 0 and a 4-bit value is below 16, so OR fills in
        // the second pixel without disturbing the first.
        bytes.back() |= value;
      }
    }
  }
  return WriteWhole(path, bytes);
}

bool WriteSmallFiles(const std::string& dir, int count) {
  // An empty `dir` stays empty, which makes the names relative to the current directory instead of
  // the root.
  const std::string prefix = dir.empty() || dir.back() == '/' ? dir : dir + "/";
  for (int i = 0; i < count; ++i) {
    // Widths run from 8 to 48 and heights from 8 to 36, so odd 4-bit rows occur too.
    const int width = 8 + i % 41;
    const int height = 8 + (i * 7) % 29;
    std::vector<std::uint8_t> bytes;
    std::string name;
    switch (i % 5) {
      case 0:
      case 1: {  // KiSS/GS cells, 4 and 8 bits per pixel, some with an offset
        CellHeader header;
        header.bitsPerPixel = (i % 5 == 0) ? 4 : 8;
        header.width = static_cast<std::uint16_t>(width);
        header.height = static_cast<std::uint16_t>(height);
        if (i % 3 == 0) {
          header.offsetX = static_cast<std::int16_t>(i % 50);
          header.offsetY = static_cast<std::int16_t>(i % 30);
        }
        const auto head = EncodeCellHeader(header);
        bytes.assign(head.begin(), head.end());
        const auto pixels = CellPixels(width, height, header.bitsPerPixel);
        bytes.insert(bytes.end(), pixels.begin(), pixels.end());
        name = Name('C', i, "CEL");
        break;
      }
      case 2: {  // v2.24 cell
        CellHeaderV224 header;
        header.width = static_cast<std::uint16_t>(width);
        header.height = static_cast<std::uint16_t>(height);
        const auto head = EncodeCellHeaderV224(header);
        bytes.assign(head.begin(), head.end());
        const auto pixels = CellPixels(width, height, 4);
        bytes.insert(bytes.end(), pixels.begin(), pixels.end());
        name = Name('V', i, "CEL");
        break;
      }
      case 3: {  // KiSS/GS palette: 16 colours of 12 bits or 256 of 24 bits
        PaletteHeader header;
        // Alternates between successive palettes of this kind: file 3 has 12-bit colours, file 8
        // has 24-bit ones. File 8 also gets 1 + 8 % 3 = 3 sets, hence 768 colours.
        const bool deep = (i / 5) % 2 == 1;
        header.bitsPerColor = deep ? 24 : 12;
        header.colorsPerSet = deep ? 256 : 16;
        header.setCount = static_cast<std::uint16_t>(1 + i % 3);
        const auto head = EncodePaletteHeader(header);
        bytes.assign(head.begin(), head.end());
        const int colors = header.colorsPerSet * header.setCount;
        for (int c = 0; c < colors; ++c) {
          // The casts keep the value modulo 256, so the components wrap around as `c` grows.
          const auto r = static_cast<std::uint8_t>(c * 7);
          const auto g = static_cast<std::uint8_t>(c * 13);
          const auto b = static_cast<std::uint8_t>(c * 29);
          if (deep) {
            bytes.insert(bytes.end(), {r, g, b});
          } else {
            const auto color = EncodeColor12(r, g, b);
            bytes.insert(bytes.end(), color.begin(), color.end());
          }
        }
        name = Name('P', i, "KCF");
        break;
      }
      default: {  // headerless v2.24 palette: 160 colours of 12 bits
        for (std::size_t c = 0; c < kV224PaletteColors; ++c) {
          const auto color = EncodeColor12(static_cast<std::uint8_t>(c * 5), static_cast<std::uint8_t>(c * 3),
                                           static_cast<std::uint8_t>(c));
          bytes.insert(bytes.end(), color.begin(), color.end());
        }
        name = Name('H', i, "KCF");
        break;
      }
    }
    // Stops at the first failure; files written before it stay in the directory.
    if (!WriteWhole(prefix + name, bytes)) return false;
  }
  return true;
}

}  // namespace kiss::bench
