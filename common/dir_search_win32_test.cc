// The Windows directory search: ordinary files are those without the
// hidden, system or directory attribute; a leading '.' hides nothing.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/dir_search.h"
#include "tests/support/temp_dir.h"

namespace kiss {
namespace {

using kiss::testing::ScopedTempDir;
using kiss::testing::WriteFile;

// Collects the names a search delivers, sorted because their order is the file system's. The step
// that returns false also closes the search; a pattern without a match gives an empty list.
std::vector<std::string> SortedMatches(const std::string& pattern) {
  std::vector<std::string> names;
  SearchRecord record;
  for (bool found = FindFirstMatch(pattern, record); found; found = FindNextMatch(record)) {
    names.push_back(record.name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Each file differs from "a.cel" in one respect, to show which attributes exclude a name. Hidden,
// system and directory do, read-only does not, and "a.cel.bak" fails on its extension, which
// starts at the last dot.
TEST(Win32DirectorySearchTest, FindsOrdinaryFilesOnly) {
  ScopedTempDir dir;
  WriteFile(dir / "a.cel", "12345");
  WriteFile(dir / ".dot.cel", "x");
  WriteFile(dir / "hidden.cel", "x");
  WriteFile(dir / "system.cel", "x");
  WriteFile(dir / "ro.cel", "x");
  WriteFile(dir / "a.cel.bak", "x");
  std::filesystem::create_directory(dir / "sub.cel");
  ASSERT_TRUE(::SetFileAttributesA((dir / "hidden.cel").c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(::SetFileAttributesA((dir / "system.cel").c_str(), FILE_ATTRIBUTE_SYSTEM));
  ASSERT_TRUE(::SetFileAttributesA((dir / "ro.cel").c_str(), FILE_ATTRIBUTE_READONLY));

  // A leading dot is an ordinary name to Windows; wine shows the Unix files
  // of that name with the hidden attribute, and the attribute decides.
  ::SetFileAttributesA((dir / ".dot.cel").c_str(), FILE_ATTRIBUTE_NORMAL);
  std::vector<std::string> expected = {"a.cel", "ro.cel"};
  // The attribute is read back because the call above may not have cleared it. The name goes in
  // front since '.' (0x2E) sorts before 'a' (0x61).
  if ((::GetFileAttributesA((dir / ".dot.cel").c_str()) & FILE_ATTRIBUTE_HIDDEN) == 0) {
    expected.insert(expected.begin(), ".dot.cel");
  }
  EXPECT_EQ(expected, SortedMatches(dir.path() + "\\*.CEL"));
  EXPECT_TRUE(OrdinaryFileExists(dir / "A.CEL"));
  EXPECT_TRUE(OrdinaryFileExists(dir / "RO.CEL"));
  EXPECT_FALSE(OrdinaryFileExists(dir / "hidden.cel"));
  EXPECT_FALSE(OrdinaryFileExists(dir / "system.cel"));
  EXPECT_FALSE(OrdinaryFileExists(dir / "sub.cel"));
  // A '*' or '?' is refused before the file system is asked, so this is false although "a.cel"
  // would match it as a pattern.
  EXPECT_FALSE(OrdinaryFileExists(dir / "*.cel"));
  // A device name can be opened without any such file being there; the existence test also demands
  // a file on disk.
  EXPECT_FALSE(OrdinaryFileExists("NUL"));
  ::SetFileAttributesA((dir / "ro.cel").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The name comes back as stored, "Doll.Bmp", but the directory as the caller spelled it, "PICS"
// and not "Pics". The size comes from the listing, so it is right before any open.
TEST(Win32DirectorySearchTest, ReportsStoredNameSizeAndDirectory) {
  ScopedTempDir dir;
  std::filesystem::create_directory(dir / "Pics");
  WriteFile(dir / "Pics/Doll.Bmp", std::string(1234, 'x'));
  SearchRecord record;
  const std::string directory = dir.path() + "\\PICS\\";
  ASSERT_TRUE(FindFirstMatch(directory + "DOLL.BMP", record));
  EXPECT_EQ("Doll.Bmp", record.name);
  EXPECT_EQ(1234, record.size);
  EXPECT_EQ(directory, record.directory);
  // The one match has been delivered, so this step ends the search and closes it.
  EXPECT_FALSE(FindNextMatch(record));
  EXPECT_FALSE(FindFirstMatch(dir.path() + "/nodir/*.*", record));
}

TEST(Win32DirectorySearchTest, DriveWithoutDirectorySearchesItsCurrentDirectory) {
  ScopedTempDir dir;
  WriteFile(dir / "here.kcf", "x");
  // Windows does not remove a directory that is a process's current one, so the previous one must
  // be restored before the temporary directory goes out of scope.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  // The first two characters are the drive, as in "C:", giving "C:HERE.KCF". With no separator in
  // it, the search takes those two characters as the directory part.
  const std::vector<std::string> names = SortedMatches(dir.path().substr(0, 2) + "HERE.KCF");
  std::filesystem::current_path(previous);
  EXPECT_EQ((std::vector<std::string>{"here.kcf"}), names);
}

}  // namespace
}  // namespace kiss
