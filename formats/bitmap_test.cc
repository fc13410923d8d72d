/*
 * Checks how BMP headers are read and judged, from in-memory pictures that are whole, cut short or
 * carry unusual field values. Most header tests build a picture, pass its bytes through the local
 * Read helper and compare the error, the decoded fields, the printed text and the final stream
 * position. The test of cut files calls DecodeBitmapHeaders directly, since it needs only a prefix
 * of one buffer. Support, row sizes, padding and message texts are tested apart, on values set by
 * hand. Tests share no state, so their order does not matter.
 */
#include "formats/bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/console.h"
#include "tests/support/bmp_builder.h"

namespace kiss {
namespace {

using kiss::testing::BmpPicture;
using kiss::testing::BuildBmp;

struct ReadOutcome {
  BitmapError error;
  std::string output;  // what the reader printed: always nothing
  BitmapInfo info;
  int nextByte;  // the byte the stream stands at afterwards, or -1
  std::size_t position;
};

// Runs ReadBitmapHeaders once on a fresh in-memory file and gathers what the tests compare. The
// capture is in place before the call, so text the reader printed would show up in the outcome.
ReadOutcome Read(const std::vector<std::uint8_t>& bytes) {
  auto file = File::FromMemory(bytes);
  EXPECT_NE(nullptr, file);
  ReadOutcome outcome{};
  ScopedOutputCapture capture;
  outcome.error = ReadBitmapHeaders(*file, outcome.info);
  outcome.output = capture.text();
  // Count how far the stream went by reading what is left.
  std::size_t left = 0;
  while (file->ReadByte() != File::kEndOfFile) ++left;
  // The position is derived, not asked for: with 1102 bytes in the file and 1048 still unread, the
  // reader consumed 54. Draining uses the stream up, so nothing can be read from it after this.
  outcome.position = bytes.size() - left;
  return outcome;
}

// Going through std::string leaves out the literal's terminating zero: "BM" gives exactly 2 bytes.
std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The cases fix the order of the checks. 13 bytes fail as a short file whatever they hold, because
// the length is tested before the signature; 14 zero bytes reach the signature test and fail
// there; 14 bytes starting with "BM" pass it and fail because the header size field ends at 18.
TEST(ReadBitmapHeadersTest, ShortOrForeignFilesFail) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    BitmapError error;
  };
  std::vector<std::uint8_t> fourteen = Bytes("BM");
  fourteen.resize(14);
  std::vector<std::uint8_t> os2Short = fourteen;
  os2Short.insert(os2Short.end(), {12, 0, 0, 0, 1, 0, 1, 0, 1});  // 5 of 8 bytes
  std::vector<std::uint8_t> windowsShort = fourteen;
  windowsShort.insert(windowsShort.end(), {40, 0, 0, 0});
  // 14 + 4 + 35 = 53 bytes, one less than the 54 that the 40-byte form needs.
  windowsShort.resize(windowsShort.size() + 35);
  BmpPicture v5 = kiss::testing::MakeBmp4(2, 1, {});
  v5.headerSizeField = 124;
  // 137 bytes: enough for a 40-byte header, but the size field says 124, so the reader must ask
  // for all 138.
  v5.truncateTo = 14 + 124 - 1;
  const Case cases[] = {
      {"empty", {}, BitmapError::kFileRead},
      {"13 bytes", std::vector<std::uint8_t>(13, 'B'), BitmapError::kFileRead},
      {"13 bytes not BM", std::vector<std::uint8_t>(13, 'X'), BitmapError::kFileRead},
      {"14 bytes of BM", fourteen, BitmapError::kFileRead},
      {"BA signature", Bytes("BAxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"), BitmapError::kNotBmp},
      {"14 bytes not BM", std::vector<std::uint8_t>(14, 0), BitmapError::kNotBmp},
      {"OS/2 header cut", os2Short, BitmapError::kFileRead},
      {"Windows header cut", windowsShort, BitmapError::kFileRead},
      {"124-byte header one byte short", BuildBmp(v5), BitmapError::kFileRead},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ReadOutcome outcome = Read(c.bytes);
    EXPECT_EQ(c.error, outcome.error);
    EXPECT_EQ("", outcome.output);
  }
}

// Every cut of a small valid file of each form, from nothing to the whole
// file: a file that ends inside its headers is a read error, whatever part
// of them it holds; once the info header is whole, the picture reads.
TEST(DecodeBitmapHeadersTest, EveryCutOfAValidFile) {
  struct Form {
    const char* what;
    BmpPicture::Header header;
    std::uint32_t headerSize;
  };
  const Form forms[] = {
      {"OS/2", BmpPicture::Header::kOs2_12, 12},
      {"Windows 40", BmpPicture::Header::kWindows40, 40},
      {"Windows 52", BmpPicture::Header::kWindows40, 52},
      {"Windows 56", BmpPicture::Header::kWindows40, 56},
      {"Windows 108", BmpPicture::Header::kWindows40, 108},
      {"Windows 124", BmpPicture::Header::kWindows40, 124},
  };
  for (const Form& form : forms) {
    BmpPicture layout = kiss::testing::MakeBmp4(3, 2, {1, 2, 3, 4, 5, 6});
    layout.header = form.header;
    layout.headerSizeField = form.headerSize;
    const std::vector<std::uint8_t> whole = BuildBmp(layout);
    // 26 for the OS/2 form and 54, 66, 70, 122 and 138 for the Windows forms; the expected result
    // flips exactly at this length.
    const std::size_t headersEnd = 14 + form.headerSize;
    for (std::size_t length = 0; length <= whole.size(); ++length) {
      SCOPED_TRACE(std::string(form.what) + " cut to " + std::to_string(length));
      BitmapInfo info;
      const BitmapError error = DecodeBitmapHeaders({whole.data(), length}, info);
      if (length < headersEnd) {
        EXPECT_EQ(BitmapError::kFileRead, error);
        EXPECT_STREQ("File read error\n", BitmapErrorMessage(error));
        // From 14 bytes on, the decoder has already parsed the pixel offset when it fails; 0 here
        // shows that no partly decoded value reaches the caller.
        EXPECT_EQ(0u, info.pixelOffset);
      } else {
        ASSERT_EQ(BitmapError::kNone, error);
        EXPECT_EQ(form.headerSize == 12 ? HeaderKind::kOs2 : HeaderKind::kWindowsRgb, info.kind);
        EXPECT_EQ(3, info.bitmapWidth);
        EXPECT_EQ(16, info.colorCount);
        EXPECT_EQ(headersEnd, info.colorTableOffset);
        // Holds even where the cut removes the colour table and the pixels: support is judged from
        // the decoded headers alone.
        EXPECT_EQ(BitmapError::kNone, CheckBitmapSupport(info));
      }
    }
  }
}

TEST(BitmapErrorMessageTest, TheConvertersTexts) {
  // EXPECT_STREQ compares the characters, including the final newline; EXPECT_EQ on two const
  // char* would compare addresses.
  EXPECT_STREQ("", BitmapErrorMessage(BitmapError::kNone));
  EXPECT_STREQ("File read error\n", BitmapErrorMessage(BitmapError::kFileRead));
  EXPECT_STREQ("Not BMP File error\n", BitmapErrorMessage(BitmapError::kNotBmp));
  EXPECT_STREQ("Not supported type error\n", BitmapErrorMessage(BitmapError::kNotSupported));
}

TEST(ReadBitmapHeadersTest, TakesFieldsOfBothHeaderForms) {
  BmpPicture windows = kiss::testing::MakeBmp8(5, 3, {});
  const ReadOutcome w = Read(BuildBmp(windows));
  ASSERT_EQ(BitmapError::kNone, w.error);
  EXPECT_EQ("", w.output);
  EXPECT_EQ(5, w.info.bitmapWidth);
  EXPECT_EQ(3, w.info.bitmapHeight);
  EXPECT_EQ(8, w.info.bitCount);
  EXPECT_EQ(256, w.info.colorCount);
  EXPECT_STREQ("256", w.info.colorLabel);
  EXPECT_EQ(HeaderKind::kWindowsRgb, w.info.kind);
  // The 54 header bytes plus 256 colour entries of 4 bytes. The reader passes this offset on from
  // the file and does not compute it, unlike colorTableOffset.
  EXPECT_EQ(54u + 1024u, w.info.pixelOffset);
  // Reached in two reads, 18 bytes up to the end of the size field and then 36 more; reading ahead
  // would break this.
  EXPECT_EQ(54u, w.position);
  EXPECT_EQ(54u, w.info.colorTableOffset);

  BmpPicture os2 = kiss::testing::MakeBmp4(7, 2, {});
  os2.header = BmpPicture::Header::kOs2_12;
  const ReadOutcome o = Read(BuildBmp(os2));
  ASSERT_EQ(BitmapError::kNone, o.error);
  EXPECT_EQ(7, o.info.bitmapWidth);
  EXPECT_EQ(2, o.info.bitmapHeight);
  EXPECT_EQ(16, o.info.colorCount);
  EXPECT_EQ(HeaderKind::kOs2, o.info.kind);
  // The OS/2 headers end at 26, and 16 entries of 3 bytes take 48.
  EXPECT_EQ(26u + 48u, o.info.pixelOffset);
  EXPECT_EQ(26u, o.position);
  EXPECT_EQ(26u, o.info.colorTableOffset);
}

TEST(ReadBitmapHeadersTest, KindsDepthsAndWidths) {
  struct Case {
    const char* what;
    BmpPicture bmp;
    HeaderKind kind;
    // Plain int holds both the unsigned width and the signed height, so -100 can stand in the
    // table as it is.
    int width, height, bitCount;
    const char* label;
    std::size_t position;
  };
  // The longer Windows headers of today's editors read as the 40-byte form;
  // the stream then stands after the whole header, at the colour table.
  BmpPicture v3masks = kiss::testing::MakeBmp8(4, 4, {});
  v3masks.headerSizeField = 52;
  BmpPicture v3alpha = kiss::testing::MakeBmp4(4, 4, {});
  v3alpha.headerSizeField = 56;
  BmpPicture v4 = kiss::testing::MakeBmp8(4, 4, {});
  v4.headerSizeField = 108;
  BmpPicture v5 = kiss::testing::MakeBmp4(4, 4, {});
  v5.headerSizeField = 124;
  BmpPicture v5rle = kiss::testing::MakeBmp8(4, 4, {});
  v5rle.headerSizeField = 124;
  // Compression changes only the kind. Depth and label are still decoded, and the read succeeds;
  // refusing the picture is left to CheckBitmapSupport.
  v5rle.compression = 1;
  BmpPicture v5true = kiss::testing::MakeBmp8(4, 4, {});
  v5true.headerSizeField = 124;
  v5true.bitCount = 24;
  BmpPicture os2v2 = kiss::testing::MakeBmp8(4, 4, {});
  // 64 is not among the accepted sizes, so the fields stay 0 and the stream stops at 18, just
  // after the size field.
  os2v2.headerSizeField = 64;
  BmpPicture sixteen = kiss::testing::MakeBmp8(4, 4, {});
  sixteen.headerSizeField = 16;
  BmpPicture os2HighBits = kiss::testing::MakeBmp8(4, 4, {});
  os2HighBits.header = BmpPicture::Header::kOs2_12;
  // The low 16 bits are 0x000C, which is 12, so this must read as the OS/2 form despite the high
  // bits.
  os2HighBits.headerSizeField = 0x0001000C;
  BmpPicture rle = kiss::testing::MakeBmp8(4, 4, {});
  rle.compression = 1;
  BmpPicture bitfields = kiss::testing::MakeBmp4(4, 4, {});
  // A value other than 1 shows that any non-zero compression becomes kRle.
  bitfields.compression = 3;
  // 65636 keeps only its low 16 bits, 65636 - 65536 = 100. The cut at 2000 bytes still leaves the
  // headers whole.
  BmpPicture wide = kiss::testing::MakeBmp8(65536 + 100, 1, {});
  wide.truncateTo = 2000;
  // As 32 bits, -100 is 0xFFFFFF9C; its low half 0xFF9C, taken as signed 16 bits, is -100 again.
  BmpPicture topDown = kiss::testing::MakeBmp8(3, -100, {});
  BmpPicture mono = kiss::testing::MakeBmp8(8, 1, {});
  mono.bitCount = 1;
  BmpPicture trueColor = kiss::testing::MakeBmp8(8, 1, {});
  trueColor.bitCount = 24;
  BmpPicture deep = kiss::testing::MakeBmp8(8, 1, {});
  deep.bitCount = 32;
  const Case cases[] = {
      {"52-byte header", v3masks, HeaderKind::kWindowsRgb, 4, 4, 8, "256", 66},
      {"56-byte header", v3alpha, HeaderKind::kWindowsRgb, 4, 4, 4, "16", 70},
      {"108-byte header", v4, HeaderKind::kWindowsRgb, 4, 4, 8, "256", 122},
      {"124-byte header", v5, HeaderKind::kWindowsRgb, 4, 4, 4, "16", 138},
      {"124-byte header, compression 1", v5rle, HeaderKind::kRle, 4, 4, 8, "256", 138},
      {"124-byte header, 24 bits", v5true, HeaderKind::kWindowsRgb, 4, 4, 24, "True", 138},
      {"64-byte header", os2v2, HeaderKind::kUnknown, 0, 0, 0, "???", 18},
      {"16-byte header", sixteen, HeaderKind::kUnknown, 0, 0, 0, "???", 18},
      {"size field 0x1000C", os2HighBits, HeaderKind::kOs2, 4, 4, 8, "256", 26},
      {"compression 1", rle, HeaderKind::kRle, 4, 4, 8, "256", 54},
      {"compression 3", bitfields, HeaderKind::kRle, 4, 4, 4, "16", 54},
      {"width 65536+100", wide, HeaderKind::kWindowsRgb, 100, 1, 8, "256", 54},
      {"height -100", topDown, HeaderKind::kWindowsRgb, 3, -100, 8, "256", 54},
      {"1 bit", mono, HeaderKind::kWindowsRgb, 8, 1, 1, "2", 54},
      {"24 bits", trueColor, HeaderKind::kWindowsRgb, 8, 1, 24, "True", 54},
      {"32 bits", deep, HeaderKind::kWindowsRgb, 8, 1, 32, "???", 54},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ReadOutcome outcome = Read(BuildBmp(c.bmp));
    // ASSERT ends the whole test at the first failed read, so later cases do not run; the EXPECT
    // checks below let the loop go on.
    ASSERT_EQ(BitmapError::kNone, outcome.error);
    EXPECT_EQ("", outcome.output);
    EXPECT_EQ(c.kind, outcome.info.kind);
    EXPECT_EQ(c.width, outcome.info.bitmapWidth);
    EXPECT_EQ(c.height, outcome.info.bitmapHeight);
    EXPECT_EQ(c.bitCount, outcome.info.bitCount);
    EXPECT_STREQ(c.label, outcome.info.colorLabel);
    EXPECT_EQ(c.position, outcome.position);
    // The same number is checked twice on purpose: the stream's real position and the offset
    // reported to callers must agree.
    EXPECT_EQ(c.position, outcome.info.colorTableOffset);
  }
}

// Each refused case has just one reason, either colorCount 0 or a bad kind, so neither condition
// can hide the loss of the other.
TEST(CheckBitmapSupportTest, AcceptsOnlyUncompressed16And256Colours) {
  struct Case {
    std::uint16_t colorCount;
    HeaderKind kind;
    bool supported;
  };
  const Case cases[] = {
      {16, HeaderKind::kWindowsRgb, true}, {256, HeaderKind::kOs2, true},     {0, HeaderKind::kWindowsRgb, false},
      {256, HeaderKind::kRle, false},      {16, HeaderKind::kUnknown, false},
  };
  for (const Case& c : cases) {
    BitmapInfo info;
    info.colorCount = c.colorCount;
    info.kind = c.kind;
    EXPECT_EQ(c.supported ? BitmapError::kNone : BitmapError::kNotSupported, CheckBitmapSupport(info));
  }
}

TEST(BitmapRowsTest, RowSizesAndMissingBytes) {
  // 4 * ((5 + 7) / 8) = 4: five 4-bit pixels fill 3 bytes and are padded to 4.
  EXPECT_EQ(4u, BitmapRowBytes(5, 16));
  EXPECT_EQ(8u, BitmapRowBytes(5, 256));
  EXPECT_EQ(4u, BitmapRowBytes(8, 16));
  EXPECT_EQ(8u, BitmapRowBytes(9, 16));
  EXPECT_EQ(0u, BitmapRowBytes(0, 256));
  EXPECT_EQ(4096u, BitmapRowBytes(4096, 256));
  // (65535 + 3) / 4 = 16384, times 4 is 65536, one more than 16 bits can hold, so the result must
  // stay 32 bits wide.
  EXPECT_EQ(65536u, BitmapRowBytes(65535, 256));

  const std::uint8_t bytes[] = {1, 2, 3};
  auto file = File::FromMemory(bytes);
  std::uint8_t row[6];
  // Asks for 6 bytes where the file has 3; the other 3 must be filled in, not left uninitialised.
  ReadBitmapBytes(*file, row, sizeof row);
  EXPECT_EQ((std::vector<std::uint8_t>{1, 2, 3, 0xFF, 0xFF, 0xFF}), std::vector<std::uint8_t>(row, row + 6));
}

TEST(HeaderKindLabelTest, Labels) {
  EXPECT_STREQ("Windows 3.0 RGB", HeaderKindLabel(HeaderKind::kWindowsRgb));
  EXPECT_STREQ("OS/2 compatible", HeaderKindLabel(HeaderKind::kOs2));
  EXPECT_STREQ("RLE Compression", HeaderKindLabel(HeaderKind::kRle));
  // kUnknown leaves the switch and gets its text from the return after it.
  EXPECT_STREQ("Unknown", HeaderKindLabel(HeaderKind::kUnknown));
}

}  // namespace
}  // namespace kiss
