#include "inspect/cell_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/host_file.h"
#include "formats/cell.h"
#include "formats/palette.h"
#include "support/kiss_files.h"

namespace kiss::inspect {
namespace {

using ::kiss::testing::GsCellHeader;
using ::kiss::testing::V224CellHeader;

struct CellCase {
  const char* label;
  std::vector<std::uint8_t> header;
  std::int64_t fileSize;
  std::string expected;
};

TEST(CellCheckTest, ReportsMatchWholeText) {
  const std::string gs = "TYPE : KiSS/GS based\n";
  const std::string v224 = "TYPE : KiSS v2.24 based\n";
  const auto palette = EncodePaletteHeader({});
  const std::vector<CellCase> cases = {
      {"4-bit 100x50", GsCellHeader(4, 100, 50), 2532,
       gs + "  4 bit/pix.   cell size(100, 50 )    ofst(  0,  0 )\n\n"},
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
      {"v2.24 at the limit", V224CellHeader(640, 400), 128004,
       v224 + "  4 bit/pix.   cell size(640,400 )\n\n"},
      {"v2.24 too wide", V224CellHeader(641, 400), 128404,
       v224 + "  4 bit/pix.   cell size(641,400 )\n    Cell size over standerd.\n\n"},
      {"v2.24 too high", V224CellHeader(640, 401), 128324,
       v224 + "  4 bit/pix.   cell size(640,401 )\n    Cell size over standerd.\n\n"},
      {"8-bit 200x200", GsCellHeader(8, 200, 200), 40032,
       gs + "  8 bit/pix.   cell size(200,200 )    ofst(  0,  0 )\n\n"},
      {"cut short", GsCellHeader(4, 100, 50), 2500,
       gs + "  4 bit/pix.   cell size(100, 50 )    ofst(  0,  0 )"
            "\n    Abnormal file size ( real:2500  ideal:2532 )\n\n"},
      {"a palette", {palette.begin(), palette.end()}, 64, " This file is not KiSS's CELL.\n"},
      {"empty file", {}, 0,
       v224 + "  4 bit/pix.   cell size(  0,  0 )\n    Abnormal file size ( real:0  ideal:4 )\n\n"},
      {"short KiSS/GS header", {'K', 'i', 'S', 'S', 0x20, 8, 0, 0, 5, 0}, 10,
       gs + "  8 bit/pix.   cell size(  5,  0 )    ofst(  0,  0 )"
            "\n    Abnormal file size ( real:10  ideal:32 )\n\n"},
      {"magic with other case is v2.24", {'K', 'I', 'S', 'S', 0x20, 8, 0, 0}, 8,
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

TEST(CellCheckTest, ShortFileAfterFullOneSeesOnlyItsOwnBytes) {
  const std::vector<std::uint8_t> full = GsCellHeader(8, 30, 40, 10, 20);
  const std::vector<std::uint8_t> shortCell = {'K', 'i', 'S', 'S', 0x20, 4};
  ScopedOutputCapture capture;
  for (const auto* bytes : {&full, &shortCell}) {
    auto file = File::FromMemory(*bytes);
    ASSERT_NE(file, nullptr);
    CheckCellFile(*file, static_cast<std::int64_t>(bytes->size()));
  }
  EXPECT_EQ(
      "TYPE : KiSS/GS based\n  8 bit/pix.   cell size( 30, 40 )    ofst( 10, 20 )    load size( 40, 60 )"
      "\n    Abnormal file size ( real:32  ideal:1232 )\n\n"
      "TYPE : KiSS/GS based\n  4 bit/pix.   cell size(  0,  0 )    ofst(  0,  0 )"
      "\n    Abnormal file size ( real:6  ideal:32 )\n\n",
      capture.text());
}

}  // namespace
}  // namespace kiss::inspect
