// The POSIX host layer's own: the DOS-style lookup of every component,
// names that differ only in case, FIFOs and links, permissions and a disk
// that refuses a write.
#include "common/host_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace kiss {
namespace {

using kiss::testing::ListDir;
using kiss::testing::ReadTextFile;
using kiss::testing::ScopedTempDir;
using kiss::testing::WriteFile;

TEST(ResolveHostPathTest, EachComponentTakesAnEntryOfItsKind) {
  ScopedTempDir dir;
  // Final component: an ordinary file, past entries of other kinds that
  // have the exact name or come first.
  WriteFile(dir / "body.bmp", "x");
  ASSERT_EQ(0, ::mkdir((dir / "body.BMP").c_str(), 0755));
  EXPECT_EQ(dir.path() + "/body.bmp", ResolveHostPath(dir.path() + "/body.BMP"));
  ASSERT_EQ(0, ::mkfifo((dir / "face.BMP").c_str(), 0644));
  ASSERT_EQ(0, ::symlink("gone", (dir / "FACE.BMP").c_str()));
  WriteFile(dir / "face.bmp", "x");
  EXPECT_EQ(dir.path() + "/face.bmp", ResolveHostPath(dir.path() + "/face.BMP"));
  // No ordinary file of the name: the name as given, whatever has it.
  ASSERT_EQ(0, ::mkdir((dir / "x.bmp").c_str(), 0755));
  EXPECT_EQ(dir.path() + "/X.BMP", ResolveHostPath(dir.path() + "/X.BMP"));
  // Directory component: a directory, past a file of the exact name; a name
  // ending in a separator is a directory throughout.
  WriteFile(dir / "pics", "x");
  ASSERT_EQ(0, ::mkdir((dir / "PICS").c_str(), 0755));
  WriteFile(dir / "PICS/a.cel", "x");
  EXPECT_EQ(dir.path() + "/PICS/a.cel", ResolveHostPath(dir.path() + "\\pics\\A.CEL"));
  EXPECT_EQ(dir.path() + "/PICS", ResolveHostPath(dir.path() + "/pics/"));
  EXPECT_EQ(dir.path() + "/pics", ResolveHostPath(dir.path() + "/pics"));
}

TEST(ResolveHostPathTest, FindsEveryComponentWithoutRegardToCase) {
  ScopedTempDir dir;
  ASSERT_EQ(0, ::mkdir((dir / "Kiss").c_str(), 0755));
  ASSERT_EQ(0, ::mkdir((dir / "Kiss/Doll").c_str(), 0755));
  WriteFile(dir / "Kiss/Doll/body.bmp", "x");
  EXPECT_EQ(dir.path() + "/Kiss/Doll/body.bmp", ResolveHostPath(dir.path() + "\\KISS\\doll\\BODY.BMP"));
  // An exact match wins over an earlier entry that differs only in case.
  WriteFile(dir / "Kiss/Doll/BODY.BMP", "y");
  EXPECT_EQ(dir.path() + "/Kiss/Doll/BODY.BMP", ResolveHostPath(dir.path() + "/kiss/doll/BODY.BMP"));
  // Missing components stay as given, and so does everything below them.
  EXPECT_EQ(dir.path() + "/Kiss/NEW/Doll", ResolveHostPath(dir.path() + "/KISS/NEW/Doll"));
  // Doubled separators collapse; a drive prefix is plain text.
  EXPECT_EQ(dir.path() + "/Kiss/c:x", ResolveHostPath(dir.path() + "//kiss\\\\c:x"));
}

TEST(FindHostPathTest, TakesTheNameAsGivenElseEachComponentIgnoringCase) {
  ScopedTempDir dir;
  ASSERT_EQ(0, ::mkdir((dir / "Kiss").c_str(), 0755));
  WriteFile(dir / "Kiss/body.CEL", "x");
  WriteFile(dir / "Kiss/a\\b.cel", "y");
  WriteFile(dir / "Kiss/DOLL.KCF", "z");
  EXPECT_EQ(dir.path() + "/Kiss/body.CEL", FindHostPath(dir.path() + "/kiss/BODY.cel"));
  // '\\' is an ordinary character of a component, not a separator.
  EXPECT_EQ(dir.path() + "/Kiss/a\\b.cel", FindHostPath(dir.path() + "/KISS/A\\B.CEL"));
  EXPECT_EQ(dir.path() + "/Kiss/x\\doll.kcf", FindHostPath(dir.path() + "/kiss/x\\doll.kcf"));
  // An existing name is taken as it is, even when another differs only in case.
  WriteFile(dir / "Kiss/doll.kcf", "w");
  EXPECT_EQ(dir.path() + "/Kiss/doll.kcf", FindHostPath(dir.path() + "/Kiss/doll.kcf"));
  // Missing components stay as given; relative names stay relative.
  EXPECT_EQ(dir.path() + "/Kiss/NEW/Body.cel", FindHostPath(dir.path() + "/KISS/NEW/Body.cel"));
  EXPECT_EQ("no/such/file", FindHostPath("no/such/file"));
}

TEST(FileTest, ReplaceByHostPathTakesTheNameExactly) {
  ScopedTempDir dir;
  WriteFile(dir / "out.png", "old");
  auto file = File::OpenHostPath(dir / "OUT.png", File::Mode::kReplace);
  ASSERT_NE(nullptr, file);
  ASSERT_TRUE(file->Write("new", 3));
  ASSERT_TRUE(file->Close());
  EXPECT_EQ((std::vector<std::string>{"OUT.png", "out.png"}), ListDir(dir.path()));
  EXPECT_EQ("old", ReadTextFile(dir / "out.png"));
  EXPECT_EQ("new", ReadTextFile(dir / "OUT.png"));
}

TEST(FileTest, ReplaceLeavesALinkThatLeadsNowhere) {
  ScopedTempDir dir;
  ASSERT_EQ(0, ::symlink("gone.kcf", (dir / "doll.kcf").c_str()));
  for (const File::Mode mode : {File::Mode::kReplace, File::Mode::kReplaceWhole}) {
    EXPECT_EQ(nullptr, File::Open(dir / "doll.kcf", mode));
  }
  EXPECT_EQ((std::vector<std::string>{"doll.kcf"}), ListDir(dir.path()));
  char target[64] = {};
  ASSERT_GT(::readlink((dir / "doll.kcf").c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(std::string("gone.kcf"), target);
}

TEST(FileTest, NeitherReadsNorCreatesAFifoOrADanglingLink) {
  ScopedTempDir dir;
  ASSERT_EQ(0, ::mkfifo((dir / "fifo").c_str(), 0644));
  ASSERT_EQ(0, ::symlink("missing", (dir / "dangling").c_str()));
  for (const char* name : {"fifo", "dangling"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(nullptr, File::Open(dir / name, File::Mode::kRead));
  }
  EXPECT_EQ(nullptr, File::Open(dir / "fifo", File::Mode::kCreateReadWrite));
}

TEST(FileTest, ReplaceKeepsThePermissionsOfTheOldFile) {
  ScopedTempDir dir;
  WriteFile(dir / "doll.kcf", "old palette");
  ASSERT_EQ(0, ::chmod((dir / "doll.kcf").c_str(), 0640));
  auto file = File::Open(dir / "DOLL.KCF", File::Mode::kReplace);
  ASSERT_NE(nullptr, file);
  ASSERT_TRUE(file->Write("new", 3));
  ASSERT_TRUE(file->Close());
  EXPECT_EQ("new", ReadTextFile(dir / "doll.kcf"));
  struct stat info;
  ASSERT_EQ(0, ::stat((dir / "doll.kcf").c_str(), &info));
  EXPECT_EQ(0640u, info.st_mode & 07777);
}

TEST(FileTest, ReplaceWritesThroughALink) {
  ScopedTempDir dir;
  WriteFile(dir / "real.kcf", "old");
  ASSERT_EQ(0, ::symlink("real.kcf", (dir / "link.kcf").c_str()));
  auto file = File::Open(dir / "link.kcf", File::Mode::kReplace);
  ASSERT_NE(nullptr, file);
  ASSERT_TRUE(file->Write("new", 3));
  ASSERT_TRUE(file->Close());
  EXPECT_EQ("new", ReadTextFile(dir / "real.kcf"));
  char target[64] = {};
  ASSERT_GT(::readlink((dir / "link.kcf").c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(std::string("real.kcf"), target);
  EXPECT_EQ((std::vector<std::string>{"link.kcf", "real.kcf"}), ListDir(dir.path()));
}

TEST(FileTest, CloseReportsAWriteTheDiskRefused) {
  for (const File::Mode mode : {File::Mode::kCreate, File::Mode::kReplace}) {
    SCOPED_TRACE(mode == File::Mode::kCreate ? "create" : "replace");
    ScopedTempDir dir;
    WriteFile(dir / "big.cel", "old cell");
    struct rlimit previous;
    ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &previous));
    auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = previous;
    limit.rlim_cur = 1000;
    ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &limit));

    auto file = File::Open(dir / "big.cel", mode);
    const std::vector<char> block(600, 'x');
    if (file != nullptr) {
      // The stream buffers: the refusal may come from a write or only from the close.
      for (int i = 0; i < 4; ++i) file->Write(block.data(), block.size());
    }
    const bool closed = file != nullptr && file->Close();

    ::setrlimit(RLIMIT_FSIZE, &previous);
    ::signal(SIGXFSZ, previousHandler);
    ASSERT_NE(nullptr, file);
    EXPECT_FALSE(closed);
    EXPECT_EQ((std::vector<std::string>{"big.cel"}), ListDir(dir.path()));
    if (mode == File::Mode::kReplace) {
      EXPECT_EQ("old cell", ReadTextFile(dir / "big.cel"));
    }
  }
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KISS_TEST_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(KISS_TEST_ADDRESS_SANITIZER)
#define KISS_TEST_ADDRESS_SANITIZER 1
#endif

// The block of a closed stream is kept for the next one; under
// AddressSanitizer a row handed out from it must still count as freed.
TEST(FileDeathTest, ARowInPlaceIsGoneWhenItsStreamCloses) {
#ifndef KISS_TEST_ADDRESS_SANITIZER
  GTEST_SKIP() << "only an AddressSanitizer build can tell";
#else
  ScopedTempDir dir;
  kiss::testing::WriteFile(dir / "pic.bmp", std::vector<std::uint8_t>(10'000, 7));
  EXPECT_DEATH(
      {
        auto file = File::Open(dir / "pic.bmp", File::Mode::kRead);
        const std::uint8_t* row = file->ReadInPlace(100);
        file->Close();
        file.reset();
        volatile std::uint8_t byte = row[0];
        (void)byte;
      },
      "use-after-poison");
#endif
}

// The read calls this process has made so far, as /proc/self/io counts
// them; nullopt where the system does not count them.
std::optional<long> ReadCalls() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long value = 0;
  while (io >> key >> value) {
    if (key == "syscr:") return value;
  }
  return std::nullopt;
}

TEST(FileTest, ReadsEachBlockWithOneCall) {
  ScopedTempDir dir;
  // A picture that spans three blocks of 128 KiB.
  std::vector<std::uint8_t> bytes(320'000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i % 251);
  kiss::testing::WriteFile(dir / "small.cel", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 40));
  kiss::testing::WriteFile(dir / "pic.bmp", bytes);
  const std::optional<long> before = ReadCalls();
  if (!before) GTEST_SKIP() << "this system does not count read calls";
  const long countingCost = *ReadCalls() - *before;
  // The calls `read` makes, the counting itself left out.
  auto callsOf = [countingCost](const auto& read) {
    const long start = *ReadCalls();
    read();
    return *ReadCalls() - start - countingCost;
  };

  // A header read from a small file: one call, none to find the end.
  auto small = File::Open(dir / "small.cel", File::Mode::kRead);
  ASSERT_NE(nullptr, small);
  std::uint8_t header[32];
  std::size_t got = 0;
  EXPECT_EQ(1, callsOf([&] { got = small->Read(header, sizeof header); }));
  EXPECT_EQ(32u, got);
  // Only a read past what the block holds asks the file again.
  std::uint8_t rest[16];
  EXPECT_EQ(1, callsOf([&] { got = small->Read(rest, sizeof rest); }));
  EXPECT_EQ(8u, got);

  // A picture read through in rows: one call for each block it spans, and
  // one that finds the end.
  auto picture = File::Open(dir / "pic.bmp", File::Mode::kRead);
  ASSERT_NE(nullptr, picture);
  std::vector<std::uint8_t> row(1000);
  std::vector<std::uint8_t> read;
  EXPECT_EQ(4, callsOf([&] {
              while ((got = picture->Read(row.data(), row.size())) > 0) {
                read.insert(read.end(), row.begin(), row.begin() + static_cast<std::ptrdiff_t>(got));
              }
            }));
  EXPECT_EQ(bytes, read);
}

TEST(HostEntryTest, FollowsLinksAndTellsOtherKinds) {
  ScopedTempDir dir;
  WriteFile(dir / "doll.cel", "cell");
  ASSERT_EQ(0, ::symlink("doll.cel", (dir / "link.cel").c_str()));
  ASSERT_EQ(0, ::symlink("gone.cel", (dir / "dangling.cel").c_str()));
  ASSERT_EQ(0, ::link((dir / "doll.cel").c_str(), (dir / "second.cel").c_str()));
  ASSERT_EQ(0, ::mkfifo((dir / "fifo").c_str(), 0644));
  EXPECT_EQ(EntryKind::kRegularFile, KindOfEntry(dir / "link.cel"));
  EXPECT_EQ(EntryKind::kMissing, KindOfEntry(dir / "dangling.cel"));
  EXPECT_EQ(EntryKind::kOther, KindOfEntry(dir / "fifo"));
  EXPECT_EQ(EntryKind::kMissing, KindOfEntry(dir / "doll.cel/x"));
  EXPECT_TRUE(SameEntry(dir / "doll.cel", dir / "link.cel"));
  EXPECT_TRUE(SameEntry(dir / "second.cel", dir / "doll.cel"));
  EXPECT_FALSE(SameEntry(dir / "fifo", dir / "fifo"));
  std::uint64_t size = 0;
  EXPECT_TRUE(RegularFileSize(dir / "link.cel", size));
  EXPECT_EQ(4u, size);
  EXPECT_FALSE(RegularFileSize(dir / "fifo", size));
}

TEST(HostPathTest, OnlyASlashSeparates) {
  EXPECT_EQ('/', kHostSeparator);
  EXPECT_FALSE(IsHostSeparator('\\'));
  EXPECT_EQ(0u, HostRootNameLength("c:x.cel"));
  EXPECT_EQ(0u, HostRootNameLength("//server/x.cel"));
  EXPECT_EQ("/", HostParentPath("//b.cnf"));
  EXPECT_EQ("a\\b.cel", HostFileName("a\\b.cel"));
  EXPECT_EQ("c:x", HostStem("c:x.cel"));
  EXPECT_EQ("", HostParentPath("c:x.cel"));
  EXPECT_EQ("a/c:x.cel", JoinHostPath("a", "c:x.cel"));
}

}  // namespace
}  // namespace kiss
