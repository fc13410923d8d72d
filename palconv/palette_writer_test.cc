/*
 * Checks the palette encoder byte by byte and the file writer by reading its output back.
 * MakeStore builds stores whose colours carry their own set and index, so a misplaced entry shows
 * in the bytes themselves. The first tests call EncodePaletteFile and ExchangeBackground on such a
 * store without touching the disk. The last two run WritePaletteFile in a temporary directory and
 * compare the console text with what was written, or with the unchanged store.
 */
#include "palconv/palette_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/console.h"
#include "tests/support/temp_dir.h"

namespace kiss::palconv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Green of colour i: its high nibble is i for the first 16 colours, so the
// index stays visible in 12 bits.
std::uint8_t Green(int i) { return static_cast<std::uint8_t>(i * 16 + i / 16); }

// A store of `sets` sets of `colors` colours; colour i of set s is
// {s << 4, Green(i), 0x30 + s}, so every set and index can be told apart.
PaletteStore MakeStore(int sets, std::uint16_t colors) {
  // Colour 5 of set 2 becomes {0x20, 0x50, 0x32}. Red keeps the set apart up to set 15, since s <<
  // 4 is cut to a byte.
  PaletteStore store;
  store.colorCount = colors;
  for (int s = 0; s < sets; ++s) {
    for (int i = 0; i < colors; ++i) {
      store.Append(static_cast<std::uint8_t>(s << 4), Green(i), static_cast<std::uint8_t>(0x30 + s));
    }
  }
  return store;
}

TEST(PaletteWriterTest, TwelveBitColoursKeepTheHighNibbles) {
  PaletteStore store = MakeStore(1, 16);
  store.Entry(0)[0] = 0xAB, store.Entry(0)[1] = 0xCD, store.Entry(0)[2] = 0xEF;
  // These low nibbles are not zero but the high ones are, so an encoder that rounded or took the
  // wrong nibble would not give two zero bytes.
  store.Entry(1)[0] = 0x0F, store.Entry(1)[1] = 0x0E, store.Entry(1)[2] = 0x01;
  const Bytes file = EncodePaletteFile(store, 4, 1);
  // 32 header bytes and 16 colours of two bytes make 64.
  ASSERT_EQ(file.size(), 64u);
  const Bytes header(file.begin(), file.begin() + 32);
  Bytes expectedHeader(32, 0);
  expectedHeader[0] = 'K', expectedHeader[1] = 'i', expectedHeader[2] = 'S', expectedHeader[3] = 'S';
  expectedHeader[4] = 16, expectedHeader[5] = 12, expectedHeader[8] = 16, expectedHeader[10] = 1;
  EXPECT_EQ(header, expectedHeader);
  // The first byte holds red above blue, the second green alone: {0xAB, 0xCD, 0xEF} gives 0xAE,
  // 0x0C.
  EXPECT_EQ(Bytes(file.begin() + 32, file.begin() + 36), (Bytes{0xAE, 0x0C, 0x00, 0x00}));
}

TEST(PaletteWriterTest, KissGsLayouts) {
  struct Case {
    std::int16_t mode;
    int sets;
    std::uint16_t colors;
    std::size_t size;
    std::uint8_t bits;
  };
  // The literal 7712 is 32 + 10 * 256 * 3, the largest 24-bit case here.
  const Case cases[] = {
      {4, 2, 256, 32 + 2 * 256 * 2, 12},
      {8, 1, 16, 32 + 16 * 3, 24},
      {8, 10, 256, 7712, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << ", " << c.sets << " sets");
    const PaletteStore store = MakeStore(c.sets, c.colors);
    const Bytes file = EncodePaletteFile(store, c.mode, c.sets);
    ASSERT_EQ(file.size(), c.size);
    EXPECT_EQ(file[4], 16);
    EXPECT_EQ(file[5], c.bits);
    // Both counts are little-endian words. 256 colours are stored as 0, 1, so reading the low byte
    // alone would give 0.
    EXPECT_EQ(file[8] | file[9] << 8, c.colors);
    EXPECT_EQ(file[10] | file[11] << 8, c.sets);
    // The last colour of the last set closes the file.
    const std::uint8_t s = static_cast<std::uint8_t>(c.sets - 1);
    // For colour 255, 255 * 16 + 15 is 0xFFF, cut to 0xFF. With two sets of 12 bits the file
    // therefore ends in 0x13, 0x0F.
    const std::uint8_t green = Green(c.colors - 1);
    const Bytes last = c.bits == 24
                           ? Bytes{static_cast<std::uint8_t>(s << 4), green, static_cast<std::uint8_t>(0x30 + s)}
                           : Bytes{static_cast<std::uint8_t>(s << 4 | 3), static_cast<std::uint8_t>(green >> 4)};
    EXPECT_EQ(Bytes(file.end() - static_cast<long>(last.size()), file.end()), last);
  }
}

TEST(PaletteWriterTest, V224RepeatsTheExchangedSetsUntil160Colours) {
  for (const int sets : {1, 3, 10}) {
    SCOPED_TRACE(::testing::Message() << sets << " sets");
    PaletteStore store = MakeStore(sets, 16);
    ExchangeBackground(store, 5, sets);
    const Bytes file = EncodePaletteFile(store, 2, sets);
    // 160 colours of two bytes, with no header in front.
    ASSERT_EQ(file.size(), 320u);
    for (int colour = 0; colour < 160; ++colour) {
      // With 3 sets, colours 0 to 47 come from sets 0 to 2 and colour 48 starts set 0 again. With
      // 10 sets nothing repeats.
      const int set = (colour / 16) % sets;
      int index = colour % 16;
      // The exchange of 0 and 5 is its own mirror: 5 - 0 is 5 and 5 - 5 is 0. Other indices stay.
      if (index == 0 || index == 5) index = 5 - index;
      ASSERT_EQ(file[colour * 2], (set << 4) | 3) << "colour " << colour;
      ASSERT_EQ(file[colour * 2 + 1], index) << "colour " << colour;
    }
  }
  // No set to repeat: no colours, rather than a division by zero.
  EXPECT_TRUE(EncodePaletteFile(MakeStore(0, 16), 2, 0).empty());
}

TEST(PaletteWriterTest, ExchangeSwapsWholeEntriesInEverySetOnly) {
  PaletteStore store = MakeStore(3, 16);
  const PaletteStore before = store;
  ExchangeBackground(store, 0, 3);
  ExchangeBackground(store, 16, 3);  // outside the set: ignored
  EXPECT_EQ(store.entries, before.entries);
  ExchangeBackground(store, 5, 3);
  for (std::size_t e = 0; e < 48; ++e) {
    const std::size_t i = e % 16;
    // Here e - i is the first entry of the set. Entry 16 must come from 21 and entry 21 from 16,
    // so an exchange across sets would fail.
    const std::size_t from = e - i + (i == 0 ? 5 : i == 5 ? 0 : i);
    for (int k = 0; k < 3; ++k) ASSERT_EQ(store.Entry(e)[k], before.Entry(from)[k]) << e;
  }
}

TEST(PaletteWriterTest, WritesTheFileAndAnnouncesTheExchange) {
  kiss::testing::ScopedTempDir dir;
  RunState state;
  state.outputMode = 8;
  state.backgroundIndex = 2;
  state.store = MakeStore(2, 16);
  std::string said;
  {
    // The capture ends with this block, before the checks on the text it collected.
    ScopedOutputCapture capture;
    ASSERT_EQ(WritePaletteFile(state, dir / "OUT.KCF", 2), kWriteDone);
    said = capture.text();
  }
  EXPECT_EQ(said, " Background color is 2.\n");
  const Bytes file = kiss::testing::ReadFile(dir / "OUT.KCF");
  ASSERT_EQ(file.size(), 32u + 2 * 16 * 3);
  // Colour 0 now holds what was colour 2, whose green is 0x20. Set 1 starts 48 bytes later and
  // must show the same exchange.
  EXPECT_EQ(Bytes(file.begin() + 32, file.begin() + 35), (Bytes{0x00, 0x20, 0x30}));
  EXPECT_EQ(Bytes(file.begin() + 32 + 48, file.begin() + 35 + 48), (Bytes{0x10, 0x20, 0x31}));
}

TEST(PaletteWriterTest, CreationFailureChangesNothing) {
  kiss::testing::ScopedTempDir dir;
  RunState state;
  state.outputMode = 4;
  state.backgroundIndex = 3;
  state.store = MakeStore(1, 16);
  const PaletteStore before = state.store;
  // NODIR is never made, so the file cannot be created. The index of 3 would visibly alter the
  // store if the exchange ran before the file was opened.
  const std::string name = dir / "NODIR/OUT.KCF";
  ScopedOutputCapture capture;
  EXPECT_EQ(WritePaletteFile(state, name, 1), kWriteFailed);
  EXPECT_EQ(capture.text(), "File '" + name + "' open error\n");
  EXPECT_EQ(state.store.entries, before.entries);
}

}  // namespace
}  // namespace kiss::palconv
