/*
 * Builds small palettes and cells as file bytes in memory, has the layout readers parse them, and
 * compares the drawn pixels with expected values. The test palette stores each colour's index in
 * its green channel, so a finished picture can be turned back into index strings and compared by
 * eye. Later tests drive the row sources directly and hold them against whole pictures, against
 * their own index rows, or against a canvas too large to build comfortably. The last ones test the
 * colour list and the scaling alone.
 */
#include "preview/drawing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/celtopng/index_rows.h"

namespace kiss::preview {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A 16-colour palette of 24 bits, written out byte by byte: colour i of set
// s is (16 * s + i, 100 + i, 200).
PaletteInput Palette(std::uint8_t sets) {
  Bytes bytes = {'K', 'i', 'S', 'S', 0x10, 24, 0, 0, 16, 0, sets, 0};
  // Colours start at byte 32, after the padded header, and take 3 bytes each, so a set is 48 bytes
  // long.
  bytes.resize(32, 0);
  for (int s = 0; s < sets; ++s) {
    for (int i = 0; i < 16; ++i) {
      // Red differs between sets while green repeats, so a test that must tell sets apart has to
      // look at red.
      bytes.insert(bytes.end(), {static_cast<std::uint8_t>(16 * s + i), static_cast<std::uint8_t>(100 + i), 200});
    }
  }
  PaletteInput palette{"p.kcf", "p.kcf", bytes, ReadPaletteLayout(bytes, bytes.size())};
  return palette;
}

// An 8-bit cell of `width` x `height` at (x, y) with `pixels`, top row first.
CellInput Cell(std::uint8_t width, std::uint8_t height, std::int8_t x, std::int8_t y, const Bytes& pixels,
               std::size_t palette = 0) {
  // Sizes and offsets are written low byte first. A negative offset needs 0xFF as its high byte to
  // keep its sign: -2 becomes 0xFE, 0xFF. The parameter types limit sizes to 255 and offsets to
  // -128 through 127.
  Bytes bytes = {'K',
                 'i',
                 'S',
                 'S',
                 0x20,
                 8,
                 0,
                 0,
                 width,
                 0,
                 height,
                 0,
                 static_cast<std::uint8_t>(x),
                 static_cast<std::uint8_t>(x < 0 ? 0xFF : 0),
                 static_cast<std::uint8_t>(y),
                 static_cast<std::uint8_t>(y < 0 ? 0xFF : 0)};
  bytes.resize(32, 0);
  bytes.insert(bytes.end(), pixels.begin(), pixels.end());
  CellInput cell{"c.cel", "c.cel", bytes, ReadCellLayout(bytes), palette};
  return cell;
}

// The picture's pixels as one string a row: "." transparent, else the colour
// index that the test palette's set-0 colour stands for (its green - 100, hex).
std::vector<std::string> Indices(const Picture& picture) {
  std::vector<std::string> rows;
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    std::string row;
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const std::uint8_t* p = &picture.pixels[(y * picture.width + x) * picture.channels];
      if (picture.channels == 4 && p[3] == 0) {
        row += '.';
      } else if (picture.channels == 4 && p[3] != 0xFF) {
        // An alpha between 0 and 255 breaks the rule of Picture, and the mark makes the comparison
        // fail visibly.
        row += '?';
      } else {
        // Green 107 gives "7". The mask keeps the lookup inside the 16 digits even for a green
        // that is not from the test palette, so a background colour would also show as some digit.
        row += "0123456789ABCDEF"[(p[1] - 100) & 0x0F];
      }
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(DrawingTest, PlacesCellsAtTheirOffsetsLaterOnesOnTop) {
  Inputs inputs;
  inputs.palettes.push_back(Palette(1));
  inputs.cells.push_back(Cell(3, 2, 1, 1, {1, 2, 3, 4, 0, 6}));
  // Its first row falls on canvas row 2, where the lower cell has 4, 0, 6 in columns 1 to 3. The 7
  // fills the lower cell's gap and the 0 leaves the 6 in view, giving ".476".
  inputs.cells.push_back(Cell(2, 2, 2, 2, {7, 0, 8, 9}));  // index 0 shows what is below
  Picture picture;
  Problem problem;
  ASSERT_TRUE(DrawCells(inputs, 0, std::nullopt, 1, "out.png", picture, problem)) << problem.what;
  EXPECT_EQ(4u, picture.channels);
  EXPECT_EQ((std::vector<std::string>{"....", ".123", ".476", "..89"}), Indices(picture));
  // Each cell's bytes are let go once drawn.
  EXPECT_TRUE(inputs.cells[0].bytes.empty());
}

TEST(DrawingTest, TheCanvasReachesLeftAndUpForNegativeOffsets) {
  Inputs inputs;
  inputs.palettes.push_back(Palette(1));
  // The edges run from -2 to 1 and from -1 to 1, so the canvas is 3 x 2 and the origin lands in
  // column 2 of row 1.
  inputs.cells.push_back(Cell(2, 1, -2, -1, {1, 2}));
  inputs.cells.push_back(Cell(1, 1, 0, 0, {3}));
  Picture picture;
  Problem problem;
  ASSERT_TRUE(DrawCells(inputs, 0, std::nullopt, 1, "out.png", picture, problem));
  EXPECT_EQ((std::vector<std::string>{"12.", "..3"}), Indices(picture));

  // Wholly above and left of (0, 0): the canvas starts at the cell and ends at its edges.
  Inputs alone;
  alone.palettes.push_back(Palette(1));
  // Right is -5 + 2 = -3 and left is -5, so the width is 2. Were the right edge to start from 0
  // like the left one, the picture would be 5 wide.
  alone.cells.push_back(Cell(2, 1, -5, -5, {4, 5}));
  ASSERT_TRUE(DrawCells(alone, 0, std::nullopt, 1, "out.png", picture, problem));
  EXPECT_EQ((std::vector<std::string>{"45"}), Indices(picture));
}

TEST(DrawingTest, DrawsWithTheChosenSetAndBackground) {
  Inputs inputs;
  inputs.palettes.push_back(Palette(3));
  // Column 0 is covered by no cell and column 1 has index 0, so both must take the background.
  // Column 2 is colour 15 of set 2, whose red is 16 * 2 + 15 = 47.
  inputs.cells.push_back(Cell(2, 1, 1, 0, {0, 15}));
  Picture picture;
  Problem problem;
  ASSERT_TRUE(DrawCells(inputs, 2, Rgb{9, 8, 7}, 1, "out.png", picture, problem));
  EXPECT_EQ(3u, picture.channels);
  EXPECT_EQ((Bytes{9, 8, 7, 9, 8, 7, 32 + 15, 115, 200}), picture.pixels);
}

TEST(DrawingTest, RefusesBadIndicesEmptyAndOversizedCanvases) {
  Inputs inputs;
  inputs.palettes.push_back(Palette(1));
  // Index 16 is the first value beyond a 16-colour set, and it sits in the last pixel, so the scan
  // has to get through the whole cell to find it. The cell's 8 bits can name more than 16 colours,
  // which rules out the shortcut.
  inputs.cells.push_back(Cell(2, 2, 0, 0, {1, 2, 3, 16}));
  Picture picture;
  Problem problem;
  EXPECT_FALSE(DrawCells(inputs, 0, std::nullopt, 1, "out.png", picture, problem));
  EXPECT_EQ("c.cel", problem.name);
  EXPECT_EQ("pixel (1, 1) has index 16, not below the 16 colours per set of its palette p.kcf", problem.what);

  Inputs empty;
  empty.palettes.push_back(Palette(1));
  // The width is 0 but the height is 3, and the message must give both. The name is that of the
  // output, since no single cell is at fault.
  empty.cells.push_back(Cell(0, 3, 0, 0, {}));
  EXPECT_FALSE(DrawCells(empty, 0, std::nullopt, 1, "out.png", picture, problem));
  EXPECT_EQ("out.png", problem.name);
  EXPECT_EQ("the picture has no pixels (0 x 3)", problem.what);

  Inputs wide;
  wide.palettes.push_back(Palette(1));
  wide.cells.push_back(Cell(1, 1, -128, 0, {1}));
  wide.cells.push_back(Cell(1, 1, 127, 0, {1}));
  // The canvas spans -128 to 128, so it is 256 wide. At scale 128 it would be exactly 32768 wide;
  // 129 makes 33024, just over the limit.
  EXPECT_FALSE(DrawCells(wide, 0, std::nullopt, 129, "out.png", picture, problem));
  EXPECT_EQ("the picture would be 33024 x 129 pixels; at most 32768 wide and high and 268435456 in all", problem.what);
}

TEST(DrawingTest, SwatchesShowEverySetOfEveryPalette) {
  Inputs inputs;
  inputs.palettes.push_back(Palette(2));
  inputs.palettes.push_back(Palette(1));
  Picture picture;
  Problem problem;
  ASSERT_TRUE(DrawSwatches(inputs, std::nullopt, 1, "p.png", picture, problem));
  EXPECT_EQ(256u, picture.width);
  EXPECT_EQ(48u, picture.height);
  for (std::uint32_t y = 0; y < 48; ++y) {
    for (std::uint32_t x = 0; x < 256; ++x) {
      const std::uint8_t* p = &picture.pixels[(y * 256 + x) * 4];
      // Pixel rows 0 to 31 show the first palette's two sets, 16 rows each. Rows 32 to 47 belong
      // to the second palette, whose numbering starts again at set 0.
      const unsigned set = y < 32 ? y / 16 : 0;
      ASSERT_EQ(
          (Bytes{static_cast<std::uint8_t>(16 * set + x / 16), static_cast<std::uint8_t>(100 + x / 16), 200, 0xFF}),
          Bytes(p, p + 4))
          << x << ", " << y;
    }
  }
  // A 256-colour set takes 16 rows of squares.
  Bytes big = {'K', 'i', 'S', 'S', 0x10, 12, 0, 0, 0, 1, 1, 0};
  big.resize(32 + 512, 0);
  // Marks the last colour, number 255, at 2 bytes a colour. The others stay zero, so one square
  // alone is not black.
  big[32 + 2 * 255] = 0xF0;
  Inputs bigInputs;
  bigInputs.palettes.push_back({"b.kcf", "b.kcf", big, ReadPaletteLayout(big, big.size())});
  ASSERT_TRUE(DrawSwatches(bigInputs, Rgb{1, 2, 3}, 1, "b.png", picture, problem));
  EXPECT_EQ(256u, picture.height);
  EXPECT_EQ(3u, picture.channels);
  // Pixel (255, 255) lies in square 15 of row 15, which is colour 15 * 16 + 15 = 255. The check
  // after it takes pixel (239, 240), in the square to the left, which is colour 254.
  EXPECT_EQ((Bytes{0xFF, 0, 0}),
            Bytes(&picture.pixels[(255 * 256 + 255) * 3], &picture.pixels[(255 * 256 + 255) * 3] + 3));
  EXPECT_EQ((Bytes{0, 0, 0}),
            Bytes(&picture.pixels[(240 * 256 + 239) * 3], &picture.pixels[(240 * 256 + 239) * 3] + 3));
}

TEST(DrawingTest, RowsReachTheFarCornersOfAWideCanvas) {
  // Two 1 x 1 cells at (-8192, -8192) and (8191, 8191): a 16384 x 16384
  // canvas, drawn a row at a time.
  Inputs inputs;
  inputs.palettes.push_back(Palette(1));
  inputs.cells.push_back(Cell(1, 1, 0, 0, {1}));
  inputs.cells.push_back(Cell(1, 1, 0, 0, {2}));
  // Set in the layout directly, because the helper's offsets are single signed bytes and cannot
  // reach this far.
  inputs.cells[0].layout.offsetX = inputs.cells[0].layout.offsetY = -8192;
  inputs.cells[1].layout.offsetX = inputs.cells[1].layout.offsetY = 8191;
  CellCanvas canvas;
  Problem problem;
  ASSERT_TRUE(PlanCellCanvas(inputs, 1, "out.png", canvas, problem)) << problem.what;
  CellRows rows(inputs, 0, std::nullopt, canvas);
  ASSERT_EQ(16384u, rows.Width());
  ASSERT_EQ(16384u, rows.Height());
  // One row is enough here; the whole RGBA picture would take 16384 * 16384 * 4 bytes, or 1 GiB.
  Bytes row(16384 * 4);
  const auto opaque = [&] {
    std::vector<std::size_t> xs;
    for (std::size_t x = 0; x < 16384; ++x) {
      if (row[x * 4 + 3] != 0) xs.push_back(x);
    }
    return xs;
  };
  rows.Row(0, row.data());
  EXPECT_EQ(std::vector<std::size_t>{0}, opaque());
  EXPECT_EQ((Bytes{1, 101, 200, 0xFF}), Bytes(row.begin(), row.begin() + 4));
  // Canvas row 8192 is y = 0 in the cells' coordinates, which neither cell covers. The buffer
  // still holds row 0, so finding nothing opaque also shows that Row clears what was there.
  rows.Row(8192, row.data());
  EXPECT_TRUE(opaque().empty());
  rows.Row(16383, row.data());
  EXPECT_EQ(std::vector<std::size_t>{16383}, opaque());
  EXPECT_EQ((Bytes{2, 102, 200, 0xFF}), Bytes(row.end() - 4, row.end()));
}

TEST(DrawingTest, ScaledRowsAreTheScaledPicture) {
  Inputs inputs;
  inputs.palettes.push_back(Palette(1));
  // At (-1, 1), the cell leaves canvas row 0 uncovered, so scaling is tested on an empty row as
  // well as on gaps inside the cell.
  inputs.cells.push_back(Cell(3, 2, -1, 1, {1, 0, 3, 4, 5, 0}));
  CellCanvas canvas;
  Problem problem;
  ASSERT_TRUE(PlanCellCanvas(inputs, 3, "out.png", canvas, problem));
  CellRows rows(inputs, 0, std::nullopt, canvas);
  ScaledRows scaled(rows, 3);
  // Two separate paths must agree: enlarging the finished picture, and enlarging row by row while
  // PictureOf collects the result.
  const Picture expected = ScalePicture(PictureOf(rows, 4), 3);
  const Picture got = PictureOf(scaled, 4);
  EXPECT_EQ(expected.width, got.width);
  EXPECT_EQ(expected.height, got.height);
  EXPECT_EQ(expected.pixels, got.pixels);
  EXPECT_EQ((std::vector<std::string>{"...", "1.3", "45."}), Indices(PictureOf(rows, 4)));
}

TEST(DrawingTest, RowsAsIndicesAreTheRowsThroughTheListedColors) {
  // Two palettes of two sets; cells over each other, one reaching left and
  // up; colour 5 of the second palette is colour 5 of the first, and the
  // background colour 2 of the first's set 0.
  Inputs inputs;
  inputs.palettes.push_back(Palette(2));
  inputs.palettes.push_back(Palette(2));
  // Changes the red of colour 7 in set 0 of the second palette from 7 to 99. That adds a colour
  // the first palette lacks, while the rest of the set is still shared.
  inputs.palettes[1].bytes[32 + 3 * 7] = 99;
  inputs.cells.push_back(Cell(3, 2, -1, -1, {1, 0, 3, 4, 5, 0}));
  inputs.cells.push_back(Cell(2, 2, 1, 0, {0, 5, 7, 0}, 1));
  CellCanvas canvas;
  Problem problem;
  ASSERT_TRUE(PlanCellCanvas(inputs, 2, "out.png", canvas, problem)) << problem.what;
  // With the background given, colour 2 of set 0 equals list entry 0 and has to share it. In set 1
  // that colour has red 18, so it gets an entry of its own.
  for (const std::optional<Rgb>& background : {std::optional<Rgb>(), std::optional<Rgb>(Rgb{2, 102, 200})}) {
    for (std::uint32_t set : {0u, 1u}) {
      SCOPED_TRACE(testing::Message() << "set " << set << (background ? ", a background" : ""));
      CellRows rows(inputs, set, background, canvas);
      celtopng_test::ExpectIndexRowsAreRows(rows);
      ScaledRows scaled(rows, 2);
      celtopng_test::ExpectIndexRowsAreRows(scaled);
    }
  }
}

TEST(DrawingTest, IndexedColorsListEachColorOnceUpTo256) {
  // Spreads the number over two channels, so that numbers above 255 still make different colours.
  const auto color = [](std::uint32_t i) {
    return Rgb8{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), 7};
  };
  std::vector<Rgb8> first, second;
  for (std::uint32_t i = 0; i < 200; ++i) first.push_back(color(i));
  for (std::uint32_t i = 0; i < 200; ++i) second.push_back(color(i + 100));
  // Colour 0 of a palette is see-through: never listed.
  const IndexedColors some(Rgba8{0, 0, 0, 0}, {first, {}, std::vector<Rgb8>(first.begin(), first.begin() + 50)});
  ASSERT_EQ(200u, some.Colors().size());
  EXPECT_EQ((Rgba8{0, 0, 0, 0}), some.Colors()[0]);
  for (std::uint32_t i = 1; i < 200; ++i) {
    EXPECT_EQ(i, some.Table(0)[i]);
    if (i < 50) {
      EXPECT_EQ(i, some.Table(2)[i]);
    }
  }
  // 199 + 100 new colours: more than an indexed PNG holds.
  EXPECT_TRUE(IndexedColors(Rgba8{1, 2, 3, 255}, {first, second}).Colors().empty());
  // Exactly 256, the first colour among the palette's.
  second.resize(157);
  const IndexedColors full(Rgba8{150, 0, 7, 255}, {first, second});
  ASSERT_EQ(256u, full.Colors().size());
  // Colour 150 equals the first entry, so its index leads there instead of to a duplicate, which
  // would have pushed the list past its limit.
  EXPECT_EQ(0, full.Table(0)[150]);
}

TEST(DrawingTest, ScalingMakesEveryPixelASquare) {
  // The two pixels differ in every channel, so a copy that mixed up pixels or channels would show.
  // The 2 x 1 picture becomes 4 x 2, with both rows alike.
  Picture picture{2, 1, 3, {1, 2, 3, 4, 5, 6}};
  const Picture scaled = ScalePicture(picture, 2);
  EXPECT_EQ(4u, scaled.width);
  EXPECT_EQ(2u, scaled.height);
  EXPECT_EQ((Bytes{1, 2, 3, 1, 2, 3, 4, 5, 6, 4, 5, 6, 1, 2, 3, 1, 2, 3, 4, 5, 6, 4, 5, 6}), scaled.pixels);
}

}  // namespace
}  // namespace kiss::preview
