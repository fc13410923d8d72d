/*
 * Drives ReadSourceSet with small bitmaps built on disk and checks its return value, its exact
 * printed text and the RunState it leaves behind. The fixture writes a picture, reads it under an
 * output capture and hands back result and text together. The state lives as long as one test, so
 * successive reads act like successive pictures of one run; loops over independent cases reset it
 * first.
 */
#include "palconv/palette_store.h"

#include <gtest/gtest.h>

#include <string>

#include "common/console.h"
#include "common/file_names.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/temp_dir.h"

namespace kiss::palconv {
namespace {

using kiss::testing::BmpPicture;
using kiss::testing::MakeBmp4;
using kiss::testing::MakeBmp8;

struct Outcome {
  int result;
  std::string text;
};

class ReadSourceSetTest : public ::testing::Test {
 protected:
  // Writes `bmp` as NAME.BMP in the scratch directory and reads it.
  Outcome Read(const BmpPicture& bmp, std::int16_t setNumber, const std::string& name = "PIC") {
    const std::string path = dir_ / (name + ".BMP");
    kiss::testing::WriteFile(path, kiss::testing::BuildBmp(bmp));
    // Capturing starts just before the call, so the text holds the output of this one picture even
    // when a test reads several.
    ScopedOutputCapture capture;
    const int result = ReadSourceSet(state_, path, setNumber);
    return {result, capture.text()};
  }
  // The expected path is upper-cased whole, directory included, because ReadSourceSet folds the
  // full name before printing it. Of the four spaces before the kind, one ends kReportColors and
  // three begin kReportKind.
  std::string Report(const std::string& name, const char* colors, const char* kind) {
    return "\n Filename = " + ToUpperAscii(dir_ / (name + ".BMP")) + "\n   " + colors + " colors    " + kind +
           " type Bitmap data.\n\n";
  }
  const std::uint8_t* Entry(std::size_t index) { return state_.store.Entry(index); }

  kiss::testing::ScopedTempDir dir_;
  RunState state_;
};

// A given mode is kept except for 2 with 256 colours, which becomes 4; an absent mode becomes 8
// for 256 colours and 4 for 16.
TEST_F(ReadSourceSetTest, FirstPictureCompletesTheOutputMode) {
  struct Case {
    std::int16_t given;
    bool colors256;
    std::int16_t completed;
    const char* modeWord;
  };
  const Case cases[] = {
      {0, true, 8, "/GS : extend 8bit/color ( 16M color) palette"},
      {2, true, 4, "/GS : normal 4bit/color (4096 color) palette"},
      {4, true, 4, "/GS : normal 4bit/color (4096 color) palette"},
      {8, true, 8, "/GS : extend 8bit/color ( 16M color) palette"},
      {0, false, 4, "/GS : normal 4bit/color (4096 color) palette"},
      {2, false, 2, " v2.24 compatible 4bit/color mode"},
      {4, false, 4, "/GS : normal 4bit/color (4096 color) palette"},
      {8, false, 8, "/GS : extend 8bit/color ( 16M color) palette"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.given << (c.colors256 ? " 256" : " 16"));
    // Without a new state the sets would pile up in the store: nextFree would be 1536 after the
    // second case instead of 768.
    state_ = RunState{};
    state_.outputMode = c.given;
    const Outcome outcome = Read(c.colors256 ? MakeBmp8(1, 1, {0}) : MakeBmp4(1, 1, {0}), 0);
    EXPECT_EQ(outcome.result, kSetAccepted);
    const char* count = c.colors256 ? "256" : "16";
    EXPECT_EQ(outcome.text, Report("PIC", count, "Windows 3.0 RGB") + " Distination .CNF file is " + count +
                                " color\n    KiSS" + c.modeWord + " type.\n");
    EXPECT_EQ(state_.outputMode, c.completed);
    EXPECT_EQ(state_.store.colorCount, c.colors256 ? 256 : 16);
    EXPECT_EQ(state_.store.nextFree, (c.colors256 ? 256 : 16) * 3);
  }
}

TEST_F(ReadSourceSetTest, WindowsTableIsStoredAsRedGreenBlue) {
  BmpPicture bmp = MakeBmp4(2, 1, {0, 0});
  // A bitmap file holds blue, green, red and a fourth byte, so the first entry lies on disk as 33
  // 22 11 and must be turned round when stored.
  bmp.palette = {{0x11, 0x22, 0x33}, {0xA0, 0xB0, 0xC0}};  // given as red, green, blue
  ASSERT_EQ(Read(bmp, 0).result, kSetAccepted);
  EXPECT_EQ(Entry(0)[0], 0x11);
  EXPECT_EQ(Entry(0)[1], 0x22);
  EXPECT_EQ(Entry(0)[2], 0x33);
  // Entry 1 also proves the four-byte step: with a step of three, its last byte would come from
  // the fourth byte of entry 0.
  EXPECT_EQ(Entry(1)[2], 0xC0);
}

TEST_F(ReadSourceSetTest, Os2TableHasThreeByteEntries) {
  // The first pixel is index 10, the high nibble of the first pixel byte, and becomes the
  // background index below. No corner warning is expected, since the index is adopted before the
  // comparison.
  BmpPicture bmp = MakeBmp4(2, 1, {0x0A, 0});
  bmp.header = BmpPicture::Header::kOs2_12;
  bmp.palette = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  state_.testState = TestState::kTestAndCreate;
  const Outcome outcome = Read(bmp, 0);
  EXPECT_EQ(outcome.result, kSetAccepted);
  EXPECT_EQ(outcome.text, Report("PIC", "16", "OS/2 compatible") +
                              " Distination .CNF file is 16 color\n    KiSS/GS : normal "
                              "4bit/color (4096 color) palette type.\n");
  EXPECT_EQ(std::vector<std::uint8_t>(Entry(0), Entry(3)), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(state_.backgroundIndex, 10);
  EXPECT_EQ(state_.testState, TestState::kAdopted);
}

TEST_F(ReadSourceSetTest, LaterPictureOfOtherColourCountIsRejected) {
  ASSERT_EQ(Read(MakeBmp4(1, 1, {0}), 0).result, kSetAccepted);
  const Outcome outcome = Read(MakeBmp8(1, 1, {0}), 1, "SECOND");
  EXPECT_EQ(outcome.result, kSetRejected);
  EXPECT_EQ(outcome.text,
            Report("SECOND", "256", "Windows 3.0 RGB") + " Not same color. Source file must be 16 color.\n");
  // The colour count is compared before the table is read, so the store still ends at the first
  // picture's 48 bytes and set number 1 can be tried again.
  EXPECT_EQ(state_.store.nextFree, 16 * 3);
  EXPECT_EQ(state_.outputMode, 4);
}

TEST_F(ReadSourceSetTest, UnsupportedFirstPictureFixesNothing) {
  BmpPicture bmp = MakeBmp8(1, 1, {0});
  // Only the depth field changes. The support check comes after the report but before set 0 fixes
  // the mode and colour count, so the next picture can still serve as the first.
  bmp.bitCount = 24;
  const Outcome outcome = Read(bmp, 0);
  EXPECT_EQ(outcome.result, kSetRejected);
  EXPECT_EQ(outcome.text, Report("PIC", "True", "Windows 3.0 RGB") + "Not supported type error\n");
  EXPECT_EQ(state_.store.colorCount, 0);
  EXPECT_EQ(state_.store.nextFree, 0);
  EXPECT_EQ(state_.outputMode, 0);
}

TEST_F(ReadSourceSetTest, ColoursUsedFieldIsIgnored) {
  // 100 table entries on file, then the pixel bytes: entry 100 is made of
  // the first pixel bytes and entry 101 lies past the end of the file.
  BmpPicture bmp = MakeBmp8(4, 1, {0x11, 0x22, 0x33, 0x44});
  bmp.clrUsed = 100;
  bmp.paletteEntries = 100;
  const Outcome outcome = Read(bmp, 0);
  EXPECT_EQ(outcome.result, kSetAccepted);
  EXPECT_EQ(state_.store.nextFree, 256 * 3);
  // The reader takes 256 entries of four bytes regardless. Pixel bytes 11 22 33 pass as blue,
  // green and red of entry 100, with 44 as its fourth byte; the corner is then found through the
  // pixel offset, giving 0x11 = 17.
  EXPECT_EQ(std::vector<std::uint8_t>(Entry(100), Entry(102)),
            (std::vector<std::uint8_t>{0x33, 0x22, 0x11, 0xFF, 0xFF, 0xFF}));
  EXPECT_NE(outcome.text.find("The color of left-down corner is 17.\n .... check background color "
                              "is 0 ?\n"),
            std::string::npos)
      << outcome.text;
}

TEST_F(ReadSourceSetTest, TablePastTheEndOfTheFileReads255) {
  BmpPicture bmp = MakeBmp4(1, 1, {0});
  // The headers take 54 bytes. The two bytes left of entry 3 are its blue and green, so only its
  // red reads as 0xFF. The pixel data is cut off too, which makes the corner 15; that differs from
  // index 0 but only causes a warning, so the set is accepted.
  bmp.truncateTo = 54 + 4 * 3 + 2;  // three entries and two bytes of the fourth
  ASSERT_EQ(Read(bmp, 0).result, kSetAccepted);
  const auto first = kiss::testing::DefaultPaletteEntry(3);
  EXPECT_EQ(std::vector<std::uint8_t>(Entry(3), Entry(5)),
            (std::vector<std::uint8_t>{0xFF, first[1], first[2], 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Entry(15)[0], 0xFF);
}

TEST_F(ReadSourceSetTest, CornerIndexUnderTestOnly) {
  struct Case {
    const char* what;
    BmpPicture bmp;
    int corner;
  };
  // The left pixel sits in the high nibble: 0x5A >> 4 = 5.
  BmpPicture nibble = MakeBmp4(2, 1, {5, 10});       // first pixel byte 0x5A
  BmpPicture byte = MakeBmp8(2, 2, {1, 2, 200, 4});  // bottom row first: 200
  BmpPicture beyond8 = MakeBmp8(1, 1, {0});
  beyond8.pixelOffsetField = 5000;
  BmpPicture beyond4 = MakeBmp4(1, 1, {0});
  beyond4.pixelOffsetField = 5000;
  BmpPicture atEnd8 = MakeBmp8(1, 1, {0});
  // Headers, then 256 table entries of 4 bytes, then one pixel padded to a 4-byte row: 1082 bytes,
  // so the first read there already meets the end of the file.
  atEnd8.pixelOffsetField = 54 + 1024 + 4;  // exactly the file size
  const Case cases[] = {
      {"16 colours, 0x5A", nibble, 5},
      {"256 colours", byte, 200},
      {"256 colours, offset beyond the end", beyond8, -1},
      {"256 colours, offset at the end", atEnd8, -1},
      {"16 colours, offset beyond the end", beyond4, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state_ = RunState{};
    state_.testState = TestState::kTestOnly;
    // The test-only return comes before the range check, which would otherwise end the run with
    // its own message.
    state_.backgroundIndex = 300;  // out of range, yet the corner is reported
    const Outcome outcome = Read(c.bmp, 0);
    // kSetFailed is the normal result of a test-only run; it tells the caller to stop, not that
    // the picture was bad.
    EXPECT_EQ(outcome.result, kSetFailed);
    const std::string tail = " Background color will be .... " + std::to_string(c.corner) +
                             " \n Please try again with  /C" + std::to_string(c.corner) + "\n";
    // A shorter text would make the unsigned subtraction below wrap round and substr throw, so the
    // test stops here instead.
    ASSERT_GE(outcome.text.size(), tail.size());
    EXPECT_EQ(outcome.text.substr(outcome.text.size() - tail.size()), tail) << outcome.text;
    // The corner is only reported in this state, not adopted.
    EXPECT_EQ(state_.backgroundIndex, 300);
  }
}

TEST_F(ReadSourceSetTest, BackgroundIndexIsTestedAgainstTheColourCount) {
  struct Case {
    std::int16_t index;
    int result;
    std::string tail;
  };
  // The corner is 15 in each case. Index 15 matches it silently, 7 is valid but draws the warning,
  // and 16 is the first value outside a 16-colour set.
  const Case cases[] = {
      {15, kSetAccepted, ""},
      {7, kSetAccepted, "The color of left-down corner is 15.\n .... check background color is 7 ?\n"},
      {16, kSetFailed, " Background color out of range error.\n"},
      {-1, kSetFailed, " Background color out of range error.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    state_ = RunState{};
    state_.backgroundIndex = c.index;
    const Outcome outcome = Read(MakeBmp4(1, 1, {15}), 0);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.text, Report("PIC", "16", "Windows 3.0 RGB") +
                                " Distination .CNF file is 16 color\n    KiSS/GS : normal "
                                "4bit/color (4096 color) palette type.\n" +
                                c.tail);
  }
}

TEST_F(ReadSourceSetTest, AdoptedIndexIsComparedWithLaterPictures) {
  state_.testState = TestState::kTestAndCreate;
  const Outcome first = Read(MakeBmp4(1, 1, {7}), 0);
  EXPECT_EQ(first.result, kSetAccepted);
  // The first picture supplies the index, so it cannot differ from its own corner and no warning
  // appears.
  EXPECT_EQ(first.text.find("corner"), std::string::npos) << first.text;
  EXPECT_EQ(state_.backgroundIndex, 7);
  const Outcome second = Read(MakeBmp4(1, 1, {3}), 1, "SECOND");
  EXPECT_EQ(second.result, kSetAccepted);
  // The later picture prints no mode line, since that belongs to set 0. Its corner 3 differs from
  // the adopted 7, which warns without rejecting the set or changing the index.
  EXPECT_EQ(second.text, Report("SECOND", "16", "Windows 3.0 RGB") +
                             "The color of left-down corner is 3.\n .... check background "
                             "color is 7 ?\n");
  EXPECT_EQ(state_.store.nextFree, 2 * 16 * 3);
}

TEST_F(ReadSourceSetTest, UnreadableSourcesFail) {
  // One capture spans all three failures, so the text checked at the end also proves that none of
  // them got as far as the picture report.
  ScopedOutputCapture capture;
  const std::string missing = dir_ / "NONE.BMP";
  EXPECT_EQ(ReadSourceSet(state_, missing, 0), kSetFailed);
  // The explicit length keeps the two zero bytes, which would otherwise end the string. The mark
  // is right but the headers are cut short, so this is a read error.
  kiss::testing::WriteFile(dir_ / "SHORT.BMP", std::string("BM\0\0", 4));
  EXPECT_EQ(ReadSourceSet(state_, dir_ / "SHORT.BMP", 0), kSetFailed);
  // Sixty bytes are enough for the 54 header bytes, so reading succeeds and the missing "BM" is
  // what fails.
  kiss::testing::WriteFile(dir_ / "TEXT.BMP", std::string(60, 'x'));
  EXPECT_EQ(ReadSourceSet(state_, dir_ / "TEXT.BMP", 0), kSetFailed);
  EXPECT_EQ(capture.text(), "File '" + missing + "' open error\nFile read error\nNot BMP File error\n");
}

}  // namespace
}  // namespace kiss::palconv
