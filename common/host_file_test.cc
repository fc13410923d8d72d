// What the host layer's files do the same on every system: disk files read
// and written through blocks give what a plain file would, the in-memory
// streams what their bytes hold; names are opened, created and replaced
// alike; entries and paths are told apart alike. Each system's own test
// file holds only what is its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/host_file.h"
#include "tests/support/temp_dir.h"

namespace kiss {
namespace {

using kiss::testing::ListDir;
using kiss::testing::ReadTextFile;
using kiss::testing::ScopedTempDir;
using kiss::testing::WriteFile;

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

TEST(FileTest, CreateReplacesAFileWhoseNameDiffersOnlyInCase) {
  ScopedTempDir dir;
  WriteFile(dir / "doll.cel", "old contents");
  auto file = File::Open(dir / "doll.CEL", File::Mode::kCreate);
  ASSERT_NE(nullptr, file);
  ASSERT_TRUE(file->Write("new", 3));
  ASSERT_TRUE(file->Close());
  EXPECT_EQ((std::vector<std::string>{"doll.cel"}), ListDir(dir.path()));
  EXPECT_EQ("new", ReadTextFile(dir / "doll.cel"));

  auto fresh = File::Open(dir / "Doll.TMP", File::Mode::kCreate);
  ASSERT_NE(nullptr, fresh);
  ASSERT_TRUE(fresh->Close());
  EXPECT_EQ((std::vector<std::string>{"Doll.TMP", "doll.cel"}), ListDir(dir.path()));
}

TEST(FileTest, RefusesADirectoryAndAMissingFile) {
  ScopedTempDir dir;
  ASSERT_TRUE(MakeDirectory(dir / "adir"));
  EXPECT_EQ(nullptr, File::Open(dir / "adir", File::Mode::kRead));
  EXPECT_EQ(nullptr, File::Open(dir / "adir", File::Mode::kCreate));
  EXPECT_EQ(nullptr, File::Open(dir / "absent", File::Mode::kRead));
}

TEST(FileTest, ReadsWritesAndSeeksInReadWriteMode) {
  ScopedTempDir dir;
  auto file = File::Open(dir / "store.tmp", File::Mode::kCreateReadWrite);
  ASSERT_NE(nullptr, file);
  // Bytes a text stream would translate are written and read as they are.
  const std::string bytes(
      "a\nb\r\n\x1a"
      "c");
  ASSERT_TRUE(file->Write(bytes.data(), bytes.size()));
  ASSERT_TRUE(file->Seek(5));
  EXPECT_EQ(0x1a, file->ReadByte());
  EXPECT_EQ('c', file->ReadByte());
  EXPECT_EQ(File::kEndOfFile, file->ReadByte());
  ASSERT_TRUE(file->Seek(1));
  char buffer[8] = {};
  EXPECT_EQ(6u, file->Read(buffer, sizeof buffer));
  EXPECT_EQ(bytes.substr(1), std::string(buffer, 6));
  ASSERT_TRUE(file->Seek(2));
  EXPECT_EQ('b', file->ReadByte());
  ASSERT_TRUE(file->Seek(100));
  EXPECT_EQ(File::kEndOfFile, file->ReadByte());
  EXPECT_TRUE(file->Close());
  // A closed stream reads and writes nothing, though its block held the
  // bytes at its position.
  EXPECT_EQ(File::kEndOfFile, file->ReadByte());
  EXPECT_EQ(0u, file->Read(buffer, 1));
  EXPECT_FALSE(file->Write("x", 1));
  EXPECT_TRUE(RemoveFile(dir / "STORE.TMP"));
  EXPECT_FALSE(RemoveFile(dir / "store.tmp"));
}

TEST(FileTest, ReplaceTakesTheNameOnlyWhenWrittenWhole) {
  ScopedTempDir dir;
  WriteFile(dir / "doll.kcf", "old palette");
  {
    auto file = File::Open(dir / "DOLL.KCF", File::Mode::kReplace);
    ASSERT_NE(nullptr, file);
    ASSERT_TRUE(file->Write("new", 3));
    // Until the close, the old file is still there, beside a hidden one.
    const std::vector<std::string> names = ListDir(dir.path());
    ASSERT_EQ(2u, names.size());
    const std::string temporary = names[0] == "doll.kcf" ? names[1] : names[0];
    EXPECT_EQ(0u, temporary.rfind(".doll.kcf.", 0)) << temporary;
    EXPECT_EQ("old palette", ReadTextFile(dir / "doll.kcf"));
    // Abandoned without a close: the old file stays as it was.
  }
  EXPECT_EQ((std::vector<std::string>{"doll.kcf"}), ListDir(dir.path()));
  EXPECT_EQ("old palette", ReadTextFile(dir / "doll.kcf"));

  auto file = File::Open(dir / "doll.kcf", File::Mode::kReplace);
  ASSERT_NE(nullptr, file);
  ASSERT_TRUE(file->Write("new", 3));
  EXPECT_EQ("old palette", ReadTextFile(dir / "doll.kcf"));
  ASSERT_TRUE(file->Close());
  EXPECT_EQ((std::vector<std::string>{"doll.kcf"}), ListDir(dir.path()));
  EXPECT_EQ("new", ReadTextFile(dir / "doll.kcf"));

  auto abandoned = File::Open(dir / "doll.kcf", File::Mode::kReplace);
  ASSERT_NE(nullptr, abandoned);
  abandoned->Write("lost", 4);
  abandoned.reset();
  EXPECT_EQ((std::vector<std::string>{"doll.kcf"}), ListDir(dir.path()));
  EXPECT_EQ("new", ReadTextFile(dir / "doll.kcf"));
}

TEST(FileTest, ReplaceRefusesADirectory) {
  ScopedTempDir dir;
  ASSERT_TRUE(MakeDirectory(dir / "taken.kcf"));
  for (const File::Mode mode : {File::Mode::kReplace, File::Mode::kReplaceWhole}) {
    EXPECT_EQ(nullptr, File::Open(dir / "taken.kcf", mode));
  }
  EXPECT_EQ((std::vector<std::string>{"taken.kcf"}), ListDir(dir.path()));
}

TEST(FileTest, ReplaceOfALongNameWritesAShortHiddenFile) {
  // The hidden name adds a dot and a suffix, which a name of 248 bytes or
  // more has no room for.
  for (const std::size_t length : {240u, 248u, 255u}) {
    SCOPED_TRACE(length);
    ScopedTempDir dir;
    const std::string name = std::string(length - 4, 'd') + ".png";
    WriteFile(dir / name, "old");
    for (const File::Mode mode : {File::Mode::kReplace, File::Mode::kReplaceWhole}) {
      auto file = File::OpenHostPath(dir / name, mode);
      ASSERT_NE(nullptr, file);
      ASSERT_TRUE(file->Write("new", 3));
      ASSERT_EQ(2u, ListDir(dir.path()).size());  // the old file and the hidden one
      ASSERT_TRUE(file->Close());
      EXPECT_EQ((std::vector<std::string>{name}), ListDir(dir.path()));
      EXPECT_EQ("new", ReadTextFile(dir / name));
      WriteFile(dir / name, "old");
    }
  }
}

TEST(HostEntryTest, TellsTheKindAndSizeOfWhatAPathNames) {
  ScopedTempDir dir;
  WriteFile(dir / "doll.cel", std::string(1234, 'x'));
  ASSERT_TRUE(MakeDirectory(dir / "pics"));
  EXPECT_EQ(EntryKind::kRegularFile, KindOfEntry(dir / "doll.cel"));
  EXPECT_EQ(EntryKind::kDirectory, KindOfEntry(dir / "pics"));
  EXPECT_EQ(EntryKind::kMissing, KindOfEntry(dir / "absent.cel"));
  EXPECT_EQ(EntryKind::kMissing, KindOfEntry(dir / "absent/doll.cel"));
  EXPECT_EQ(EntryKind::kMissing, KindOfEntry(""));
  std::uint64_t size = 7;
  EXPECT_TRUE(RegularFileSize(dir / "doll.cel", size));
  EXPECT_EQ(1234u, size);
  size = 7;
  EXPECT_FALSE(RegularFileSize(dir / "pics", size));
  EXPECT_FALSE(RegularFileSize(dir / "absent.cel", size));
  EXPECT_EQ(7u, size);
}

TEST(HostEntryTest, SameEntryTellsOneFileUnderTwoNamesFromTwoFiles) {
  ScopedTempDir dir;
  ASSERT_TRUE(MakeDirectory(dir / "pics"));
  WriteFile(dir / "doll.cel", "cell");
  WriteFile(dir / "copy.cel", "cell");
  EXPECT_TRUE(SameEntry(dir / "doll.cel", dir / "doll.cel"));
  EXPECT_TRUE(SameEntry(dir / "doll.cel", dir / "pics/../doll.cel"));
  EXPECT_TRUE(SameEntry(dir / "pics", dir / "./pics"));
  EXPECT_FALSE(SameEntry(dir / "doll.cel", dir / "copy.cel"));
  EXPECT_FALSE(SameEntry(dir / "doll.cel", dir / "pics"));
  EXPECT_FALSE(SameEntry(dir / "absent.png", dir / "absent.png"));
  EXPECT_FALSE(SameEntry(dir / "doll.cel", dir / "absent.png"));
}

TEST(HostEntryTest, MakesAndRemovesADirectory) {
  ScopedTempDir dir;
  ASSERT_TRUE(MakeDirectory(dir / "doll"));
  EXPECT_EQ(EntryKind::kDirectory, KindOfEntry(dir / "doll"));
  EXPECT_FALSE(MakeDirectory(dir / "doll"));  // it exists already
  EXPECT_FALSE(MakeDirectory(dir / "absent/doll"));
  WriteFile(dir / "doll/body.cel", "x");
  EXPECT_FALSE(MakeDirectory(dir / "doll/body.cel"));
  EXPECT_FALSE(RemoveEmptyDirectory(dir / "doll"));  // not empty
  ASSERT_TRUE(RemoveFile(dir / "doll/body.cel"));
  EXPECT_TRUE(RemoveEmptyDirectory(dir / "doll"));
  EXPECT_EQ(EntryKind::kMissing, KindOfEntry(dir / "doll"));
  EXPECT_FALSE(RemoveEmptyDirectory(dir / "doll"));
  EXPECT_EQ((std::vector<std::string>{}), ListDir(dir.path()));
}

// What every host reads alike in a path with '/' separators.
TEST(HostPathTest, SplitsAPathIntoItsParts) {
  struct Case {
    std::string_view path;
    std::string_view fileName;
    std::string_view stem;
    std::string_view extension;
    std::string_view parent;
  };
  const Case cases[] = {
      {"a/b.cnf", "b.cnf", "b", ".cnf", "a"},
      {"b.cnf", "b.cnf", "b", ".cnf", ""},
      {"/b.cnf", "b.cnf", "b", ".cnf", "/"},
      {"a//b.cnf", "b.cnf", "b", ".cnf", "a"},
      {"a/./b.cnf", "b.cnf", "b", ".cnf", "a/."},
      {"a/b/", "", "", "", "a/b"},
      {"a//", "", "", "", "a"},
      {"/", "", "", "", "/"},
      {"", "", "", "", ""},
      {"a.b.c", "a.b.c", "a.b", ".c", ""},
      {"dir.d/name", "name", "name", "", "dir.d"},
      {"a/.hid", ".hid", ".hid", "", "a"},
      {".x.y", ".x.y", ".x", ".y", ""},
      {"..foo", "..foo", ".", ".foo", ""},
      {"a/..", "..", "..", "", "a"},
      {".", ".", ".", "", ""},
      {"doll.", "doll.", "doll", ".", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.fileName, HostFileName(c.path));
    EXPECT_EQ(c.stem, HostStem(c.path));
    EXPECT_EQ(c.extension, HostExtension(c.path));
    EXPECT_EQ(c.parent, HostParentPath(c.path));
  }
}

TEST(HostPathTest, JoinsANameToADirectory) {
  const std::string separator(1, kHostSeparator);
  EXPECT_EQ("a" + separator + "x.cel", JoinHostPath("a", "x.cel"));
  EXPECT_EQ("a/b" + separator + "sub/x.cel", JoinHostPath("a/b", "sub/x.cel"));
  EXPECT_EQ("a/x.cel", JoinHostPath("a/", "x.cel"));
  EXPECT_EQ("/x.cel", JoinHostPath("/", "x.cel"));
  EXPECT_EQ("x.cel", JoinHostPath("", "x.cel"));
  EXPECT_EQ("/abs/x.cel", JoinHostPath("a", "/abs/x.cel"));
  EXPECT_TRUE(IsHostSeparator('/'));
  EXPECT_TRUE(IsHostSeparator(kHostSeparator));
  EXPECT_FALSE(IsHostSeparator('.'));
}

}  // namespace
}  // namespace kiss
