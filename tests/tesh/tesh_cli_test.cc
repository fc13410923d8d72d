// Runs the built tesh on directories of cell and palette files and checks
// its whole standard output, its exit status and that it leaves the
// directory as it found it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/file_names.h"
#include "tests/support/bmp_corpus.h"
#include "tests/support/kiss_files.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/tesh/tesh_test_util.h"

namespace kiss {
namespace {

using testing::GsCellFile;
using testing::GsPaletteFile;
using testing::HeaderlessPaletteFile;
using testing::ListDir;
using testing::RunResult;
using testing::ScopedTempDir;
using testing::V224CellFile;
using testing::WriteFile;
using Bytes = std::vector<std::uint8_t>;

using tesh_test::kUsage;
using tesh_test::NotFound;

// Runs tesh in `dir` and checks what every run must hold: it ends by itself,
// writes nothing to standard error and changes no file.
RunResult RunTesh(const ScopedTempDir& dir, const std::vector<std::string>& args) {
  const std::vector<std::string> before = ListDir(dir.path());
  RunResult result = tesh_test::RunTesh(dir, args);
  EXPECT_FALSE(result.timedOut) << result;
  EXPECT_EQ(0, result.termSignal) << result;
  EXPECT_EQ("", result.err);
  EXPECT_EQ(before, ListDir(dir.path())) << "tesh changed the directory";
  return result;
}

// The names of `dir` in the order the directory lists them.
std::vector<std::string> DirectoryOrder(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  // wine lists a Unix directory to a Windows program sorted by name,
  // without regard to case: that is the order the program sees.
  if (testing::ProgramsRunUnderWine()) {
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return ToUpperAscii(a) < ToUpperAscii(b); });
  }
  return names;
}

// The output expected for the entries of `dir` in directory order, from the
// report of each reported name; every other entry must add nothing.
std::string InDirectoryOrder(const std::string& dir, const std::map<std::string, std::string>& reports) {
  std::string out;
  std::size_t used = 0;
  for (const std::string& name : DirectoryOrder(dir)) {
    const auto it = reports.find(name);
    if (it == reports.end()) continue;
    out += it->second;
    ++used;
  }
  EXPECT_EQ(reports.size(), used) << "a reported name is missing from the directory";
  return out;
}

TEST(TeshCliTest, WithoutPatternPrintsUsage) {
  const std::vector<std::vector<std::string>> argLists = {{}, {"/x", "-Y"}, {"/tmp/*.cel"}, {"-"}};
  for (const auto& args : argLists) {
    ScopedTempDir dir;
    WriteFile(dir / "a.cel", GsCellFile(4, 2, 2));
    const RunResult r = RunTesh(dir, args);
    EXPECT_EQ(kUsage, r.out) << r;
    EXPECT_EQ(255, r.exitStatus) << r;
  }
}

TEST(TeshCliTest, PatternWithoutMatchIsEchoedUpperCased) {
  ScopedTempDir dir;
  WriteFile(dir / "a.cel", GsCellFile(4, 2, 2));
  WriteFile(dir / ".hidden.cel", GsCellFile(4, 2, 2));
  std::filesystem::create_directory(dir / "pics");
  std::filesystem::create_directory(dir / "dir.cel");
  // 79 characters are used: the tail of a longer pattern is dropped.
  const std::string longPattern = std::string(70, 'q') + "/*.cel" + "abcdefghij";
  const std::string longEcho = std::string(70, 'Q') + "/*.CELABC";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"nothing*.cel", "NOTHING*.CEL"}, {"pics", "PICS"},  // a directory is no match
      {"dir.cel", "DIR.CEL"},                              // nor is one named like a cell
      {".hidden.cel", ".HIDDEN.CEL"},                      // nor a hidden file
      {"nodir/*.cel", "NODIR/*.CEL"},                      // a missing directory
      {"c:*.cel", "C:*.CEL"},                              // a drive is plain text here
      {longPattern, longEcho},
  };
  for (const auto& [pattern, echo] : cases) {
    const RunResult r = RunTesh(dir, {pattern});
    EXPECT_EQ(NotFound(echo), r.out) << r;
    EXPECT_EQ(255, r.exitStatus) << r;
  }
}

// The pattern is capitalised a single-byte letter at a time: the second
// byte of a Shift-JIS pair stays, and 83 61 does not match 83 41.
TEST(TeshCliTest, ShiftJisSecondBytesOfThePatternAreNoLetters) {
  KISS_SKIP_UNDER_WINE("wine shows host names through UTF-8, in which a Shift-JIS pair is no character");
  ScopedTempDir dir;
  WriteFile(dir / "\x83\x41.cel", GsCellFile(4, 2, 2));
  const RunResult r = RunTesh(dir, {"\x83\x61*.cel"});
  EXPECT_EQ(NotFound("\x83\x61*.CEL"), r.out) << r;
  EXPECT_EQ(255, r.exitStatus) << r;
  EXPECT_EQ(0, RunTesh(dir, {"\x83\x41*.cel"}).exitStatus);
}

TEST(TeshCliTest, LeadingSpacesOfThePatternAreSkipped) {
  ScopedTempDir dir;
  WriteFile(dir / "body.cel", GsCellFile(4, 2, 2));
  const RunResult found = RunTesh(dir, {"  body.cel"});
  EXPECT_EQ(
      "[ body    .cel ]     TYPE : KiSS/GS based\n"
      "  4 bit/pix.   cell size(  2,  2 )    ofst(  0,  0 )\n\n",
      found.out)
      << found;
  EXPECT_EQ(0, found.exitStatus) << found;

  // They are gone before the pattern is cut to 79 characters and echoed.
  const std::string longPattern = std::string(75, 'q') + "/*.cel";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"   nothing.cel", "NOTHING.CEL"},
      {"    " + longPattern, std::string(75, 'Q') + "/*.C"},
      {"   ", ""},
  };
  for (const auto& [pattern, echo] : cases) {
    const RunResult r = RunTesh(dir, {pattern});
    EXPECT_EQ(NotFound(echo), r.out) << r;
    EXPECT_EQ(255, r.exitStatus) << r;
  }
}

TEST(TeshCliTest, LastOfSeveralPatternsCounts) {
  ScopedTempDir dir;
  WriteFile(dir / "a.cel", GsCellFile(4, 2, 2));
  WriteFile(dir / "b.kcf", GsPaletteFile(12, 16, 1));
  const RunResult r = RunTesh(dir, {"*.cel", "/q", "B.KCF", "-z"});
  EXPECT_EQ("[ b       .kcf ]     TYPE : KiSS/GS based\n     4bit - 16color (  16/4096 )       1 sets\n\n", r.out) << r;
  EXPECT_EQ(0, r.exitStatus) << r;
}

TEST(TeshCliTest, MatchesOfOtherKindsPrintNothing) {
  ScopedTempDir dir;
  WriteFile(dir / "a.bmp", Bytes{'B', 'M'});
  WriteFile(dir / "b.BMP", Bytes{'B', 'M'});
  WriteFile(dir / "notes", Bytes{'x'});
  WriteFile(dir / "c.cel.bak", GsCellFile(4, 2, 2));
  for (const char* pattern : {"*.bmp", "*.*", "*"}) {
    const RunResult r = RunTesh(dir, {pattern});
    EXPECT_EQ("", r.out) << pattern << r;
    EXPECT_EQ(0, r.exitStatus) << pattern << r;
  }
}

TEST(TeshCliTest, ReportsEveryCellAndPaletteInDirectoryOrder) {
  ScopedTempDir dir;
  const std::string gs = "TYPE : KiSS/GS based\n";
  const std::string v224 = "TYPE : KiSS v2.24 based\n";
  WriteFile(dir / "Doll.cel", GsCellFile(4, 100, 50));
  WriteFile(dir / "ofs.CEL", GsCellFile(8, 30, 40, 10, 20));
  WriteFile(dir / "old.cel", V224CellFile(640, 400));
  Bytes cut = GsCellFile(4, 100, 50);
  cut.resize(2500);
  WriteFile(dir / "cut.cel", cut);
  WriteFile(dir / "empty.cel", Bytes{});
  WriteFile(dir / "tiny.cel", Bytes{'K', 'i', 'S', 'S', 0x20, 8});
  WriteFile(dir / "big.cel", GsCellFile(8, 256, 256));              // 65,568 bytes
  WriteFile(dir / "bigger.cel", GsCellFile(4, 2, 2, 0, 0, 65536));  // 65,536 bytes too long
  WriteFile(dir / "pal.cel", GsPaletteFile(12, 16, 1));
  WriteFile(dir / "v224.kcf", HeaderlessPaletteFile(320));
  WriteFile(dir / "v218.KCF", HeaderlessPaletteFile(260));
  WriteFile(dir / "bighl.kcf", HeaderlessPaletteFile(65856));  // 2058 sets, not 10
  WriteFile(dir / "true.kcf", GsPaletteFile(24, 256, 10));
  WriteFile(dir / "short.kcf", Bytes{'K', 'i', 'S', 'S', 0x10, 12, 0, 0});
  WriteFile(dir / "gs.ccb", GsPaletteFile(12, 16, 3));
  WriteFile(dir / "cell.kcf", GsCellFile(4, 2, 2));
  WriteFile(dir / "picture.bmp", Bytes{'B', 'M', 0, 0});
  WriteFile(dir / "readme.txt", Bytes{'h', 'i'});
  WriteFile(dir / ".hidden.cel", GsCellFile(4, 2, 2));
  std::filesystem::create_directory(dir / "sub.cel");
  WriteFile(dir / "sub.cel/inner.cel", GsCellFile(4, 2, 2));
  std::filesystem::create_symlink("Doll.cel", dir / "link.cel");
  std::filesystem::create_symlink("missing.cel", dir / "dangling.cel");

  const std::string dollReport = gs + "  4 bit/pix.   cell size(100, 50 )    ofst(  0,  0 )\n\n";
  const std::map<std::string, std::string> reports = {
      {"Doll.cel", "[ Doll    .cel ]     " + dollReport},
      {"link.cel", "[ link    .cel ]     " + dollReport},
      {"ofs.CEL", "[ ofs     .CEL ]     " + gs +
                      "  8 bit/pix.   cell size( 30, 40 )    ofst( 10, 20 )    load size( 40, 60 )\n\n"},
      {"old.cel", "[ old     .cel ]     " + v224 + "  4 bit/pix.   cell size(640,400 )\n\n"},
      {"cut.cel", "[ cut     .cel ]     " + gs +
                      "  4 bit/pix.   cell size(100, 50 )    ofst(  0,  0 )"
                      "\n    Abnormal file size ( real:2500  ideal:2532 )\n\n"},
      {"empty.cel", "[ empty   .cel ]     " + v224 +
                        "  4 bit/pix.   cell size(  0,  0 )\n    Abnormal file size ( real:0  ideal:4 )\n\n"},
      {"tiny.cel", "[ tiny    .cel ]     " + gs +
                       "  8 bit/pix.   cell size(  0,  0 )    ofst(  0,  0 )"
                       "\n    Abnormal file size ( real:6  ideal:32 )\n\n"},
      {"big.cel", "[ big     .cel ]     " + gs + "  8 bit/pix.   cell size(256,256 )    ofst(  0,  0 )\n\n"},
      {"bigger.cel", "[ bigger  .cel ]     " + gs +
                         "  4 bit/pix.   cell size(  2,  2 )    ofst(  0,  0 )"
                         "\n    Abnormal file size ( real:65570  ideal:34 )\n\n"},
      {"pal.cel", "[ pal     .cel ]      This file is not KiSS's CELL.\n"},
      {"v224.kcf",
       "[ v224    .kcf ]     TYPE : KiSS v2.24 based\n"
       "     4bit - 16color (  16/4096 )      10 sets\n\n"},
      {"v218.KCF",
       "[ v218    .KCF ]     TYPE : KiSS v2.18 based\n"
       "     4bit - 16color (  16/4096 )       8 sets"
       "\n    Abnormal file size ( real:260  ideal:256 )\n\n"},
      {"bighl.kcf",
       "[ bighl   .kcf ]     TYPE : UNKNOWN KiSS DATA\n"
       "     4bit - 16color (  16/4096 )      2058 sets\n    Abnormal data value.\n\n"},
      {"true.kcf", "[ true    .kcf ]     " + gs + "     8bit -256color ( 256/16M  )      10 sets\n\n"},
      {"short.kcf", "[ short   .kcf ]     " + gs +
                        "     4bit -  0color (   0/4096 )       0 sets\n    Abnormal data value."
                        "\n    Abnormal file size ( real:8  ideal:32 )\n\n"},
      {"gs.ccb", "[ gs      .ccb ]     " + gs + "     4bit - 16color (  16/4096 )       3 sets\n\n"},
      {"cell.kcf", "[ cell    .kcf ]      This file is not KiSS's PALLET.\n"},
  };
  const RunResult r = RunTesh(dir, {"*.*"});
  EXPECT_EQ(InDirectoryOrder(dir.path(), reports), r.out) << r;
  EXPECT_EQ(0, r.exitStatus) << r;
}

TEST(TeshCliTest, PatternWithDirectoryInOtherCaseOpensMatchesThere) {
  ScopedTempDir dir;
  std::filesystem::create_directory(dir / "pics");
  WriteFile(dir / "pics/a.cel", GsCellFile(4, 3, 2));
  WriteFile(dir / "pics/B.CEL", V224CellFile(3, 2));
  WriteFile(dir / "pics/c.kcf", HeaderlessPaletteFile(256));
  WriteFile(dir / "a.cel", Bytes{});  // same name outside: must not be read
  const std::string path = dir / "pics";
  const std::map<std::string, std::string> reports = {
      {"a.cel",
       "[ a       .cel ]     TYPE : KiSS/GS based\n"
       "  4 bit/pix.   cell size(  3,  2 )    ofst(  0,  0 )\n\n"},
      {"B.CEL", "[ B       .CEL ]     TYPE : KiSS v2.24 based\n  4 bit/pix.   cell size(  3,  2 )\n\n"},
  };
  for (const char* pattern : {"pics/*.cel", "PICS\\*.Cel", "./Pics/*.CEL"}) {
    const RunResult r = RunTesh(dir, {pattern});
    EXPECT_EQ(InDirectoryOrder(path, reports), r.out) << pattern << r;
    EXPECT_EQ(0, r.exitStatus) << pattern << r;
  }
}

TEST(TeshCliTest, MatchesAreOpenedWhereTheSearchFoundThem) {
  KISS_SKIP_UNDER_WINE("a Windows name cannot hold ':', which is the drive's colon there");
  // A directory part longer than 65 characters is searched in full, and a
  // drive, plain text in names on this host, is part of the names searched.
  ScopedTempDir dir;
  const std::string longDir = std::string(70, 'd');
  std::filesystem::create_directory(dir / longDir);
  WriteFile(dir / (longDir + "/a.cel"), GsCellFile(8, 2, 2));
  WriteFile(dir / "c:x.cel", GsCellFile(8, 2, 2));
  const std::string report = "TYPE : KiSS/GS based\n  8 bit/pix.   cell size(  2,  2 )    ofst(  0,  0 )\n\n";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {longDir + "/*.cel", "[ a       .cel ]     " + report},
      {"c:*.cel", "[ c:x     .cel ]     " + report},
  };
  for (const auto& [pattern, expected] : cases) {
    const RunResult r = RunTesh(dir, {pattern});
    EXPECT_EQ(expected, r.out) << pattern << r;
    EXPECT_EQ(0, r.exitStatus) << pattern << r;
  }
}

TEST(TeshCliTest, LongNamesAreCutInTheHeadingAndOpenedInFull) {
  ScopedTempDir dir;
  const std::string veryLong = std::string(90, 'v') + ".cel";
  WriteFile(dir / "averylongname.cel", GsCellFile(4, 4, 1));
  WriteFile(dir / veryLong, V224CellFile(2, 2));
  WriteFile(dir / "pal.kcfx", HeaderlessPaletteFile(320));  // the cut extension decides
  const std::map<std::string, std::string> reports = {
      {"averylongname.cel",
       "[ averylon.cel ]     TYPE : KiSS/GS based\n"
       "  4 bit/pix.   cell size(  4,  1 )    ofst(  0,  0 )\n\n"},
      {veryLong, "[ vvvvvvvv.cel ]     TYPE : KiSS v2.24 based\n  4 bit/pix.   cell size(  2,  2 )\n\n"},
      {"pal.kcfx",
       "[ pal     .kcf ]     TYPE : KiSS v2.24 based\n"
       "     4bit - 16color (  16/4096 )      10 sets\n\n"},
  };
  const RunResult r = RunTesh(dir, {"*.*"});
  EXPECT_EQ(InDirectoryOrder(dir.path(), reports), r.out) << r;
  EXPECT_EQ(0, r.exitStatus) << r;
}

TEST(TeshCliTest, StoredNameHoldingABackslashIsOpenedAsStored) {
  KISS_SKIP_UNDER_WINE("a Windows name cannot hold '\\', which separates directories there");
  // The search delivers the name as the directory holds it; the open must
  // not take its '\\' for a separator, even where that path exists too.
  ScopedTempDir dir;
  WriteFile(dir / "x\\y.cel", GsCellFile(4, 2, 2));
  ASSERT_EQ(0, ::mkdir((dir / "x").c_str(), 0755));
  WriteFile(dir / "x/y.cel", GsCellFile(8, 3, 3));
  const RunResult r = RunTesh(dir, {"*.cel"});
  EXPECT_EQ(
      "[ x\\y     .cel ]     TYPE : KiSS/GS based\n"
      "  4 bit/pix.   cell size(  2,  2 )    ofst(  0,  0 )\n\n",
      r.out)
      << r;
  EXPECT_EQ(0, r.exitStatus) << r;
}

TEST(TeshCliTest, MatchThatCannotBeOpenedIsReportedAndTheRunGoesOn) {
  // A file that even root cannot open for reading: a write-only kernel
  // setting, which the search sees as a regular file through a link. (A file
  // of mode 000 would not do: the tests may run as root.)
  const char* writeOnly = "/proc/sys/vm/compact_memory";
  const int probe = ::open(writeOnly, O_RDONLY);
  if (probe >= 0) ::close(probe);
  if (probe >= 0 || errno != EACCES) GTEST_SKIP() << writeOnly << " is not a write-only file here";
  ScopedTempDir dir;
  ASSERT_EQ(0, ::symlink(writeOnly, (dir / "locked.cel").c_str()));
  WriteFile(dir / "ok.cel", GsCellFile(4, 2, 2));
  const std::map<std::string, std::string> reports = {
      {"locked.cel", "[ locked  .cel ]     file open ERROR\n"},
      {"ok.cel",
       "[ ok      .cel ]     TYPE : KiSS/GS based\n"
       "  4 bit/pix.   cell size(  2,  2 )    ofst(  0,  0 )\n\n"},
  };
  const RunResult r = RunTesh(dir, {"*.cel"});
  EXPECT_EQ(InDirectoryOrder(dir.path(), reports), r.out) << r;
  EXPECT_EQ(0, r.exitStatus) << r;
}

class TeshCorpusTest : public ::kiss::testing::CorpusFolderTest {};

TEST_F(TeshCorpusTest, EveryCorpusFileGetsOneReportUnderEitherExtension) {
  const std::filesystem::path corpus = ::kiss::testing::CorpusDirectory();
  ScopedTempDir dir;
  std::size_t count = 0;
  for (const auto& sub : std::filesystem::directory_iterator(corpus)) {
    if (!sub.is_directory()) continue;
    for (const auto& file : std::filesystem::directory_iterator(sub.path())) {
      if (file.path().extension() != ".bmp") continue;
      const std::string base = sub.path().filename().string() + "_" + file.path().stem().string();
      std::filesystem::copy_file(file.path(), dir / (base + ".CEL"));
      std::filesystem::copy_file(file.path(), dir / (base + ".KCF"));
      ++count;
    }
  }
  ASSERT_GT(count, 0u);
  for (const char* pattern : {"*.cel", "*.kcf"}) {
    const RunResult r = RunTesh(dir, {pattern});
    EXPECT_EQ(0, r.exitStatus) << r;
    // Every report ends its line, so each heading starts one.
    std::size_t headings = r.out.rfind("[ ", 0) == 0 ? 1 : 0;
    for (std::size_t at = r.out.find("\n[ "); at != std::string::npos; at = r.out.find("\n[ ", at + 1)) {
      ++headings;
    }
    EXPECT_EQ(count, headings) << pattern;
  }
  // A BMP begins with "BM", so as a cell it reads as a v2.24 header 19778
  // wide, and as a palette as headerless sets of its size.
  const std::string pal8 = (corpus / "g" / "pal8.bmp").string();
  if (std::filesystem::exists(pal8)) {
    RunResult r = RunTesh(dir, {"g_pal8.cel"});
    EXPECT_EQ(
        "[ g_pal8  .CEL ]     TYPE : KiSS v2.24 based\n  4 bit/pix.   cell size(19778,9254 )"
        "\n    Cell size over standerd.\n    Abnormal file size ( real:9254  ideal:91512810 )\n\n",
        r.out)
        << r;
    r = RunTesh(dir, {"g_pal8.kcf"});
    EXPECT_EQ(
        "[ g_pal8  .KCF ]     TYPE : UNKNOWN KiSS DATA\n     4bit - 16color (  16/4096 )      289 sets"
        "\n    Abnormal data value.\n    Abnormal file size ( real:9254  ideal:9248 )\n\n",
        r.out)
        << r;
  }
}

}  // namespace
}  // namespace kiss
