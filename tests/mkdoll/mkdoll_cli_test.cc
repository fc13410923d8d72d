// Runs the built mkdoll on layers written byte by byte here, reads back the
// palette, cells and configuration it writes and the preview it draws, and
// shows that every error leaves the output directory as it was.
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/celtopng/png_reader.h"
#include "tests/mkdoll/png_builder.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace kiss {
namespace {

using mkdoll_test::BuildPng;
using mkdoll_test::BuildRgbaPng;
using mkdoll_test::PngPicture;
using testing::ReadFile;
using testing::ReadTextFile;
using testing::RunOptions;
using testing::RunResult;
using testing::ScopedTempDir;
using testing::WriteFile;
using Bytes = std::vector<std::uint8_t>;
using Rgb = std::array<std::uint8_t, 3>;
using Pixel = std::optional<Rgb>;  // nullopt: transparent

// Ends the error text of each usage error below, the cases with exit status 2; errors about the
// pictures or the output directory exit with 1 and do not have it.
constexpr char kTryHelp[] = "Try 'mkdoll --help'.\n";

// --- Layers ------------------------------------------------------------------

// A picture of `width` x `height` pixels, each transparent or opaque.
struct Drawing {
  std::uint32_t width;
  std::uint32_t height;
  // Row by row from the top, width * height entries; a nullopt entry is a transparent pixel. The
  // helpers below index it without a bounds check, so a hand-made Drawing must have the full
  // count.
  std::vector<Pixel> pixels;

  Pixel At(std::uint32_t x, std::uint32_t y) const { return pixels[y * width + x]; }
};

// `opaqueAlpha` is written for each opaque pixel. It must be at least 128 for mkdoll to take the
// pixel as opaque, as LayersOfEveryKindKeepTheirColours shows with 127 and 128.
Bytes ToPng(const Drawing& drawing, std::uint8_t opaqueAlpha = 255) {
  Bytes rgba;
  for (const Pixel& p : drawing.pixels) {
    if (p) {
      rgba.insert(rgba.end(), {(*p)[0], (*p)[1], (*p)[2], opaqueAlpha});
    } else {
      // Transparent pixels carry a colour that no layer uses. If mkdoll took colours from them, it
      // would turn up in the palette and in the colour counts that the tests compare.
      rgba.insert(rgba.end(), {77, 66, 55, 0});
    }
  }
  return BuildRgbaPng(drawing.width, drawing.height, rgba);
}

// A rectangle of one colour on a transparent canvas.
Drawing Rectangle(std::uint32_t width, std::uint32_t height, std::uint32_t left, std::uint32_t top, std::uint32_t right,
                  std::uint32_t bottom, Rgb color) {
  // All pixels start as nullopt. `right` and `bottom` are inclusive, so columns 3 to 8 make a
  // rectangle 6 pixels wide.
  Drawing drawing{width, height, std::vector<Pixel>(width * height)};
  for (std::uint32_t y = top; y <= bottom; ++y) {
    for (std::uint32_t x = left; x <= right; ++x) drawing.pixels[y * width + x] = color;
  }
  return drawing;
}

// A canvas whose every opaque pixel has a colour of its own: red and green
// from the position, blue from `blue`; the pixels where `keep` says false
// are transparent.
template <typename Keep>
Drawing Gradient(std::uint32_t width, std::uint32_t height, std::uint8_t blue, Keep keep) {
  Drawing drawing{width, height, std::vector<Pixel>(width * height)};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      if (keep(x, y)) {
        // The colours differ from pixel to pixel only while width and height are at most 255: with
        // width 96, columns 0, 1 and 2 give red 0, 2 and 5, but with width 256 columns 0 and 1
        // would both give 0.
        drawing.pixels[y * width + x] =
            Rgb{static_cast<std::uint8_t>(x * 255 / width), static_cast<std::uint8_t>(y * 255 / height), blue};
      }
    }
  }
  return drawing;
}

// --- What mkdoll writes, read back ------------------------------------------

std::uint32_t U16(const Bytes& b, std::size_t at) { return b[at] | b[at + 1] << 8; }

// A cell file unpacked: x and y are its offset on the canvas, and `indices` has one palette index
// per pixel, row by row, whether the file stores 4 or 8 bits.
struct Cell {
  unsigned bits = 0;
  std::uint32_t width = 0, height = 0, x = 0, y = 0;
  std::vector<std::uint8_t> indices;
};

// Returns a value, so it cannot use the ASSERT_ macros, which need a void function. A file of the
// wrong size is recorded as a failure and comes back with `indices` empty.
Cell ReadCell(const std::string& path) {
  const Bytes bytes = ReadFile(path);
  Cell cell;
  if (bytes.size() < 32) {
    ADD_FAILURE() << path << " is " << bytes.size() << " bytes";
    return cell;
  }
  // The fifth byte tells the two kinds of file apart: 0x20 here for a cell, 0x10 in ReadPalette
  // for a palette.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "KiSS\x20") << path;
  cell.bits = bytes[5];
  cell.width = U16(bytes, 8);
  cell.height = U16(bytes, 10);
  cell.x = U16(bytes, 12);
  cell.y = U16(bytes, 14);
  // With 4 bits a row is padded to a whole byte: 5 pixels take 3 bytes, and the next row starts on
  // a byte of its own.
  const std::size_t rowBytes = cell.bits == 4 ? (cell.width + 1) / 2 : cell.width;
  EXPECT_EQ(bytes.size(), 32 + rowBytes * cell.height) << path;
  if (bytes.size() != 32 + rowBytes * cell.height) return cell;
  for (std::uint32_t y = 0; y < cell.height; ++y) {
    for (std::uint32_t x = 0; x < cell.width; ++x) {
      const std::uint8_t byte = bytes[32 + y * rowBytes + (cell.bits == 4 ? x / 2 : x)];
      // With 4 bits the left pixel of each pair is in the high half: a byte 0x21 gives index 2 at
      // even x and 1 at the odd x after it.
      cell.indices.push_back(cell.bits == 8 ? byte : (x % 2 == 0 ? byte >> 4 : byte & 0x0F));
    }
  }
  return cell;
}

// Reads a palette of one set with three bytes per colour after a 32-byte header, so 16 colours
// make a file of 80 bytes. As in ReadCell, failures are recorded and the caller still gets what
// could be read.
std::vector<Rgb> ReadPalette(const std::string& path) {
  const Bytes bytes = ReadFile(path);
  std::vector<Rgb> colors;
  if (bytes.size() < 32) {
    ADD_FAILURE() << path << " is " << bytes.size() << " bytes";
    return colors;
  }
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "KiSS\x10\x18") << path;
  EXPECT_EQ(U16(bytes, 10), 1u) << "sets";
  const std::uint32_t count = U16(bytes, 8);
  EXPECT_EQ(bytes.size(), 32 + 3 * count) << path;
  // The bound `i + 2` keeps the three reads inside the file even when its size is not 32 plus a
  // multiple of 3.
  for (std::size_t i = 32; i + 2 < bytes.size(); i += 3) colors.push_back({bytes[i], bytes[i + 1], bytes[i + 2]});
  return colors;
}

// Every file below `dir` with its contents.
std::map<std::string, Bytes> Snapshot(const ScopedTempDir& dir) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    // The directory's own path is cut off, so that snapshots of two different directories can be
    // compared.
    const std::string name = entry.path().string().substr(dir.path().size());
    // Directories are entered too, with no bytes, so a run that leaves behind nothing but an empty
    // directory still changes the snapshot.
    files[name] = entry.is_regular_file() ? ReadFile(entry.path().string()) : Bytes{};
  }
  return files;
}

RunResult RunIn(const std::string& program, const ScopedTempDir& dir, const std::vector<std::string>& args,
                RunOptions options = {}) {
  // The working directory and the time limit are set here whatever the caller passed; other
  // options, such as binaryStdout, are kept. Relative names in `args` are thus looked up in `dir`.
  options.cwd = dir.path();
  options.timeoutSeconds = 120;
  RunResult result = testing::RunProgram(program, args, options);
  EXPECT_FALSE(result.timedOut) << result;
  return result;
}

RunResult RunMkdoll(const ScopedTempDir& dir, const std::vector<std::string>& args) {
  return RunIn(MKDOLL_PATH, dir, args);
}

// Checks that the cell `path` holds `layer` exactly: cut to its opaque
// pixels, each index through `palette` giving its colour, 0 where it is
// transparent.
void ExpectExactCell(const std::string& path, const Drawing& layer, const std::vector<Rgb>& palette) {
  const Cell cell = ReadCell(path);
  // The box starts inside out, so the first opaque pixel sets all four edges. The layer must have
  // at least one: without any, left stays at the width and right at 0, and the unsigned sizes
  // below wrap around.
  std::uint32_t left = layer.width, top = layer.height, right = 0, bottom = 0;
  for (std::uint32_t y = 0; y < layer.height; ++y) {
    for (std::uint32_t x = 0; x < layer.width; ++x) {
      if (!layer.At(x, y)) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  // These assertions leave only this function, not the test that called it. They come before the
  // loops because those use the cell's size to index both the cell and the layer.
  ASSERT_EQ(cell.x, left) << path;
  ASSERT_EQ(cell.y, top) << path;
  ASSERT_EQ(cell.width, right - left + 1) << path;
  ASSERT_EQ(cell.height, bottom - top + 1) << path;
  for (std::uint32_t y = 0; y < cell.height; ++y) {
    for (std::uint32_t x = 0; x < cell.width; ++x) {
      const Pixel wanted = layer.At(left + x, top + y);
      const std::uint8_t index = cell.indices[y * cell.width + x];
      if (!wanted) {
        // Inside the box a transparent pixel must be index 0, and an opaque one must never be,
        // even if its colour equals that of entry 0: index 0 is what makes a cell's pixel
        // see-through.
        EXPECT_EQ(index, 0) << path << " at " << x << "," << y;
      } else {
        ASSERT_LT(index, palette.size());
        EXPECT_NE(index, 0) << path << " at " << x << "," << y;
        EXPECT_EQ(palette[index], *wanted) << path << " at " << x << "," << y;
      }
    }
  }
}

// The layers composited over `backdrop`, bottom first.
std::vector<Rgb> Composite(const std::vector<Drawing>& layers, Rgb backdrop) {
  // All layers must have the size of the first, and there must be one. A pixel is either opaque or
  // absent, so a later layer replaces what is below it and nothing is blended.
  std::vector<Rgb> canvas(layers.front().pixels.size(), backdrop);
  for (const Drawing& layer : layers) {
    for (std::size_t i = 0; i < canvas.size(); ++i) {
      if (layer.pixels[i]) canvas[i] = *layer.pixels[i];
    }
  }
  return canvas;
}

void ExpectPicture(const std::string& path, std::uint32_t width, std::uint32_t height,
                   const std::vector<Rgb>& expected) {
  const celtopng_test::DecodedPng png = celtopng_test::DecodePng(ReadFile(path));
  ASSERT_TRUE(png.ok) << path;
  ASSERT_EQ(png.width, static_cast<int>(width));
  ASSERT_EQ(png.height, static_cast<int>(height));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Steps by the picture's own channel count, so RGB and RGBA files both work; it needs at least
    // 3 channels, and an alpha channel is not compared.
    const Rgb got = {png.pixels[i * png.channels], png.pixels[i * png.channels + 1], png.pixels[i * png.channels + 2]};
    // An ASSERT, so a wrong picture is reported at its first differing pixel and not once for
    // each.
    ASSERT_EQ(got, expected[i]) << path << " pixel " << i % width << "," << i / width;
  }
}

// --- The doll of exact colours ----------------------------------------------

constexpr Rgb kSkin = {230, 190, 160};
constexpr Rgb kShirt = {200, 30, 40};
constexpr Rgb kButton = {250, 250, 10};
constexpr Rgb kHat = {20, 20, 90};

// The layers overlap, so that a wrong stacking order shows: the shirt covers the body in rows 4 to
// 6, and the hat covers it in row 1, columns 4 to 7.
std::vector<Drawing> ExactLayers() {
  Drawing body = Rectangle(13, 9, 3, 1, 8, 8, kSkin);
  Drawing shirt = Rectangle(13, 9, 2, 4, 9, 6, kShirt);
  // The button is the pixel at 5,5 (entry 5 * 13 + 5 = 70), inside the shirt, and gives that layer
  // its second colour.
  shirt.pixels[5 * 13 + 5] = kButton;
  const Drawing hat = Rectangle(13, 9, 4, 0, 7, 1, kHat);
  return {body, shirt, hat};
}

TEST(Mkdoll, ExactColoursMakeTheWholeDoll) {
  ScopedTempDir dir;
  const std::vector<Drawing> layers = ExactLayers();
  WriteFile(dir / "body.png", ToPng(layers[0]));
  WriteFile(dir / "Shirt.PNG", ToPng(layers[1]));
  WriteFile(dir / "hat.png", ToPng(layers[2]));
  // Layers are given bottom first. The upper case in Shirt.PNG shows that the extension is
  // accepted in any case and that the cell's name is lower-cased.
  const RunResult r = RunMkdoll(dir, {"-o", "out", "body.png", "Shirt.PNG", "hat.png"});
  ASSERT_EQ(r.exitStatus, 0) << r;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "body.cel: 6 x 8 at 3,1, 1 colour\n"
            "shirt.cel: 8 x 3 at 2,4, 2 colours\n"
            "hat.cel: 4 x 2 at 4,0, 1 colour\n"
            "doll.kcf: 16 colours, the layers' 4 exactly\n");
  const std::vector<Rgb> palette = ReadPalette(dir / "out/doll.kcf");
  ASSERT_EQ(palette.size(), 16u);
  // Colour 0 is the backdrop; the layers' colours follow in the order met.
  EXPECT_EQ(palette[0], (Rgb{255, 255, 255}));
  // The order is that of the layers on the command line and, within a layer, row by row: the
  // shirt's red at its top left comes before the button.
  EXPECT_EQ(std::vector<Rgb>(palette.begin() + 1, palette.begin() + 5),
            (std::vector<Rgb>{kSkin, kShirt, kButton, kHat}));
  EXPECT_EQ(ReadCell(dir / "out/body.cel").bits, 4u);
  ExpectExactCell(dir / "out/body.cel", layers[0], palette);
  ExpectExactCell(dir / "out/shirt.cel", layers[1], palette);
  ExpectExactCell(dir / "out/hat.cel", layers[2], palette);
  // Cells are listed topmost first, the reverse of the command line, while object numbers follow
  // the command line. Every object stands at 0,0 because each cell file holds its own offset, such
  // as 3,1 for the body.
  EXPECT_EQ(ReadTextFile(dir / "out/doll.cnf"),
            "(13,9)\r\n[0\r\n%doll.kcf\r\n#2 hat.cel *0 :0\r\n#1 shirt.cel *0 :0\r\n#0 body.cel *0 :0\r\n"
            "$0 0,0 0,0 0,0\r\n");
  const std::vector<Rgb> composite = Composite(layers, {255, 255, 255});
  ExpectPicture(dir / "out/doll-preview.png", 13, 9, composite);

  // celtopng draws the configuration as the layers looked.
  const RunResult drawn = RunIn(CELTOPNG_PATH, dir, {"-o", "drawn.png", "out/doll.cnf"});
  ASSERT_EQ(drawn.exitStatus, 0) << drawn;
  ExpectPicture(dir / "drawn.png", 13, 9, composite);
  // Compares the files and not just the pixels, so celtopng and mkdoll must encode the same
  // picture to the same bytes.
  EXPECT_EQ(ReadFile(dir / "drawn.png"), ReadFile(dir / "out/doll-preview.png"));
}

TEST(Mkdoll, TheColourCountAndTheBackdrop) {
  struct Case {
    std::vector<std::string> options;
    unsigned bits;
    std::size_t colors;
  };
  // The palette has 16 or 256 entries even though these two layers use only three colours; 16 is
  // the default and goes with 4-bit cells, 256 with 8-bit ones.
  const Case cases[] = {{{}, 4, 16}, {{"-c", "256"}, 8, 256}, {{"--colors=16", "-b", "#102030"}, 4, 16}};
  for (const Case& c : cases) {
    ScopedTempDir dir;
    const std::vector<Drawing> layers = ExactLayers();
    WriteFile(dir / "body.png", ToPng(layers[0]));
    WriteFile(dir / "shirt.png", ToPng(layers[1]));
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"body.png", "shirt.png"});
    const RunResult r = RunMkdoll(dir, args);
    ASSERT_EQ(r.exitStatus, 0) << r;
    const std::vector<Rgb> palette = ReadPalette(dir / "doll.kcf");
    ASSERT_EQ(palette.size(), c.colors);
    EXPECT_EQ(ReadCell(dir / "shirt.cel").bits, c.bits);
    ExpectExactCell(dir / "shirt.cel", layers[1], palette);
    // The case with a backdrop is recognised by its three options; a new case with three options
    // would be expected to have this backdrop too.
    const Rgb backdrop = c.options.size() == 3 ? Rgb{0x10, 0x20, 0x30} : Rgb{255, 255, 255};
    EXPECT_EQ(palette[0], backdrop);
    ExpectPicture(dir / "doll-preview.png", 13, 9, Composite({layers[0], layers[1]}, backdrop));
  }
}

// --- Pictures of every kind ---------------------------------------------------

TEST(Mkdoll, LayersOfEveryKindKeepTheirColours) {
  // 4 x 2 canvases: a palette PNG with tRNS, a grey PNG with a transparent
  // level, 16-bit RGBA, alpha at the threshold, and a 24-bit BMP.
  PngPicture palette{4, 2, 3, 8, {0, 1, 2, 0, 2, 2, 1, 0}, {{9, 8, 7}, {200, 0, 0}, {0, 200, 0}}, {0}};
  // Grey level 0 is named transparent, so only the fourth pixel, level 90, stays opaque.
  PngPicture grey{4, 2, 0, 8, {0, 0, 0, 90, 0, 0, 0, 0}, {}, {0, 0}};
  PngPicture deep{4, 2, 6, 16, {}, {}, {}};
  for (int i = 0; i < 8; ++i) {
    // In 16 bits these are 0x7FFF, just below the threshold, and 0x80FF, above it. The other
    // pixels have 0x00FF, so a reader that took the low byte for the alpha would find all eight
    // opaque.
    const std::uint8_t alpha = i == 1 ? 0x7F : i == 2 ? 0x80 : 0;
    deep.samples.insert(deep.samples.end(), {12, 12, 34, 34, 56, 56, alpha, 0xFF});
  }
  Bytes rgba(4 * 2 * 4, 0);
  rgba[3 * 4 + 0] = 1;
  rgba[3 * 4 + 3] = 127;  // transparent
  rgba[7 * 4 + 0] = 2;
  rgba[7 * 4 + 3] = 128;  // opaque
  // A 24-bit BMP of 4 x 2, bottom row first: opaque everywhere, so it goes
  // first, under the others.
  Bytes bmp = {'B', 'M', 86, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0};
  bmp.resize(54, 0);
  // Each pixel is stored blue first, so 50 and 60 are blue values, and the first four pixels are
  // the bottom row. A row is 4 * 3 = 12 bytes, already a multiple of 4, so it needs no padding.
  for (int i = 0; i < 8; ++i) bmp.insert(bmp.end(), {static_cast<std::uint8_t>(i < 4 ? 50 : 60), 0, 0});

  ScopedTempDir dir;
  WriteFile(dir / "ground.bmp", bmp);
  WriteFile(dir / "pal.png", BuildPng(palette));
  WriteFile(dir / "grey.png", BuildPng(grey));
  WriteFile(dir / "deep.png", BuildPng(deep));
  WriteFile(dir / "edge.png", BuildRgbaPng(4, 2, rgba));
  const RunResult r = RunMkdoll(dir, {"ground.bmp", "pal.png", "grey.png", "deep.png", "edge.png"});
  ASSERT_EQ(r.exitStatus, 0) << r;
  const std::vector<Rgb> colors = ReadPalette(dir / "doll.kcf");
  // Stands for a transparent pixel in the tables below.
  const Pixel o;
  const std::vector<std::pair<const char*, Drawing>> expected = {
      {"ground.cel",
       {4,
        2,
        {Rgb{0, 0, 60}, Rgb{0, 0, 60}, Rgb{0, 0, 60}, Rgb{0, 0, 60}, Rgb{0, 0, 50}, Rgb{0, 0, 50}, Rgb{0, 0, 50},
         Rgb{0, 0, 50}}}},
      {"pal.cel", {4, 2, {o, Rgb{200, 0, 0}, Rgb{0, 200, 0}, o, Rgb{0, 200, 0}, Rgb{0, 200, 0}, Rgb{200, 0, 0}, o}}},
      {"grey.cel", {4, 2, {o, o, o, Rgb{90, 90, 90}, o, o, o, o}}},
      {"deep.cel", {4, 2, {o, o, Rgb{12, 34, 56}, o, o, o, o, o}}},
      {"edge.cel", {4, 2, {o, o, o, o, o, o, o, Rgb{2, 0, 0}}}},
  };
  // Exact comparison is possible because the five layers have 7 opaque colours in all, which fit
  // in the 15 entries after the backdrop.
  for (const auto& [name, drawing] : expected) ExpectExactCell(dir / name, drawing, colors);
}

// --- Quantised colours ----------------------------------------------------------

std::vector<Drawing> GradientLayers() {
  // The blue values 40, 200 and 120 keep the layers from sharing a colour, so there are thousands,
  // far more than either palette holds. In the disc `x - 48` wraps below zero for x < 48, but the
  // unsigned square is still right: x = 40 gives 64.
  return {Gradient(96, 64, 40, [](std::uint32_t, std::uint32_t y) { return y >= 10; }),
          Gradient(96, 64, 200,
                   [](std::uint32_t x, std::uint32_t y) { return (x - 48) * (x - 48) + (y - 30) * (y - 30) < 400; }),
          Gradient(96, 64, 120, [](std::uint32_t x, std::uint32_t) { return x % 7 == 3; })};
}

TEST(Mkdoll, ManyColoursShareOneQuantisedPalette) {
  for (const std::string colors : {"256", "16"}) {
    ScopedTempDir dir;
    const std::vector<Drawing> layers = GradientLayers();
    for (std::size_t i = 0; i < layers.size(); ++i)
      WriteFile(dir / ("g" + std::to_string(i) + ".png"), ToPng(layers[i]));
    const RunResult r = RunMkdoll(dir, {"-c", colors, "g0.png", "g1.png", "g2.png"});
    ASSERT_EQ(r.exitStatus, 0) << r;
    EXPECT_NE(r.out.find("doll.kcf: " + colors + " colours, the layers' "), std::string::npos) << r.out;
    // One entry is kept for index 0, which leaves 255 or 15. Ending the text at "mean 0.0"
    // requires a mean error below 0.1 without fixing its digits.
    EXPECT_NE(r.out.find(" quantised to " + std::to_string(std::stoi(colors) - 1) + "; error in Oklab: mean 0.0"),
              std::string::npos)
        << r.out;
    const std::vector<Rgb> palette = ReadPalette(dir / "doll.kcf");
    ASSERT_EQ(palette.size(), static_cast<std::size_t>(std::stoi(colors)));
    // Every opaque pixel has an index other than 0, every transparent one 0,
    // and the preview shows each pixel's entry.
    std::vector<Rgb> expected(96 * 64, palette[0]);
    // Bottom layer first, so that a higher layer's entry overwrites a lower one's, as the preview
    // must show it. Which entry the quantiser picked is not judged here, only that cells and
    // preview agree.
    for (std::size_t l = 0; l < layers.size(); ++l) {
      const Cell cell = ReadCell(dir / ("g" + std::to_string(l) + ".cel"));
      EXPECT_EQ(cell.bits, colors == "16" ? 4u : 8u);
      for (std::uint32_t y = 0; y < cell.height; ++y) {
        for (std::uint32_t x = 0; x < cell.width; ++x) {
          const std::uint8_t index = cell.indices[y * cell.width + x];
          const bool opaque = layers[l].At(cell.x + x, cell.y + y).has_value();
          ASSERT_EQ(index != 0, opaque) << l << " " << x << "," << y;
          if (opaque) expected[(cell.y + y) * 96 + cell.x + x] = palette[index];
        }
      }
    }
    ExpectPicture(dir / "doll-preview.png", 96, 64, expected);
  }
}

TEST(Mkdoll, TheSameLayersGiveTheSameBytes) {
  // Twice, and where the program under test is a Windows one, against this
  // system's build too.
  ScopedTempDir dir;
  const std::vector<Drawing> layers = GradientLayers();
  // Alpha 200 counts as opaque but is not full, so the runs also cover partly transparent input.
  for (std::size_t i = 0; i < layers.size(); ++i)
    WriteFile(dir / ("g" + std::to_string(i) + ".png"), ToPng(layers[i], 200));
  std::vector<std::map<std::string, Bytes>> runs;
  for (const std::string& program :
       {std::string(MKDOLL_PATH), std::string(MKDOLL_PATH), std::string(MKDOLL_HOST_PATH)}) {
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{}, {"--dither", "-c16", "--matte", "#336699"}}) {
      ScopedTempDir out;
      std::vector<std::string> args = {"-o", out.path(), "g0.png", "g1.png", "g2.png"};
      args.insert(args.end(), extra.begin(), extra.end());
      // The report as bytes, its line ends taken as LF: this system's
      // program writes no CR LF even where the programs run under wine.
      RunOptions options;
      options.binaryStdout = true;
      const RunResult r = RunIn(program, dir, args, options);
      ASSERT_EQ(r.exitStatus, 0) << r;
      runs.push_back(Snapshot(out));
      // The report goes into the same map as the files, so one comparison covers both.
      Bytes& report = runs.back()["report"];
      for (std::size_t i = 0; i < r.out.size(); ++i) {
        // Drops a CR only when an LF follows: "a\r\nb" becomes "a\nb", while a CR on its own stays
        // and would show as a difference.
        if (r.out[i] != '\r' || i + 1 >= r.out.size() || r.out[i + 1] != '\n') report.push_back(r.out[i]);
      }
    }
  }
  ASSERT_EQ(runs.size(), 6u);
  // Even runs have no extra options, odd runs have the dither set. The two must differ, or the
  // options would have had no effect and half of the comparisons below would show nothing new.
  EXPECT_NE(runs[0], runs[1]);
  for (std::size_t i = 2; i < runs.size(); ++i) EXPECT_EQ(runs[i], runs[i % 2]) << "run " << i;
}

// --- Names, empty layers, re-runs -------------------------------------------

TEST(Mkdoll, CellNamesAndEmptyLayers) {
  ScopedTempDir dir;
  std::filesystem::create_directories(dir / "a");
  std::filesystem::create_directories(dir / "b");
  const Drawing empty{5, 4, std::vector<Pixel>(20)};
  WriteFile(dir / "a/Shirt_Red.png", ToPng(Rectangle(5, 4, 0, 0, 1, 1, kShirt)));
  WriteFile(dir / "nothing.png", ToPng(empty));
  WriteFile(dir / "b/shirt_red.png", ToPng(Rectangle(5, 4, 2, 2, 4, 3, kSkin)));
  WriteFile(dir / "arm.left.png", ToPng(Rectangle(5, 4, 4, 0, 4, 0, kHat)));
  const RunResult r =
      RunMkdoll(dir, {"-n", "Set_1", "a/Shirt_Red.png", "nothing.png", "b/shirt_red.png", "arm.left.png"});
  ASSERT_EQ(r.exitStatus, 0) << r;
  EXPECT_EQ(r.err, "mkdoll: nothing.png: warning: no opaque pixel; no cell made\n");
  // Cell names are lower-cased, lose their inner dots and are cut to 8 characters: Shirt_Red gives
  // shirt_re. The second shirt_red would give the same name, so its last character becomes 2. The
  // name given with -n keeps its case.
  EXPECT_EQ(r.out,
            "shirt_re.cel: 2 x 2 at 0,0, 1 colour\n"
            "shirt_r2.cel: 3 x 2 at 2,2, 1 colour\n"
            "armleft.cel: 1 x 1 at 4,0, 1 colour\n"
            "Set_1.kcf: 16 colours, the layers' 3 exactly\n");
  // The empty layer's object number stays unused.
  EXPECT_EQ(ReadTextFile(dir / "Set_1.cnf"),
            "(5,4)\r\n[0\r\n%Set_1.kcf\r\n#3 armleft.cel *0 :0\r\n#2 shirt_r2.cel *0 :0\r\n"
            "#0 shirt_re.cel *0 :0\r\n$0 0,0 * 0,0 0,0\r\n");
  EXPECT_TRUE(std::filesystem::exists(dir / "Set_1-preview.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "nothing.cel"));
}

TEST(Mkdoll, ARerunReplacesItsOwnFilesAndLeavesOthersAlone) {
  ScopedTempDir dir;
  const std::vector<Drawing> layers = ExactLayers();
  WriteFile(dir / "body.png", ToPng(layers[0]));
  WriteFile(dir / "shirt.png", ToPng(layers[1]));
  ASSERT_EQ(RunMkdoll(dir, {"body.png", "shirt.png"}).exitStatus, 0);
  WriteFile(dir / "notes.txt", std::string_view("mine"));
  WriteFile(dir / "body.cel", std::string_view("old"));
  // shirt.png now holds the hat's picture, so a shirt.cel left over from the first run would fail
  // the check below.
  WriteFile(dir / "shirt.png", ToPng(layers[2]));
  const RunResult r = RunMkdoll(dir, {"--no-preview", "body.png", "shirt.png"});
  ASSERT_EQ(r.exitStatus, 0) << r;
  EXPECT_EQ(ReadTextFile(dir / "notes.txt"), "mine");
  const std::vector<Rgb> palette = ReadPalette(dir / "doll.kcf");
  ExpectExactCell(dir / "body.cel", layers[0], palette);
  ExpectExactCell(dir / "shirt.cel", layers[2], palette);
  // The preview listed here is the first run's: --no-preview makes none, but does not delete the
  // old one. The exact list also shows that no temporary file stays behind.
  EXPECT_EQ(testing::ListDir(dir.path()),
            (std::vector<std::string>{"body.cel", "body.png", "doll-preview.png", "doll.cnf", "doll.kcf", "notes.txt",
                                      "shirt.cel", "shirt.png"}));
}

// --- Errors -------------------------------------------------------------------

// A PNG whose header says `width` x `height`; its pixels are those of 1 x 1.
Bytes PngClaiming(std::uint32_t width, std::uint32_t height) {
  Bytes png = BuildRgbaPng(1, 1, {1, 2, 3, 255});
  // Both numbers are stored with the high byte first, at offsets 16 and 20: 16385 becomes 00 00 40
  // 01.
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
    png[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
  }
  // The checksum covers the chunk's type and its 13 data bytes, 17 bytes from offset 12, and is
  // stored at 29. It is made anew so that the header is refused for its size and not as damaged.
  const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17));
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  return png;
}

TEST(Mkdoll, EveryErrorWritesNothing) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // The two size cases each break one limit: 16385 x 1 is too wide but small, while 8193 x 8192
  // has sides in range but 67117056 pixels, 8192 more than allowed.
  const Case cases[] = {
      {{"a.png", "small.png"}, 1, "mkdoll: small.png: 4 x 3 pixels, not the 13 x 9 of a.png\n"},
      {{"a.png", "missing.png"}, 1, "mkdoll: missing.png: no such file\n"},
      {{"a.png", "text.png"}, 1, "mkdoll: text.png: not a PNG or BMP picture\n"},
      {{"wide.png"},
       1,
       "mkdoll: wide.png: the canvas is 16385 x 1 pixels; at most 16384 wide and high and 67108864 in all\n"},
      {{"big.png"},
       1,
       "mkdoll: big.png: the canvas is 8193 x 8192 pixels; at most 16384 wide and high and 67108864 in all\n"},
      {{"clear.png", "clear.png"},
       1,
       "mkdoll: clear.png: warning: no opaque pixel; no cell made\n"
       "mkdoll: clear.png: warning: no opaque pixel; no cell made\n"
       "mkdoll: no layer has an opaque pixel\n"},
      {{"-o", "a.png", "a.png"}, 1, "mkdoll: a.png: not a directory\n"},
      {{"-o", "no/such/dir", "a.png"}, 1, "mkdoll: no/such/dir: cannot be created\n"},
      {{"-n", "toolongname", "a.png"},
       2,
       std::string("mkdoll: invalid name 'toolongname': 1 to 8 letters, digits, _ or -\n") + kTryHelp},
      {{"-c", "8", "a.png"}, 2, std::string("mkdoll: invalid colours '8': 16 or 256\n") + kTryHelp},
      {{}, 2, std::string("mkdoll: no LAYER given\n") + kTryHelp},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    WriteFile(dir / "a.png", ToPng(ExactLayers()[0]));
    WriteFile(dir / "small.png", ToPng(Rectangle(4, 3, 0, 0, 1, 1, kHat)));
    WriteFile(dir / "text.png", std::string_view("hello"));
    WriteFile(dir / "wide.png", PngClaiming(16385, 1));
    WriteFile(dir / "big.png", PngClaiming(8193, 8192));
    WriteFile(dir / "clear.png", ToPng(Drawing{2, 2, std::vector<Pixel>(4)}));
    // Taken after all the inputs are written, so any difference afterwards comes from the run
    // itself.
    const auto before = Snapshot(dir);
    const RunResult r = RunMkdoll(dir, c.args);
    EXPECT_EQ(r.exitStatus, c.status) << r;
    EXPECT_EQ(r.err, c.err);
    // No line of the report may appear before the failure, not even for a layer that was read
    // without trouble.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Snapshot(dir), before) << c.err;
  }
}

TEST(Mkdoll, AFailedRunDoesNotMakeItsDirectory) {
  ScopedTempDir dir;
  WriteFile(dir / "a.png", ToPng(ExactLayers()[0]));
  // The first layer is good and the second missing, so the run fails after it has had valid input
  // to work on.
  const RunResult r = RunMkdoll(dir, {"-o", "new", "a.png", "gone.png"});
  EXPECT_EQ(r.exitStatus, 1) << r;
  EXPECT_FALSE(std::filesystem::exists(dir / "new"));
  // The same directory name with good input only: it is made now, which shows that the missing
  // layer was what kept it from being made before.
  ASSERT_EQ(RunMkdoll(dir, {"-o", "new", "a.png"}).exitStatus, 0);
  EXPECT_EQ(testing::ListDir(dir / "new"),
            (std::vector<std::string>{"a.cel", "doll-preview.png", "doll.cnf", "doll.kcf"}));
}

TEST(Mkdoll, HelpAndVersion) {
  ScopedTempDir dir;
  const RunResult help = RunMkdoll(dir, {"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  // `rfind` with position 0 matches only at the very start, so this tests a prefix; the rest of
  // the help, and below it the version number, may change freely.
  EXPECT_EQ(help.out.rfind("Usage: mkdoll [OPTION]... LAYER...\n", 0), 0u) << help.out;
  const RunResult version = RunMkdoll(dir, {"-V"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.out.rfind("mkdoll (kiss_tools) ", 0), 0u) << version.out;
  EXPECT_TRUE(testing::ListDir(dir.path()).empty());
}

}  // namespace
}  // namespace kiss
