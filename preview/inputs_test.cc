/*
 * Exercises the readers of preview/inputs.h on files held in memory, so no disk is touched and
 * each byte is under the test's control. Builder functions write cell and palette headers by hand,
 * which keeps a mistake in the formats code from hiding in its own output. The bytes then go
 * through Read, which first loads a good palette unless told not to, and on into ReadInputStream.
 * Tables of cases check what was recognised, what was stored and the exact message of each
 * refusal.
 */
#include "preview/inputs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiss::preview {
namespace {

using Bytes = std::vector<std::uint8_t>;

// File bytes written out here, field by field, apart from the formats code.
Bytes GsCell(std::uint8_t depth, std::uint8_t width, std::uint8_t height, std::size_t pixelBytes) {
  // Width and height are little-endian pairs at bytes 8 to 11 with a high byte of 0, so sides stop
  // at 255 here; a larger side is made by patching byte 9 or 11 afterwards.
  Bytes bytes = {'K', 'i', 'S', 'S', 0x20, depth, 0, 0, width, 0, height, 0};
  // The pixel size comes from the caller and is not worked out from the sides, so a test can make
  // a file that disagrees with its header. A 3 x 2 cell at 4 bits needs 2 rows of 2 bytes; passing
  // 3 or 5 makes it a byte short or long.
  bytes.resize(32 + pixelBytes, 0);
  return bytes;
}

// The colour count is split low byte first: 256 is stored as 0x00, 0x01. As with GsCell,
// `colorBytes` is independent of the header fields.
Bytes GsPalette(std::uint8_t depth, std::uint16_t colors, std::uint8_t sets, std::size_t colorBytes) {
  Bytes bytes = {'K',
                 'i',
                 'S',
                 'S',
                 0x10,
                 depth,
                 0,
                 0,
                 static_cast<std::uint8_t>(colors & 0xFF),
                 static_cast<std::uint8_t>(colors >> 8),
                 sets,
                 0};
  bytes.resize(32 + colorBytes, 0);
  return bytes;
}

// Works on its own copy, so shared constants such as kBmp stay whole. A `size` above the current
// length would pad with zeros instead of cutting.
Bytes Cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

// 16 colours of 12 bits take 2 bytes each, hence 32 bytes for the one set.
const Bytes kPalette = GsPalette(12, 16, 1, 32);

// The start of a BMP picture: "BM", the file header's 12 other bytes and a
// 40-byte info header.
const Bytes kBmp = [] {
  Bytes bytes = {'B', 'M'};
  bytes.resize(14, 0);
  // The info header's size is a little-endian 32-bit number at byte 14, where IsBmp reads it; the
  // resize to 14 before this puts it there. 14 + 40 gives the final 54 bytes.
  bytes.insert(bytes.end(), {40, 0, 0, 0});
  bytes.resize(54, 0);
  return bytes;
}();
const Bytes kPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};

// Reads `bytes` as the file `name` after a good palette (when `afterPalette`).
bool Read(const std::string& name, const Bytes& bytes, Inputs& inputs, Problem& problem, bool afterPalette = true,
          unsigned scale = 1) {
  // A cell is refused until a palette is loaded, so this one lets the file under test get as far
  // as its own checks. It also means `inputs.palettes` starts with one entry in such tests.
  if (afterPalette) {
    auto palette = File::FromMemory(kPalette);
    // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a function
    // that returns bool.
    EXPECT_TRUE(ReadInputStream(*palette, "p.kcf", "p.kcf", 1, inputs, problem));
  }
  auto file = File::FromMemory(bytes);
  // No size is passed, so it is kUnknownSize and a wrong length is found by counting the bytes
  // read, not by the earlier check of a known size.
  return ReadInputStream(*file, name, name, scale, inputs, problem);
}

TEST(InputsTest, RecognisesFilesByContentThenByExtension) {
  struct Case {
    std::string name;
    Bytes bytes;
    bool cell;
  };
  // Sizes are exact, as a file must also be accepted to pass: 256 colours x 3 bytes x 2 sets is
  // 1536, and 320 bytes is the full 10 headerless sets of 32.
  const std::vector<Case> cases = {
      {"a.cel", GsCell(4, 3, 2, 4), true},
      {"a.kcf", GsCell(8, 3, 2, 6), true},  // the magic and mark decide, not the name
      {"a.cel", GsPalette(24, 256, 2, 1536), false},
      {"a.cel", {3, 0, 2, 0, 0x12, 0x30, 0x45, 0x60}, true},  // v2.24
      {"a", {1, 0, 1, 0, 0x10}, true},
      {"A.KcF", Bytes(320, 0), false},  // headerless, by its extension
      {"dir.x/a.ccb", Bytes(32, 0), false},
      {"a.kcf.cel", Bytes(4, 0), true},  // 0 x 0: an empty v2.24 cell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Inputs inputs;
    Problem problem;
    ASSERT_TRUE(Read(c.name, c.bytes, inputs, problem)) << problem.what;
    EXPECT_EQ(c.cell ? 1u : 0u, inputs.cells.size());
    // A palette under test comes on top of the one Read loaded, hence 2.
    EXPECT_EQ(c.cell ? 1u : 2u, inputs.palettes.size());
    if (c.cell) {
      // The stored bytes include the header, so the head read for recognition must be joined to
      // the rest without loss or repeat.
      EXPECT_EQ(c.bytes, inputs.cells[0].bytes);
    }
  }
}

TEST(InputsTest, TellsPicturesAndConfigurationsApart) {
  Bytes noInfo = kBmp;
  noInfo[14] = 7;  // no BMP header has 7 bytes: a v2.24 cell 19778 pixels wide
  struct Case {
    std::string name;
    Bytes head;
    FileKind kind;
  };
  // A string_view made from a literal ends at the first 0 byte, so these texts cannot contain one.
  const auto text = [](std::string_view line) { return Bytes(line.begin(), line.end()); };
  // Recognise is called directly, so heads need not be usable files. A BMP head cut to 17 bytes is
  // one short of what IsBmp needs and falls through to a cell. In the "doll" case the scan stops
  // at 0x1A, so the control bytes after it do not count.
  const std::vector<Case> cases = {
      {"a.cel", kBmp, FileKind::kBmp},
      {"a.cnf", kPng, FileKind::kPng},
      {"a.cel", noInfo, FileKind::kCell},
      {"a.cel", Cut(kBmp, 17), FileKind::kCell},
      {"doll.cnf", {1, 2, 0, 0}, FileKind::kConfiguration},
      {"doll.CNF", {}, FileKind::kConfiguration},
      {"doll.txt", text("; my doll\r\n%doll.kcf\r\n#0 body"), FileKind::kConfiguration},
      {"doll", text("#0 body.cel\t*0\n$0 1,1\x1A\x01\x02"), FileKind::kConfiguration},
      {"doll.cel", text("(448,320)\n"), FileKind::kConfiguration},
      {"a.cel", text("$0 1,1\n\x01"), FileKind::kCell},       // a control byte
      {"a.cel", text("hello, 1,1\n"), FileKind::kCell},       // a first byte no line has
      {"a.kcf", text("; a palette?\n"), FileKind::kPalette},  // the extension first
      {"a.cel", {';', 1, 2, 0}, FileKind::kCell},             // a v2.24 cell 315 pixels wide
      {"a.cel", {}, FileKind::kCell},
  };
  for (const Case& c : cases) {
    // Many cases share a name, so the bytes are added to tell them apart in a failure.
    SCOPED_TRACE(c.name + " " + std::string(c.head.begin(), c.head.end()));
    std::string what;
    EXPECT_EQ(c.kind, Recognise(c.head, c.name, what));
  }
}

TEST(InputsTest, AConfigurationAmongTheFilesIsAUsageError) {
  Inputs inputs;
  Problem problem;
  // The extension alone settles this, but the content also begins as a configuration does.
  EXPECT_FALSE(Read("doll.cnf", {'%', 'a'}, inputs, problem));
  EXPECT_EQ("doll.cnf", problem.name);
  EXPECT_EQ("a configuration is drawn on its own; give it as the only FILE", problem.what);
  EXPECT_TRUE(problem.usage);
}

TEST(InputsTest, RefusesFilesThatCannotBeUsed) {
  // Only a header, without pixel bytes. The expected message is about the picture's size and not
  // the file's, which shows that PictureFits is asked before the length is compared.
  Bytes bigCell = GsCell(8, 0, 0, 0);
  bigCell[9] = 0x80;  // width 32768
  bigCell[10] = 2;    // height 2: 65536 pixels, but 65536 wide at scale 2
  struct Case {
    std::string name;
    Bytes bytes;
    std::string what;
    unsigned scale = 1;
  };
  // Each file should fail at one known check. A 3 x 2 cell at 8 bits needs 32 + 6 = 38 bytes; two
  // sets of 16 colours at 24 bits need 32 + 96 = 128. The 352-byte palette is more than ReadRest
  // keeps, yet its message gives the full count, as bytes dropped are still counted.
  const std::vector<Case> cases = {
      {"a.cel",
       {'K', 'i', 'S', 'S', 0x30, 4},
       "a KiSS file of another kind: byte 4 is 0x30, not 0x10 (palette) or 0x20 (cell)"},
      {"a.cel",
       {'K', 'i', 'S', 'S'},
       "a KiSS file of 4 bytes, with no byte 4 to tell a palette (0x10) from a cell (0x20)"},
      {"a.cel", Cut(GsCell(4, 3, 2, 4), 20), "cell is 20 bytes, shorter than its 32-byte header"},
      {"a.cel", GsCell(5, 3, 2, 6), "cell has 5 bits per pixel, not 4 or 8"},
      {"a.cel", GsCell(4, 3, 2, 3), "cell is 35 bytes, its header says 36"},
      {"a.cel", GsCell(4, 3, 2, 5), "cell is 37 bytes, its header says 36"},
      {"a.cel", GsCell(8, 3, 2, 4), "cell is 36 bytes, its header says 38"},
      {"a.cel", {3, 0, 2, 0, 0x12, 0x30, 0x45}, "cell is 7 bytes, its header says 8"},
      {"a.cel", {3, 0}, "cell is 2 bytes, shorter than its 4-byte header"},
      {"a.cel", {}, "cell is 0 bytes, shorter than its 4-byte header"},
      {"a.cel", bigCell, "the picture would be 65536 x 4 pixels; at most 32768 wide and high and 268435456 in all", 2},
      {"a.kcf", Cut(GsPalette(12, 16, 1, 32), 31), "palette is 31 bytes, shorter than its 32-byte header"},
      {"a.kcf", GsPalette(16, 16, 1, 32), "palette has 16 bits per colour, not 12 or 24"},
      {"a.kcf", GsPalette(24, 17, 1, 51), "palette has 17 colours per set, not 16 or 256"},
      {"a.kcf", GsPalette(24, 256, 0, 0), "palette has no set"},
      {"a.kcf", GsPalette(24, 16, 2, 95), "palette is 127 bytes, its header says 128"},
      {"a.kcf", GsPalette(12, 256, 1, 513), "palette is 545 bytes, its header says 544"},
      {"a.kcf", Bytes(33, 0), "headerless palette is 33 bytes, not a non-zero multiple of 32"},
      {"a.kcf", Bytes(31, 0), "headerless palette is 31 bytes, not a non-zero multiple of 32"},
      {"a.kcf", {}, "headerless palette is 0 bytes, not a non-zero multiple of 32"},
      {"a.kcf", Bytes(11 * 32, 0), "headerless palette is 352 bytes, more than its 10 sets of 32 bytes"},
      {"a.cel", Cut(kBmp, 18), "a BMP picture, not a cell: make a cell with zarn"},
      {"a.kcf", kBmp, "a BMP picture, not a cell: make a cell with zarn"},
      {"a.cel", kPng, "a PNG picture, not a cell: save it as a BMP and make a cell with zarn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Inputs inputs;
    Problem problem;
    EXPECT_FALSE(Read(c.name, c.bytes, inputs, problem, true, c.scale));
    EXPECT_EQ(c.name, problem.name);
    EXPECT_EQ(c.what, problem.what);
    EXPECT_FALSE(problem.usage);
    // The one palette is Read's own: a refused file must leave nothing behind in `inputs`.
    EXPECT_EQ(1u, inputs.palettes.size());
    EXPECT_TRUE(inputs.cells.empty());
  }
}

TEST(InputsTest, ACellBeforeAnyPaletteIsAUsageError) {
  Inputs inputs;
  Problem problem;
  // The cell itself is good, so the missing palette is the only reason to refuse it.
  EXPECT_FALSE(Read("a.cel", GsCell(4, 3, 2, 4), inputs, problem, false));
  EXPECT_EQ("a.cel", problem.name);
  EXPECT_EQ("a cell before any palette; name its palette first", problem.what);
  EXPECT_TRUE(problem.usage);
}

TEST(InputsTest, TheSetMustExistInEveryPaletteACellUses) {
  Inputs inputs;
  Problem problem;
  const Bytes threeSets = GsPalette(12, 16, 3, 96);
  const Bytes oneSet = GsPalette(12, 16, 1, 32);
  // Order matters: each cell takes the latest palette, so a.cel uses three.kcf and b.cel uses
  // one.kcf. No cell follows unused.kcf, so CheckSet does not look at it.
  for (const auto& [name, bytes] : std::vector<std::pair<std::string, Bytes>>{{"three.kcf", threeSets},
                                                                              {"a.cel", GsCell(4, 1, 1, 1)},
                                                                              {"one.kcf", oneSet},
                                                                              {"b.cel", GsCell(4, 1, 1, 1)},
                                                                              {"unused.kcf", oneSet}}) {
    auto file = File::FromMemory(bytes);
    ASSERT_TRUE(ReadInputStream(*file, name, name, 1, inputs, problem)) << problem.what;
  }
  EXPECT_TRUE(CheckSet(inputs, 0, problem));
  // a.cel passes, as set 1 is below 3; b.cel fails, as its palette has one set.
  EXPECT_FALSE(CheckSet(inputs, 1, problem));
  EXPECT_EQ("one.kcf", problem.name);
  EXPECT_EQ("there is no set 1; the palette's sets are 0 to 0", problem.what);
  // Both palettes lack set 3, but cells are checked in order, so the first cell's palette is
  // named.
  EXPECT_FALSE(CheckSet(inputs, 3, problem));
  EXPECT_EQ("three.kcf", problem.name);
  EXPECT_EQ("there is no set 3; the palette's sets are 0 to 2", problem.what);
}

TEST(InputsTest, PictureFitsUpToTheLimits) {
  std::string what;
  // 32768 x 8192 is exactly 2^28, and so is 16384 x 16384 on the next line: both limits are
  // inclusive.
  EXPECT_TRUE(PictureFits(32768, 8192, 1, what));
  EXPECT_TRUE(PictureFits(2048, 2048, 8, what));
  EXPECT_FALSE(PictureFits(32769, 1, 1, what));
  // The side limit applies after scaling: 2049 x 16 is 32784.
  EXPECT_FALSE(PictureFits(1, 2049, 16, what));
  EXPECT_FALSE(PictureFits(32768, 8193, 1, what));
  // Must come before the next call, which would overwrite `what`.
  EXPECT_EQ("the picture would be 32768 x 8193 pixels; at most 32768 wide and high and 268435456 in all", what);
  EXPECT_FALSE(PictureFits(65535, 65535, 1, what));
}

}  // namespace
}  // namespace kiss::preview
