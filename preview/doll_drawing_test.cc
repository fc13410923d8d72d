/*
 * Draws a small doll from files made in a temporary directory and compares the pixels with ones
 * worked out by hand. The helpers build palettes and cells as raw bytes, and their colours tell
 * palette, index and set apart. WriteDollFiles lays out the files, Draw turns a set into rows of
 * colours, and the same picture is checked again as a decoded PNG. The last test feeds faulty
 * configurations and expects the name, line and text of each fault.
 */
#include "preview/doll_drawing.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/celtopng/index_rows.h"
#include "tests/celtopng/png_reader.h"
#include "tests/support/temp_dir.h"

namespace kiss::preview {
namespace {

using testing::ScopedTempDir;
using testing::WriteFile;
using Bytes = std::vector<std::uint8_t>;
using Rgb = std::array<std::uint8_t, 3>;
using Rows = std::vector<std::vector<Rgb>>;

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

Bytes Le16(int value) {
  // Negative offsets come out in two's complement: -2 gives 0xFE, 0xFF.
  return {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8 & 0xFF)};
}

Bytes GsCell(int depth, int width, int height, int x, int y, Bytes pixels) {
  // Eight fixed bytes, four words and 16 zeros make a 32-byte header, with the pixels straight
  // after it.
  return Join({{'K', 'i', 'S', 'S', 0x20, static_cast<std::uint8_t>(depth), 0, 0},
               Le16(width),
               Le16(height),
               Le16(x),
               Le16(y),
               Bytes(16, 0),
               pixels});
}

// a.kcf: 12 bits, 16 colours, 2 sets; colour i of set s is (17i, 0, 17s).
Bytes PaletteA() {
  // This header also takes 32 bytes: 8 + 2 + 2 + 20.
  Bytes bytes = Join({{'K', 'i', 'S', 'S', 0x10, 12, 0, 0}, Le16(16), Le16(2), Bytes(20, 0)});
  for (int s = 0; s < 2; ++s) {
    // Red is in the high nibble, blue in the low one. Colour 5 of set 1 is stored as 0x51, 0 and
    // read as (85, 0, 17), since a nibble n widens to 17n.
    for (int i = 0; i < 16; ++i) bytes.insert(bytes.end(), {static_cast<std::uint8_t>(i << 4 | s), 0});
  }
  return bytes;
}
Rgb A(int i, int s) { return {static_cast<std::uint8_t>(17 * i), 0, static_cast<std::uint8_t>(17 * s)}; }

// b.kcf: headerless, one set; colour i is (17i, 255, 0).
Bytes PaletteB() {
  Bytes bytes;
  // The second byte holds green, full for all 16 colours, so a pixel from this palette cannot be
  // mistaken for one from a.kcf, where green is 0.
  for (int i = 0; i < 16; ++i) bytes.insert(bytes.end(), {static_cast<std::uint8_t>(i << 4), 0x0F});
  return bytes;
}
Rgb B(int i) { return {static_cast<std::uint8_t>(17 * i), 255, 0}; }

// A doll of three objects on a 4 x 3 screen:
//   front: 4 bits, 2 x 1, (1, 0), palette a, every set;
//   back:  v2.24, 2 x 2, rows (2, 3) (4, 5), palette b;
//   off:   8 bits, 3 x 2 at offset (-2, -1), rows (6, 7, 8) (9, 10, 11),
//          palette a, set 1 only.
constexpr char kConfig[] =
    "; a doll\r\n"
    "(4,3)\r\n"
    "%a.kcf\r\n"
    "%B.KCF\r\n"
    "#0 FRONT.CEL\r\n"
    "#1 back.cel *1\r\n"
    "#2 off.cel :1\r\n"
    "$1 0,1 0,1 5,5\r\n"
    "$0 3,2 * 1,0\r\n";

// The files have lower-case names while the configuration says B.KCF and FRONT.CEL, so reading it
// also tests the search without regard to case.
void WriteDollFiles(const ScopedTempDir& dir, const std::string& config = kConfig) {
  WriteFile(dir / "a.kcf", PaletteA());
  WriteFile(dir / "b.kcf", PaletteB());
  // Two pixels share the byte, the left one in the high nibble: index 1, then the see-through 0.
  WriteFile(dir / "front.cel", GsCell(4, 2, 1, 0, 0, {0x10}));
  // This older form has just width and height, 2 and 2, before the pixels and carries no offset.
  WriteFile(dir / "back.cel", Bytes{2, 0, 2, 0, 0x23, 0x45});
  // The negative offset makes the cell start left of and above its object's position.
  WriteFile(dir / "off.cel", GsCell(8, 3, 2, -2, -1, {6, 7, 8, 9, 10, 11}));
  WriteFile(dir / "doll.cnf", config);
}

// Set `set` drawn; its rows as indices must be the same pixels.
Rows Draw(const Doll& doll, std::uint32_t set) {
  DollRows rows(doll, set);
  // Both ways of drawing decode and clip alike but look up colours differently, so each set is
  // compared through both.
  celtopng_test::ExpectIndexRowsAreRows(rows);
  Rows drawn(rows.Height());
  std::vector<std::uint8_t> rgba(std::size_t{rows.Width()} * 4);
  for (std::uint32_t y = 0; y < rows.Height(); ++y) {
    rows.Row(y, rgba.data());
    for (std::uint32_t x = 0; x < rows.Width(); ++x) {
      // A gap in the canvas fill or a cell that overwrote alpha would show here.
      EXPECT_EQ(0xFF, rgba[x * 4 + 3]) << x << ", " << y;
      drawn[y].push_back({rgba[x * 4], rgba[x * 4 + 1], rgba[x * 4 + 2]});
    }
  }
  return drawn;
}

TEST(DollDrawingTest, DrawsEachSetFrontFirstAndCutsOffWhatFallsOutside) {
  ScopedTempDir dir;
  WriteDollFiles(dir);
  Doll doll;
  Problem problem;
  // One read serves both sets; the checks and the drawing leave the doll as it is.
  ASSERT_TRUE(ReadDoll("doll.cnf", dir / "doll.cnf", doll, problem)) << problem.name << ": " << problem.what;

  // Set 0, colour set 1: the canvas is colour 0 of a's set 1; front over
  // back, its index 0 showing back through; off is not in the set.
  ASSERT_TRUE(CheckDollSet(doll, 0, problem)) << problem.what;
  const Rgb c = A(0, 1);
  // Front and back both stand at (0, 1). In row 1, front's pixels 1, 0 lie over back's 2, 3, which
  // leaves A(1, 1) and B(3). Palette b has a single set, so colour set 1 does not change its
  // colours.
  EXPECT_EQ((Rows{{c, c, c, c}, {A(1, 1), B(3), c, c}, {B(4), B(5), c, c}}), Draw(doll, 0));

  // Set 1, colour set 0: back is absent; off stands at (-1, -1), front at
  // (3, 2), each cut at the edges.
  ASSERT_TRUE(CheckDollSet(doll, 1, problem)) << problem.what;
  const Rgb k = A(0, 0);
  // Off stands at 1 - 2, 0 - 1. Its row 6, 7, 8 falls above the screen and 9 to the left of it, so
  // 10 and 11 open row 0. Front keeps index 1 in the corner; its second pixel is see-through and
  // outside as well.
  EXPECT_EQ((Rows{{A(10, 0), A(11, 0), k, k}, {k, k, k, k}, {k, k, k, A(1, 0)}}), Draw(doll, 1));
}

TEST(DollDrawingTest, WritesThePng) {
  ScopedTempDir dir;
  WriteDollFiles(dir);
  // The PNG goes to memory, so its bytes can be decoded without another file.
  const std::unique_ptr<File> out = File::InMemory();
  Problem problem;
  ASSERT_TRUE(DrawDollToPng(dir / "doll.cnf", 0, *out, problem)) << problem.name << ": " << problem.what;
  const celtopng_test::DecodedPng png = celtopng_test::DecodePng(out->MemoryBytes());
  ASSERT_TRUE(png.ok);
  ASSERT_EQ(4, png.width);
  ASSERT_EQ(3, png.height);
  // The picture is opaque, so the PNG is expected to hold three channels, without alpha.
  ASSERT_EQ(3, png.channels);
  const Rgb c = A(0, 1);
  const Rows expected = {{c, c, c, c}, {A(1, 1), B(3), c, c}, {B(4), B(5), c, c}};
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      // Pixels lie row after row, three bytes each: (1, 1) starts at byte (1 * 4 + 1) * 3 = 15.
      const std::uint8_t* got = &png.pixels[(y * 4 + x) * 3];
      EXPECT_EQ(expected[y][x], (Rgb{got[0], got[1], got[2]})) << x << ", " << y;
    }
  }
}

TEST(DollDrawingTest, NamesTheLineOfEachFault) {
  // `set` matters only to the cases whose files read without fault. `prepare` adds a file that the
  // common ones lack; it is a plain function pointer, so the lambdas given for it may not capture.
  struct Case {
    std::string config;
    std::uint32_t set;
    std::string name;
    std::string what;
    void (*prepare)(const ScopedTempDir&);
  };
  const auto none = [](const ScopedTempDir&) {};
  // Some numbers sit just past a limit. Among the files, short.cel has 32 + 1 bytes where a 2 x 1
  // cell of 8 bits needs 34, and big.kcf has 352, which is 11 sets of 32 bytes against the 10
  // allowed.
  const std::vector<Case> cases = {
      {"%a.kcf\n; two\n#0 gone.cel\n$0 0,0\n", 0, "doll.cnf:3", "gone.cel: no such file", none},
      {"%gone.kcf\n$0\n", 0, "doll.cnf:1", "gone.kcf: no such file", none},
      {"%a.kcf\n#0 front.cel *2\n$0\n", 0, "doll.cnf:2", "no palette 2", none},
      {"%a.kcf\n#0 front.cel\n", 0, "doll.cnf", "no '$' line", none},
      {"#0 front.cel\n$0\n", 0, "doll.cnf:1", "no palette 0", none},
      {"(4,3)\n$0\n", 0, "doll.cnf", "no '%' line; the screen takes colour 0 of palette 0", none},
      {"%a.kcf\n$0\n$0\n", 2, "doll.cnf", "there is no set 2; the configuration's sets are 0 to 1", none},
      // Palette b has one set and serves every colour set; a has two.
      {"%b.kcf\n%a.kcf\n#0 back.cel\n#1 front.cel *1\n$0\n$5 0,0\n$5 * 0,0\n", 2, "doll.cnf:7",
       "palette 1 (a.kcf) has 2 colour sets, none for colour set 5", none},
      {"%a.kcf\n$0\n$2\n", 1, "doll.cnf:3", "palette 0 (a.kcf) has 2 colour sets, none for colour set 2", none},
      // Every cell is checked, drawn or not.
      {"%a.kcf\n#0 front.cel\n#1 big.cel :9\n$0 0,0\n", 0, "doll.cnf:3",
       "big.cel: pixel (1, 0) has index 16, not below the 16 colours per set of its palette a.kcf",
       [](const ScopedTempDir& dir) {
         // Index 15 is the last that fits 16 colours and 16 the first that does not, so the fault
         // must be placed at pixel (1, 0). The cell's list names set 9, which does not exist, so
         // no set draws it.
         WriteFile(dir / "big.cel", GsCell(8, 2, 1, 0, 0, {15, 16}));
       }},
      {"%a.kcf\n#0 short.cel\n$0\n", 0, "doll.cnf:2", "short.cel: cell is 33 bytes, its header says 34",
       [](const ScopedTempDir& dir) { WriteFile(dir / "short.cel", GsCell(8, 2, 1, 0, 0, {1})); }},
      {"%front.cel\n$0\n", 0, "doll.cnf:1", "front.cel: a cell, not a palette", none},
      {"%a.kcf\n#0 a.kcf\n$0\n", 0, "doll.cnf:2", "a.kcf: a palette, not a cell", none},
      {"%a.kcf\n#0 body.bmp\n$0\n", 0, "doll.cnf:2", "body.bmp: a BMP picture, not a cell: make a cell with zarn",
       [](const ScopedTempDir& dir) {
         // The file header ends after 14 bytes, and the 40 that follows is the size of the usual
         // BMP information header.
         WriteFile(dir / "body.bmp", Join({{'B', 'M'}, Bytes(12, 0), {40, 0, 0, 0}, Bytes(40, 0)}));
       }},
      {"%big.kcf\n$0\n", 0, "doll.cnf:1", "big.kcf: headerless palette is 352 bytes, more than its 10 sets of 32 bytes",
       [](const ScopedTempDir& dir) { WriteFile(dir / "big.kcf", Bytes(352, 0)); }},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    WriteDollFiles(dir, c.config);
    // Runs after the common files are written, so a case could also replace one of them.
    c.prepare(dir);
    Doll doll;
    Problem problem;
    // A fault may surface in either step. If reading succeeds, the set check has to refuse; if
    // reading fails, `problem` is kept as it stands and the set is not looked at.
    const bool read = ReadDoll("doll.cnf", dir / "doll.cnf", doll, problem);
    if (read) {
      ASSERT_FALSE(CheckDollSet(doll, c.set, problem)) << c.config;
    }
    EXPECT_EQ(c.name, problem.name) << c.config;
    EXPECT_EQ(c.what, problem.what) << c.config;
    // These are faults in the files, not in the command line, so celtopng would end with status 1
    // for them.
    EXPECT_FALSE(problem.usage);
  }
}

}  // namespace
}  // namespace kiss::preview
