// What the directory search does the same on every system: patterns as the
// programs take them (a base name and an extension, each matched on its own
// and without regard to case), a directory part found in any case, the
// current directory, and the searches that find nothing. Each system's own
// test file holds what is its own.
#include "common/dir_search.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/host_file.h"
#include "tests/support/search_matches.h"
#include "tests/support/temp_dir.h"

namespace kiss {
namespace {

using kiss::testing::AllMatches;
using kiss::testing::ScopedTempDir;
using kiss::testing::WriteFile;

struct MatchCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(MatchesPatternTest, MatchesBaseNameAndExtensionSeparately) {
  const MatchCase cases[] = {
      {"*.CEL", "a.cel", true},
      {"*.CEL", "a.cel.bak", false},
      {"*.CEL", "a.b.cel", true},
      {"*", "readme", true},
      {"*", "a.cel", false},
      {"*.*", "a.cel", true},
      {"*.*", "readme", true},
      {"**.**", "a.", true},
      {"*.*X", "a.cel", false},
      {"*.", "readme", true},
      {"*.", "a.cel", false},
      {"A?.CEL", "a.cel", true},  // '?' at the end of its part matches nothing
      {"A?.CEL", "ab.cel", true},
      {"A?.CEL", "abc.cel", false},
      {"?B.CEL", "b.cel", false},  // but not elsewhere
      {"DOLL.BMP", "doll.bmp", true},
      {"DOLL.BMP", "Doll.Bmp", true},
      {"DOLL.BMP", "doll.bmpx", false},
      {"VERYLO*.CEL", "verylongname.cel", true},
      {"*A*B*C*D*E*F*", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
      {"C?L.*", "cel.x", true},
      {".CEL", "a.cel", false},
      // The second byte of a Shift-JIS pair is no letter: 83 61 is not 83 41.
      {"\x83\x61.CEL", "\x83\x41.cel", false},
      {"\x83\x41.CEL", "\x83\x61.cel", false},
      {"\x83\x61.CEL", "\x83\x61.cel", true},
      {"??.CEL", "\x83\x41.cel", true},  // wildcards still take one byte
      {"\x83?.*", "\x83\x61.x", true},
      {"X\x83\x61", "x\x83\x61", true},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(c.matches, MatchesPattern(c.pattern, c.name)) << c.pattern << " vs " << c.name;
  }
}

TEST(DirectorySearchTest, DirectoryPartIsFoundWithoutRegardToCase) {
  ScopedTempDir dir;
  ASSERT_TRUE(MakeDirectory(dir / "Pics"));
  WriteFile(dir / "Pics/a.cel", "x");
  EXPECT_EQ((std::vector<std::string>{"a.cel"}), AllMatches(dir.path() + "/PICS/*.CEL"));
  EXPECT_EQ((std::vector<std::string>{"a.cel"}), AllMatches(dir.path() + "\\pics\\A.CEL"));
}

TEST(DirectorySearchTest, FailsForNoMatchMissingDirectoryOrADirectoryName) {
  ScopedTempDir dir;
  ASSERT_TRUE(MakeDirectory(dir / "doll.bmp"));
  SearchRecord record;
  EXPECT_FALSE(FindFirstMatch(dir.path() + "/doll.bmp", record));
  EXPECT_FALSE(FindFirstMatch(dir.path() + "/*.cel", record));
  EXPECT_FALSE(FindFirstMatch(dir.path() + "/nodir/*.*", record));
  EXPECT_FALSE(FindFirstMatch(dir.path() + "/", record));
}

TEST(DirectorySearchTest, SearchesTheCurrentDirectoryWithoutADirectoryPart) {
  ScopedTempDir dir;
  WriteFile(dir / "here.kcf", "x");
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  const std::vector<std::string> names = AllMatches("HERE.KCF");
  const std::vector<std::string> plain = AllMatches("*.kcf");
  std::filesystem::current_path(previous);
  EXPECT_EQ((std::vector<std::string>{"here.kcf"}), names);
  EXPECT_EQ((std::vector<std::string>{"here.kcf"}), plain);
}

}  // namespace
}  // namespace kiss
