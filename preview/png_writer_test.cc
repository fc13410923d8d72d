#include "preview/png_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "common/host_file.h"
#include "tests/celtopng/png_reader.h"
#ifndef _WIN32
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"
#endif

namespace kiss::preview {
namespace {

using celtopng_test::DecodedPng;
using celtopng_test::DecodePng;
using Pixels = std::vector<std::uint8_t>;

// A picture of RGBA pixels in memory, handed out row by row; it fails the
// test when rows are asked for out of order (each pass from row 0 down,
// the first perhaps not to the end) or more than twice.
class TestRows : public PictureRows {
 public:
  TestRows(std::uint32_t width, std::uint32_t height, Pixels rgba)
      : width_(width), height_(height), rgba_(std::move(rgba)) {}

  std::uint32_t Width() const override { return width_; }
  std::uint32_t Height() const override { return height_; }
  void Row(std::uint32_t y, std::uint8_t* rgba) override {
    if (y == 0) {
      ++passes_;
    } else {
      EXPECT_EQ(next_, y) << "rows asked for out of order";
    }
    EXPECT_LE(passes_, 2) << "rows asked for more than twice";
    next_ = y + 1;
    std::copy_n(&rgba_[std::size_t{y} * width_ * 4], std::size_t{width_} * 4, rgba);
  }
  const Pixels& rgba() const { return rgba_; }

 private:
  std::uint32_t width_;
  std::uint32_t height_;
  Pixels rgba_;
  std::uint32_t next_ = 0;
  int passes_ = 0;
};

// The RGBA pixels of a `width` x `height` picture whose pixel i is color(i).
Pixels MakePixels(std::uint32_t width, std::uint32_t height, const std::function<std::uint32_t(std::uint32_t)>& color) {
  Pixels rgba;
  for (std::uint32_t i = 0; i < width * height; ++i) {
    const std::uint32_t c = color(i);
    rgba.insert(rgba.end(), {static_cast<std::uint8_t>(c >> 24), static_cast<std::uint8_t>(c >> 16),
                             static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)});
  }
  return rgba;
}

std::vector<std::uint8_t> Written(PictureRows& rows) {
  const std::unique_ptr<File> file = File::InMemory();
  EXPECT_TRUE(WritePng(rows, *file));
  const auto bytes = file->MemoryBytes();
  return {bytes.begin(), bytes.end()};
}

// The PNG's colour type (IHDR's byte 9).
int ColorType(const std::vector<std::uint8_t>& png) { return png.size() > 25 ? png[25] : -1; }

// Decodes `png` and compares it pixel for pixel with `rgba`; a decoding
// without alpha must be of an opaque picture.
void ExpectPixels(const std::vector<std::uint8_t>& png, std::uint32_t width, std::uint32_t height, const Pixels& rgba) {
  const DecodedPng decoded = DecodePng(png);
  ASSERT_TRUE(decoded.ok);
  ASSERT_EQ(static_cast<int>(width), decoded.width);
  ASSERT_EQ(static_cast<int>(height), decoded.height);
  const auto channels = static_cast<std::size_t>(decoded.channels);
  for (std::size_t i = 0; i < std::size_t{width} * height; ++i) {
    const Pixels want(&rgba[4 * i], &rgba[4 * i] + 4);
    Pixels got(&decoded.pixels[channels * i], &decoded.pixels[channels * i] + channels);
    if (channels == 3) got.push_back(255);
    ASSERT_EQ(want, got) << "pixel " << i % width << ", " << i / width;
  }
}

constexpr std::uint32_t kOpaque = 0xFF;
// Distinct opaque colours, and transparent ones of several RGB values.
std::uint32_t Opaque(std::uint32_t i) { return (i * 0x9E3779B1u) << 8 | kOpaque; }
std::uint32_t Clear(std::uint32_t i) { return (i * 0x01020300u) & 0xFFFFFF00u; }

TEST(PngWriterTest, ReadsBackAsDrawnInTheSmallestColorTypeThatHoldsIt) {
  constexpr int kPalette = 3, kRgb = 2, kRgba = 6;
  struct Case {
    const char* what;
    std::uint32_t width;
    std::uint32_t height;
    std::function<std::uint32_t(std::uint32_t)> color;
    int colorType;
  };
  const std::vector<Case> cases = {
      {"one opaque pixel", 1, 1, [](std::uint32_t) { return 0x12345600u | kOpaque; }, kPalette},
      {"one transparent pixel", 1, 1, [](std::uint32_t) { return 0u; }, kPalette},
      {"odd sizes, a few colours and transparency", 7, 5,
       [](std::uint32_t i) { return i % 3 == 0 ? Clear(0) : Opaque(i % 4); }, kPalette},
      {"a column", 1, 33, [](std::uint32_t i) { return Opaque(i / 4); }, kPalette},
      {"256 opaque colours", 16, 16, Opaque, kPalette},
      {"256 colours, some transparent", 17, 16,
       [](std::uint32_t i) { return i % 7 == 0 ? Clear(i % 5) : Opaque(i % 251); }, kPalette},
      {"257 opaque colours", 257, 3, [](std::uint32_t i) { return Opaque(i % 257); }, kRgb},
      {"257 colours, one transparent", 19, 15, [](std::uint32_t i) { return i == 256 ? Clear(0) : Opaque(i % 257); },
       kRgba},
      // Compressed to many image data chunks.
      {"noise", 301, 299, [](std::uint32_t i) { return Opaque(i) ^ (i & 1 ? 0u : 0xFFu); }, kRgba},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestRows rows(c.width, c.height, MakePixels(c.width, c.height, c.color));
    const std::vector<std::uint8_t> png = Written(rows);
    EXPECT_EQ(c.colorType, ColorType(png));
    ExpectPixels(png, c.width, c.height, rows.rgba());
  }
}

// A drawing that lists its colours and gives its rows as indices into
// them, once each and in order; it fails the test when asked for a row of
// pixels.
class ListedRows : public PictureRows {
 public:
  ListedRows(std::uint32_t width, std::vector<Rgba8> colors, Pixels indices)
      : width_(width), colors_(std::move(colors)), indices_(std::move(indices)) {}

  std::uint32_t Width() const override { return width_; }
  std::uint32_t Height() const override { return static_cast<std::uint32_t>(indices_.size() / width_); }
  void Row(std::uint32_t, std::uint8_t*) override { ADD_FAILURE() << "a row of pixels asked for"; }
  std::span<const Rgba8> Colors() const override { return colors_; }
  void IndexRow(std::uint32_t y, std::uint8_t* indices) override {
    EXPECT_EQ(next_++, y) << "rows asked for out of order or twice";
    std::copy_n(&indices_[std::size_t{y} * width_], width_, indices);
  }
  // The pixels the rows stand for.
  Pixels rgba() const {
    Pixels out;
    for (const std::uint8_t i : indices_) out.insert(out.end(), colors_[i].begin(), colors_[i].end());
    return out;
  }

 private:
  std::uint32_t width_;
  std::vector<Rgba8> colors_;
  Pixels indices_;
  std::uint32_t next_ = 0;
};

// The length of the first chunk of type `type` in `png`; -1 when there is none.
long ChunkLength(const std::vector<std::uint8_t>& png, const std::string& type) {
  for (std::size_t at = 8; at + 8 <= png.size();) {
    const std::uint32_t length = std::uint32_t{png[at]} << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
    if (std::string(png.begin() + at + 4, png.begin() + at + 8) == type) return length;
    at += std::size_t{length} + 12;
  }
  return -1;
}

TEST(PngWriterTest, WritesTheColorsADrawingListsWithItsIndicesInOnePass) {
  // A transparent colour between opaque ones, and one no pixel takes.
  const std::vector<Rgba8> colors = {{9, 8, 7, 255}, {0, 0, 0, 0}, {1, 2, 3, 255}, {4, 5, 6, 255}};
  ListedRows rows(5, colors, {0, 1, 2, 1, 0, 2, 2, 2, 1, 1, 0, 0, 0, 0, 0});
  const std::vector<std::uint8_t> png = Written(rows);
  EXPECT_EQ(3, ColorType(png));
  EXPECT_EQ(12, ChunkLength(png, "PLTE"));
  EXPECT_EQ(2, ChunkLength(png, "tRNS"));
  ExpectPixels(png, 5, 3, rows.rgba());
  // Every colour opaque: no transparency chunk.
  ListedRows opaque(2, {{9, 8, 7, 255}, {1, 2, 3, 255}}, {1, 0, 0, 1});
  const std::vector<std::uint8_t> opaquePng = Written(opaque);
  EXPECT_EQ(-1, ChunkLength(opaquePng, "tRNS"));
  ExpectPixels(opaquePng, 2, 2, opaque.rgba());
}

TEST(PngWriterTest, WritesAWholePictureOfEitherChannelCountAsItsRows) {
  Picture rgb{3, 2, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9}};
  Picture rgba{2, 1, 4, {1, 2, 3, 255, 0, 0, 0, 0}};
  for (const Picture* picture : {&rgb, &rgba}) {
    const std::unique_ptr<File> file = File::InMemory();
    ASSERT_TRUE(WritePng(*picture, *file));
    const auto bytes = file->MemoryBytes();
    Pixels want;
    for (std::size_t i = 0; i < picture->pixels.size(); i += picture->channels) {
      want.insert(want.end(), &picture->pixels[i], &picture->pixels[i] + 3);
      want.push_back(picture->channels == 4 ? picture->pixels[i + 3] : 255);
    }
    ExpectPixels({bytes.begin(), bytes.end()}, picture->width, picture->height, want);
  }
}

TEST(PngWriterTest, ReportsAFileThatRefusesItsBytesAndAPictureOfNoPixels) {
  TestRows rows(4, 4, MakePixels(4, 4, Opaque));
  // A stream over memory is read-only: every write fails.
  const std::unique_ptr<File> readOnly = File::FromMemory({});
  EXPECT_FALSE(WritePng(rows, *readOnly));
  for (const auto& [width, height] : {std::pair{0u, 3u}, std::pair{3u, 0u}}) {
    TestRows empty(width, height, {});
    const std::unique_ptr<File> file = File::InMemory();
    EXPECT_FALSE(WritePng(empty, *file)) << width << " x " << height;
  }
}

#ifndef _WIN32
TEST(PngWriterTest, WritesFilesPngcheckFindsSound) {
  constexpr char kPngcheck[] = "/usr/bin/pngcheck";
  if (KindOfEntry(kPngcheck) != EntryKind::kRegularFile)
    GTEST_SKIP() << kPngcheck << " is not installed (scripts/setup.sh --bench)";
  testing::ScopedTempDir dir;
  const std::vector<std::pair<std::uint32_t, std::function<std::uint32_t(std::uint32_t)>>> pictures = {
      {3, [](std::uint32_t i) { return i % 2 ? Clear(0) : Opaque(i % 5); }},
      {300, [](std::uint32_t i) { return Opaque(i % 300); }},
      {300, [](std::uint32_t i) { return i % 9 ? Opaque(i) : Clear(i); }},
  };
  std::vector<std::string> args = {"-q"};
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const auto& [side, color] = pictures[i];
    TestRows rows(side, side, MakePixels(side, side, color));
    const std::string path = dir / ("p" + std::to_string(i) + ".png");
    const std::unique_ptr<File> file = File::OpenHostPath(path, File::Mode::kCreate);
    ASSERT_NE(nullptr, file);
    ASSERT_TRUE(WritePng(rows, *file));
    args.push_back(path);
  }
  const testing::RunResult result = testing::RunProgram(kPngcheck, args);
  EXPECT_EQ(0, result.exitStatus) << result;
}
#endif

}  // namespace
}  // namespace kiss::preview
