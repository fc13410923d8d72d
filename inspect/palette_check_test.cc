/*
 * Checks the report on a palette file word for word, along two paths. The table test gives header
 * bytes and a file size to the CheckPaletteFile overload that returns its text. The other tests
 * open bytes in memory as a File, let the second overload print, and read the output back from a
 * ScopedOutputCapture. The ideal sizes are 32 bytes plus sets x colours x bytes a colour with a
 * header, and 32 bytes a set without one.
 */
#include "inspect/palette_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/host_file.h"
#include "tests/support/kiss_files.h"

namespace kiss::inspect {
namespace {

using ::kiss::testing::GsPaletteHeader;

// The first 32 bytes of a headerless palette: 12-bit colours, whose second
// byte always has a zero high nibble.
std::vector<std::uint8_t> Headerless() { return ::kiss::testing::HeaderlessPaletteFile(32); }

struct PaletteCase {
  const char* label;
  std::vector<std::uint8_t> header;
  // Given apart from the bytes, so that a 32-byte header can stand for a file of 65,856 bytes.
  std::int64_t fileSize;
  std::string expected;
};

TEST(PaletteCheckTest, ReportsMatchWholeText) {
  const std::string gs = "TYPE : KiSS/GS based\n";
  const std::string unknown = "TYPE : UNKNOWN KiSS DATA\n";
  const std::string abnormal = "\n    Abnormal data value.";
  const std::vector<std::uint8_t> cell = ::kiss::testing::GsCellHeader(4, 0, 0);
  // A headerless set takes 16 x 2 = 32 bytes: 320 bytes are 10 sets, and 260 are 8 with 4 bytes
  // over, which keeps the v2.18 name but adds the size warning. At 13 bits a colour takes 3 bytes,
  // so the ideal is 32 + 16 x 3 = 80. The widest header gives 32 + 65535 x 65535 x 3 =
  // 12884508707, which does not fit in 32 bits.
  const std::vector<PaletteCase> cases = {
      {"v2.24", Headerless(), 320, "TYPE : KiSS v2.24 based\n     4bit - 16color (  16/4096 )      10 sets\n\n"},
      {"v2.18", Headerless(), 256, "TYPE : KiSS v2.18 based\n     4bit - 16color (  16/4096 )       8 sets\n\n"},
      {"v2.18 with a tail", Headerless(), 260,
       "TYPE : KiSS v2.18 based\n     4bit - 16color (  16/4096 )       8 sets"
       "\n    Abnormal file size ( real:260  ideal:256 )\n\n"},
      {"11 headerless sets", Headerless(), 352,
       unknown + "     4bit - 16color (  16/4096 )      11 sets" + abnormal + "\n\n"},
      {"headerless and shorter than a set", Headerless(), 20,
       unknown + "     4bit - 16color (  16/4096 )       0 sets"
                 "\n    Abnormal file size ( real:20  ideal:0 )\n\n"},
      {"headerless 65,536 bytes past v2.24", Headerless(), 65856,
       unknown + "     4bit - 16color (  16/4096 )      2058 sets" + abnormal + "\n\n"},
      {"empty file", {}, 0, unknown + "     4bit - 16color (  16/4096 )       0 sets\n\n"},
      {"12-bit 16x3", GsPaletteHeader(12, 16, 3), 128, gs + "     4bit - 16color (  16/4096 )       3 sets\n\n"},
      {"24-bit 256x1", GsPaletteHeader(24, 256, 1), 800, gs + "     8bit -256color ( 256/16M  )       1 sets\n\n"},
      {"24-bit 256x10", GsPaletteHeader(24, 256, 10), 7712, gs + "     8bit -256color ( 256/16M  )      10 sets\n\n"},
      {"13 bits a colour take 3 bytes", GsPaletteHeader(13, 16, 1), 64,
       gs + "     4bit - 16color (  16/4096 )       1 sets"
            "\n    Abnormal file size ( real:64  ideal:80 )\n\n"},
      {"0 bits a colour", GsPaletteHeader(0, 16, 1), 80,
       gs + "     0bit - 16color (  16/16M  )       1 sets" + abnormal + "\n\n"},
      {"no sets", GsPaletteHeader(12, 16, 0), 32, gs + "     4bit - 16color (  16/4096 )       0 sets\n\n"},
      {"11 sets", GsPaletteHeader(12, 16, 11), 384,
       gs + "     4bit - 16color (  16/4096 )      11 sets" + abnormal + "\n\n"},
      {"255 colours", GsPaletteHeader(12, 255, 1), 542,
       gs + "     4bit -255color ( 255/4096 )       1 sets" + abnormal + "\n\n"},
      {"widest header", GsPaletteHeader(24, 65535, 65535), 100,
       gs + "     8bit -65535color ( 65535/16M  )      65535 sets" + abnormal +
           "\n    Abnormal file size ( real:100  ideal:12884508707 )\n\n"},
      {"a cell", cell, 36, " This file is not KiSS's PALLET.\n"},
  };
  for (const PaletteCase& c : cases) {
    EXPECT_EQ(c.expected, CheckPaletteFile(c.header, c.fileSize)) << c.label;
  }
}

TEST(PaletteCheckTest, ShortKissFileAfterHeaderlessOneSeesOnlyItsOwnBytes) {
  // The headerless file fills 12 bits, 16 colours and 10 sets in; the short
  // KiSS/GS file after it must not inherit them.
  const std::vector<std::uint8_t> headerless(320, 0x0F);
  // The file ends just before the colour count at offset 8. Colours and sets must therefore come
  // out as 0, and the ideal size as the 32 bytes of the header alone.
  const std::vector<std::uint8_t> shortPalette = {'K', 'i', 'S', 'S', 0x10, 12, 0, 0};
  ScopedOutputCapture capture;
  // The headerless file has to come first, or there would be no earlier values to inherit.
  for (const auto* bytes : {&headerless, &shortPalette}) {
    auto file = File::FromMemory(*bytes);
    ASSERT_NE(file, nullptr);
    CheckPaletteFile(*file, static_cast<std::int64_t>(bytes->size()));
  }
  EXPECT_EQ(
      "TYPE : KiSS v2.24 based\n     4bit - 16color (  16/4096 )      10 sets\n\n"
      "TYPE : KiSS/GS based\n     4bit -  0color (   0/4096 )       0 sets\n    Abnormal data value."
      "\n    Abnormal file size ( real:8  ideal:32 )\n\n",
      capture.text());
}

// A good palette cut at every length, read as tesh reads a file: what the
// report says follows from how many of the header's bytes are left. The
// palette is one set of 16 colours of 12 bits: 32 + 16 x 2 = 64 bytes.
TEST(PaletteCheckTest, EveryCutOfAGoodPalette) {
  std::vector<std::uint8_t> whole = GsPaletteHeader(12, 16, 1);
  whole.resize(64, 0x0A);
  const std::string gs = "TYPE : KiSS/GS based\n";
  const std::string abnormal = "\n    Abnormal data value.";
  const auto size = [](std::size_t real, int ideal) {
    return "\n    Abnormal file size ( real:" + std::to_string(real) + "  ideal:" + std::to_string(ideal) + " )";
  };
  // Both ends count: the empty file and the uncut one have equal real and ideal sizes, so neither
  // gets a size line.
  for (std::size_t length = 0; length <= whole.size(); ++length) {
    std::string expected;
    if (length < 4) {
      // Without the whole magic the file is headerless: fewer than 32
      // bytes hold no set.
      expected = "TYPE : UNKNOWN KiSS DATA\n     4bit - 16color (  16/4096 )       0 sets" +
                 (length > 0 ? size(length, 0) : "") + "\n\n";
    } else if (length == 4) {
      // The magic is whole, but the byte after it, which marks a palette, is gone.
      expected = " This file is not KiSS's PALLET.\n";
    } else if (length == 5) {
      // The depth at offset 5 is missing and counts as 0, which is reported with 16M colours.
      expected = gs + "     0bit -  0color (   0/16M  )       0 sets" + abnormal + size(length, 32) + "\n\n";
    } else if (length < 9) {
      // The depth is back, but the colour count is still 0, and that is abnormal.
      expected = gs + "     4bit -  0color (   0/4096 )       0 sets" + abnormal + size(length, 32) + "\n\n";
    } else if (length < 11) {
      // The low byte of the colour count, at offset 8, is enough for 16. The set count at offset
      // 10 is still missing, but 0 sets alone are not abnormal.
      expected = gs + "     4bit - 16color (  16/4096 )       0 sets" + size(length, 32) + "\n\n";
    } else {
      expected = gs + "     4bit - 16color (  16/4096 )       1 sets" + (length < 64 ? size(length, 64) : "") + "\n\n";
    }
    auto file = File::FromMemory(std::span<const std::uint8_t>(whole.data(), length));
    ASSERT_NE(file, nullptr);
    // Each length needs a fresh capture, or the reports would pile up in one text.
    ScopedOutputCapture capture;
    CheckPaletteFile(*file, static_cast<std::int64_t>(length));
    EXPECT_EQ(expected, capture.text()) << "cut to " << length;
  }
}

}  // namespace
}  // namespace kiss::inspect
