// The built zarn run in scratch directories: standard output byte for byte,
// the exit status and the files left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/bmp_builder.h"
#include "tests/support/kiss_files.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/zarn/zarn_test_util.h"

namespace kiss::zarn_test {
namespace {

using ::kiss::testing::BmpPicture;
using ::kiss::testing::BuildBmp;
using ::kiss::testing::Concat;
using ::kiss::testing::FilledPixels;
using ::kiss::testing::GsCellHeader;
using ::kiss::testing::ListDir;
using ::kiss::testing::MakeBmp4;
using ::kiss::testing::MakeBmp8;
using ::kiss::testing::ReadFile;
using ::kiss::testing::ScopedTempDir;
using ::kiss::testing::SetPixel;
using ::kiss::testing::WriteFile;
using Bytes = std::vector<std::uint8_t>;
using Names = std::vector<std::string>;

// Puts expected names in byte order, the order the other expected listings are written in.
// Capitals come before small letters, so doll.CEL stands ahead of doll.bmp.
Names Sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}

// A 4 x 2 picture whose box is columns 1 to 2: cell rows (1, 2) and (3, 0).
BmpPicture SmallDoll() { return MakeBmp4(4, 2, {0, 1, 2, 0, 0, 3, 0, 0}); }
// Two pixels share a byte, the left one in the high nibble: row (1, 2) gives 0x12 and row (3, 0)
// gives 0x30. Index 0 is the background, so the box drops columns 0 and 3. A change to SmallDoll()
// must be matched here.
const Bytes kSmallDollCell = Concat(GsCellHeader(4, 2, 2), {0x12, 0x30});

// Expects a failed run that left the source and no other file.
void ExpectAbortLeavingNoFile(const ScopedTempDir& dir, const ::kiss::testing::RunResult& r,
                              const std::string& expectedOut) {
  // The listing below names pic.bmp alone, so a test that calls this must store its picture under
  // exactly that name in a directory with nothing else in it.
  EXPECT_EQ(r.out, expectedOut) << r;
  EXPECT_EQ(r.exitStatus, 255);
  EXPECT_EQ(ListDir(dir.path()), (Names{"pic.bmp"}));
}

// A command line without a file name prints the usage text on standard output and ends with 255,
// like the other failures.
TEST(ZarnCliTest, UsageWithoutFileArgument) {
  // The second list holds options only. A bare / or -, and the unknown /X, count as options too:
  // if one of them were taken for a file name, the run would print a "not found" line instead of
  // the usage.
  for (const Names& args : {Names{}, Names{"/I", "/F", "-c3", "/", "-", "/X"}}) {
    ScopedTempDir dir;
    const auto r = RunZarn(dir, args);
    EXPECT_EQ(r.out, kUsage) << r;
    EXPECT_EQ(r.exitStatus, 255);
    EXPECT_TRUE(ListDir(dir.path()).empty());
  }
}

TEST(ZarnCliTest, MissingSourceIsNotFound) {
  ScopedTempDir dir;
  ASSERT_EQ(::mkdir((dir / "doll.bmp").c_str(), 0755), 0);  // directories are no files
  WriteFile(dir / ".BMP", BuildBmp(SmallDoll()));           // nor hidden files
  for (const char* arg : {"doll", ""}) {
    const auto r = RunZarn(dir, {arg});
    EXPECT_EQ(r.out, std::string("File '") + (*arg ? "doll" : "") + ".BMP' not found.\n") << r;
    EXPECT_EQ(r.exitStatus, 255);
  }
  EXPECT_EQ(ListDir(dir.path()), (Names{".BMP", "doll.bmp"}));
}

// Either pattern would match doll.bmp if it were expanded. The run must treat it as a literal
// name, and the message shows it as typed with .BMP added.
TEST(ZarnCliTest, WildcardsInTheFileArgumentNameNoFile) {
  ScopedTempDir dir;
  WriteFile(dir / "doll.bmp", BuildBmp(SmallDoll()));
  for (const char* arg : {"*", "d?ll"}) {
    const auto r = RunZarn(dir, {arg});
    EXPECT_EQ(r.out, std::string("File '") + arg + ".BMP' not found.\n") << r;
    EXPECT_EQ(r.exitStatus, 255);
  }
  EXPECT_EQ(ListDir(dir.path()), (Names{"doll.bmp"}));
}

// The typed .gif is dropped and .BMP put in its place, which finds doll.bmp without regard to
// case. The cell takes the base name as typed and the extension in capitals, hence doll.CEL.
TEST(ZarnCliTest, TypedExtensionIsReplacedAndCaseIgnored) {
  ScopedTempDir dir;
  WriteFile(dir / "doll.bmp", BuildBmp(SmallDoll()));
  const auto r = RunZarn(dir, {"doll.gif"});
  EXPECT_EQ(r.out, Heading(kGs4, 0) + kComplete) << r;
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(ListDir(dir.path()), (Names{"doll.CEL", "doll.bmp"}));
  EXPECT_EQ(ReadFile(dir / "doll.CEL"), kSmallDollCell);
}

// The second byte of a Shift-JIS pair is no letter: 83 61 does not find the
// picture of 83 41, and the cell keeps the typed character.
TEST(ZarnCliTest, ShiftJisSecondBytesAreNeverFoldedAsLetters) {
  KISS_SKIP_UNDER_WINE("wine shows host names through UTF-8, in which a Shift-JIS pair is no character");
  ScopedTempDir dir;
  // 0x41 and 0x61 are the codes of A and a, so a comparison that folded single bytes would take
  // this file for the one asked for below. The lead byte 0x83 makes them two different characters.
  WriteFile(dir / "\x83\x41.bmp", BuildBmp(SmallDoll()));
  auto r = RunZarn(dir, {"\x83\x61"});
  EXPECT_EQ(r.out, "File '\x83\x61.BMP' not found.\n") << r;
  EXPECT_EQ(r.exitStatus, 255);
  // With a picture of exactly the typed bytes present, the same argument converts, although the
  // similar name still stands beside it.
  WriteFile(dir / "\x83\x61.BMP", BuildBmp(SmallDoll()));
  r = RunZarn(dir, {"/I", "\x83\x61"});
  EXPECT_EQ(r.exitStatus, 0) << r;
  // The report shows names in capitals, pic as PIC.BMP in other tests. Here the 0x61 must come
  // through unchanged, so capitalising skips second bytes as well.
  EXPECT_NE(r.out.find(" filename = \x83\x61.BMP\n"), std::string::npos) << r;
  EXPECT_EQ(ListDir(dir.path()), (Names{"\x83\x41.bmp", "\x83\x61.BMP", "\x83\x61.CEL"}));
}

TEST(ZarnCliTest, CellGoesBesideTheSourceInItsDirectory) {
  struct Case {
    const char* arg;
    const char* cell;  // created with the name as built: only existing entries match by case
  };
  // Either separator works and the directory is found whatever its case. The cell keeps the case
  // of the typed base name, so PICS\DOLL leaves DOLL.CEL and Pics\Doll.bmp leaves Doll.CEL, both
  // inside pics.
  const Case cases[] = {{"PICS\\DOLL", "DOLL.CEL"}, {"pics/doll", "doll.CEL"}, {"Pics\\Doll.bmp", "Doll.CEL"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    ScopedTempDir dir;
    ASSERT_EQ(::mkdir((dir / "pics").c_str(), 0755), 0);
    WriteFile(dir / "pics/doll.bmp", BuildBmp(SmallDoll()));
    const auto r = RunZarn(dir, {c.arg});
    EXPECT_EQ(r.out, Heading(kGs4, 0) + kComplete) << r;
    EXPECT_EQ(r.exitStatus, 0);
    // The run's current directory is the parent of pics. A cell written there instead of beside
    // the source would show up in this listing.
    EXPECT_EQ(ListDir(dir.path()), (Names{"pics"}));
    EXPECT_EQ(ListDir(dir / "pics"), Sorted({c.cell, "doll.bmp"}));
    EXPECT_EQ(ReadFile(dir / "pics/" + c.cell), kSmallDollCell);
  }
}

// When several file names are given the last one counts, and a base name is cut to eight
// characters before the source is looked up.
TEST(ZarnCliTest, LastFileArgumentAndEightCharacterBaseName) {
  ScopedTempDir dir;
  WriteFile(dir / "a.bmp", BuildBmp(SmallDoll()));
  WriteFile(dir / "b.bmp", BuildBmp(SmallDoll()));
  WriteFile(dir / "longername.bmp", BuildBmp(SmallDoll()));
  auto r = RunZarn(dir, {"a", "/4", "b"});
  EXPECT_EQ(r.exitStatus, 0) << r;
  // There is no a.CEL: the first name is dropped, not converted as well.
  EXPECT_EQ(ListDir(dir.path()), (Names{"a.bmp", "b.CEL", "b.bmp", "longername.bmp"}));

  // longername.bmp exists under its full name, but the run looks for longerna.BMP and so misses
  // it. Once a file with the cut name is there, the same argument converts, and the cell carries
  // the cut name too.
  r = RunZarn(dir, {"longername.bmp"});
  EXPECT_EQ(r.out, "File 'longerna.BMP' not found.\n") << r;
  EXPECT_EQ(r.exitStatus, 255);
  WriteFile(dir / "longerna.bmp", BuildBmp(SmallDoll()));
  r = RunZarn(dir, {"longername.bmp"});
  EXPECT_EQ(r.exitStatus, 0) << r;
  EXPECT_EQ(ReadFile(dir / "longerna.CEL"), kSmallDollCell);
}

TEST(ZarnCliTest, InfoAndFixCornerReports) {
  // 6 x 4 at 8 bits, box (2, 1)-(4, 2).
  std::vector<std::uint8_t> pixels = FilledPixels(6, 4, 0);
  // The arguments after the width are column, row and index. These two pixels are opposite corners
  // of the box, so its rows are 9 0 0 and 0 0 8.
  SetPixel(pixels, 6, 2, 1, 9);
  SetPixel(pixels, 6, 4, 2, 8);
  const std::string bitmapReport =
      "\n\n--- BMP file information ---\n filename = PIC.BMP\n"
      "   Width       = 6\n   Height      = 4\n   Pixel size  = 8 bit ( 256 colors )\n"
      "   Windows 3.0 RGB type Bitmap data.\n\n";
  // The size is the 32-byte header plus one byte for each of the 3 x 2 pixels, 38 in total.
  const std::string cellReport = "--- CEL file information ---\n   ( 2, 1 )-( 4, 2 )\n     SIZE ( 3, 2 ) : 38\n";
  struct Case {
    Names args;
    std::string out;
    int offsetX, offsetY;
  };
  // Options may stand before or after the name, start with / or -, and be in either case. /I adds
  // the two reports and leaves out the pre-scan line. /F stores the box's corner (2, 1) as the
  // cell's offset, and the OFST line appears only when both are given.
  const Case cases[] = {
      {{"/I", "pic"}, bitmapReport + Heading(kGs8, 0, false) + cellReport + kComplete, 0, 0},
      {{"pic", "-i", "/f"},
       bitmapReport + Heading(kGs8, 0, false) + cellReport + "     OFST ( 2, 1 )\n" + kComplete,
       2,
       1},
      {{"/F", "pic"}, Heading(kGs8, 0) + kComplete, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    ScopedTempDir dir;
    WriteFile(dir / "pic.bmp", BuildBmp(MakeBmp8(6, 4, pixels)));
    const auto r = RunZarn(dir, c.args);
    EXPECT_EQ(r.out, c.out) << r;
    EXPECT_EQ(r.exitStatus, 0);
    // The pixel bytes are the same in the three cases; /F changes only the offsets in the header.
    EXPECT_EQ(ReadFile(dir / "pic.CEL"), Concat(GsCellHeader(8, 3, 2, c.offsetX, c.offsetY), {9, 0, 0, 0, 0, 8}));
  }
}

TEST(ZarnCliTest, RefusedPicturesLeaveNoFile) {
  BmpPicture trueColour;
  trueColour.width = 2;
  trueColour.height = 2;
  trueColour.bitCount = 24;
  BmpPicture compressed = MakeBmp8(2, 2, {});
  compressed.compression = 1;
  BmpPicture wide = MakeBmp8(65535, 1, {});
  // 2000 bytes cannot hold even one row of 65535 pixels. As the expected text is the width error
  // and not a read error, the width must be checked before pixels are read.
  wide.truncateTo = 2000;
  // Cut inside the pixel rows: the top row's last pixel byte is missing.
  BmpPicture cut = MakeBmp8(3, 2, {1, 2, 3, 4, 5, 6});
  // A row of 3 pixels is stored as 4 bytes, and rows are stored from the bottom up, so the file
  // ends with 1, 2, 3 and a padding byte. Taking off 2 bytes loses the 3; taking off 1, as for
  // padless, loses only the padding. The size is measured before truncateTo is set, so it is that
  // of the whole file.
  cut.truncateTo = BuildBmp(cut).size() - 2;
  // Only the padding of the last stored row is missing: converted.
  BmpPicture padless = MakeBmp8(3, 2, {1, 2, 3, 4, 5, 6});
  padless.truncateTo = BuildBmp(padless).size() - 1;
  struct Case {
    const char* name;
    Bytes file;
    Names args;
    std::string out;
  };
  // The text before the error shows how far the run got. Signature, header, type and width are
  // refused before the pre-scan line, missing pixels only after it. Under /I the bitmap report
  // comes before the type error, since the header has been read by then.
  const Case cases[] = {
      {"not a BMP",
       Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {"pic"},
       std::string("Not BMP File error\n") + kAbort},
      {"header cut",
       Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {"pic"},
       std::string("File read error\n") + kAbort},
      {"true colour with /I",
       BuildBmp(trueColour),
       {"/I", "pic"},
       "\n\n--- BMP file information ---\n filename = PIC.BMP\n"
       "   Width       = 2\n   Height      = 2\n   Pixel size  = 24 bit ( True colors )\n"
       "   Windows 3.0 RGB type Bitmap data.\n\nNot supported type error\n" +
           std::string(kAbort)},
      {"compressed", BuildBmp(compressed), {"pic"}, std::string("Not supported type error\n") + kAbort},
      {"width 65535", BuildBmp(wide), {"pic"}, std::string(" The width of source file is too big.\n") + kAbort},
      {"pixels cut", BuildBmp(cut), {"pic"}, std::string("\n --- pre scaning bitmap.\n File read error\n") + kAbort},
      {"pixels cut with /I",
       BuildBmp(cut),
       {"/I", "pic"},
       "\n\n--- BMP file information ---\n filename = PIC.BMP\n"
       "   Width       = 3\n   Height      = 2\n   Pixel size  = 8 bit ( 256 colors )\n"
       "   Windows 3.0 RGB type Bitmap data.\n\n File read error\n" +
           std::string(kAbort)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteFile(dir / "pic.bmp", c.file);
    ExpectAbortLeavingNoFile(dir, RunZarn(dir, c.args), c.out);
  }
  ScopedTempDir dir;
  WriteFile(dir / "pic.bmp", BuildBmp(padless));
  const auto r = RunZarn(dir, {"pic"});
  // The warning is due because the bottom-left pixel is 4 and the background 0. With no pixel of
  // index 0 the box is the whole picture, and the cell stores its rows of 3 bytes without padding.
  EXPECT_EQ(r.out, Heading(kGs8, 0) + kWarning + kComplete) << r;
  EXPECT_EQ(ReadFile(dir / "pic.CEL"), Concat(GsCellHeader(8, 3, 2), {1, 2, 3, 4, 5, 6}));
}

// The box's rows stay inside the run: a file named like a work file beside
// the picture, a user's own or a link to one elsewhere, is never opened,
// whether the run converts or refuses, and no such file is left.
TEST(ZarnCliTest, FilesNamedLikeAWorkFileAreNeverTouched) {
  BmpPicture refused = MakeBmp8(3, 2, {1, 2, 3, 4, 5, 6});
  refused.truncateTo = BuildBmp(refused).size() - 2;
  const Bytes own = {'m', 'i', 'n', 'e'};
  for (const bool link : {false, true}) {
    for (const bool converts : {true, false}) {
      SCOPED_TRACE(::testing::Message() << (link ? "a link" : "a file") << (converts ? ", converted" : ", refused"));
      ScopedTempDir dir;
      ScopedTempDir elsewhere;
      WriteFile(dir / "pic.bmp", BuildBmp(converts ? SmallDoll() : refused));
      // In the link case pic.TMP is only a pointer and the user's bytes lie in the other
      // directory. Both cases compare the bytes at ownPath, because a write through the link would
      // change the target and leave the listing as it was.
      const std::string ownPath = link ? elsewhere / "target" : dir / "pic.TMP";
      WriteFile(ownPath, own);
      if (link) {
        ASSERT_EQ(::symlink(ownPath.c_str(), (dir / "pic.TMP").c_str()), 0);
      }
      const auto r = RunZarn(dir, {"pic"});
      EXPECT_EQ(r.exitStatus, converts ? 0 : 255) << r;
      EXPECT_EQ(ListDir(dir.path()),
                converts ? (Names{"pic.CEL", "pic.TMP", "pic.bmp"}) : (Names{"pic.TMP", "pic.bmp"}));
      EXPECT_EQ(ReadFile(ownPath), own);
      if (converts) {
        EXPECT_EQ(ReadFile(dir / "pic.CEL"), kSmallDollCell);
      }
    }
  }
}

// Today's editors write Windows headers of 52 to 124 bytes; their pictures
// convert as the 40-byte form's do, and a file that ends inside such a
// header is a read error.
TEST(ZarnCliTest, PicturesWithTheLongerWindowsHeaders) {
  for (const std::uint32_t headerSize : {52u, 56u, 108u, 124u}) {
    SCOPED_TRACE(headerSize);
    BmpPicture picture = SmallDoll();
    picture.headerSizeField = headerSize;
    ScopedTempDir dir;
    WriteFile(dir / "pic.bmp", BuildBmp(picture));
    auto r = RunZarn(dir, {"/I", "pic"});
    // The box runs from (1, 0) to (2, 1). The reported size counts a byte per pixel, 32 + 2 * 2 =
    // 36, while the 4-bit cell compared below has one byte per row.
    EXPECT_EQ(r.out,
              "\n\n--- BMP file information ---\n filename = PIC.BMP\n"
              "   Width       = 4\n   Height      = 2\n   Pixel size  = 4 bit ( 16 colors )\n"
              "   Windows 3.0 RGB type Bitmap data.\n\n" +
                  Heading(kGs4, 0, false) +
                  "--- CEL file information ---\n   ( 1, 0 )-( 2, 1 )\n     SIZE ( 2, 2 ) : 36\n" + kComplete)
        << r;
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(ReadFile(dir / "pic.CEL"), kSmallDollCell);

    // The file header takes 14 bytes, so this cuts the last byte of the longer header: for 52 the
    // file ends after 65 bytes. A reader that took only the first 40 header bytes would not notice
    // the cut at this point.
    picture.truncateTo = 14 + headerSize - 1;
    WriteFile(dir / "pic.bmp", BuildBmp(picture));
    r = RunZarn(dir, {"pic"});
    EXPECT_EQ(r.out, std::string("File read error\n") + kAbort) << r;
    EXPECT_EQ(r.exitStatus, 255);
  }
}

TEST(ZarnCliTest, BackgroundIndexIsTestedAgainstTheColourCount) {
  // Bottom-left pixel 15, the rest 1.
  std::vector<std::uint8_t> pixels = FilledPixels(3, 2, 1);
  // Column 0 of row 1, the bottom row, is the pixel the corner warning looks at.
  SetPixel(pixels, 3, 0, 1, 15);
  struct Case {
    int bits;
    const char* option;
    std::string out;  // empty: converted, with this heading
  };
  const std::string outOfRange = " Background color out of range error.\n";
  // 16 is out of range with 16 colours but valid with 256, where it draws the warning because the
  // corner is 15. 65551 is 65536 + 15 and acts as background 15, which equals the corner, so no
  // warning follows.
  const Case cases[] = {
      {4, "/C16",
       "\n --- pre scaning bitmap.\n Distination.CEL file is KiSS/GS : 4bit/pix. 16 color type.\n" + outOfRange +
           kAbort},
      {8, "/C-1",
       "\n --- pre scaning bitmap.\n Distination.CEL file is KiSS/GS : 8bit/pix. 256 color "
       "type.\n" +
           outOfRange + kAbort},
      {8, "/C16", Heading(kGs8, 16) + kWarning + kComplete},
      {4, "/C65551", Heading(kGs4, 15) + kComplete},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bits << " bits " << c.option);
    ScopedTempDir dir;
    WriteFile(dir / "pic.bmp", BuildBmp(c.bits == 4 ? MakeBmp4(3, 2, pixels) : MakeBmp8(3, 2, pixels)));
    const auto r = RunZarn(dir, {c.option, "pic"});
    // The expected text itself decides which checks apply: a row with the range error must leave
    // no cell, any other must leave one.
    if (c.out.find(outOfRange) != std::string::npos) {
      ExpectAbortLeavingNoFile(dir, r, c.out);
    } else {
      EXPECT_EQ(r.out, c.out) << r;
      EXPECT_EQ(r.exitStatus, 0);
      EXPECT_EQ(ListDir(dir.path()), (Names{"pic.CEL", "pic.bmp"}));
    }
  }
  // Background 15 on 4 bits: 15 becomes 0 and 1 stays.
  ScopedTempDir dir;
  WriteFile(dir / "pic.bmp", BuildBmp(MakeBmp4(3, 2, pixels)));
  ASSERT_EQ(RunZarn(dir, {"/C15", "pic"}).exitStatus, 0);
  // The top row 1 1 1 packs to 0x11 0x10 and the bottom row 15 1 1, with 15 turned into 0, to 0x01
  // 0x10. An odd width leaves the last low nibble of each row 0.
  EXPECT_EQ(ReadFile(dir / "pic.CEL"), Concat(GsCellHeader(4, 3, 2), {0x11, 0x10, 0x01, 0x10}));
}

// A picture whose box spans exactly `boxWidth` x `boxHeight` from the
// top-left corner, with a background bottom-left pixel (the picture is one
// column and row larger where needed so that corner stays background).
BmpPicture BoxPicture(int bits, int boxWidth, int boxHeight) {
  const int width = boxWidth + 1;
  const int height = boxHeight;
  std::vector<std::uint8_t> pixels = FilledPixels(width, height, 0);
  // These two pixels are the box's top-left and bottom-right corners, in columns 1 and boxWidth.
  // Column 0 stays background, so the box is exactly boxWidth wide and the bottom-left pixel draws
  // no warning.
  SetPixel(pixels, width, 1, 0, 1);
  SetPixel(pixels, width, boxWidth, boxHeight - 1, 1);
  return bits == 4 ? MakeBmp4(width, height, pixels) : MakeBmp8(width, height, pixels);
}

TEST(ZarnCliTest, CellSizeLimits) {
  const std::string v224Over = "KiSS v2.24 format does not suport over 640*400 size cell.\n";
  const std::string sizeOver = "CEL SIZE OVER error\n";
  struct Case {
    int bits;
    int boxWidth, boxHeight;
    const char* mode;
    std::string refusal;  // empty: written
    std::size_t cellSize;
  };
  // Each limit is tried at its last accepted size and one pixel beyond. At 640 x 400 the v2.24
  // cell has a 4-byte header and 320 bytes per row, two pixels to a byte; the KiSS/GS cells here
  // have 32 bytes and one byte per pixel.
  const Case cases[] = {
      {4, 640, 400, "/2", "", 4 + 320 * 400},
      {4, 641, 1, "/2", v224Over, 0},
      {4, 1, 401, "/2", v224Over, 0},
      {8, 641, 1, "/2", "", 32 + 641},  // 256 colours always give the KiSS/GS cell
      {8, 1280, 1280, "/8", "", 32 + 1280 * 1280},
      {8, 1281, 1, "/8", sizeOver, 0},
      {4, 1, 1281, "/4", sizeOver, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.boxWidth << "x" << c.boxHeight << " " << c.mode);
    ScopedTempDir dir;
    WriteFile(dir / "pic.bmp", BuildBmp(BoxPicture(c.bits, c.boxWidth, c.boxHeight)));
    const auto r = RunZarn(dir, {c.mode, "pic"});
    // The picture's depth goes before the mode: 8 bits give the 256-colour label even under /2.
    const char* label = c.bits == 8 ? kGs8 : (std::string(c.mode) == "/2" ? kV224 : kGs4);
    if (c.refusal.empty()) {
      EXPECT_EQ(r.out, Heading(label, 0) + kComplete) << r;
      EXPECT_EQ(r.exitStatus, 0);
      EXPECT_EQ(ReadFile(dir / "pic.CEL").size(), c.cellSize);
    } else {
      // The box is known only after the scan, so the heading is already printed when the size is
      // refused.
      ExpectAbortLeavingNoFile(dir, r, Heading(label, 0) + c.refusal + kAbort);
    }
  }
}

TEST(ZarnCliTest, SourceWidthLimit) {
  for (const int bits : {4, 8}) {
    for (const int width : {4096, 4097}) {
      SCOPED_TRACE(::testing::Message() << bits << " bits, width " << width);
      std::vector<std::uint8_t> pixels = FilledPixels(width, 2, 0);
      // Column 4095 is the last one of the widest accepted picture, so the scan has to reach the
      // very end of the row to find this pixel.
      SetPixel(pixels, width, 4095, 0, 3);
      ScopedTempDir dir;
      WriteFile(dir / "pic.bmp", BuildBmp(bits == 4 ? MakeBmp4(width, 2, pixels) : MakeBmp8(width, 2, pixels)));
      const auto r = RunZarn(dir, {"/F", "pic"});
      if (width == 4097) {
        ExpectAbortLeavingNoFile(dir, r, std::string(" The width of source file is too big.\n") + kAbort);
        continue;
      }
      EXPECT_EQ(r.out, Heading(bits == 4 ? kGs4 : kGs8, 0) + kComplete) << r;
      // The box is that single pixel, and /F records its column as offset 4095. At 4 bits index 3
      // sits in the high nibble, giving 0x30.
      EXPECT_EQ(ReadFile(dir / "pic.CEL"),
                Concat(GsCellHeader(bits, 1, 1, 4095, 0), {static_cast<std::uint8_t>(bits == 4 ? 0x30 : 3)}));
    }
  }
}

// The printed warning speaks of the left-top corner, but the pixel tested is the bottom-left one.
// A background pixel at the bottom left silences it, one at the top left does not. The warning
// does not stop the conversion.
TEST(ZarnCliTest, CornerWarningLooksAtTheBottomLeftPixel) {
  for (const bool bottomLeftIsBackground : {true, false}) {
    SCOPED_TRACE(bottomLeftIsBackground);
    std::vector<std::uint8_t> pixels = FilledPixels(3, 3, 2);
    SetPixel(pixels, 3, 0, bottomLeftIsBackground ? 2 : 0, 0);
    ScopedTempDir dir;
    WriteFile(dir / "pic.bmp", BuildBmp(MakeBmp4(3, 3, pixels)));
    const auto r = RunZarn(dir, {"pic"});
    EXPECT_EQ(r.out, Heading(kGs4, 0) + (bottomLeftIsBackground ? "" : kWarning) + kComplete) << r;
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(ListDir(dir.path()), (Names{"pic.CEL", "pic.bmp"}));
  }
}

TEST(ZarnCliTest, EmptyBoxStopsTheRun) {
  struct Case {
    const char* name;
    BmpPicture picture;
    Names args;
    std::string out;
  };
  // These pictures pass the header checks, so the heading is printed first and the reason follows
  // it. In the last case /C7 matches the corner, so there is no warning, and /F alone does not
  // save a picture without a box in the KiSS/GS form.
  const Case cases[] = {
      {"top-down",
       MakeBmp8(3, -2, FilledPixels(3, 2, 4)),
       {"pic"},
       Heading(kGs8, 0) + kWarning + " Top-down bitmap is not supported.\n" + kAbort},
      // No pixel data at all: the corner reads as 255 (high nibble 15).
      {"width 0", MakeBmp8(0, 3, {}), {"pic"}, Heading(kGs8, 0) + kWarning + " The source bitmap is empty.\n" + kAbort},
      {"height 0",
       MakeBmp4(4, 0, {}),
       {"/F", "/2", "pic"},
       Heading(kV224, 0) + kWarning + " The source bitmap is empty.\n" + kAbort},
      {"all background",
       MakeBmp4(4, 3, FilledPixels(4, 3, 7)),
       {"/C7", "/F", "pic"},
       Heading(kGs4, 7) + " No pixel differs from the background color.\n" + kAbort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteFile(dir / "pic.bmp", BuildBmp(c.picture));
    ExpectAbortLeavingNoFile(dir, RunZarn(dir, c.args), c.out);
  }
  // /F in the v2.24 form keeps the top-left corner: a 1 x 1 cell of index 0.
  ScopedTempDir dir;
  WriteFile(dir / "pic.bmp", BuildBmp(MakeBmp4(4, 3, FilledPixels(4, 3, 7))));
  const auto r = RunZarn(dir, {"/C7", "/F", "/2", "pic"});
  EXPECT_EQ(r.out, Heading(kV224, 7) + kComplete) << r;
  // Width 1 and height 1 as 16-bit numbers, low byte first, then one data byte: the background 7
  // is stored as index 0.
  EXPECT_EQ(ReadFile(dir / "pic.CEL"), (Bytes{1, 0, 1, 0, 0x00}));
}

TEST(ZarnCliTest, ExistingCellIsReplaced) {
  ScopedTempDir dir;
  WriteFile(dir / "doll.bmp", BuildBmp(SmallDoll()));
  // The old cell is far longer than the new one, so bytes left over from it would show in the
  // comparison below. The argument DOLL finds this entry without regard to case, and the entry
  // keeps its own spelling.
  WriteFile(dir / "doll.cel", Bytes(1000, 0xAB));
  const auto r = RunZarn(dir, {"DOLL"});
  EXPECT_EQ(r.out, Heading(kGs4, 0) + kComplete) << r;
  EXPECT_EQ(ListDir(dir.path()), (Names{"doll.bmp", "doll.cel"}));
  EXPECT_EQ(ReadFile(dir / "doll.cel"), kSmallDollCell);
}

TEST(ZarnCliTest, NamesTakenByDirectoriesCannotBeOpened) {
  {
    ScopedTempDir dir;
    WriteFile(dir / "pic.bmp", BuildBmp(SmallDoll()));
    // The directory holds the very name the cell needs. The run reports the open error after the
    // heading, and the directory must still be there afterwards.
    ASSERT_EQ(::mkdir((dir / "pic.CEL").c_str(), 0755), 0);
    const auto r = RunZarn(dir, {"pic"});
    EXPECT_EQ(r.out, Heading(kGs4, 0) + "File 'pic.CEL' open error\n" + kAbort) << r;
    EXPECT_EQ(r.exitStatus, 255);
    EXPECT_EQ(ListDir(dir.path()), (Names{"pic.CEL", "pic.bmp"}));
  }
  // A directory named like a work file is no concern of the run's.
  ScopedTempDir dir;
  WriteFile(dir / "pic.bmp", BuildBmp(SmallDoll()));
  ASSERT_EQ(::mkdir((dir / "pic.TMP").c_str(), 0755), 0);
  const auto r = RunZarn(dir, {"pic"});
  EXPECT_EQ(r.out, Heading(kGs4, 0) + kComplete) << r;
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(ListDir(dir.path()), (Names{"pic.CEL", "pic.TMP", "pic.bmp"}));
}

TEST(ZarnCliTest, CellThatCannotBeWrittenWholeLeavesTheOldOne) {
  // 64 x 64 at 8 bits: the cell of 32 + 4096 bytes does not fit the limit. Stream buffering lets the last bytes fail
  // only when the cell is closed. The cell is written beside its name, so a failure leaves the old cell whole, or no
  // cell where there was none, and no other file.
  std::vector<std::uint8_t> pixels = FilledPixels(64, 64, 1);
  // A background pixel at the bottom left keeps the warning out of the expected output. The other
  // pixels are 1, so the box is still the full 64 x 64.
  SetPixel(pixels, 64, 0, 63, 0);
  const Bytes oldCell = {0x02, 0x00, 0x01, 0x00, 0x12};
  // The whole cell is 4128 bytes. 4100 falls short by only the last 28, the case where the error
  // may appear no earlier than the close; 2000 stops it less than halfway.
  for (const long long limit : {4100LL, 2000LL}) {
    for (const bool hadCell : {false, true}) {
      SCOPED_TRACE(std::to_string(limit) + (hadCell ? " over an old cell" : ""));
      ScopedTempDir dir;
      WriteFile(dir / "pic.bmp", BuildBmp(MakeBmp8(64, 64, pixels)));
      if (hadCell) WriteFile(dir / "pic.CEL", oldCell);
      ::kiss::testing::RunOptions options;
      options.fileSizeLimit = limit;
      const auto r = RunZarn(dir, {"pic"}, options);
      EXPECT_EQ(r.out, Heading(kGs8, 0) + kConvertError + kAbort) << r;
      EXPECT_EQ(r.exitStatus, 255);
      if (hadCell) {
        // The exact listing also shows that the partly written file is gone, not only that the old
        // cell survived.
        EXPECT_EQ(ListDir(dir.path()), (Names{"pic.CEL", "pic.bmp"}));
        EXPECT_EQ(ReadFile(dir / "pic.CEL"), oldCell);
      } else {
        EXPECT_EQ(ListDir(dir.path()), (Names{"pic.bmp"}));
      }
    }
  }
}

}  // namespace
}  // namespace kiss::zarn_test
