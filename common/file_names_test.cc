#include "common/file_names.h"

#include <gtest/gtest.h>

#include <string>

namespace kiss {
namespace {

struct SplitCase {
  std::string input;
  std::string drive, directory, baseName, extension;
};

TEST(SplitNameTest, SplitsAndCutsParts) {
  const SplitCase cases[] = {
      {"doll", "", "", "doll", ""},
      {"doll.gif", "", "", "doll", ".gif"},
      {"c:\\kiss\\doll", "c:", "\\kiss\\", "doll", ""},
      {"b:/pics/girl.pcx", "b:", "/pics/", "girl", ".pcx"},
      {"   lead.bmp", "", "", "lead", ".bmp"},
      {"averylongname.bitmap", "", "", "averylon", ".bit"},
      {"a.b.c", "", "", "a.b", ".c"},
      {"dir/.", "", "dir/.", "", ""},
      {"..", "", "..", "", ""},
      {"x/..", "", "x/..", "", ""},
      {"c:", "c:", "", "", ""},
      {"1:abc", "", "", "1:abc", ""},  // a digit is no drive letter
      {".hidden", "", "", "", ".hid"},
      {"dir/", "", "dir/", "", ""},
      {"/", "", "/", "", ""},
      {"", "", "", "", ""},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.input);
    const NameParts parts = SplitName(c.input);
    EXPECT_EQ(c.drive, parts.drive);
    EXPECT_EQ(c.directory, parts.directory);
    EXPECT_EQ(c.baseName, parts.baseName);
    EXPECT_EQ(c.extension, parts.extension);
  }
}

TEST(SplitNameTest, LooksAtEightyCharactersAndCutsTheDirectoryAt65) {
  const std::string longDirectory(70, 'd');
  const NameParts parts = SplitName(longDirectory + "/name.bmp");
  EXPECT_EQ(std::string(65, 'd'), parts.directory);
  EXPECT_EQ("name", parts.baseName);

  // Only the first 80 characters count: the name is cut in its base name.
  const std::string name = std::string(75, 'a') + "/bcdefgh.bmp";
  const NameParts cut = SplitName(name);
  EXPECT_EQ("bcde", cut.baseName);
  EXPECT_EQ("", cut.extension);
}

TEST(SplitNameTest, ShiftJisSecondByteIsNoSeparator) {
  // 0x95 0x5C is one double-byte character whose second byte is '\'.
  const std::string name = "dir\\\x95\\name";
  const NameParts parts = SplitName(name);
  EXPECT_EQ("dir\\", parts.directory);
  EXPECT_EQ("\x95\\name", parts.baseName);

  // A lone lead byte before a non-trail byte leaves the separator alone.
  const NameParts lone = SplitName("\x95/x");
  EXPECT_EQ("\x95/", lone.directory);
  EXPECT_EQ("x", lone.baseName);
}

TEST(JoinNameTest, AddsASeparatorOnlyWhenNeeded) {
  EXPECT_EQ("doll.BMP", JoinName("", "", "doll", ".BMP"));
  EXPECT_EQ("c:\\kiss\\doll.CEL", JoinName("c:", "\\kiss\\", "doll", ".CEL"));
  EXPECT_EQ("pics/a.TMP", JoinName("", "pics/", "a", ".TMP"));
  EXPECT_EQ("x/..\\.KCF", JoinName("", "x/..", "", ".KCF"));
  EXPECT_EQ("c:a.BMP", JoinName("c:", "", "a", ".BMP"));
  // A directory ending in the second byte of a Shift-JIS pair gets its own '\'.
  EXPECT_EQ("\x95\\\\a.BMP", JoinName("", "\x95\\", "a", ".BMP"));
}

TEST(JoinNameTest, LongestBuiltNameKeepsEveryCharacter) {
  const NameParts parts = SplitName("c:" + std::string(65, 'd') + "\\basename.ext");
  const std::string joined = JoinName(parts.drive, parts.directory, parts.baseName, ".BMP");
  EXPECT_EQ(80u, joined.size());
  EXPECT_EQ("\\basename.BMP", joined.substr(67));
}

TEST(UpperCaseTest, ChangesOnlyAsciiLetters) {
  EXPECT_EQ(std::string("DOLL.\xE4"), ToUpperAscii("doll.\xE4"));
  EXPECT_TRUE(EqualsIgnoringCase("Doll.Bmp", "DOLL.BMP"));
  EXPECT_FALSE(EqualsIgnoringCase("\xE4", "\xC4"));
  EXPECT_FALSE(EqualsIgnoringCase("doll", "dolls"));
}

TEST(ExtensionTest, TellsCellsPalettesAndConfigurationsInAnyCase) {
  struct Case {
    std::string_view extension;
    bool cell;
    bool palette;
    bool configuration;
  };
  const Case cases[] = {
      {".CEL", true, false, false},   {".cel", true, false, false},     {".Cel", true, false, false},
      {".KCF", false, true, false},   {".kcf", false, true, false},     {".CCB", false, true, false},
      {".ccb", false, true, false},   {".CNF", false, false, true},     {".cnf", false, false, true},
      {"CEL", false, false, false},   {".CE", false, false, false},     {".CELL", false, false, false},
      {".KCFX", false, false, false}, {".CNFG", false, false, false},   {"", false, false, false},
      {".BMP", false, false, false},  {".C\xC5L", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    EXPECT_EQ(c.cell, IsCellExtension(c.extension));
    EXPECT_EQ(c.palette, IsPaletteExtension(c.extension));
    EXPECT_EQ(c.configuration, IsConfigurationExtension(c.extension));
  }
}

// Pairs are found from the left, as the separator rule finds them; the
// second byte of a pair stays as it is and must match exactly.
TEST(UpperCaseTest, SecondBytesOfShiftJisPairsAreNeverLetters) {
  const struct {
    const char* text;
    const char* upper;
  } uppers[] = {
      {"\x83\x61", "\x83\x61"},        // one character
      {"\x83\x61pal", "\x83\x61PAL"},  // and letters after it
      {"abc\xE0"
       "az1.",
       "ABC\xE0"
       "aZ1."},  // E0 61 is a pair
      {"\x83\x83\x61",
       "\x83\x83"
       "A"},                   // 83 83 is the pair, 61 a letter
      {"a\x83", "A\x83"},      // a lone lead byte at the end
      {"\x95\\x", "\x95\\X"},  // 95 5C, then a letter
  };
  for (const auto& c : uppers) EXPECT_EQ(std::string(c.upper), ToUpperAscii(c.text)) << c.text;
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } compared[] = {
      {"\x83\x61", "\x83\x41", false},
      {"\x83\x61"
       "b",
       "\x83\x61"
       "B",
       true},
      {"x\x83\x61", "X\x83\x61", true},
      {"a\x83", "A\x83", true},
      {"\x83\x83\x61",
       "\x83\x83"
       "A",
       true},
  };
  for (const auto& c : compared) EXPECT_EQ(c.equal, EqualsIgnoringCase(c.a, c.b)) << c.a << " / " << c.b;
}

}  // namespace
}  // namespace kiss
