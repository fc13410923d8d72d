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

std::string ReadAll(File& file) {
  std::string text;
  for (int byte = file.ReadByte(); byte != File::kEndOfFile; byte = file.ReadByte()) text += static_cast<char>(byte);
  return text;
}

TEST(Win32FileTest, OpensByDriveLetterEitherSeparatorAndAnyCase) {
  ScopedTempDir dir;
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
  EXPECT_TRUE(ResolveHostPath(dir.path() + "\\kiss\\NEW.BMP").ends_with("\\Kiss\\NEW.BMP"));
}

TEST(Win32FileTest, RefusesDirectoriesAndDevices) {
  ScopedTempDir dir;
  std::filesystem::create_directory(dir / "adir");
  EXPECT_EQ(nullptr, File::Open(dir / "adir", File::Mode::kRead));
  EXPECT_EQ(nullptr, File::Open(dir / "adir", File::Mode::kCreate));
  EXPECT_EQ(nullptr, File::Open("NUL", File::Mode::kRead));
  EXPECT_EQ(nullptr, File::Open("NUL", File::Mode::kCreate));
  EXPECT_EQ(nullptr, File::Open(dir / "missing", File::Mode::kRead));
}

TEST(Win32FileTest, CreateReplacesAFileWhoseNameDiffersOnlyInCase) {
  ScopedTempDir dir;
  WriteFile(dir / "doll.cel", "old");
  auto file = File::Open(dir / "DOLL.CEL", File::Mode::kCreate);
  ASSERT_NE(nullptr, file);
  ASSERT_TRUE(file->Write("new", 3));
  ASSERT_TRUE(file->Close());
  EXPECT_EQ((std::vector<std::string>{"doll.cel"}), ListDir(dir.path()));
  EXPECT_EQ("new", ReadTextFile(dir / "doll.cel"));
}

TEST(Win32FileTest, BytesAreWrittenAndReadUntranslated) {
  ScopedTempDir dir;
  auto file = File::Open(dir / "store.tmp", File::Mode::kCreateReadWrite);
  ASSERT_NE(nullptr, file);
  ASSERT_TRUE(
      file->Write("a\nb\r\n\x1a"
                  "c",
                  7));
  ASSERT_TRUE(file->Seek(1));
  EXPECT_EQ(
      "\nb\r\n\x1a"
      "c",
      ReadAll(*file));
  ASSERT_TRUE(file->Seek(100));
  EXPECT_EQ(File::kEndOfFile, file->ReadByte());
  EXPECT_TRUE(file->Close());
  EXPECT_TRUE(RemoveFile(dir / "STORE.TMP"));
  EXPECT_FALSE(RemoveFile(dir / "store.tmp"));
}

TEST(Win32FileTest, ReplaceWritesAHiddenFileThatTakesTheNameOnlyWhenWhole) {
  ScopedTempDir dir;
  WriteFile(dir / "doll.kcf", "old palette");
  {
    auto file = File::Open(dir / "DOLL.KCF", File::Mode::kReplace);
    ASSERT_NE(nullptr, file);
    ASSERT_TRUE(file->Write("new", 3));
    const std::vector<std::string> names = ListDir(dir.path());
    ASSERT_EQ(2u, names.size());
    const std::string temporary = names[0] == "doll.kcf" ? names[1] : names[0];
    EXPECT_EQ(0u, temporary.rfind(".doll.kcf.", 0)) << temporary;
    const DWORD attributes = ::GetFileAttributesA((dir / temporary).c_str());
    EXPECT_NE(0u, attributes & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ("old palette", ReadTextFile(dir / "doll.kcf"));
    // Abandoned without Close(): the old file stays.
  }
  EXPECT_EQ((std::vector<std::string>{"doll.kcf"}), ListDir(dir.path()));
  EXPECT_EQ("old palette", ReadTextFile(dir / "doll.kcf"));

  auto file = File::Open(dir / "doll.kcf", File::Mode::kReplace);
  ASSERT_NE(nullptr, file);
  ASSERT_TRUE(file->Write("new", 3));
  ASSERT_TRUE(file->Close());
  EXPECT_EQ((std::vector<std::string>{"doll.kcf"}), ListDir(dir.path()));
  EXPECT_EQ("new", ReadTextFile(dir / "doll.kcf"));
  EXPECT_EQ(0u, ::GetFileAttributesA((dir / "doll.kcf").c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

TEST(Win32FileTest, ReplaceOfALongNameWritesAShortHiddenFile) {
  for (const std::size_t length : {240u, 248u, 255u}) {
    SCOPED_TRACE(length);
    ScopedTempDir dir;
    const std::string name = std::string(length - 4, 'd') + ".png";
    WriteFile(dir / name, "old");
    auto file = File::OpenHostPath(dir / name, File::Mode::kReplaceWhole);
    ASSERT_NE(nullptr, file);
    ASSERT_TRUE(file->Write("new", 3));
    ASSERT_TRUE(file->Close());
    EXPECT_EQ((std::vector<std::string>{name}), ListDir(dir.path()));
    EXPECT_EQ("new", ReadTextFile(dir / name));
  }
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
  EXPECT_FALSE(OrdinaryFileExists(directory + "DOLL.BM?"));
  EXPECT_TRUE(ResolveHostPath(name).ends_with("\\doll.bmp")) << ResolveHostPath(name);
  auto file = File::Open(name, File::Mode::kRead);
  ASSERT_NE(nullptr, file);
  EXPECT_EQ("pixels", ReadAll(*file));
}

TEST(Win32FileTest, ReplaceRefusesADirectoryAndAReadOnlyFile) {
  ScopedTempDir dir;
  std::filesystem::create_directory(dir / "taken.kcf");
  EXPECT_EQ(nullptr, File::Open(dir / "taken.kcf", File::Mode::kReplace));
  WriteFile(dir / "locked.kcf", "old");
  ASSERT_TRUE(::SetFileAttributesA((dir / "locked.kcf").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(nullptr, File::Open(dir / "LOCKED.KCF", File::Mode::kReplace));
  EXPECT_EQ((std::vector<std::string>{"locked.kcf", "taken.kcf"}), ListDir(dir.path()));
  EXPECT_EQ("old", ReadTextFile(dir / "locked.kcf"));
  ::SetFileAttributesA((dir / "locked.kcf").c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
}  // namespace kiss
