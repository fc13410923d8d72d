/*
 * Checks the parser through the CommandLine it returns: how the number after /C is narrowed, which
 * character selects an option, and how repeated options and file names replace each other. The
 * cases pass plain argument lists through one helper, so no picture or file is needed.
 */
#include "cellconv/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiss::cellconv {
namespace {

CommandLine Parse(std::vector<std::string_view> args) { return ParseCommandLine(args); }

TEST(OptionsTest, BackgroundValueIsReadLikeALongAndKeepsItsLow16Bits) {
  struct Case {
    const char* argument;
    int expected;
  };
  // The value is held within 32 bits, then cut to its low 16 and read as signed. 65551 is 65536 +
  // 15 and gives 15; 32768 is 0x8000 and gives -32768; 2^31 - 1 ends in 0xFFFF and gives -1.
  const Case cases[] = {
      {"-c12", 12},          {"/c12", 12},    {"/C12", 12},          {"/C", 0},    {"/Cx", 0},  {"/C12ab", 12},
      {"/C65536", 0},        {"/C65551", 15}, {"/C32768", -32768},   {"/C-1", -1}, {"/C+7", 7}, {"/C  5", 5},
      {"/C\t-3", -3},        {"/C- 3", 0},    {"/C99999999999", -1},  // held at 2^31 - 1
      {"/C-99999999999", 0},                                          // held at -2^31
  };
  for (const Case& c : cases) {
    const CommandLine line = Parse({c.argument, "x"});
    EXPECT_EQ(line.settings.backgroundIndex, c.expected) << c.argument;
  }
}

TEST(OptionsTest, OnlyTheCharacterAfterTheMarkDecides) {
  const CommandLine info = Parse({"/Info", "-F", "/8bit", "x"});
  EXPECT_TRUE(info.settings.info);
  EXPECT_TRUE(info.settings.fixCorner);
  EXPECT_EQ(info.settings.outputMode, 4);  // /8 chooses the KiSS/GS cell, fitted later

  EXPECT_EQ(Parse({"/2", "x"}).settings.outputMode, 2);
  EXPECT_EQ(Parse({"/2", "/4", "x"}).settings.outputMode, 4);
  // Both marks set the same field, so the order decides, not the mark.
  EXPECT_EQ(Parse({"/8", "-2", "x"}).settings.outputMode, 2);
  EXPECT_EQ(Parse({"/C3", "/C7", "x"}).settings.backgroundIndex, 7);

  // Unknown letters and lone marks change nothing and are no file argument.
  const CommandLine ignored = Parse({"/X", "/", "-", "-q9"});
  EXPECT_FALSE(ignored.hasFile);
  EXPECT_EQ(ignored.settings.outputMode, 4);
  EXPECT_EQ(ignored.settings.backgroundIndex, 0);
  EXPECT_FALSE(ignored.settings.info);
  EXPECT_FALSE(ignored.settings.fixCorner);
}

TEST(OptionsTest, LastFileArgumentReplacesAllPartsOfEarlierOnes) {
  // The second name has neither drive nor directory, so leftovers from the first would show here.
  const CommandLine line = Parse({"c:\\kiss\\doll.gif", "/I", "other.bmp"});
  ASSERT_TRUE(line.hasFile);
  EXPECT_EQ(line.drive, "");
  EXPECT_EQ(line.directory, "");
  EXPECT_EQ(line.baseName, "other");

  const CommandLine full = Parse({"a", "c:\\kiss\\longer_name.gif"});
  EXPECT_EQ(full.drive, "c:");
  EXPECT_EQ(full.directory, "\\kiss\\");
  // The base name is cut to its first eight characters.
  EXPECT_EQ(full.baseName, "longer_n");
}

TEST(OptionsTest, OnlyOptionsGiveNoFile) {
  EXPECT_FALSE(Parse({}).hasFile);
  EXPECT_FALSE(Parse({"/I", "/F", "/C5"}).hasFile);
}

}  // namespace
}  // namespace kiss::cellconv
