// Whole-program runs of quim with piped answers: the dialogue, the messages
// byte for byte, the exit status and the palette file left on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/quim/quim_test_util.h"
#include "tests/support/bmp_builder.h"

namespace kiss::quim_test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Names = std::vector<std::string>;
using kiss::testing::BmpPicture;
using kiss::testing::DefaultPaletteEntry;
using kiss::testing::ListDir;
using kiss::testing::MakeBmp4;
using kiss::testing::MakeBmp8;
using kiss::testing::ReadFile;
using kiss::testing::Rgb;
using kiss::testing::RunResult;
using kiss::testing::ScopedTempDir;

// googletest builds a new fixture object for each test, so `dir_` is not shared between tests.
// Within one test it is: a palette left by one run is met by the next. Tests that run a table of
// cases therefore use a directory per case, remove the palette, or expect no palette at all.
class QuimTest : public ::testing::Test {
 protected:
  void Picture(const std::string& name, const BmpPicture& bmp) {
    kiss::testing::WriteFile(dir_ / name, kiss::testing::BuildBmp(bmp));
  }
  RunResult Run(const std::vector<std::string>& args, const std::string& input,
                kiss::testing::RunOptions options = {}) {
    return RunQuim(dir_, args, input, options);
  }
  ScopedTempDir dir_;
};

// The palette file bytes as a reader expects them: header, then per colour
// the 12-bit form (high nibbles: red and blue in byte 0, green in byte 1).
Bytes GsPalette12(const std::vector<std::vector<Rgb>>& sets) {
  // The colour count is stored low byte first in bytes 8 and 9, the number of sets in byte 10. The
  // count is taken from the first set, so `sets` must not be empty and its sets must be of one
  // length.
  Bytes bytes = {'K',
                 'i',
                 'S',
                 'S',
                 0x10,
                 12,
                 0,
                 0,
                 static_cast<std::uint8_t>(sets[0].size()),
                 static_cast<std::uint8_t>(sets[0].size() >> 8),
                 static_cast<std::uint8_t>(sets.size()),
                 0};
  // Pads the 12 bytes above to the 32-byte header; the colours start at offset 32.
  bytes.resize(32, 0);
  for (const auto& set : sets) {
    for (const Rgb& c : set) {
      // The low four bits of each component are lost: red FF, green 80, blue 0F becomes the bytes
      // F0 08.
      bytes.push_back(static_cast<std::uint8_t>((c[0] & 0xF0) | (c[2] >> 4)));
      bytes.push_back(static_cast<std::uint8_t>(c[1] >> 4));
    }
  }
  return bytes;
}

std::vector<Rgb> DefaultColours(int count) {
  std::vector<Rgb> colours;
  for (int i = 0; i < count; ++i) colours.push_back(DefaultPaletteEntry(i));
  return colours;
}

// Typed extensions are replaced: doll.pal becomes DOLL.KCF and boy.pcx finds Boy.BMP, whatever the
// case of the name on disk. The corner of girl.bmp is already 3, as /C3 asks, so only the second
// picture brings a warning.
TEST_F(QuimTest, FullDialogueWritesBothSetsWithTheBackgroundExchanged) {
  Picture("girl.bmp", MakeBmp4(2, 1, {3, 1}));
  BmpPicture boy = MakeBmp4(1, 1, {0});
  for (int i = 0; i < 16; ++i) {
    // In the 12-bit form red stays F and blue 0 for all 16 entries, so green alone tells them
    // apart: entry 3 is (252, 48, 15) and is stored as F0 03. A wrong exchange therefore shows in
    // the file.
    boy.palette.push_back({static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 16), 0x0F});
  }
  Picture("Boy.BMP", boy);
  const RunResult r = Run({"/C3"}, "doll.pal\ngirl\nboy.pcx\n\n");
  EXPECT_EQ(r.exitStatus, 0) << r;
  EXPECT_EQ(r.out, kBanner + kDestinationPrompt + SourcePrompt(0) + Report("GIRL.BMP") + ModeLine(16, kMode12) +
                       SourcePrompt(1) + Report("BOY.BMP") + CornerWarning(0, 3) + SourcePrompt(2) +
                       " Background color is 3.\n" + Summary("DOLL.KCF", 2));
  // The expected names stand in byte order, capitals before small letters, and the comparison
  // depends on that order.
  EXPECT_EQ(ListDir(dir_.path()), (Names{"Boy.BMP", "DOLL.KCF", "girl.bmp"}));
  std::vector<std::vector<Rgb>> sets = {DefaultColours(16), boy.palette};
  // The exchange is made in every set, also in that of Boy.BMP, whose corner is not the chosen
  // background.
  for (auto& set : sets) std::swap(set[0], set[3]);
  EXPECT_EQ(ReadFile(dir_ / "DOLL.KCF"), GsPalette12(sets));
}

// quim reads a picture's colour table and its corner pixel, nothing more: a
// picture cut right after that pixel (which zarn refuses) gives the same
// run and palette as the whole one.
TEST_F(QuimTest, PictureCutAfterItsCornerPixelIsStillAccepted) {
  const BmpPicture whole = MakeBmp8(4, 4, std::vector<std::uint8_t>(16, 2));
  // Four 8-bit pixels fill a BMP row without padding, so the 4 by 4 pixels are exactly the last 16
  // bytes of the file. Another width would need its padding counted here.
  const std::size_t pixelOffset = kiss::testing::BuildBmp(whole).size() - 16;
  BmpPicture cut = whole;
  cut.truncateTo = pixelOffset + 1;
  Picture("whole.bmp", whole);
  Picture("cut.bmp", cut);
  const RunResult fromWhole = Run({}, "a\nwhole\n\n");
  // A second destination name keeps the first palette for comparison and avoids the overwrite
  // question.
  const RunResult fromCut = Run({}, "b\ncut\n\n");
  EXPECT_EQ(fromCut.exitStatus, 0) << fromCut;
  EXPECT_EQ(fromWhole.exitStatus, 0) << fromWhole;
  std::string expected = fromWhole.out;
  // Each name is replaced once, so this holds only while the output mentions it once. The lengths
  // 9 and 5 are those of WHOLE.BMP and A.KCF and must change with them.
  expected.replace(expected.find("WHOLE.BMP"), 9, "CUT.BMP");
  expected.replace(expected.find("A.KCF"), 5, "B.KCF");
  EXPECT_EQ(fromCut.out, expected);
  EXPECT_EQ(ReadFile(dir_ / "B.KCF"), ReadFile(dir_ / "A.KCF"));
}

// The colour table of a picture with a longer Windows header, as today's
// editors write, starts right after that header.
TEST_F(QuimTest, PicturesWithTheLongerWindowsHeaders) {
  std::vector<Rgb> colours;
  for (int i = 0; i < 16; ++i) {
    // Red rises by one high nibble per entry, which makes every entry distinct in the palette
    // file: entry 1 is (16, 254, 128) and is stored as 18 0F. A table read from the wrong offset
    // would not match.
    colours.push_back({static_cast<std::uint8_t>(i * 16), static_cast<std::uint8_t>(255 - i), 0x80});
  }
  for (const std::uint32_t headerSize : {52u, 56u, 108u, 124u}) {
    SCOPED_TRACE(headerSize);
    BmpPicture picture = MakeBmp4(2, 1, {5, 1});
    picture.headerSizeField = headerSize;
    picture.palette = colours;
    // The palette of the run before has to go: if OUT.KCF existed, quim would ask about
    // overwriting and take the line "pic" as a no.
    Picture("pic.bmp", picture);
    ::unlink((dir_ / "OUT.KCF").c_str());
    RunResult r = Run({}, "out\npic\n\n");
    EXPECT_EQ(r.exitStatus, 0) << r;
    // The corner is 5 while the background is 0 by default. That gives a warning but no exchange,
    // so the palette is expected in the picture's own order.
    EXPECT_EQ(r.out, kBanner + kDestinationPrompt + SourcePrompt(0) + Report("PIC.BMP") + ModeLine(16, kMode12) +
                         CornerWarning(5, 0) + SourcePrompt(1) + Summary("OUT.KCF", 1));
    EXPECT_EQ(ReadFile(dir_ / "OUT.KCF"), GsPalette12({colours}));

    // One byte short of the 14-byte file header plus the Windows header, for example 65 bytes when
    // the header has 52. The file still starts as a BMP, so the failure is a read error and not
    // "Not BMP File error", and it ends the run.
    picture.truncateTo = 14 + headerSize - 1;
    Picture("pic.bmp", picture);
    ::unlink((dir_ / "OUT.KCF").c_str());
    r = Run({}, "out\npic\n\n");
    EXPECT_EQ(r.exitStatus, 255) << r;
    EXPECT_EQ(r.out, kBanner + kDestinationPrompt + SourcePrompt(0) + "File read error\n" + kUsage);
  }
}

// The mode depends on the option and on the colour count of the first picture together: /2 gives
// the 12-bit form for 256 colours but another mode for 16. The sizes are the 32-byte header plus
// three or two bytes per colour, so 800, 544 and 80 bytes; the last mode has a fixed 320.
TEST_F(QuimTest, ModesFollowOptionsAndTheFirstPicture) {
  struct Case {
    std::vector<std::string> args;
    bool colors256;
    std::string modeWord;
    std::size_t size;
  };
  const Case cases[] = {
      {{}, true, kMode24, 32 + 256 * 3},
      {{"/2"}, true, kMode12, 32 + 256 * 2},
      {{"-8"}, false, kMode24, 32 + 16 * 3},
      {{"/2"}, false, kModeV224, 320},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "no options" : c.args[0]);
    // Every case writes OUT.KCF, so each needs a directory where it does not exist yet.
    ScopedTempDir dir;
    kiss::testing::WriteFile(dir / "p.bmp",
                             kiss::testing::BuildBmp(c.colors256 ? MakeBmp8(1, 1, {0}) : MakeBmp4(1, 1, {0})));
    const RunResult r = RunQuim(dir, c.args, "out\np\n\n");
    EXPECT_EQ(r.exitStatus, 0) << r;
    EXPECT_EQ(r.out, kBanner + kDestinationPrompt + SourcePrompt(0) + Report("P.BMP", c.colors256 ? "256" : "16") +
                         ModeLine(c.colors256 ? 256 : 16, c.modeWord) + SourcePrompt(1) + Summary("OUT.KCF", 1));
    const Bytes file = ReadFile(dir / "OUT.KCF");
    // Must be an ASSERT, since the loop below indexes the file up to this size.
    ASSERT_EQ(file.size(), c.size);
    // This form has no 32-byte header: a set of 16 colours at two bytes each is 32 bytes, and ten
    // of them fill the file. Byte 32 is compared with byte 0, byte 319 with byte 31.
    if (c.size == 320) {
      // One set, repeated ten times.
      for (std::size_t i = 32; i < 320; ++i) ASSERT_EQ(file[i], file[i % 32]) << i;
    }
  }
}

// Typed names are capitalised a single-byte letter at a time: the second
// byte of a Shift-JIS pair (83 61 is not 83 41) is never folded, so it
// neither finds the other character's picture nor renames the palette.
TEST_F(QuimTest, ShiftJisSecondBytesAreNeverFoldedAsLetters) {
  KISS_SKIP_UNDER_WINE("wine shows host names through UTF-8, in which a Shift-JIS pair is no character");
  // The two names differ only in their second byte, 41 or 61, which as single bytes would be A and
  // a. The pictures are alike, so only the reported name shows which one was opened.
  Picture("\x83\x41.BMP", MakeBmp4(1, 1, {0}));
  Picture("\x83\x61.bmp", MakeBmp4(1, 1, {0}));
  // A hex escape takes in all hex digits that follow, so the text after \x61 must not begin with a
  // digit or a letter from a to f. Here p, and P below, end the escape.
  const RunResult r = Run({}, "\x83\x61pal\n\x83\x61\n\n");
  EXPECT_EQ(r.exitStatus, 0) << r;
  EXPECT_EQ(r.out, kBanner + kDestinationPrompt + SourcePrompt(0) + Report("\x83\x61.BMP") + ModeLine(16, kMode12) +
                       SourcePrompt(1) + Summary("\x83\x61PAL.KCF", 1));
  EXPECT_EQ(ListDir(dir_.path()), (Names{"\x83\x41.BMP", "\x83\x61.bmp", "\x83\x61PAL.KCF"}));
  const RunResult missing = Run({"/t"}, "\x83\x62\n");
  // With /t there is no destination prompt, so the message must start right after the banner and
  // the first source prompt. Only its position is checked; the input ends there and what follows
  // does not matter.
  EXPECT_EQ(missing.out.find(NotFound("\x83\x62.BMP")), kBanner.size() + SourcePrompt(0).size()) << missing;
}

// With /t the first line typed is already a source name. A missing picture is asked for again
// under the same number, and the first accepted one ends the run, with status 255 although nothing
// failed.
TEST_F(QuimTest, TestOnlyReportsTheCornerAndWritesNothing) {
  Picture("pic.bmp", MakeBmp4(2, 1, {7, 1}));
  // 99 is beyond the 16 colours of the picture, yet no range error is expected: the corner 7 is
  // reported in its place.
  const RunResult r = Run({"/C99", "/t"}, "nothere\npic\n");
  EXPECT_EQ(r.exitStatus, 255) << r;
  EXPECT_EQ(r.out, kBanner + SourcePrompt(0) + NotFound("NOTHERE.BMP") + SourcePrompt(0) + Report("PIC.BMP") +
                       ModeLine(16, kMode12) + " Background color will be .... 7 \n Please try again with  /C7\n" +
                       kUsage);
  EXPECT_EQ(ListDir(dir_.path()), (Names{"pic.bmp"}));
}

// /TC puts the first picture's corner, 7, in place of the 2 given by /C2. The first picture thus
// brings no warning, the second is measured against 7, and colours 0 and 7 are exchanged in both
// sets.
TEST_F(QuimTest, TestAndCreateAdoptsTheFirstCorner) {
  Picture("p1.bmp", MakeBmp4(1, 1, {7}));
  Picture("p2.bmp", MakeBmp4(1, 1, {3}));
  const RunResult r = Run({"/C2", "/TC"}, "out\np1\np2\n\n");
  EXPECT_EQ(r.exitStatus, 0) << r;
  EXPECT_EQ(r.out, kBanner + kDestinationPrompt + SourcePrompt(0) + Report("P1.BMP") + ModeLine(16, kMode12) +
                       SourcePrompt(1) + Report("P2.BMP") + CornerWarning(3, 7) + SourcePrompt(2) +
                       " Background color is 7.\n" + Summary("OUT.KCF", 2) + BackgroundSummary(7));
  std::vector<std::vector<Rgb>> sets = {DefaultColours(16), DefaultColours(16)};
  for (auto& set : sets) std::swap(set[0], set[7]);
  EXPECT_EQ(ReadFile(dir_ / "OUT.KCF"), GsPalette12(sets));
}

// The whole line after the question is the answer, and only its first non-blank byte counts, in
// either case. In "doll\ngirl\ny" the line "girl" is therefore the no, and the y after it comes
// too late.
TEST_F(QuimTest, OverwriteQuestion) {
  struct Case {
    std::string input;
    bool written;
  };
  const Case cases[] = {
      {"doll\ny\ngirl\n\n", true},
      {"doll\nYES\ngirl\n\n", true},
      {"doll\nn\ngirl\n\n", false},
      {"doll\n \ty\r\ngirl\n\n", true},  // the answer is the line's first non-blank byte
      {"doll\ngirl\ny\n\n", false},      // a name holding no y is no answer, nor its pictures
      {"doll\nbody\ngirl\n\n", false},   // nor is the y inside a name
      {"doll\n", false},                 // end of input counts as no
      {"doll\nabc\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    // A yes replaces doll.kcf, so every case starts from its own old file.
    ScopedTempDir dir;
    kiss::testing::WriteFile(dir / "doll.kcf", "old");
    kiss::testing::WriteFile(dir / "girl.bmp", kiss::testing::BuildBmp(MakeBmp4(1, 1, {0})));
    const RunResult r = RunQuim(dir, {}, c.input);
    const std::string asked = kBanner + kDestinationPrompt + Overwrite("DOLL.KCF");
    if (c.written) {
      EXPECT_EQ(r.exitStatus, 0) << r;
      EXPECT_EQ(r.out, asked + SourcePrompt(0) + Report("GIRL.BMP") + ModeLine(16, kMode12) + SourcePrompt(1) +
                           Summary("DOLL.KCF", 1));
      // 32 bytes of header and 16 colours at two bytes each, against the three bytes of "old".
      EXPECT_EQ(ReadFile(dir / "doll.kcf").size(), 64u);
    } else {
      EXPECT_EQ(r.exitStatus, 255) << r;
      EXPECT_EQ(r.out, asked + kAbort + kUsage);
      EXPECT_EQ(kiss::testing::ReadTextFile(dir / "doll.kcf"), "old");
    }
    // The existing file is replaced under its own name, never beside it.
    EXPECT_EQ(ListDir(dir.path()), (Names{"doll.kcf", "girl.bmp"}));
  }
}

TEST_F(QuimTest, OverwriteQuestionForAHiddenDestination) {
  // An empty answer, or one of a dot and an extension only, builds ".KCF".
  struct Case {
    std::string existing;  // the file already there
    std::string input;
    bool asked;
    bool written;
  };
  // The question appears only when a file of that name exists, in any case of letters, as .kcf in
  // the second row shows. In the last row nothing exists, so "girl" is read as the first source
  // and not as an answer.
  const Case cases[] = {
      {".KCF", "\nn\ngirl\n\n", true, false},
      {".kcf", ".pal\nn\ngirl\n\n", true, false},
      {".KCF", "\ny\ngirl\n\n", true, true},
      {"", "\ngirl\n\n", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.existing + " " + c.input);
    ScopedTempDir dir;
    if (!c.existing.empty()) kiss::testing::WriteFile(dir / c.existing, "old");
    kiss::testing::WriteFile(dir / "girl.bmp", kiss::testing::BuildBmp(MakeBmp4(1, 1, {0})));
    const RunResult r = RunQuim(dir, {}, c.input);
    const std::string asked = kBanner + kDestinationPrompt + (c.asked ? Overwrite(".KCF") : "");
    // The name expected on disk afterwards: an existing file keeps its spelling, a new one is
    // created as .KCF.
    const std::string name = c.existing.empty() ? ".KCF" : c.existing;
    if (c.written) {
      EXPECT_EQ(r.exitStatus, 0) << r;
      EXPECT_EQ(r.out, asked + SourcePrompt(0) + Report("GIRL.BMP") + ModeLine(16, kMode12) + SourcePrompt(1) +
                           Summary(".KCF", 1));
      EXPECT_EQ(ReadFile(dir / name).size(), 64u);
    } else {
      EXPECT_EQ(r.exitStatus, 255) << r;
      EXPECT_EQ(r.out, asked + kAbort + kUsage);
      EXPECT_EQ(kiss::testing::ReadTextFile(dir / name), "old");
    }
    EXPECT_EQ(ListDir(dir.path()), (Names{name, "girl.bmp"}));
  }
}

// An empty line or the end of input finishes the list of sources only once a picture has been
// accepted. At the first source prompt both abort, and so does the end of input at the destination
// prompt. Whatever follows the empty line, "girl" in the third case, is not used.
TEST_F(QuimTest, EndOfInputOrEmptyLineAtEachPrompt) {
  Picture("girl.bmp", MakeBmp4(1, 1, {0}));
  const std::string first = kBanner + kDestinationPrompt;
  const std::string aborted = kAbort + kUsage;
  struct Case {
    std::string input;
    int status;
    std::string out;
  };
  const Case cases[] = {
      {"", 255, first + aborted},
      {"doll\n", 255, first + SourcePrompt(0) + aborted},
      {"doll\n\ngirl\n", 255, first + SourcePrompt(0) + aborted},
      // A last line without a line feed still counts.
      {"doll\ngirl", 0,
       first + SourcePrompt(0) + Report("GIRL.BMP") + ModeLine(16, kMode12) + SourcePrompt(1) + Summary("DOLL.KCF", 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const RunResult r = Run({}, c.input);
    EXPECT_EQ(r.exitStatus, c.status) << r;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(ListDir(dir_.path()), c.status == 0 ? (Names{"DOLL.KCF", "girl.bmp"}) : (Names{"girl.bmp"}));
    // The cases share `dir_`, and a palette left here would bring the overwrite question into any
    // case added after this one.
    if (c.status == 0) ::unlink((dir_ / "DOLL.KCF").c_str());
  }
}

// Ten sets is the limit: after the tenth picture the palette is written without an eleventh
// prompt. The mode line comes once, after the first picture, which settles the mode for the
// others.
TEST_F(QuimTest, TenPicturesEndTheDialogue) {
  Picture("p.bmp", MakeBmp8(1, 1, {0}));
  std::string input = "out\n";
  std::string expected = kBanner + kDestinationPrompt;
  for (int i = 0; i < 10; ++i) {
    input += "p\n";
    expected += SourcePrompt(i) + Report("P.BMP", "256");
    if (i == 0) expected += ModeLine(256, kMode24);
  }
  // Were this line read as a source, a prompt and a message about a missing EXTRA.BMP would appear
  // in the output.
  input += "extra\n\n";
  const RunResult r = Run({}, input);
  EXPECT_EQ(r.exitStatus, 0) << r;
  EXPECT_EQ(r.out, expected + Summary("OUT.KCF", 10));
  const Bytes file = ReadFile(dir_ / "OUT.KCF");
  // 32 + 10 * 256 * 3 = 7712. Byte 10 of the header holds the number of sets, as in GsPalette12.
  ASSERT_EQ(file.size(), 7712u);
  EXPECT_EQ(file[10], 10);
}

TEST_F(QuimTest, MissingAndRejectedPicturesKeepThePromptNumber) {
  Picture("p24.bmp", [] {
    BmpPicture bmp = MakeBmp8(1, 1, {0});
    // Only the bit count in the header is changed; the rest stays an 8-bit picture. That is enough
    // for the "True" label and the refusal.
    bmp.bitCount = 24;
    return bmp;
  }());
  Picture("p16.bmp", MakeBmp4(1, 1, {0}));
  Picture("p256.bmp", MakeBmp8(1, 1, {0}));
  // A directory with a fitting name must be treated like a missing picture.
  ASSERT_EQ(::mkdir((dir_ / "dir.bmp").c_str(), 0755), 0);
  // The order matters. p24 is refused before any mode is chosen, so prompt 0 comes again and the
  // mode line waits for p16. That picture fixes 16 colours, which is why p256 is refused after it
  // although it is accepted as a first picture elsewhere.
  const RunResult r = Run({}, "out\np24\np16\ndir\np256\nmissing.bmp\np2?\n\n");
  EXPECT_EQ(r.exitStatus, 0) << r;
  EXPECT_EQ(r.out, kBanner + kDestinationPrompt + SourcePrompt(0) + Report("P24.BMP", "True") +
                       "Not supported type error\n" + SourcePrompt(0) + Report("P16.BMP") + ModeLine(16, kMode12) +
                       SourcePrompt(1) + NotFound("DIR.BMP") + SourcePrompt(1) + Report("P256.BMP", "256") +
                       " Not same color. Source file must be 16 color.\n" + SourcePrompt(1) + NotFound("MISSING.BMP") +
                       SourcePrompt(1) +
                       // A typed wildcard names no file, though it matches p24.bmp.
                       NotFound("P2?.BMP") + SourcePrompt(1) + Summary("OUT.KCF", 1));
  // The size of a single 16-colour set, so no refused picture has added one.
  EXPECT_EQ(ReadFile(dir_ / "OUT.KCF").size(), 64u);
}

// Unlike a missing or unsupported picture, these failures do not lead to another prompt. The
// background can be checked only against a colour count, so its error follows the mode line; 16 is
// the first index past a 16-colour picture's range of 0 to 15.
TEST_F(QuimTest, FailedPictureEndsTheRunWithTheUsageText) {
  kiss::testing::WriteFile(dir_ / "text.bmp", "not a picture at all");
  Picture("p.bmp", MakeBmp4(1, 1, {0}));
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string after;
  };
  const Case cases[] = {
      {{}, "out\ntext\n", "Not BMP File error\n"},
      {{"/C16"}, "out\np\n", Report("P.BMP") + ModeLine(16, kMode12) + " Background color out of range error.\n"},
      {{"/C-1"}, "out\np\n", Report("P.BMP") + ModeLine(16, kMode12) + " Background color out of range error.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const RunResult r = Run(c.args, c.input);
    EXPECT_EQ(r.exitStatus, 255) << r;
    EXPECT_EQ(r.out, kBanner + kDestinationPrompt + SourcePrompt(0) + c.after + kUsage);
    // No case may leave a palette, which is also what lets them all share `dir_`.
    EXPECT_EQ(ListDir(dir_.path()), (Names{"p.bmp", "text.bmp"}));
  }
}

// Options are refused before the dialogue starts: neither the banner nor a prompt is printed, and
// the waiting input changes nothing. A bare slash is refused too.
TEST_F(QuimTest, BadOptionPrintsOnlyTheUsage) {
  // The first element spells out its type, from which the type of the whole list is deduced; the
  // plain braces after it could not supply one.
  for (const auto& args : {std::vector<std::string>{"/X"}, {"/4", "-", "/T"}, {"/"}}) {
    SCOPED_TRACE(args[0]);
    const RunResult r = Run(args, "out\n");
    EXPECT_EQ(r.exitStatus, 255) << r;
    EXPECT_EQ(r.out, kAbort + kUsage);
  }
}

TEST_F(QuimTest, LongTypedLines) {
  Picture("girl.bmp", MakeBmp4(1, 1, {0}));
  // A line of 10,000 characters: the name is built from its start and the
  // rest of the line is not taken for the next answer.
  RunResult r = Run({}, std::string(10000, 'a') + "\ngirl\n\n");
  EXPECT_EQ(r.exitStatus, 0) << r;
  // Eight letters of the 10,000 are left as the base name. If the rest were read as further
  // answers, GIRL.BMP would not be the first source reported.
  EXPECT_EQ(r.out, kBanner + kDestinationPrompt + SourcePrompt(0) + Report("GIRL.BMP") + ModeLine(16, kMode12) +
                       SourcePrompt(1) + Summary("AAAAAAAA.KCF", 1));
  EXPECT_EQ(ListDir(dir_.path()), (Names{"AAAAAAAA.KCF", "girl.bmp"}));

  // The longest name the rules build, 80 characters, printed whole: a cut
  // directory gets its separator back. That directory does not exist.
  const std::string built = "C:" + std::string(65, 'D') + "\\LONGNAME.KCF";
  // 2 for the drive, 65 for the directory, 1 for the backslash and 12 for LONGNAME.KCF.
  ASSERT_EQ(built.size(), 80u);
  // The typed directory part has 2 + 66 + 1 = 69 characters and the built one 68, so one d gives
  // way to the separator. The open error appears only after the sources have been entered, because
  // the palette is opened at the end of the dialogue.
  r = Run({}, "c:" + std::string(66, 'd') + "\\longname.pal\ngirl\n\n");
  EXPECT_EQ(r.exitStatus, 255) << r;
  EXPECT_EQ(r.out, kBanner + kDestinationPrompt + SourcePrompt(0) + Report("GIRL.BMP") + ModeLine(16, kMode12) +
                       SourcePrompt(1) + "File '" + built + "' open error\n" + kAbort + kUsage);
}

TEST_F(QuimTest, DiskFullWhileWritingAborts) {
  Picture("girl.bmp", MakeBmp4(1, 1, {0}));
  kiss::testing::RunOptions options;
  // The limit lies between the 32-byte header and the full size, so the header alone would fit but
  // the colours do not.
  options.fileSizeLimit = 40;  // the palette needs 64 bytes
  const RunResult r = Run({"/C1"}, "doll\ngirl\n\n", options);
  EXPECT_EQ(r.exitStatus, 255) << r;
  EXPECT_EQ(r.out, kBanner + kDestinationPrompt + SourcePrompt(0) + Report("GIRL.BMP") + ModeLine(16, kMode12) +
                       CornerWarning(0, 1) + SourcePrompt(1) +
                       " Background color is 1.\nFile 'DOLL.KCF' write error\n" + kAbort + kUsage);
  // After the write error no partial DOLL.KCF may remain, which a later run would otherwise ask
  // about as an existing palette.
  EXPECT_EQ(ListDir(dir_.path()), (Names{"girl.bmp"}));
}

}  // namespace
}  // namespace kiss::quim_test
