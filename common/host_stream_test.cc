// The host layer's block streams, the same on every system: disk files
// read and written through blocks must give what a plain file would, and
// the in-memory streams what their bytes hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/host_file.h"
#include "tests/support/temp_dir.h"

namespace kiss {
namespace {

using kiss::testing::ScopedTempDir;

// Applies the same reads, writes and seeks to `file` and to a plain model
// of its bytes, and checks that every read gives what the model holds. The
// operations cross the block boundaries in every direction: rows read
// backwards (as the cell writer reads the box's rows), single bytes, requests
// larger than a block, writes that fill a gap past the end, and reads right
// after writes.
void CheckAgainstModel(File& file, bool startsWithModel, std::vector<std::uint8_t> model) {
  std::uint32_t state = 12345;
  auto next = [&state](std::uint32_t bound) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % bound;
  };
  std::uint64_t position = 0;
  auto modelRead = [&](std::size_t count) {
    std::vector<std::uint8_t> want;
    for (std::size_t i = 0; i < count && position + i < model.size(); ++i) {
      want.push_back(model[position + i]);
    }
    return want;
  };
  if (!startsWithModel) model.clear();
  constexpr std::uint32_t kSpan = 400'000;  // about six blocks
  for (int step = 0; step < 3000; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const std::uint32_t kind = next(10);
    if (kind < 3) {
      position = next(kSpan);
      ASSERT_TRUE(file.Seek(static_cast<std::uint32_t>(position)));
    } else if (kind < 5) {
      // A run of rows read backwards from here.
      const std::size_t row = 1 + next(5000);
      for (int r = 0; r < 20 && position >= row; ++r) {
        position -= row;
        ASSERT_TRUE(file.Seek(static_cast<std::uint32_t>(position)));
        std::vector<std::uint8_t> got(row);
        got.resize(file.Read(got.data(), row));
        const std::vector<std::uint8_t> want = modelRead(row);
        ASSERT_EQ(want, got) << "at " << position;
      }
      ASSERT_TRUE(file.Seek(static_cast<std::uint32_t>(position)));
    } else if (kind < 7) {
      const std::size_t count = next(10) == 0 ? 70'000 + next(100'000) : next(3000);
      if (count >= 1 && count <= File::kInPlaceBytes && next(2) == 0) {
        // In place: all the bytes, or none (and no move) when fewer are left.
        const std::vector<std::uint8_t> want = modelRead(count);
        const std::uint8_t* got = file.ReadInPlace(count);
        if (want.size() < count) {
          ASSERT_EQ(nullptr, got) << "at " << position;
        } else {
          ASSERT_NE(nullptr, got) << "at " << position;
          ASSERT_TRUE(std::equal(want.begin(), want.end(), got)) << "at " << position;
          position += count;
        }
        continue;
      }
      std::vector<std::uint8_t> got(count);
      got.resize(file.Read(got.data(), count));
      const std::vector<std::uint8_t> want = modelRead(count);
      ASSERT_EQ(want, got) << "at " << position;
      position += got.size();
    } else if (kind < 8) {
      const int got = file.ReadByte();
      const int want = position < model.size() ? model[position] : File::kEndOfFile;
      ASSERT_EQ(want, got) << "at " << position;
      if (got != File::kEndOfFile) ++position;
    } else {
      const std::size_t count = next(10) == 0 ? 70'000 + next(100'000) : 1 + next(3000);
      std::vector<std::uint8_t> bytes(count);
      for (auto& b : bytes) b = static_cast<std::uint8_t>(next(256));
      ASSERT_TRUE(file.Write(bytes.data(), count));
      if (model.size() < position + count) model.resize(position + count, 0);
      std::copy(bytes.begin(), bytes.end(), model.begin() + static_cast<std::ptrdiff_t>(position));
      position += count;
    }
  }
  ASSERT_TRUE(file.Seek(0));
  std::vector<std::uint8_t> whole(model.size() + 10);
  whole.resize(file.Read(whole.data(), whole.size()));
  EXPECT_EQ(model, whole);
}

TEST(FileTest, BlocksReadAndWriteWhatAPlainFileWould) {
  ScopedTempDir dir;
  auto file = File::Open(dir / "store.tmp", File::Mode::kCreateReadWrite);
  ASSERT_NE(nullptr, file);
  CheckAgainstModel(*file, false, {});
  ASSERT_TRUE(file->Close());
}

TEST(FileTest, ReadsInBlocksWhatIsOnTheDisk) {
  ScopedTempDir dir;
  std::vector<std::uint8_t> bytes(300'000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  kiss::testing::WriteFile(dir / "pic.bmp", bytes);
  auto file = File::Open(dir / "pic.bmp", File::Mode::kRead);
  ASSERT_NE(nullptr, file);
  // Reads only: the writes of the model run are refused by a read stream,
  // so the model is checked with writes left out.
  std::vector<std::uint8_t> got(bytes.size() + 1);
  ASSERT_TRUE(file->Seek(250'000));
  EXPECT_EQ(50'000u, file->Read(got.data(), got.size()));
  EXPECT_TRUE(std::equal(bytes.begin() + 250'000, bytes.end(), got.begin()));
  for (std::uint32_t row = 299'000; row >= 1000; row -= 1000) {
    ASSERT_TRUE(file->Seek(row));
    ASSERT_EQ(1000u, file->Read(got.data(), 1000)) << row;
    ASSERT_TRUE(std::equal(got.begin(), got.begin() + 1000, bytes.begin() + row)) << row;
  }
  ASSERT_TRUE(file->Seek(0));
  for (std::size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], file->ReadByte()) << i;
  EXPECT_EQ(File::kEndOfFile, file->ReadByte());
  // Rows in place from past the headers, across the blocks, until fewer
  // than a row are left; Read then gets those.
  ASSERT_TRUE(file->Seek(1078));
  std::size_t at = 1078;
  while (const std::uint8_t* row = file->ReadInPlace(4096)) {
    ASSERT_TRUE(std::equal(row, row + 4096, bytes.begin() + static_cast<std::ptrdiff_t>(at))) << at;
    at += 4096;
  }
  EXPECT_EQ(at, 1078u + 72 * 4096);
  EXPECT_EQ(bytes.size() - at, file->Read(got.data(), 4096));
  EXPECT_TRUE(std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(), got.begin()));
  EXPECT_FALSE(file->Write("x", 1));
  EXPECT_TRUE(file->Close());
}

// Once a read has found the end of a file that is only read, every read at
// or past it is answered without asking the system again: a picture cut
// short costs one read at its end, not one for each missing row.
TEST(FileTest, ReadsPastAKnownEndAskTheSystemNothing) {
  ScopedTempDir dir;
  const std::vector<std::uint8_t> bytes(10'000, 0x5A);
  kiss::testing::WriteFile(dir / "cut.bmp", bytes);
  auto file = File::Open(dir / "cut.bmp", File::Mode::kRead);
  ASSERT_NE(nullptr, file);
  std::vector<std::uint8_t> got(300'000);
  ASSERT_EQ(bytes.size(), file->Read(got.data(), 20'000));  // meets the end
  for (const std::uint64_t at : {10'000u, 12'345u, 9'000u}) {
    SCOPED_TRACE(at);
    const std::size_t left = at < bytes.size() ? static_cast<std::size_t>(bytes.size() - at) : 0;
    std::uint64_t before = 0;
    for (int row = 0; row < 50; ++row) {
      // The bytes before the end may be read once more on the way; none after.
      if (row == 1) before = File::SystemReadsForTesting();
      ASSERT_TRUE(file->Seek(at));
      EXPECT_EQ(nullptr, file->ReadInPlace(4096));
      EXPECT_EQ(left, file->Read(got.data(), 4096));
      EXPECT_EQ(File::kEndOfFile, file->ReadByte());
      EXPECT_EQ(0u, file->Read(got.data(), got.size()));  // a request larger than a block
    }
    EXPECT_EQ(before, File::SystemReadsForTesting());
  }
  // A stream that is written may grow, so its end is asked for anew.
  auto store = File::Open(dir / "store.tmp", File::Mode::kCreateReadWrite);
  ASSERT_NE(nullptr, store);
  EXPECT_EQ(0u, store->Read(got.data(), 10));
  ASSERT_TRUE(store->Write("abc", 3));
  ASSERT_TRUE(store->Seek(0));
  EXPECT_EQ(3u, store->Read(got.data(), 10));
}

TEST(FileTest, MemoryStreamReadsExactlyItsBytes) {
  // Bytes a text stream would translate come back as they are.
  const std::uint8_t bytes[] = {'\r', '\n', 0x1a};
  auto file = File::FromMemory(bytes);
  ASSERT_NE(nullptr, file);
  std::uint8_t buffer[8];
  EXPECT_EQ(3u, file->Read(buffer, sizeof buffer));
  EXPECT_EQ(std::string("\r\n\x1a"), std::string(buffer, buffer + 3));
  EXPECT_EQ(File::kEndOfFile, file->ReadByte());
  ASSERT_TRUE(file->Seek(2));
  EXPECT_EQ(0x1a, file->ReadByte());
  EXPECT_FALSE(file->Write("\1", 1));

  // Past the end, as on a disk file: the seek succeeds and reads find
  // nothing, not the bytes after where the stream stood before.
  ASSERT_TRUE(file->Seek(1));
  ASSERT_TRUE(file->Seek(1000));
  EXPECT_EQ(File::kEndOfFile, file->ReadByte());
  EXPECT_EQ(0u, file->Read(buffer, sizeof buffer));
  ASSERT_TRUE(file->Seek(1));
  EXPECT_EQ('\n', file->ReadByte());

  auto empty = File::FromMemory({});
  ASSERT_NE(nullptr, empty);
  EXPECT_EQ(File::kEndOfFile, empty->ReadByte());
}

TEST(FileTest, InMemoryFileKeepsWhatIsWrittenForTheCaller) {
  auto file = File::InMemory();
  ASSERT_NE(nullptr, file);
  EXPECT_TRUE(file->MemoryBytes().empty());
  CheckAgainstModel(*file, false, {});

  auto small = File::InMemory();
  ASSERT_TRUE(small->Write("cell", 4));
  ASSERT_TRUE(small->Seek(6));
  ASSERT_TRUE(small->Write("!", 1));
  ASSERT_TRUE(small->Seek(1));
  ASSERT_TRUE(small->Write("E", 1));
  const std::span<const std::uint8_t> bytes = small->MemoryBytes();
  EXPECT_EQ(std::string("cEll\0\0!", 7), std::string(bytes.begin(), bytes.end()));
  EXPECT_TRUE(small->Close());
  EXPECT_FALSE(small->Write("x", 1));

  // A disk file has no bytes in memory; a file read from memory takes no writes.
  auto reader = File::FromMemory(bytes);
  EXPECT_FALSE(reader->Write("x", 1));
  EXPECT_EQ('c', reader->ReadByte());
}

}  // namespace
}  // namespace kiss
