// The Windows host layer's files: names go to the file system as typed, with
// drive letters, either separator and its own case-insensitive lookup.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/dir_search.h"
#include "common/host_file.h"
#include "tests/support/temp_dir.h"

namespace kiss {
namespace {

using kiss::testing::ListDir;
using kiss::testing::ReadTextFile;
using kiss::testing::ScopedTempDir;
using kiss::testing::WriteFile;

// Reads on from where the stream stands, so what was read before the call is not in the result.
std::string ReadAll(File& file) {
  std::string text;
  for (int byte = file.ReadByte(); byte != File::kEndOfFile; byte = file.ReadByte()) text += static_cast<char>(byte);
  return text;
}

TEST(Win32FileTest, OpensByDriveLetterEitherSeparatorAndAnyCase) {
  ScopedTempDir dir;
  // The path must begin with a drive, or the open below would not test a drive letter.
  ASSERT_EQ(':', dir.path().at(1)) << dir.path();
  std::filesystem::create_directory(dir / "Kiss");
  WriteFile(dir / "Kiss/Doll.bmp", "pixels");
  std::string upper = dir.path() + "\\KISS/DOLL.BMP";
  auto file = File::Open(upper, File::Mode::kRead);
  ASSERT_NE(nullptr, file) << upper;
  EXPECT_EQ("pixels", ReadAll(*file));
  // What exists is spelt as stored, the separators as typed.
  const std::string resolved = ResolveHostPath(upper);
  EXPECT_TRUE(resolved.ends_with("\\Kiss/Doll.bmp")) << resolved;
  // The lookup of NEW.BMP fails, so it stays as typed, while kiss before it exists and becomes
  // Kiss.
  EXPECT_TRUE(ResolveHostPath(dir.path() + "\\kiss\\NEW.BMP").ends_with("\\Kiss\\NEW.BMP"));
}

TEST(Win32FileTest, RefusesDevices) {
  // The system does open NUL; OpenOrdinaryFile then closes it again because its handle is not of
  // the disk type.
  EXPECT_EQ(nullptr, File::Open("NUL", File::Mode::kRead));
  EXPECT_EQ(nullptr, File::Open("NUL", File::Mode::kCreate));
}

TEST(Win32FileTest, ReplaceHidesItsFileUntilItTakesTheName) {
  ScopedTempDir dir;
  WriteFile(dir / "doll.kcf", "old palette");
  // Opened in another case on purpose: StoredSpelling turns the target into doll.kcf, the name the
  // replacement must end up with.
  auto file = File::Open(dir / "DOLL.KCF", File::Mode::kReplace);
  ASSERT_NE(nullptr, file);
  ASSERT_TRUE(file->Write("new", 3));
  // Every name beside the old file's, the one hidden file, has the attribute.
  int hidden = 0;
  for (const std::string& name : ListDir(dir.path())) {
    if (name == "doll.kcf") continue;
    EXPECT_NE(0u, ::GetFileAttributesA((dir / name).c_str()) & FILE_ATTRIBUTE_HIDDEN) << name;
    ++hidden;
  }
  EXPECT_EQ(1, hidden);
  ASSERT_TRUE(file->Close());
  // FinishReplacement gives the hidden file the old file's attributes before the move, so the
  // hidden one must not survive under the final name.
  EXPECT_EQ(0u, ::GetFileAttributesA((dir / "doll.kcf").c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

TEST(Win32FileTest, ReplaceRefusesAReadOnlyFile) {
  ScopedTempDir dir;
  WriteFile(dir / "locked.kcf", "old");
  ASSERT_TRUE(::SetFileAttributesA((dir / "locked.kcf").c_str(), FILE_ATTRIBUTE_READONLY));
  // The attribute is checked before a hidden file is created, so the listing below must show the
  // old file alone.
  EXPECT_EQ(nullptr, File::Open(dir / "LOCKED.KCF", File::Mode::kReplace));
  EXPECT_EQ((std::vector<std::string>{"locked.kcf"}), ListDir(dir.path()));
  EXPECT_EQ("old", ReadTextFile(dir / "locked.kcf"));
  ::SetFileAttributesA((dir / "locked.kcf").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(Win32FileTest, NamesGivenAsTheyStandAreLookedUpPastTheirPrefix) {
  ScopedTempDir dir;
  WriteFile(dir / "doll.bmp", "pixels");
  // After the prefix, names are taken as they stand: one '\\' between
  // components, and no '/'.
  std::string directory = "\\\\?\\";
  for (const char c : dir.path() + "\\") {
    const char byte = c == '/' ? '\\' : c;
    if (byte != '\\' || directory.back() != '\\') directory += byte;
  }
  const std::string name = directory + "DOLL.BMP";
  EXPECT_TRUE(OrdinaryFileExists(name)) << name;
  // As a search pattern this would match doll.bmp; as a name it matches nothing.
  EXPECT_FALSE(OrdinaryFileExists(directory + "DOLL.BM?"));
  // StoredSpelling copies the prefix and the drive unchanged and looks up only the components
  // after them.
  EXPECT_TRUE(ResolveHostPath(name).ends_with("\\doll.bmp")) << ResolveHostPath(name);
  auto file = File::Open(name, File::Mode::kRead);
  ASSERT_NE(nullptr, file);
  EXPECT_EQ("pixels", ReadAll(*file));
}

TEST(HostPathTest, BothSlashesSeparateAfterADriveOrAServer) {
  EXPECT_EQ('\\', kHostSeparator);
  EXPECT_TRUE(IsHostSeparator('\\'));
  EXPECT_EQ(2u, HostRootNameLength("c:x.cel"));
  // Two separators and the six letters of server make 8; the share is not counted.
  EXPECT_EQ(8u, HostRootNameLength("\\\\server\\share\\x.cel"));
  EXPECT_EQ(0u, HostRootNameLength("1:x.cel"));
  EXPECT_EQ("x.cel", HostFileName("c:x.cel"));
  EXPECT_EQ("x.cel", HostFileName("a\\b/x.cel"));
  EXPECT_EQ("", HostExtension("a.d\\b"));
  EXPECT_EQ("c:", HostParentPath("c:x.cnf"));
  EXPECT_EQ("c:\\", HostParentPath("c:\\x.cnf"));
  EXPECT_EQ("a\\b", HostParentPath("a\\b\\x.cnf"));
  // No separator goes in after a bare drive: c:x.cel is relative to that drive's current
  // directory, c:\x.cel to its root.
  EXPECT_EQ("c:x.cel", JoinHostPath("c:", "x.cel"));
  EXPECT_EQ("c:\\x.cel", JoinHostPath("c:\\", "x.cel"));
  EXPECT_EQ("a\\x.cel", JoinHostPath("a", "x.cel"));
  // A name on another drive drops the base entirely, whereas c:x.cel below, on the base's own
  // drive, is joined to its directory.
  EXPECT_EQ("e:x.cel", JoinHostPath("c:\\dolls", "e:x.cel"));
  EXPECT_EQ("c:\\x.cel", JoinHostPath("c:\\dolls", "\\x.cel"));
  EXPECT_EQ("c:\\x.cel", JoinHostPath("c:\\dolls", "c:\\x.cel"));
  EXPECT_EQ("c:\\dolls\\x.cel", JoinHostPath("c:\\dolls", "c:x.cel"));
}

}  // namespace
}  // namespace kiss
