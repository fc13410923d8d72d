// Hostile command lines and typed lines: 10,000 characters, names made of
// separators, Shift-JIS characters whose second byte is 0x5C, a lone '/' or
// '-', empty arguments and lines. Each gets what the name rules give it, and
// nothing reads or writes past a buffer (the suite also runs with
// AddressSanitizer).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/faults/fault_test_util.h"

namespace kiss::faults {
namespace {

constexpr std::size_t kLong = 10000;

// Shift-JIS characters whose second byte is 0x5C, the backslash.
const std::string kSo = "\x83\x5C";    // a katakana
const std::string kHyou = "\x95\x5C";  // a kanji
const std::string kLast = "\xFC\x5C";  // the highest lead byte

TEST(HostileInputTest, ZarnArguments) {
  struct Case {
    const char* label;
    std::vector<std::string> args;
    std::string out;
    int status;
  };
  const std::string backslashes(65, '\\');
  std::string alternating;
  for (std::size_t i = 0; i < kLong / 2; ++i) alternating += "a/";
  // 80 characters are looked at: "a/" 40 times, a directory cut to 65 that
  // ends in 'a' and gets its separator back.
  const std::string cutDirectory = alternating.substr(0, 65) + "\\";
  const std::string outOfRange = std::string("\n --- pre scaning bitmap.\n Distination.CEL file is KiSS") + kGs4 +
                                 " color type.\n Background color out of range error.\n" + zarn::kAbort;
  const Case cases[] = {
      {"10,000 letters name aaaaaaaa.BMP", {std::string(kLong, 'a')}, Heading(kGs4) + kComplete, 0},
      {"10,000 backslashes: the root, no name",
       {std::string(kLong, '\\')},
       "File '" + backslashes + ".BMP' not found.\n",
       255},
      {"separators and letters", {alternating}, "File '" + cutDirectory + ".BMP' not found.\n", 255},
      {"10,000 slashes are an option", {std::string(kLong, '/')}, zarn::kUsage, 255},
      {"a lone slash and dash", {"/", "-"}, zarn::kUsage, 255},
      {"lone options beside the name", {"-", "pic", "/"}, Heading(kGs4) + kComplete, 0},
      {"an empty argument names .BMP", {"pic", ""}, "File '.BMP' not found.\n", 255},
      {"10,000 digits of /C saturate to -1", {"/C" + std::string(kLong, '9'), "pic"}, outOfRange, 255},
      {"10,000 letters of an option",
       {"/i" + std::string(kLong, 'x'), "/c" + std::string(kLong, 'x'), "pic"},
       "\n\n--- BMP file information ---\n filename = PIC.BMP\n   Width       = 2\n"
       "   Height      = 1\n   Pixel size  = 4 bit ( 16 colors )\n"
       "   Windows 3.0 RGB type Bitmap data.\n\n Distination.CEL file is KiSS/GS : 4bit/pix. 16 "
       "color type.\n Bakcground color is 0\n--- CEL file information ---\n   ( 1, 0 )-( 1, 0 )\n"
       "     SIZE ( 1, 1 ) : 33\n" +
           std::string(kComplete),
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedTempDir dir;
    WriteFile(dir / "pic.bmp", kPicture);
    WriteFile(dir / "aaaaaaaa.bmp", kPicture);
    const RunResult r = RunZarn(dir, c.args);
    EXPECT_EQ(r.out, c.out) << r;
    EXPECT_EQ(r.exitStatus, c.status);
  }
}

TEST(HostileInputTest, ZarnShiftJisNames) {
  KISS_SKIP_UNDER_WINE(
      "wine hands the program its arguments and names through the Unix locale and the ANSI code page, where Shift-JIS bytes do not survive");
  // A 0x5C that ends a double-byte character is part of it: the name is one
  // component, on the command line and on the host, and the cell and row
  // store are built beside it with the character whole.
  ScopedTempDir dir;
  WriteFile(dir / (kSo + "pic.bmp"), kPicture);
  RunResult r = RunZarn(dir, {kSo + "pic"});
  EXPECT_EQ(r.out, Heading(kGs4) + kComplete) << r;
  EXPECT_EQ(ListDir(dir.path()), (Names{kSo + "pic.CEL", kSo + "pic.bmp"}));

  // In a directory whose name ends in such a character, named with either
  // separator after it.
  ASSERT_EQ(::mkdir((dir / kHyou).c_str(), 0755), 0);
  WriteFile(dir / (kHyou + "/" + kLast + ".bmp"), kPicture);
  for (const char* sep : {"\\", "/"}) {
    SCOPED_TRACE(sep);
    r = RunZarn(dir, {kHyou + sep + kLast});
    EXPECT_EQ(r.out, Heading(kGs4) + kComplete) << r;
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(ListDir(dir / kHyou), (Names{kLast + ".CEL", kLast + ".bmp"}));
    ::unlink((dir / (kHyou + "/" + kLast + ".CEL")).c_str());
  }
  // Without a separator after the character, it is no directory: the name
  // is looked for in the current directory and not found.
  r = RunZarn(dir, {kHyou + kLast});
  EXPECT_EQ(r.out, "File '" + kHyou + kLast + ".BMP' not found.\n") << r;
  EXPECT_EQ(r.exitStatus, 255);
}

TEST(HostileInputTest, QuimArguments) {
  struct Case {
    const char* label;
    std::vector<std::string> args;
    std::string afterPicture;  // what follows the source report
    int status;
  };
  const std::string written = SourcePrompt(1) + Summary("DOLL.KCF", 1);
  const Case cases[] = {
      {"10,000 characters of a plain argument", {std::string(kLong, 'x'), ""}, ModeLine(16, kMode12) + written, 0},
      {"an empty argument", {"", ""}, ModeLine(16, kMode12) + written, 0},
      {"10,000 characters after an option letter",
       {"/8" + std::string(kLong, 'x')},
       ModeLine(16, kMode24) + written,
       0},
      {"10,000 digits of /C saturate to -1",
       {"-c" + std::string(kLong, '7')},
       ModeLine(16, kMode12) + " Background color out of range error.\n" + quim::kUsage,
       255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedTempDir dir;
    WriteFile(dir / "p.bmp", kPicture);
    const RunResult r = RunQuim(dir, c.args, "doll\np\n\n");
    EXPECT_EQ(r.out, kBanner + kDestinationPrompt + SourcePrompt(0) + Report("P.BMP") + c.afterPicture) << r;
    EXPECT_EQ(r.exitStatus, c.status);
  }
  ScopedTempDir dir;
  const RunResult r = RunQuim(dir, {"/" + std::string(kLong, '/')}, "doll\n");
  EXPECT_EQ(r.out, quim::kAbort + quim::kUsage) << r;
  EXPECT_EQ(r.exitStatus, 255);
}

TEST(HostileInputTest, QuimTypedNames) {
  KISS_SKIP_UNDER_WINE(
      "wine hands the program its arguments and names through the Unix locale and the ANSI code page, where Shift-JIS bytes do not survive");
  ScopedTempDir dir;
  WriteFile(dir / "p.bmp", kPicture);
  WriteFile(dir / (kSo + "pic.bmp"), kPicture);
  // Typed source lines that name no file: separators that make the root
  // directory, where the name ".BMP" is hidden, or a directory that does not
  // exist; a lone '/' or '-', which is a name here and not an option. Then
  // pictures: a zero byte ends a line's text; a Shift-JIS name keeps its
  // 0x5C; 10,000 carriage returns are dropped from a line; a line of a
  // carriage return alone is empty and ends the list.
  std::string alternating;
  for (std::size_t i = 0; i < kLong / 2; ++i) alternating += "a/";
  std::string cutDirectory = alternating.substr(0, 65);
  for (char& ch : cutDirectory) ch = ch == 'a' ? 'A' : ch;
  const std::string input = kSo + "doll\n" + std::string(kLong, '\\') + "\n" + alternating + "\n/\n-\n" +
                            std::string("p\0ignored", 9) + "\n" + kSo + "pic\n" + std::string(kLong, '\r') + "p\n\r\n";
  const RunResult r = RunQuim(dir, {}, input);
  EXPECT_EQ(r.out, kBanner + kDestinationPrompt + SourcePrompt(0) + quim::NotFound(std::string(65, '\\') + ".BMP") +
                       SourcePrompt(0) + quim::NotFound(cutDirectory + "\\.BMP") + SourcePrompt(0) +
                       quim::NotFound("/.BMP") + SourcePrompt(0) + quim::NotFound("-.BMP") + SourcePrompt(0) +
                       Report("P.BMP") + ModeLine(16, kMode12) + SourcePrompt(1) + Report(kSo + "PIC.BMP") +
                       SourcePrompt(2) + Report("P.BMP") + SourcePrompt(3) + Summary(kSo + "DOLL.KCF", 3))
      << r;
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(ListDir(dir.path()), (Names{"p.bmp", kSo + "DOLL.KCF", kSo + "pic.bmp"}));
  EXPECT_EQ(ReadFile(dir / (kSo + "DOLL.KCF")).size(), 32u + 3 * 16 * 2);
}

TEST(HostileInputTest, TeshPatterns) {
  KISS_SKIP_UNDER_WINE(
      "wine hands the program its arguments and names through the Unix locale and the ANSI code page, where Shift-JIS bytes do not survive");
  ScopedTempDir dir;
  const std::string report = "TYPE : KiSS v2.24 based\n  4 bit/pix.   cell size(  1,  1 )\n\n";
  WriteFile(dir / (kSo + "a.cel"), std::vector<std::uint8_t>{1, 0, 1, 0, 0x10});
  struct Case {
    const char* label;
    std::vector<std::string> args;
    std::string out;
    int status;
  };
  const std::string stars = std::string(77, '*') + ".*";
  const Case cases[] = {
      {"10,000 letters are cut to 79", {std::string(kLong, 'a')}, tesh::NotFound(std::string(79, 'A')), 255},
      {"10,000 backslashes search the root for no name",
       {std::string(kLong, '\\')},
       tesh::NotFound(std::string(79, '\\')),
       255},
      {"wildcards up to the cut", {stars + std::string(kLong, 'x')}, "[ " + kSo + "a     .cel ]     " + report, 0},
      {"a Shift-JIS pattern", {kSo + "*.cel"}, "[ " + kSo + "a     .cel ]     " + report, 0},
      {"a lone slash and dash", {"/", "-"}, tesh::kUsage, 255},
      {"an empty pattern matches nothing", {""}, tesh::NotFound(""), 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const RunResult r = RunTesh(dir, c.args);
    EXPECT_EQ(r.out, c.out) << r;
    EXPECT_EQ(r.exitStatus, c.status);
  }
  EXPECT_EQ(ListDir(dir.path()), (Names{kSo + "a.cel"}));
}

}  // namespace
}  // namespace kiss::faults
