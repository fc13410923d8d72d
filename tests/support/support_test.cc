// Checks the test helpers themselves: a wrong fixture byte or a runner that
// loses output would make every end-to-end test meaningless.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/bmp_builder.h"
#include "tests/support/bmp_corpus.h"
#include "tests/support/kiss_files.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace kiss::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The pixel offset of 118 is 14 + 40 bytes of headers plus 16 palette entries of 4 bytes. A row of
// 3 pixels at 4 bits needs 2 bytes and is padded to 4, so two rows add 8 and give 126.
TEST(BmpBuilderTest, Windows4BitFileIsExact) {
  BmpPicture bmp = MakeBmp4(3, 2, {1, 2, 3, 4, 5, 6});
  // A non-zero value makes padding visible in the result: pixel 6 becomes 0x6B, with the low
  // nibble of 0xAB, and two whole 0xAB bytes follow.
  bmp.paddingByte = 0xAB;
  // Palette entry i holds i times 0x1D, 0x0D and 0x07, each kept to 8 bits: the blue of entry 9 is
  // 261, stored as 0x05.
  const Bytes expected = {// File header: size 126, pixels at 118.
                          'B', 'M', 0x7E, 0, 0, 0, 0, 0, 0, 0, 0x76, 0, 0, 0,
                          // Info header.
                          40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 4, 0,             //
                          0, 0, 0, 0, 8, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0,  //
                          0, 0, 0, 0, 0, 0, 0, 0,
                          // Default palette as blue, green, red, 0.
                          0x00, 0x00, 0x00, 0, 0x1D, 0x0D, 0x07, 0, 0x3A, 0x1A, 0x0E, 0,  //
                          0x57, 0x27, 0x15, 0, 0x74, 0x34, 0x1C, 0, 0x91, 0x41, 0x23, 0,  //
                          0xAE, 0x4E, 0x2A, 0, 0xCB, 0x5B, 0x31, 0, 0xE8, 0x68, 0x38, 0,  //
                          0x05, 0x75, 0x3F, 0, 0x22, 0x82, 0x46, 0, 0x3F, 0x8F, 0x4D, 0,  //
                          0x5C, 0x9C, 0x54, 0, 0x79, 0xA9, 0x5B, 0, 0x96, 0xB6, 0x62, 0,  //
                          0xB3, 0xC3, 0x69, 0,
                          // Bottom row first; the odd pixel's low nibble and the row padding
                          // come from the padding byte.
                          0x45, 0x6B, 0xAB, 0xAB,  //
                          0x12, 0x3B, 0xAB, 0xAB};
  EXPECT_EQ(BuildBmp(bmp), expected);
}

// The 12-byte header stores width and height in 16 bits each, and palette entries take 3 bytes
// instead of 4. Pixels therefore start at 14 + 12 + 2 * 3 = 32, and two padded rows of 4 bytes
// bring the file to 40.
TEST(BmpBuilderTest, Os2EightBitFileIsExact) {
  BmpPicture bmp;
  bmp.header = BmpPicture::Header::kOs2_12;
  bmp.width = 2;
  bmp.height = 2;
  bmp.bitCount = 8;
  // Colours are given here as red, green, blue but stored as blue, green, red, so 0x10, 0x20, 0x30
  // comes out reversed.
  bmp.palette = {{0x10, 0x20, 0x30}, {0x40, 0x50, 0x60}};
  bmp.pixels = {0, 1, 1, 0};
  const Bytes expected = {'B',  'M',  40,   0,    0,    0,    0, 0, 0, 0, 32, 0, 0, 0,  //
                          12,   0,    0,    0,    2,    0,    2, 0, 1, 0, 8,  0,        //
                          0x30, 0x20, 0x10, 0x60, 0x50, 0x40,                           //
                          1,    0,    0,    0,                                          //
                          0,    1,    0,    0};
  EXPECT_EQ(BuildBmp(bmp), expected);
}

// A negative height keeps its sign in the header and counts as two rows for the size: each row of
// 2 pixels is padded to 4 bytes, hence the 8 at the end of the sum.
TEST(BmpBuilderTest, NegativeHeightStoresRowsTopDown) {
  const Bytes file = BuildBmp(MakeBmp8(2, -2, {1, 2, 3, 4}));
  ASSERT_EQ(file.size(), 14u + 40u + 1024u + 8u);
  // The height field lies at 14 + 4 + 4 = 22, after the header size and the width; -2 is FE FF FF
  // FF in little-endian two's complement.
  EXPECT_EQ(Bytes(file.begin() + 22, file.begin() + 26), (Bytes{0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Bytes(file.end() - 8, file.end()), (Bytes{1, 2, 0, 0, 3, 4, 0, 0}));
}

// Each case builds a single row, so that everything past the headers is that row with its padding
// to a multiple of 4 bytes.
TEST(BmpBuilderTest, PacksEveryPixelWidth) {
  struct Case {
    int bitCount;
    int width;
    Bytes pixels;
    std::uint8_t padding;
    Bytes row;
  };
  // In the 1-bit case the first eight pixels give 0xB0; the last two fill the top bits of the next
  // byte, and the low six bits of 0x0F complete it to 0xCF. At 4 bits only the low nibble of 0x1F
  // is kept. At 24 and 32 bits a pixel value is repeated for all three channels, and the fourth
  // byte at 32 bits is 0, not the padding byte.
  const Case cases[] = {
      {1, 10, {1, 0, 1, 1, 0, 0, 0, 0, 1, 1}, 0x0F, {0xB0, 0xCF, 0x0F, 0x0F}},
      {4, 1, {0x1F}, 0x05, {0xF5, 0x05, 0x05, 0x05}},
      {8, 5, {9, 8, 7, 6, 5}, 0xEE, {9, 8, 7, 6, 5, 0xEE, 0xEE, 0xEE}},
      {24, 2, {7, 9}, 0xEE, {7, 7, 7, 9, 9, 9, 0xEE, 0xEE}},
      {32, 1, {7}, 0xEE, {7, 7, 7, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bitCount);
    BmpPicture bmp;
    bmp.bitCount = c.bitCount;
    bmp.width = c.width;
    bmp.pixels = c.pixels;
    bmp.paddingByte = c.padding;
    // Without a palette the pixels start at 14 + 40 = 54 for every bit count, which the offsets
    // below rely on.
    bmp.paletteEntries = 0;
    const Bytes file = BuildBmp(bmp);
    EXPECT_EQ(file.size(), 54 + c.row.size());
    EXPECT_EQ(Bytes(file.begin() + 54, file.end()), c.row);
  }
}

// A header size of 124 has to lengthen the header itself, not just change the field: 124 - 40 = 84
// zero bytes follow the usual fields, and both the palette and the pixels move back by as much.
TEST(BmpBuilderTest, HeaderSizeOverridePadsHeaderAndMovesOffsets) {
  BmpPicture bmp = MakeBmp8(1, 1, {200});
  bmp.headerSizeField = 124;
  bmp.clrUsed = 256;
  const Bytes file = BuildBmp(bmp);
  const std::size_t pixels_at = 14 + 124 + 1024;
  ASSERT_EQ(file.size(), pixels_at + 4);
  EXPECT_EQ(Bytes(file.begin() + 10, file.begin() + 18), (Bytes{0x8A, 0x04, 0, 0, 124, 0, 0, 0}));  // 1162, then 124.
  // The field for the number of colours used is at 14 + 32 = 46; 256 is stored as 0, 1, 0, 0.
  EXPECT_EQ(Bytes(file.begin() + 46, file.begin() + 50), (Bytes{0, 1, 0, 0}));
  EXPECT_EQ(Bytes(file.begin() + 54, file.begin() + 138), Bytes(84, 0));
  // The colour table follows the padded header; entry 1 is blue, green, red.
  EXPECT_EQ(Bytes(file.begin() + 142, file.begin() + 146), (Bytes{0x1D, 0x0D, 0x07, 0}));
  EXPECT_EQ(file[pixels_at], 200);
}

// The file ends after 60 bytes, yet its size field still describes the whole picture, for which no
// pixels are supplied. Setting the pixel offset to 7 changes that field alone and moves no data.
TEST(BmpBuilderTest, TruncationKeepsClaimedSizesAndOverridesOnlyTouchFields) {
  BmpPicture bmp = MakeBmp8(100000, 100000, {});
  bmp.truncateTo = 60;
  bmp.pixelOffsetField = 7;
  bmp.compression = 1;
  const Bytes file = BuildBmp(bmp);
  ASSERT_EQ(file.size(), 60u);
  const std::uint64_t full = 14 + 40 + 1024 + 100000ull * 100000ull;
  // The size field has 32 bits, so the full size of 10,000,001,078 wraps to 1,410,066,486. The sum
  // above is done in 64 bits so that the wrap happens only here. Rows of 100000 bytes need no
  // padding, since 100000 is a multiple of 4.
  const std::uint32_t claimed = static_cast<std::uint32_t>(full);
  EXPECT_EQ(Bytes(file.begin() + 2, file.begin() + 6),
            (Bytes{static_cast<std::uint8_t>(claimed), static_cast<std::uint8_t>(claimed >> 8),
                   static_cast<std::uint8_t>(claimed >> 16), static_cast<std::uint8_t>(claimed >> 24)}));
  EXPECT_EQ(Bytes(file.begin() + 10, file.begin() + 14), (Bytes{7, 0, 0, 0}));
  EXPECT_EQ(Bytes(file.begin() + 30, file.begin() + 34), (Bytes{1, 0, 0, 0}));
  // The colour table still starts right after the header.
  EXPECT_EQ(Bytes(file.begin() + 58, file.end()), (Bytes{0x1D, 0x0D}));
}

// A picture written piece by piece, as a benchmark streams a large one, is
// the file BuildBmp makes.
TEST(BmpBuilderTest, HeadersAndRowsMakeTheWholeFile) {
  for (const bool os2 : {false, true}) {
    BmpPicture bmp = MakeBmp4(5, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    if (os2) bmp.header = BmpPicture::Header::kOs2_12;
    bmp.paddingByte = 0xEE;
    Bytes pieces = BuildBmpHeaders(bmp);
    // With a positive height the bottom row is stored first, so the rows must be appended from the
    // last to the first. Five pixels at 4 bits also leave half a byte over, which makes PackBmpRow
    // apply the padding byte.
    for (int row = 2; row >= 0; --row) {
      const std::span<const std::uint8_t> pixels(bmp.pixels.data() + 5 * row, 5);
      const Bytes packed = PackBmpRow(bmp, pixels);
      pieces.insert(pieces.end(), packed.begin(), packed.end());
    }
    EXPECT_EQ(pieces, BuildBmp(bmp)) << (os2 ? "OS/2" : "Windows");
  }
}

// A pixel is at index y * width + x, so x 2, y 1 in rows of 3 is index 5, the last one.
TEST(BmpBuilderTest, PixelHelpersAddressRowsFromTheTop) {
  std::vector<std::uint8_t> pixels = FilledPixels(3, 2, 9);
  SetPixel(pixels, 3, 2, 1, 4);
  EXPECT_EQ(pixels, (Bytes{9, 9, 9, 9, 9, 4}));
  std::vector<std::uint8_t> grown;
  // Setting a pixel past the end grows the vector just far enough: index 1 * 3 + 1 = 4 makes five
  // elements, with zeros in the gap.
  SetPixel(grown, 3, 1, 1, 5);
  EXPECT_EQ(grown, (Bytes{0, 0, 0, 0, 5}));
  // x must be less than the width. An x of 3 would otherwise give index 3, which exists but
  // belongs to the next row; the check comes before any change to the pixels.
  EXPECT_THROW(SetPixel(pixels, 3, 3, 0, 1), std::out_of_range);
  EXPECT_EQ(pixels, (Bytes{9, 9, 9, 9, 9, 4}));
}

// Multi-byte fields are little-endian, which values such as 0x0102 reveal, and -2 is stored in 16
// bits as FE FF. The GS headers are 32 bytes long, the V224 one only 4.
TEST(KissFilesTest, HeadersAndSizesByteForByte) {
  EXPECT_EQ(GsCellHeader(8, 0x0102, 0x0304, -2, 5),
            (Bytes{'K', 'i', 'S', 'S', 0x20, 8, 0, 0, 0x02, 0x01, 0x04, 0x03, 0xFE, 0xFF, 5, 0,
                   0,   0,   0,   0,   0,    0, 0, 0, 0,    0,    0,    0,    0,    0,    0, 0}));
  EXPECT_EQ(V224CellHeader(641, 2), (Bytes{0x81, 0x02, 2, 0}));
  EXPECT_EQ(GsPaletteHeader(24, 256, 10), (Bytes{'K', 'i', 'S', 'S', 0x10, 24, 0, 0, 0x00, 0x01, 10, 0, 0, 0, 0, 0,
                                                 0,   0,   0,   0,   0,    0,  0, 0, 0,    0,    0,  0, 0, 0, 0, 0}));
  // Rows of (width + 1) / 2 bytes at 4 bits, width bytes at 8.
  EXPECT_EQ(GsCellFile(4, 3, 2).size(), 32u + 2 * 2);
  // The last argument adds that many bytes after the rows, here 5 on top of 3 * 2.
  EXPECT_EQ(GsCellFile(8, 3, 2, 0, 0, 5).size(), 32u + 3 * 2 + 5);
  EXPECT_EQ(V224CellFile(5, 3).size(), 4u + 3 * 3);
  // A colour takes 2 bytes at 12 bits and 3 bytes at 24, and the last argument multiplies the
  // colours: 3 * 16 * 2 = 96 bytes, then 256 * 3 = 768.
  EXPECT_EQ(GsPaletteFile(12, 16, 3).size(), 32u + 3 * 16 * 2);
  EXPECT_EQ(GsPaletteFile(24, 256, 1).size(), 32u + 256 * 3);
}

// Adds nothing to the fixture; it gives the check of the table a suite name of its own.
class CorpusTableTest : public CorpusFolderTest {};

// The table must name every file of the corpus once, so that each gets its
// own test.
TEST_F(CorpusTableTest, ListsEveryFileOfTheCorpus) {
  // The lists are compared in order, so the table has to follow the groups as named here and the
  // sorted names within each. A missing, extra or repeated entry fails the test.
  std::vector<std::string> files;
  for (const char* group : {"b", "g", "q", "x"}) {
    for (const std::string& name : ListDir(CorpusDirectory() + "/" + group)) {
      files.push_back(std::string(group) + "/" + name);
    }
  }
  std::vector<std::string> listed;
  for (const CorpusPicture& picture : CorpusPictures()) listed.push_back(picture.path);
  EXPECT_EQ(files, listed);
}

TEST(TempDirTest, ListsSortedAndRemovesWholeTree) {
  // Declared outside the block so that the path can still be checked once the directory object is
  // destroyed.
  std::string kept;
  {
    ScopedTempDir dir;
    kept = dir.path();
    ASSERT_FALSE(kept.empty());
    WriteFile(dir / "b.cel", Bytes{1, 2, 0, 3});
    WriteFile(dir / "a.kcf", std::string_view("text"));
    std::filesystem::create_directory(dir / "sub");
    // A file inside a subdirectory means that removing the directory has to go down the tree;
    // ListDir, by contrast, names only the top level.
    WriteFile(dir / "sub/deep", std::string_view("x"));
    EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"a.kcf", "b.cel", "sub"}));
    EXPECT_EQ(ReadFile(dir / "b.cel"), (Bytes{1, 2, 0, 3}));
    EXPECT_EQ(ReadTextFile(dir / "a.kcf"), "text");
    EXPECT_TRUE(Exists(dir / "sub/deep"));
    EXPECT_FALSE(Exists(dir / "missing"));
    ScopedTempDir other;
    EXPECT_NE(other.path(), kept);
  }
  EXPECT_FALSE(Exists(kept));
}

TEST(TempDirTest, ReportsMissingFiles) {
  ScopedTempDir dir;
  std::vector<std::uint8_t> read;
  // The macro catches the failure that ReadFile reports, so it does not count against this test,
  // and it demands exactly one whose message contains the given text.
  EXPECT_NONFATAL_FAILURE(read = ReadFile(dir / "missing"), "missing");
  EXPECT_TRUE(read.empty());
  EXPECT_NONFATAL_FAILURE(ListDir(dir / "missing"), "cannot list");
}

// Only wine's own faults are run again: its loader, client or server
// failing, or a start that ended with status 1 before a word was said;
// whatever a program ends with itself, status 1 with a message included,
// is its result.
TEST(RunProgramTest, WineOwnFailuresAreToldFromThePrograms) {
  struct Case {
    int status;
    std::string out;
    std::string err;
    bool wines;
  };
  // The first case has complete output and still counts as wine's fault, because the loader's
  // message decides. Silence alone is not enough: status 1 with no output is wine's, status 255
  // with no output is the program's.
  const Case cases[] = {
      {127, "  filename : DOLL.KCF ( 1 sets )complete.\n",
       "Inconsistency detected by ld.so: dl-fini.c: 87: _dl_fini: Assertion `i == _dl_ns[ns]._ns_nloaded' failed!\n",
       true},
      {1, "", "", true},
      {1, "", "wine client error:0: write: Bad file descriptor\n", true},
      {1, "", "celtopng: doll.kcf: no such file\n", false},
      {255, "", "", false},
      {0, "\n[ COMPLETE ]\n", "", false},
      {255, "File read error\n\n[ ABORT ]\n", "", false},
  };
  for (const Case& c : cases) {
    RunResult result;
    result.exitStatus = c.status;
    result.out = c.out;
    result.err = c.err;
    EXPECT_EQ(IsWineOwnFailure(result), c.wines) << result;
  }
}

// A user the tests drop to runs a copy of the program that it can reach:
// another file, in a directory every user may enter.
TEST(RunProgramTest, ProgramsForAnotherUserAreCopiesTheyCanReach) {
  std::string path;
  std::string reason;
  // With no user set the path comes back unchanged and no copy is needed.
  ASSERT_TRUE(ProgramReachableBy(std::nullopt, "/bin/sh", path, reason));
  EXPECT_EQ(path, "/bin/sh");
  const RunOptions::User someone{65534, 65534};
  if (!ProgramReachableBy(someone, "/bin/sh", path, reason)) GTEST_SKIP() << reason;
  EXPECT_NE(path, "/bin/sh");
  struct stat info;
  ASSERT_EQ(::stat(std::filesystem::path(path).parent_path().c_str(), &info), 0);
  // On a directory the execute bit for others is what lets another user reach the files inside,
  // even without leave to list them.
  EXPECT_NE(info.st_mode & S_IXOTH, 0u);
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  std::string again;
  ASSERT_TRUE(ProgramReachableBy(someone, "/bin/sh", again, reason));
  EXPECT_EQ(again, path);  // made once
  // No user is set in the options, so this shows that the copy itself can be executed, not that
  // the other user can run it.
  EXPECT_EQ(RunProgram(path, {"-c", "exit 7"}).exitStatus, 7);
}

TEST(RunProgramTest, FeedsStdinAndCapturesBothOutputsAndStatus) {
  RunOptions options;
  // The missing final line feed shows that nothing is added to the input or the output on the way.
  options.stdinData = "line one\nline two";
  const RunResult r = RunProgram("/bin/sh", {"-c", "cat; echo err >&2; exit 3"}, options);
  EXPECT_EQ(r.out, "line one\nline two");
  EXPECT_EQ(r.err, "err\n");
  EXPECT_EQ(r.exitStatus, 3);
  EXPECT_EQ(r.termSignal, 0);
  EXPECT_FALSE(r.timedOut);
}

TEST(RunProgramTest, PassesArgumentsVerbatimWithProgramAsArgvZero) {
  const std::vector<std::string> args = {"-c", "cat /proc/$$/cmdline", "a b", "*", ""};
  std::string expected = "/bin/sh";
  // Appended as a character, since the string literal "\0" would count as empty. The kernel's list
  // ends each argument with a NUL, so the empty last argument shows up as one more NUL.
  expected += '\0';
  for (const std::string& arg : args) expected += arg + '\0';
  const RunResult r = RunProgram("/bin/sh", args);
  EXPECT_EQ(r.out, expected) << r;
  EXPECT_EQ(r.exitStatus, 0);
}

TEST(RunProgramTest, RunsInCwdWithStdinFromDevNull) {
  ScopedTempDir dir;
  RunOptions options;
  options.cwd = dir.path();
  // Reading standard input must end at once instead of waiting for a terminal.
  const RunResult r = RunProgram("/bin/sh", {"-c", "cat; pwd -P"}, options);
  // Both sides resolve symbolic links, so the paths agree even when the temporary folder is
  // reached through one. That the path is all there is also shows that cat read nothing.
  EXPECT_EQ(r.out, std::filesystem::canonical(dir.path()).string() + "\n") << r;
  EXPECT_EQ(r.exitStatus, 0);
}

TEST(RunProgramTest, MovesMegabytesInAllDirectionsAtOnce) {
  std::string input;
  // Each piece differs from its neighbours and the last bytes run through all 256 values, so lost,
  // moved or altered data shows. The loop ends before i reaches 120,000, well short of the 271,182
  // at which i * 7919 would overflow an int.
  for (int i = 0; input.size() < (1 << 20); ++i) {
    input += std::to_string(i * 7919);
    input += static_cast<char>(i % 256);
  }
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::string out;
    std::string err;
  };
  // The last case fills the error pipe before reading any input, which
  // stalls a runner that writes all of standard input first.
  const Case cases[] = {
      {"/bin/cat", {}, input, ""},
      {"/bin/sh", {"-c", "cat >&2"}, "", input},
      {"/bin/sh", {"-c", "head -c 1000000 /dev/zero >&2; cat"}, input, std::string(1000000, '\0')},
  };
  RunOptions options;
  options.stdinData = input;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? c.program : c.args.back());
    const RunResult r = RunProgram(c.program, c.args, options);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 0);
    // Compared inside EXPECT_TRUE so that a mismatch prints the size and not a megabyte of data.
    EXPECT_TRUE(r.out == c.out) << "stdout has " << r.out.size() << " bytes";
    EXPECT_TRUE(r.err == c.err) << "stderr has " << r.err.size() << " bytes";
  }
}

TEST(RunProgramTest, ChildThatStopsReadingStdinIsNotAnError) {
  RunOptions options;
  // A mebibyte is more than a pipe holds by default, so the runner is still writing when head
  // exits after 5 bytes and has to cope with a closed pipe.
  options.stdinData = std::string(1 << 20, 'x');
  const RunResult r = RunProgram("/usr/bin/head", {"-c", "5"}, options);
  EXPECT_EQ(r.out, "xxxxx");
  EXPECT_EQ(r.exitStatus, 0) << r;
}

TEST(RunProgramTest, KillsChildPastTheTimeout) {
  RunOptions options;
  options.timeoutSeconds = 1;
  // The shell forks sleep, so the kill has to reach the whole group.
  const RunResult r = RunProgram("/bin/sh", {"-c", "echo started; sleep 30; echo late"}, options);
  EXPECT_TRUE(r.timedOut);
  EXPECT_EQ(r.termSignal, SIGKILL);
  EXPECT_EQ(r.exitStatus, -1);
  // Output from before the kill is kept, and the last echo never runs.
  EXPECT_EQ(r.out, "started\n");
}

TEST(RunProgramTest, FileSizeLimitMakesLongWritesFail) {
  ScopedTempDir dir;
  RunOptions options;
  options.cwd = dir.path();
  const std::vector<std::string> args = {"-c", "head -c 1000 /dev/zero > f"};
  // The run without a limit proves that the command itself works, so the failure below can only
  // come from the limit.
  const RunResult unlimited = RunProgram("/bin/sh", args, options);
  EXPECT_EQ(unlimited.exitStatus, 0) << unlimited;
  EXPECT_EQ(ReadFile(dir / "f").size(), 1000u);

  options.fileSizeLimit = 100;
  const RunResult limited = RunProgram("/bin/sh", args, options);
  // The exact status is left open: head may report a failed write, or be killed by SIGXFSZ, which
  // a waiting shell turns into 128 plus the signal number.
  EXPECT_GT(limited.exitStatus, 0) << limited;
  EXPECT_EQ(limited.termSignal, 0);
  // The shell empties the file first, so the 100 bytes are from this run: a write that crosses the
  // limit is cut short there, and only the next one fails.
  EXPECT_EQ(ReadFile(dir / "f").size(), 100u);
}

TEST(RunProgramTest, ReportsProgramsThatCannotStart) {
  RunResult r;
  EXPECT_NONFATAL_FAILURE(r = RunProgram("/nonexistent/zarn", {}), "cannot run /nonexistent/zarn");
  EXPECT_EQ(r.exitStatus, -1);
  RunOptions options;
  options.cwd = "/nonexistent";
  // The program exists here, so the failure can only come from entering the directory, and the
  // message names that step.
  EXPECT_NONFATAL_FAILURE(RunProgram("/bin/true", {}, options), "chdir");
}

TEST(FromTextModeTest, TakesCrLfAsLfAndFailsOnABareLineFeed) {
  using kiss::testing::FromTextMode;
  EXPECT_EQ("a\nb\n", FromTextMode("a\r\nb\r\n"));
  // A CR the program wrote itself stays, before the line end as elsewhere.
  EXPECT_EQ("a\r\n\rb", FromTextMode("a\r\r\n\rb"));
  EXPECT_EQ("", FromTextMode(""));
  // The position is counted from 0, so the line feed after the single "a" is at byte 1.
  EXPECT_NONFATAL_FAILURE(FromTextMode("a\nb"), "a line feed without CR at byte 1");
}

TEST(ShowBytesTest, EscapesAndShortens) {
  // The length of 13 is given because the text contains a NUL, at which the string would otherwise
  // end.
  EXPECT_EQ(ShowBytes(std::string("a \"b\"\\\n\t\r\0\x7F\xE9z", 13)), R"("a \"b\"\\\n\t\r\x00\x7F\xE9z")");
  // The limit counts input bytes, not escaped characters, and the note on the 6 - 2 = 4 left out
  // stands outside the quotes, so it cannot be taken for content.
  EXPECT_EQ(ShowBytes("abcdef", 2), R"("ab" ... (4 more bytes))");
}

}  // namespace
}  // namespace kiss::testing
