/*
 * Checks the terminal drawing in two ways: most tests decode the escapes back into a grid of
 * half-block colours and compare it as letters, while one compares the exact bytes, so that
 * needless colour changes show too. The remaining tests cover the failure results of the File
 * overload and the arithmetic that picks a sampling step.
 */
#include "preview/terminal_drawing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "preview/picture_as_rows.h"
#include "tests/celtopng/terminal_screen.h"

namespace kiss::preview {
namespace {

using celtopng_test::Color;
using celtopng_test::ReadScreen;

constexpr std::array<std::uint8_t, 3> kRed = {255, 0, 0};
constexpr std::array<std::uint8_t, 3> kBlue = {0, 0, 255};
constexpr std::array<std::uint8_t, 3> kGrey = {9, 9, 9};

// A picture from rows of 'r' (red), 'b' (blue) and '.' (transparent).
Picture FromRows(const std::vector<std::string>& rows) {
  Picture picture;
  // The first row sets the width, so the list must not be empty and its rows must be equally long.
  picture.width = static_cast<std::uint32_t>(rows[0].size());
  picture.height = static_cast<std::uint32_t>(rows.size());
  for (const std::string& row : rows) {
    for (const char c : row) {
      // A '.' gets blue with alpha 0, so a drawing that ignored alpha would show blue instead of
      // nothing.
      const auto& color = c == 'r' ? kRed : kBlue;
      picture.pixels.insert(picture.pixels.end(),
                            {color[0], color[1], color[2], c == '.' ? std::uint8_t{0} : std::uint8_t{255}});
    }
  }
  return picture;
}

std::vector<std::string> ToRows(const std::vector<std::vector<Color>>& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows) {
    std::string line;
    for (const Color& color : row) {
      // The empty colour is tested before any dereference; an unexpected colour becomes '?', which
      // then fails the comparison.
      line += !color ? '.' : *color == kRed ? 'r' : *color == kBlue ? 'b' : *color == kGrey ? 'g' : '?';
    }
    out.push_back(line);
  }
  return out;
}

TEST(TerminalDrawingTest, ShowsTwoRowsALineWithDefaultColoursForTransparentHalves) {
  const std::vector<std::string> rows = {"rb.r.", "b.rr.", "rrb.."};
  const std::string text = DrawOnTerminal(FromRows(rows), 1, std::nullopt);
  const auto screen = ReadScreen(text);
  ASSERT_EQ("", screen.error) << text;
  // The odd last row's lower half is transparent.
  EXPECT_EQ((std::vector<std::string>{"rb.r.", "b.rr.", "rrb..", "....."}), ToRows(screen.rows));
  // Every line ends in ESC[0m and a newline.
  EXPECT_EQ(2, std::count(text.begin(), text.end(), '\n'));
  // The ending is five bytes: ESC, '[', '0', 'm' and the newline.
  EXPECT_EQ(text.size() - 5, text.rfind("\x1b[0m\n"));
}

TEST(TerminalDrawingTest, FillsTheOddLastRowWithTheBackground) {
  Picture picture;
  picture.width = 2;
  picture.height = 1;
  // Three bytes a pixel, unlike the other pictures here, so this also covers input without alpha.
  picture.channels = 3;
  picture.pixels = {255, 0, 0, 0, 0, 255};
  const auto screen = ReadScreen(DrawOnTerminal(picture, 1, Rgb{9, 9, 9}));
  ASSERT_EQ("", screen.error);
  EXPECT_EQ((std::vector<std::string>{"rb", "gg"}), ToRows(screen.rows));
}

TEST(TerminalDrawingTest, TakesEveryKthPixelOfRowsAndColumns) {
  // Rows 1 and 3 are solid blue, so sampling either by mistake would give a row of bbb.
  const std::vector<std::string> rows = {"rbrbr", "bbbbb", "r.r.b", "bbbbb", "b.r.r"};
  const auto screen = ReadScreen(DrawOnTerminal(FromRows(rows), 2, std::nullopt));
  ASSERT_EQ("", screen.error);
  // Rows 0, 2, 4 and columns 0, 2, 4; the lower half of the last line is empty.
  EXPECT_EQ((std::vector<std::string>{"rrr", "rrb", "brr", "..."}), ToRows(screen.rows));
}

TEST(TerminalDrawingTest, GivesTheseBytesExactly) {
  Picture picture;
  picture.width = 4;
  picture.height = 3;
  // The channel values 9, 10 and 100 exercise numbers of one, two and three digits.
  picture.pixels = {255, 0, 0, 255, 9, 10, 100, 255, 0, 0, 0, 0,   9, 10, 100, 255,  //
                    255, 0, 0, 255, 0, 0,  0,   0,   1, 2, 3, 255, 9, 10, 100, 255,  //
                    0,   0, 0, 0,   7, 7,  7,   255, 7, 7, 7, 255, 0, 0,  0,   0};
  // The third column sets no background, since the second already went back to the default; its
  // upper pixel is transparent, hence the lower half block.
  const std::string firstLine =
      "\x1b[38;2;255;0;0m\x1b[48;2;255;0;0m\xE2\x96\x80\x1b[38;2;9;10;100m\x1b[49m\xE2\x96\x80\x1b[38;2;1;2;3m"
      "\xE2\x96\x84\x1b[38;2;9;10;100m\x1b[48;2;9;10;100m\xE2\x96\x80\x1b[0m\n";
  struct Case {
    std::uint32_t step;
    std::optional<Rgb> background;
    std::string text;
  };
  // In the second line, the two equal grey pixels share one set of escapes. With a background, the
  // transparent corners become lower half blocks in that colour. Step 2 takes rows 0 and 2 and
  // columns 0 and 2, which makes a single line.
  const std::vector<Case> cases = {
      {1, std::nullopt, firstLine + " \x1b[38;2;7;7;7m\xE2\x96\x80\xE2\x96\x80 \x1b[0m\n"},
      {1, Rgb{200, 0, 50},
       firstLine + "\x1b[38;2;200;0;50m\xE2\x96\x84\x1b[38;2;7;7;7m\x1b[48;2;200;0;50m\xE2\x96\x80\xE2\x96\x80"
                   "\x1b[38;2;200;0;50m\x1b[49m\xE2\x96\x84\x1b[0m\n"},
      {2, std::nullopt, "\x1b[38;2;255;0;0m\xE2\x96\x80\x1b[38;2;7;7;7m\xE2\x96\x84\x1b[0m\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, DrawOnTerminal(picture, c.step, c.background)) << "step " << c.step;
}

TEST(TerminalDrawingTest, ReportsAFailedWriteAndWritesNothingForAStepOfZero) {
  const Picture picture = FromRows({"rb", "b."});
  PictureAsRows rows(picture);
  // A stream over memory is read-only: every write fails.
  const std::unique_ptr<File> readOnly = File::FromMemory({});
  EXPECT_FALSE(DrawOnTerminal(rows, 1, std::nullopt, *readOnly));
  const std::unique_ptr<File> file = File::InMemory();
  // A zero step is refused before any row is drawn, so the file stays empty even though it could
  // be written.
  EXPECT_FALSE(DrawOnTerminal(rows, 0, std::nullopt, *file));
  EXPECT_TRUE(file->MemoryBytes().empty());
}

TEST(TerminalDrawingTest, ChoosesTheSmallestStepThatFits) {
  struct Case {
    std::uint32_t width;
    int columns;
    std::uint32_t step;
  };
  // Zero columns gives 1 whatever the width. Otherwise the step is the width divided by the
  // columns, rounded up: 161 in 80 gives (161 + 79) / 80 = 3, and 1280 in 100 gives 1379 / 100 =
  // 13.
  const std::vector<Case> cases = {
      {80, 0, 1},   {5000, 0, 1},    {80, 80, 1}, {81, 80, 2}, {160, 80, 2},
      {161, 80, 3}, {1280, 100, 13}, {1, 1, 1},   {2, 1, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.step, SamplingStep(c.width, c.columns)) << c.width << " in " << c.columns;
    // A step of 1 has no smaller one to try: fit(0) would divide by zero, and with zero columns
    // nothing fits.
    if (c.step > 1) {
      // It fits, and one less would not.
      const auto fit = [&](std::uint32_t k) { return (c.width + k - 1) / k <= static_cast<std::uint32_t>(c.columns); };
      EXPECT_TRUE(fit(c.step));
      EXPECT_FALSE(fit(c.step - 1));
    }
  }
}

}  // namespace
}  // namespace kiss::preview
