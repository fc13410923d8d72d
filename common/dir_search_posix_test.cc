/*
 * Runs the POSIX search and existence test against real files, links, FIFOs and directories in a
 * temporary directory that each test makes for itself. The search tests step a SearchRecord with
 * FindFirstMatch and FindNextMatch and open what it holds, changing the directory in between. The
 * kept-listing tests instead compare DirectoryReadsForTesting before and after. That counter is
 * shared by the whole process and is not reset, so only differences from a value taken inside the
 * test mean anything.
 */
#include "common/dir_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/search_matches.h"
#include "tests/support/temp_dir.h"

namespace kiss {
namespace {

using kiss::testing::AllMatches;
using kiss::testing::ScopedTempDir;
using kiss::testing::WriteFile;

TEST(DirectorySearchTest, FindsOrdinaryFilesOnlyEachOnce) {
  ScopedTempDir dir;
  WriteFile(dir / "a.cel", "12345");
  WriteFile(dir / "B.CEL", "");
  WriteFile(dir / ".hidden.cel", "x");
  WriteFile(dir / "other.kcf", "x");
  ASSERT_EQ(0, ::mkdir((dir / "sub.cel").c_str(), 0755));
  ASSERT_EQ(0, ::mkfifo((dir / "pipe.cel").c_str(), 0644));
  // The target is relative to the link's own directory, which is where fstatat starts from too;
  // the test's current directory plays no part.
  ASSERT_EQ(0, ::symlink("a.cel", (dir / "link.cel").c_str()));
  ASSERT_EQ(0, ::symlink("missing", (dir / "dangling.cel").c_str()));
  const std::string readOnly = dir / "ro.cel";
  WriteFile(readOnly, "r");
  ASSERT_EQ(0, ::chmod(readOnly.c_str(), 0444));

  // readdir promises no order, so the names are sorted by byte, which puts "B.CEL" (0x42) before
  // "a.cel" (0x61).
  std::vector<std::string> names = AllMatches(dir.path() + "/*.CEL");
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"B.CEL", "a.cel", "link.cel", "ro.cel"}), names);
}

// FindNextMatch leaves the size at 0 and OpenMatch fills it in, so the size may be checked only
// after the open. The link's own length would be 8, the bytes of "Doll.Bmp"; 1234 shows that the
// link was followed.
TEST(DirectorySearchTest, ReportsStoredNameAndTheSizeOfTheFileOpened) {
  ScopedTempDir dir;
  WriteFile(dir / "Doll.Bmp", std::string(1234, 'x'));
  ASSERT_EQ(0, ::symlink("Doll.Bmp", (dir / "link.bmp").c_str()));
  SearchRecord record;
  // A backslash ends the directory part here just as a slash does.
  ASSERT_TRUE(FindFirstMatch(dir.path() + "\\*.BMP", record));
  for (int match = 0; match < 2; ++match) {
    EXPECT_TRUE(record.name == "Doll.Bmp" || record.name == "link.bmp") << record.name;
    ASSERT_NE(nullptr, OpenMatch(record));
    EXPECT_EQ(1234, record.size) << record.name;
    // Two names match: the step after the first finds the other, and the step after the second
    // finds none and closes the directory.
    EXPECT_EQ(match == 0, FindNextMatch(record));
  }
}

TEST(DirectorySearchTest, DeliversEachMatchAsTheDirectoryHasItThen) {
  // The search holds one match at a time, and each match opens in the
  // directory the search holds, as that directory has it then: a file
  // removed after it was listed does not open, a file grown meanwhile opens
  // with its new size.
  ScopedTempDir dir;
  for (const char* name : {"a.cel", "b.cel", "c.cel", "d.cel"}) WriteFile(dir / name, "12");
  SearchRecord record;
  ASSERT_TRUE(FindFirstMatch(dir.path() + "/*.CEL", record));
  const std::string first = record.name;
  std::vector<std::string> rest;
  for (const char* name : {"a.cel", "b.cel", "c.cel", "d.cel"}) {
    // Which name comes first is up to the file system, so the roles are dealt out afterwards:
    // rest[0] and rest[1] are removed, rest[2] grows from 2 bytes to 5.
    if (name != first) rest.push_back(name);
  }
  ASSERT_EQ(0, ::unlink((dir / rest[0]).c_str()));
  ASSERT_EQ(0, ::unlink((dir / rest[1]).c_str()));
  WriteFile(dir / rest[2], "12345");
  ASSERT_EQ(0, ::rename((dir / first).c_str(), (dir / "moved").c_str()));
  EXPECT_EQ(nullptr, OpenMatch(record));  // its name is gone

  int grown = 0;
  while (FindNextMatch(record)) {
    std::unique_ptr<File> file = OpenMatch(record);
    // A removed name may or may not still be delivered, depending on what readdir had already
    // buffered. Both outcomes are accepted, as long as such a name does not open.
    if (record.name != rest[2]) {
      EXPECT_TRUE(record.name == rest[0] || record.name == rest[1]) << record.name;
      EXPECT_EQ(nullptr, file) << record.name;
      continue;
    }
    ++grown;
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(5, record.size);
    // Eight zeroed bytes with five read leave a terminator behind, so the string built from them
    // ends after "12345".
    char bytes[8] = {};
    EXPECT_EQ(5u, file->Read(bytes, sizeof bytes));
    EXPECT_EQ("12345", std::string(bytes));
  }
  EXPECT_EQ(1, grown);
  // The step that found nothing more released the handle, and without one there is no directory to
  // open a name in.
  EXPECT_EQ(nullptr, OpenMatch(record));
}

TEST(DirectorySearchTest, AMatchThatIsNoLongerARegularFileDoesNotOpen) {
  // Found as a regular file, then replaced: the open neither blocks on the
  // FIFO nor reads the directory.
  ScopedTempDir dir;
  WriteFile(dir / "a.cel", "12");
  WriteFile(dir / "b.cel", "12");
  SearchRecord record;
  ASSERT_TRUE(FindFirstMatch(dir.path() + "/*.CEL", record));
  for (int match = 0; match < 2; ++match) {
    const std::string path = dir / record.name;
    ASSERT_EQ(0, ::unlink(path.c_str()));
    ASSERT_EQ(0, match == 0 ? ::mkfifo(path.c_str(), 0644) : ::mkdir(path.c_str(), 0755)) << path;
    EXPECT_EQ(nullptr, OpenMatch(record)) << record.name;
    // After the first round the other name is still a regular file and is found. After the second
    // both names are a FIFO and a directory, which the search passes over even if the listing
    // shows them again.
    EXPECT_EQ(match == 0, FindNextMatch(record));
  }
}

TEST(KeptDirectoryListingsTest, ADirectoryIsReadOnceAndKeepsTrackOfTheRunsOwnFiles) {
  ScopedTempDir dir;
  WriteFile(dir / "body.bmp", "x");
  // Names are kept only while this object lives, so it has to exist before the first lookup.
  const KeptDirectoryListings kept;
  const std::size_t before = DirectoryReadsForTesting();
  // A name there as given needs no reading; one that is not, one reading.
  EXPECT_TRUE(OrdinaryFileExists(dir.path() + "/body.bmp"));
  EXPECT_EQ(before, DirectoryReadsForTesting());
  EXPECT_TRUE(OrdinaryFileExists(dir.path() + "/BODY.BMP"));
  EXPECT_FALSE(OrdinaryFileExists(dir.path() + "/FACE.BMP"));
  // The miss on "BODY.BMP" caused the one reading. The two lookups after it, even the one that
  // finds nothing, are served from the same names.
  EXPECT_EQ(dir.path() + "/body.bmp", ResolveHostPath(dir.path() + "/Body.Bmp"));
  EXPECT_EQ(before + 1, DirectoryReadsForTesting());

  // What the run creates, replaces and removes is found, or not, without
  // reading the directory again.
  auto created = File::Open(dir.path() + "/Face.bmp", File::Mode::kCreate);
  ASSERT_NE(nullptr, created);
  ASSERT_TRUE(created->Close());
  auto replaced = File::Open(dir.path() + "/Doll.kcf", File::Mode::kReplace);
  ASSERT_NE(nullptr, replaced);
  ASSERT_TRUE(replaced->Close());
  // With no further reading allowed, these names can be found in another case only if opening the
  // files added "Face.bmp" and "Doll.kcf" to the kept names.
  EXPECT_TRUE(OrdinaryFileExists(dir.path() + "/FACE.BMP"));
  EXPECT_TRUE(OrdinaryFileExists(dir.path() + "/DOLL.KCF"));
  EXPECT_TRUE(RemoveFile(dir.path() + "/BODY.BMP"));
  EXPECT_FALSE(OrdinaryFileExists(dir.path() + "/BODY.BMP"));
  EXPECT_EQ(before + 1, DirectoryReadsForTesting());
  EXPECT_EQ((std::vector<std::string>{"Doll.kcf", "Face.bmp"}), kiss::testing::ListDir(dir.path()));
}

TEST(KeptDirectoryListingsTest, DirectoriesTheRunMakesAndRemovesAreFound) {
  ScopedTempDir dir;
  WriteFile(dir / "body.bmp", "x");
  const KeptDirectoryListings kept;
  EXPECT_EQ(dir.path() + "/body.bmp", ResolveHostPath(dir.path() + "/BODY.BMP"));
  // Taken after the lookup above, which has already read the directory into the kept names.
  const std::size_t before = DirectoryReadsForTesting();
  ASSERT_TRUE(MakeDirectory(dir / "Doll/"));
  // The directory was made with a trailing slash, yet it must be noted under the bare name "Doll"
  // for this lookup to find it.
  EXPECT_EQ(dir.path() + "/Doll", ResolveHostPath(dir.path() + "/DOLL/"));
  ASSERT_TRUE(RemoveEmptyDirectory(dir / "Doll"));
  // With "Doll" gone from the kept names, the path comes back in the case it was asked for, less
  // its trailing separator.
  EXPECT_EQ(dir.path() + "/DOLL", ResolveHostPath(dir.path() + "/DOLL/"));
  EXPECT_EQ(before, DirectoryReadsForTesting());
}

// As a pattern "P2?.BMP" would match "p24.bmp"; here it is compared character by character and
// does not. No listing is kept, so a lookup that misses reads the directory afresh and sees the
// "*.BMP" written later.
TEST(OrdinaryFileExistsTest, WildcardsArePlainCharacters) {
  ScopedTempDir dir;
  WriteFile(dir / "p24.bmp", "x");
  EXPECT_TRUE(OrdinaryFileExists(dir.path() + "/P24.BMP"));
  EXPECT_FALSE(OrdinaryFileExists(dir.path() + "/P2?.BMP"));
  EXPECT_FALSE(OrdinaryFileExists(dir.path() + "/*.BMP"));
  WriteFile(dir / "*.BMP", "x");
  EXPECT_TRUE(OrdinaryFileExists(dir.path() + "/*.bmp"));
  EXPECT_FALSE(OrdinaryFileExists(dir.path() + "/.hidden"));
}

}  // namespace
}  // namespace kiss
