#include "cellconv/cell_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/console.h"
#include "formats/bitmap.h"
#include "support/bmp_builder.h"
#include "support/kiss_files.h"
#include "support/temp_dir.h"

namespace kiss::cellconv {
namespace {

using ::kiss::testing::BmpPicture;
using ::kiss::testing::BuildBmp;
using ::kiss::testing::Concat;
using ::kiss::testing::GsCellHeader;
using ::kiss::testing::MakeBmp4;
using ::kiss::testing::MakeBmp8;
using ::kiss::testing::ReadFile;
using ::kiss::testing::ScopedTempDir;
using Bytes = std::vector<std::uint8_t>;

CropBox Box(int left, int top, int right, int bottom, int offsetX = 0, int offsetY = 0) {
  CropBox box;
  box.left = static_cast<std::int16_t>(left);
  box.top = static_cast<std::int16_t>(top);
  box.right = static_cast<std::int16_t>(right);
  box.bottom = static_cast<std::int16_t>(bottom);
  box.offsetX = static_cast<std::int16_t>(offsetX);
  box.offsetY = static_cast<std::int16_t>(offsetY);
  box.width = static_cast<std::int16_t>(right - left + 1);
  box.height = static_cast<std::int16_t>(bottom - top + 1);
  return box;
}

struct WriteResult {
  int status;
  std::string output;
  Bytes cell;
};

// Runs WriteCell on an in-memory row store into a real cell file.
WriteResult Write(const Bytes& rowStore, const CropBox& box, std::int16_t outputMode) {
  ScopedTempDir dir;
  const std::string path = dir / "out.cel";
  auto store = File::FromMemory(rowStore);
  auto cell = File::Open(path, File::Mode::kCreate);
  EXPECT_TRUE(cell);
  WriteResult result;
  {
    ScopedOutputCapture capture;
    result.status = WriteCell(*store, *cell, box, outputMode);
    result.output = capture.text();
  }
  cell->Close();
  result.cell = ReadFile(path);
  return result;
}

// The 3 x 2 cell with rows (1, 2, 3) and (4, 5, 6), stored bottom-up.
const Bytes kStore3x2 = {4, 5, 6, 1, 2, 3};

TEST(CellWriterTest, ThreeByTwoCellInEveryForm) {
  const WriteResult v224 = Write(kStore3x2, Box(0, 0, 2, 1), 2);
  EXPECT_EQ(v224.status, 0);
  EXPECT_EQ(v224.output, "");
  EXPECT_EQ(v224.cell, (Bytes{3, 0, 2, 0, 0x12, 0x30, 0x45, 0x60}));

  const WriteResult gs4 = Write(kStore3x2, Box(7, 9, 9, 10, 7, 9), 4);
  EXPECT_EQ(gs4.status, 0);
  EXPECT_EQ(gs4.cell, Concat(GsCellHeader(4, 3, 2, 7, 9), {0x12, 0x30, 0x45, 0x60}));
  ASSERT_EQ(gs4.cell.size(), 36u);
  EXPECT_EQ(gs4.cell[12], 7);  // offsetX where the format puts it
  EXPECT_EQ(gs4.cell[14], 9);

  const WriteResult gs8 = Write(kStore3x2, Box(0, 0, 2, 1), 8);
  EXPECT_EQ(gs8.status, 0);
  EXPECT_EQ(gs8.cell, Concat(GsCellHeader(8, 3, 2), {1, 2, 3, 4, 5, 6}));
  ASSERT_EQ(gs8.cell.size(), 38u);
  EXPECT_EQ(gs8.cell[5], 8);
}

TEST(CellWriterTest, ShortRowStoreKeepsWhatWasWritten) {
  struct Case {
    Bytes store;
    std::int16_t mode;
    Bytes pixelBytes;  // what follows the header
  };
  const Case cases[] = {
      // The top row is the second stored row, from position 3.
      {{4, 5, 6}, 8, {}},           {{4, 5, 6, 1}, 8, {1}},
      {{4, 5, 6, 1, 2}, 8, {1, 2}}, {{4, 5, 6, 1, 2}, 4, {0x12}},  // the pair (1, 2) is complete
      {{4, 5, 6, 1}, 4, {}},                                       // the pair (1, ?) is not
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << ", store of " << c.store.size());
    const WriteResult result = Write(c.store, Box(0, 0, 2, 1), c.mode);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, " File convert error\n");
    EXPECT_EQ(result.cell, Concat(GsCellHeader(c.mode, 3, 2), c.pixelBytes));
  }
}

TEST(CellWriterTest, RefusedPixelWriteIsAConvertError) {
  ScopedTempDir dir;
  const std::string path = dir / "readonly.cel";
  ::kiss::testing::WriteFile(path, "");
  auto store = File::FromMemory(kStore3x2);
  auto cell = File::Open(path, File::Mode::kRead);  // takes no bytes at all
  ASSERT_TRUE(cell);
  ScopedOutputCapture capture;
  EXPECT_EQ(WriteCell(*store, *cell, Box(0, 0, 2, 1), 8), 1);
  EXPECT_EQ(capture.text(), " File convert error\n");
}

// Extraction from a built picture into a real row store file.
struct Extracted {
  Bytes rowStore;
  std::unique_ptr<File> store;
};

// The picture is read from memory, or with `fromDisk` from a file beside
// the row store.
Extracted Extract(const Bytes& bmp, const CropBox& box, std::int16_t background, const std::string& storePath,
                  bool fromDisk = false) {
  std::unique_ptr<File> source;
  if (fromDisk) {
    ::kiss::testing::WriteFile(storePath + ".bmp", bmp);
    source = File::Open(storePath + ".bmp", File::Mode::kRead);
  } else {
    source = File::FromMemory(bmp);
  }
  BitmapInfo info;
  EXPECT_EQ(BitmapError::NONE, ReadBitmapHeaders(*source, info));
  Extracted result;
  result.store = File::Open(storePath, File::Mode::kCreateReadWrite);
  EXPECT_TRUE(result.store);
  if (info.colorCount == 16) {
    ExtractRows4(*source, *result.store, info, background, box);
  } else {
    ExtractRows8(*source, *result.store, info, background, box);
  }
  result.store->Seek(0);
  Bytes all(1 << 20);
  all.resize(result.store->Read(all.data(), all.size()));
  result.rowStore = all;
  return result;
}

std::uint8_t Pattern(int x, int y) { return static_cast<std::uint8_t>((x * 7 + y * 13) % 256); }

TEST(CellWriterTest, BoxOf100x50PictureIsStoredBottomUpAndWrittenTopDown) {
  std::vector<std::uint8_t> pixels(100 * 50);
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 100; ++x) pixels[y * 100 + x] = Pattern(x, y);
  }
  ScopedTempDir dir;
  const CropBox box = Box(10, 5, 19, 14);
  Extracted extracted = Extract(BuildBmp(MakeBmp8(100, 50, pixels)), box, 0, dir / "a.tmp");
  ASSERT_EQ(extracted.rowStore.size(), 100u);
  for (int x = 0; x < 10; ++x) {
    EXPECT_EQ(extracted.rowStore[x], Pattern(10 + x, 14));      // stored row 0: picture row 14
    EXPECT_EQ(extracted.rowStore[90 + x], Pattern(10 + x, 5));  // stored row 9: picture row 5
  }

  const std::string cellPath = dir / "a.cel";
  auto cell = File::Open(cellPath, File::Mode::kCreate);
  EXPECT_EQ(WriteCell(*extracted.store, *cell, box, 8), 0);
  EXPECT_TRUE(cell->Close());
  Bytes expected = GsCellHeader(8, 10, 10);
  for (int y = 5; y <= 14; ++y) {
    for (int x = 10; x <= 19; ++x) expected.push_back(Pattern(x, y));
  }
  EXPECT_EQ(ReadFile(cellPath), expected);
}

TEST(CellWriterTest, BackgroundAndZeroAreExchanged) {
  // 4 bits, background 5: 5 becomes 0, 0 becomes 5, the rest stays. The
  // odd width leaves a padding nibble of 15 beside the box.
  auto picture = MakeBmp4(3, 2, {5, 0, 7, 0, 5, 15});
  picture.paddingByte = 0xFF;
  ScopedTempDir dir;
  Extracted extracted = Extract(BuildBmp(picture), Box(0, 0, 2, 1), 5, dir / "b.tmp");
  EXPECT_EQ(extracted.rowStore, (Bytes{5, 0, 15, 0, 5, 7}));
  // Background 0: pixels pass unchanged.
  EXPECT_EQ(Extract(BuildBmp(picture), Box(0, 0, 2, 1), 0, dir / "c.tmp").rowStore, (Bytes{0, 5, 15, 5, 0, 7}));
}

// Boxes that start and end on either nibble of a byte, wide enough to be
// converted in long runs, in both depths, through to the cell.
TEST(CellWriterTest, WideBoxesFromEitherNibbleAreStoredExchangedAndPacked) {
  constexpr int kWidth = 150;
  constexpr int kHeight = 3;
  for (const int bits : {4, 8}) {
    const int values = bits == 4 ? 16 : 256;
    std::vector<std::uint8_t> pixels(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) pixels[y * kWidth + x] = static_cast<std::uint8_t>((x * 5 + y * 3) % values);
    }
    const Bytes bmp = BuildBmp(bits == 4 ? MakeBmp4(kWidth, kHeight, pixels) : MakeBmp8(kWidth, kHeight, pixels));
    for (const auto& [left, right] : {std::pair{3, 140}, std::pair{4, 141}, std::pair{1, 34}, std::pair{0, 149}}) {
      SCOPED_TRACE(::testing::Message() << bits << " bits, columns " << left << " to " << right);
      const int width = right - left + 1;
      Bytes store;
      for (int y = kHeight - 1; y >= 0; --y) {
        for (int x = left; x <= right; ++x) {
          const std::uint8_t pixel = pixels[y * kWidth + x];
          store.push_back(pixel == 9 ? 0 : pixel == 0 ? 9 : pixel);
        }
      }
      ScopedTempDir dir;
      const CropBox box = Box(left, 0, right, kHeight - 1);
      Extracted extracted = Extract(bmp, box, 9, dir / "w.tmp");
      EXPECT_EQ(extracted.rowStore, store);
      const std::string cellPath = dir / "w.cel";
      auto cell = File::Open(cellPath, File::Mode::kCreate);
      EXPECT_EQ(WriteCell(*extracted.store, *cell, box, static_cast<std::int16_t>(bits)), 0);
      EXPECT_TRUE(cell->Close());
      Bytes expected = GsCellHeader(bits, width, kHeight);
      for (int r = 0; r < kHeight; ++r) {
        const std::uint8_t* row = store.data() + (kHeight - 1 - r) * width;
        for (int x = 0; x < width; x += bits == 4 ? 2 : 1) {
          if (bits == 8) {
            expected.push_back(row[x]);
          } else {
            expected.push_back(static_cast<std::uint8_t>(row[x] << 4 | (x + 1 < width ? row[x + 1] : 0)));
          }
        }
      }
      EXPECT_EQ(ReadFile(cellPath), expected);
    }
  }
}

TEST(CellWriterTest, RowStoreBeyond64KiBIsReadFromTheRightPlace) {
  std::vector<std::uint8_t> pixels(300 * 300);
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 300; ++x) pixels[y * 300 + x] = Pattern(x, y);
  }
  ScopedTempDir dir;
  const CropBox box = Box(0, 0, 299, 299);
  Extracted extracted = Extract(BuildBmp(MakeBmp8(300, 300, pixels)), box, 0, dir / "d.tmp");
  ASSERT_EQ(extracted.rowStore.size(), 90000u);
  const std::string cellPath = dir / "d.cel";
  auto cell = File::Open(cellPath, File::Mode::kCreate);
  EXPECT_EQ(WriteCell(*extracted.store, *cell, box, 8), 0);
  EXPECT_TRUE(cell->Close());
  EXPECT_EQ(ReadFile(cellPath), Concat(GsCellHeader(8, 300, 300), pixels));
}


// Only the box's rows are read, from where the row size puts them; what the
// file does not hold reads as 255 (4 bits: 15), as when every row is read.
TEST(CellWriterTest, BoxRowsPastTheEndOfThePictureReadAsTheHighestIndex) {
  // 8 bits, 4 x 4, pixel (x, y) = 4y + x + 1. Cut after the bottom row
  // (y = 3), the next (y = 2) and 2 bytes of y = 1.
  std::vector<std::uint8_t> pixels8(16);
  for (int i = 0; i < 16; ++i) pixels8[i] = static_cast<std::uint8_t>(i + 1);
  BmpPicture cut8 = MakeBmp8(4, 4, pixels8);
  const std::size_t pixelOffset8 = BuildBmp(cut8).size() - 16;
  cut8.truncateTo = pixelOffset8 + 4 * 2 + 2;
  // 4 bits, 8 x 4, pixel (x, y) = (x + 3y) % 16. Cut after the bottom row
  // and 2 bytes (pixels 0 to 3) of y = 2.
  std::vector<std::uint8_t> pixels4(32);
  for (int i = 0; i < 32; ++i) pixels4[i] = static_cast<std::uint8_t>((i % 8 + 3 * (i / 8)) % 16);
  BmpPicture cut4 = MakeBmp4(8, 4, pixels4);
  cut4.truncateTo = BuildBmp(cut4).size() - 16 + 4 + 2;
  // The rows start past 4 GiB: a position kept in 32 bits would come round
  // to the headers.
  BmpPicture far = MakeBmp8(4, 4, pixels8);
  far.pixelOffsetField = 0xFFFFFFFAu;
  struct Case {
    const char* name;
    BmpPicture picture;
    CropBox box;
    std::int16_t background;
    Bytes rowStore;
  };
  const Case cases[] = {
      // Stored rows y = 2, 1, 0 of columns 1 and 2; 6 and 0 exchanged.
      {"8 bits", cut8, Box(1, 0, 2, 2), 6, {10, 11, 0, 255, 255, 255}},
      // Stored rows y = 2, 1, 0 of columns 2 to 5; 9 and 0 exchanged.
      {"4 bits", cut4, Box(2, 0, 5, 2), 9, {8, 0, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15}},
      {"past 4 GiB", far, Box(0, 0, 3, 0), 0, {255, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    for (const bool fromDisk : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.name << (fromDisk ? ", from disk" : ", from memory"));
      ScopedTempDir dir;
      EXPECT_EQ(Extract(BuildBmp(c.picture), c.box, c.background, dir / "e.tmp", fromDisk).rowStore, c.rowStore);
    }
  }
}

}  // namespace
}  // namespace kiss::cellconv
