/*
 * Pins down the cell report letter for letter, both as the string built from header bytes and as
 * the text printed after reading a File. A table drives the string form, with header and file size
 * given separately. The other two tests go through in-memory files and a ScopedOutputCapture, so
 * they also cover the zeroed header record that stands in for bytes a short file lacks. The
 * expected texts are spelled out here instead of being taken from inspect/messages.h, so a changed
 * message fails these tests.
 */
#include "inspect/cell_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/host_file.h"
#include "tests/support/kiss_files.h"

namespace kiss::inspect {
namespace {

using ::kiss::testing::GsCellHeader;
using ::kiss::testing::V224CellHeader;

struct CellCase {
  const char* label;
  std::vector<std::uint8_t> header;
  // Given apart from the header, so a case can claim 5000000000 bytes without such a file
  // existing.
  std::int64_t fileSize;
  std::string expected;
};

TEST(CellCheckTest, ReportsMatchWholeText) {
  const std::string gs = "TYPE : KiSS/GS based\n";
  const std::string v224 = "TYPE : KiSS v2.24 based\n";
  // Carries the KiSS magic but not the cell mark, so the report is one line and the size of 64 is
  // never compared.
  const std::vector<std::uint8_t> palette = ::kiss::testing::GsPaletteHeader(12, 16, 1);
  // The ideal size of a KiSS/GS cell is 32 plus the row bytes times the height. At 4 bits a row of
  // 101 pixels takes (101 + 1) / 2 = 51 bytes, so 50 rows give 32 + 2550 = 2582. The v2.24 form
  // has a 4-byte header instead: 4 + 320 x 400 = 128004.
  const std::vector<CellCase> cases = {
      {"4-bit 100x50", GsCellHeader(4, 100, 50), 2532, gs + "  4 bit/pix.   cell size(100, 50 )    ofst(  0,  0 )\n\n"},
      {"odd width rounds the row up", GsCellHeader(4, 101, 50), 2532,
       gs + "  4 bit/pix.   cell size(101, 50 )    ofst(  0,  0 )"
            "\n    Abnormal file size ( real:2532  ideal:2582 )\n\n"},
      {"8-bit with offset", GsCellHeader(8, 30, 40, 10, 20), 1232,
       gs + "  8 bit/pix.   cell size( 30, 40 )    ofst( 10, 20 )    load size( 40, 60 )\n\n"},
      {"offset in y only", GsCellHeader(8, 30, 40, 0, 5), 1232,
       gs + "  8 bit/pix.   cell size( 30, 40 )    ofst(  0,  5 )    load size( 30, 45 )\n\n"},
      {"negative offset", GsCellHeader(8, 10, 2, -3, 0), 52,
       gs + "  8 bit/pix.   cell size( 10,  2 )    ofst( -3,  0 )    load size(  7,  2 )\n\n"},
      {"24 bits per pixel", GsCellHeader(24, 10, 2), 100,
       gs + "  24 bit/pix.   cell size( 10,  2 )    ofst(  0,  0 )\n    Abnormal data value."
            "\n    Abnormal file size ( real:100  ideal:52 )\n\n"},
      {"v2.24 at the limit", V224CellHeader(640, 400), 128004, v224 + "  4 bit/pix.   cell size(640,400 )\n\n"},
      {"v2.24 too wide", V224CellHeader(641, 400), 128404,
       v224 + "  4 bit/pix.   cell size(641,400 )\n    Cell size over standerd.\n\n"},
      {"v2.24 too high", V224CellHeader(640, 401), 128324,
       v224 + "  4 bit/pix.   cell size(640,401 )\n    Cell size over standerd.\n\n"},
      {"8-bit 200x200", GsCellHeader(8, 200, 200), 40032,
       gs + "  8 bit/pix.   cell size(200,200 )    ofst(  0,  0 )\n\n"},
      {"cut short", GsCellHeader(4, 100, 50), 2500,
       gs + "  4 bit/pix.   cell size(100, 50 )    ofst(  0,  0 )"
            "\n    Abnormal file size ( real:2500  ideal:2532 )\n\n"},
      {"a palette", palette, 64, " This file is not KiSS's CELL.\n"},
      {"empty file",
       {},
       0,
       v224 + "  4 bit/pix.   cell size(  0,  0 )\n    Abnormal file size ( real:0  ideal:4 )\n\n"},
      {"short KiSS/GS header",
       {'K', 'i', 'S', 'S', 0x20, 8, 0, 0, 5, 0},
       10,
       gs + "  8 bit/pix.   cell size(  5,  0 )    ofst(  0,  0 )"
            "\n    Abnormal file size ( real:10  ideal:32 )\n\n"},
      {"magic with other case is v2.24",
       {'K', 'I', 'S', 'S', 0x20, 8, 0, 0},
       8,
       v224 + "  4 bit/pix.   cell size(18763,21331 )\n    Cell size over standerd."
              "\n    Abnormal file size ( real:8  ideal:200127446 )\n\n"},
      {"65,536 bytes short", GsCellHeader(8, 256, 256), 32,
       gs + "  8 bit/pix.   cell size(256,256 )    ofst(  0,  0 )"
            "\n    Abnormal file size ( real:32  ideal:65568 )\n\n"},
      {"large and well formed", GsCellHeader(8, 1280, 1280), 1638432,
       gs + "  8 bit/pix.   cell size(1280,1280 )    ofst(  0,  0 )\n\n"},
      {"widest header", GsCellHeader(8, 65535, 65535, 32767, -32768), 5000000000,
       gs + "  8 bit/pix.   cell size(65535,65535 )    ofst(32767,-32768 )    load size(98302,32767 )"
            "\n    Abnormal file size ( real:5000000000  ideal:4294836257 )\n\n"},
  };
  for (const CellCase& c : cases) {
    EXPECT_EQ(c.expected, CheckCellFile(c.header, c.fileSize)) << c.label;
  }
}

// The order matters: the full header goes first, so a record kept between calls would show its 30
// x 40 size and its offset in the second report.
TEST(CellCheckTest, ShortFileAfterFullOneSeesOnlyItsOwnBytes) {
  const std::vector<std::uint8_t> full = GsCellHeader(8, 30, 40, 10, 20);
  const std::vector<std::uint8_t> shortCell = {'K', 'i', 'S', 'S', 0x20, 4};
  ScopedOutputCapture capture;
  // The list holds pointers, so the vectors are not copied.
  for (const auto* bytes : {&full, &shortCell}) {
    auto file = File::FromMemory(*bytes);
    ASSERT_NE(file, nullptr);
    CheckCellFile(*file, static_cast<std::int64_t>(bytes->size()));
  }
  // Both reports sit in one capture, in reading order. The first file is a bare header, hence real
  // 32 against 32 + 30 x 40 = 1232; the second ends after its depth byte, so its size and offset
  // read as 0.
  EXPECT_EQ(
      "TYPE : KiSS/GS based\n  8 bit/pix.   cell size( 30, 40 )    ofst( 10, 20 )    load size( 40, 60 )"
      "\n    Abnormal file size ( real:32  ideal:1232 )\n\n"
      "TYPE : KiSS/GS based\n  4 bit/pix.   cell size(  0,  0 )    ofst(  0,  0 )"
      "\n    Abnormal file size ( real:6  ideal:32 )\n\n",
      capture.text());
}

// A good cell cut at every length, read as tesh reads a file: what the
// report says follows from how many of the header's bytes are left. The
// cell is 3 x 2 at 4 bits, at offset (1, 0): 32 + 2 x 2 = 36 bytes.
TEST(CellCheckTest, EveryCutOfAGoodCell) {
  const std::vector<std::uint8_t> whole =
      ::kiss::testing::Concat(GsCellHeader(4, 3, 2, 1, 0), {0x12, 0x30, 0x45, 0x60});
  // The branches below count on this length: only a cut of 36 bytes leaves out the size complaint.
  ASSERT_EQ(36u, whole.size());
  const std::string gs = "TYPE : KiSS/GS based\n";
  const std::string v224 = "TYPE : KiSS v2.24 based\n";
  const auto size = [](std::size_t real, int ideal) {
    return "\n    Abnormal file size ( real:" + std::to_string(real) + "  ideal:" + std::to_string(ideal) + " )";
  };
  // The bound is inclusive, so the last pass reads the uncut cell.
  for (std::size_t length = 0; length <= whole.size(); ++length) {
    std::string expected;
    if (length < 4) {
      // Without the whole magic the bytes are a v2.24 header: 'K' 'i' is a
      // width of 0x694B, 'S' a height of 0x53.
      const int width = length == 0 ? 0 : length == 1 ? 0x4B : 0x694B;
      // The height's low byte is the third byte, so it first appears at length 3.
      const int height = length == 3 ? 0x53 : 0;
      // The division comes before the multiplication, which rounds each row up to whole bytes: at
      // length 3, 4 + 13478 x 83 = 1118678.
      const int ideal = 4 + (width + 1) / 2 * height;
      char line[64];
      std::snprintf(line, sizeof line, "  4 bit/pix.   cell size(%3d,%3d )", width, height);
      // Testing the width alone is enough, since the height is at most 83 here.
      expected = v224 + line + (width > 640 ? "\n    Cell size over standerd." : "") + size(length, ideal) + "\n\n";
    } else if (length == 4) {
      // The magic is whole but the mark byte reads as 0, so the check returns before it gets to
      // any size.
      expected = " This file is not KiSS's CELL.\n";
    } else if (length == 5) {
      // The mark is there and the depth still reads as 0, which is reported as abnormal. With no
      // rows the ideal size is the header's 32 bytes.
      expected = gs + "  0 bit/pix.   cell size(  0,  0 )    ofst(  0,  0 )\n    Abnormal data value." +
                 size(length, 32) + "\n\n";
    } else if (length < 9) {
      expected = gs + "  4 bit/pix.   cell size(  0,  0 )    ofst(  0,  0 )" + size(length, 32) + "\n\n";
    } else if (length < 11) {
      // Byte 8 brings the width's low byte. The high byte is 0 anyway, so lengths 9 and 10 read
      // alike.
      expected = gs + "  4 bit/pix.   cell size(  3,  0 )    ofst(  0,  0 )" + size(length, 32) + "\n\n";
    } else if (length < 13) {
      // With the height's low byte at index 10 the ideal size reaches its full 36.
      expected = gs + "  4 bit/pix.   cell size(  3,  2 )    ofst(  0,  0 )" + size(length, 36) + "\n\n";
    } else {
      // Byte 12 brings the x offset of 1, and a nonzero offset adds the load size: 1 + 3 = 4 by 0
      // + 2 = 2.
      expected = gs + "  4 bit/pix.   cell size(  3,  2 )    ofst(  1,  0 )    load size(  4,  2 )" +
                 (length < 36 ? size(length, 36) : "") + "\n\n";
    }
    auto file = File::FromMemory(std::span<const std::uint8_t>(whole.data(), length));
    ASSERT_NE(file, nullptr);
    // A new capture for each length keeps earlier reports out of the comparison.
    ScopedOutputCapture capture;
    CheckCellFile(*file, static_cast<std::int64_t>(length));
    EXPECT_EQ(expected, capture.text()) << "cut to " << length;
  }
}

}  // namespace
}  // namespace kiss::inspect
