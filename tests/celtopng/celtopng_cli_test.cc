// Runs the built celtopng on cell and palette files written byte by byte
// here, reads every PNG it writes back with the PNG library and compares it
// pixel by pixel, decodes its terminal output, and shows that every error
// leaves the directory as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/celtopng/png_reader.h"
#include "tests/celtopng/terminal_screen.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace kiss {
namespace {

using celtopng_test::DecodedPng;
using celtopng_test::DecodePng;
using celtopng_test::ReadScreen;
using testing::ReadFile;
using testing::RunOptions;
using testing::RunResult;
using testing::ScopedTempDir;
using testing::WriteFile;
using Bytes = std::vector<std::uint8_t>;
using Rgb = std::array<std::uint8_t, 3>;
using Pixel = std::optional<Rgb>;  // nullopt: transparent

constexpr char kTryHelp[] = "Try 'celtopng --help'.\n";

// --- Fixtures, byte by byte ---------------------------------------------------

Bytes Le16(int value) {
  return {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>((value >> 8) & 0xFF)};
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A KiSS/GS cell header: magic, mark 0x20, depth, 0, width, height, offsets, 16 zeros.
Bytes GsCellHeader(int depth, int width, int height, int x, int y) {
  return Join({{'K', 'i', 'S', 'S', 0x20, static_cast<std::uint8_t>(depth), 0, 0},
               Le16(width),
               Le16(height),
               Le16(x),
               Le16(y),
               Bytes(16, 0)});
}

// A KiSS/GS palette header: magic, mark 0x10, depth, 0, colours per set, sets, 20 zeros.
Bytes GsPaletteHeader(int depth, int colors, int sets) {
  return Join(
      {{'K', 'i', 'S', 'S', 0x10, static_cast<std::uint8_t>(depth), 0, 0}, Le16(colors), Le16(sets), Bytes(20, 0)});
}

// The doll's palette: 12 bits, 16 colours, 2 sets. Colour i of set s has the
// nibbles red i, green 8s + 1, blue 15 - i.
Bytes DollPalette() {
  Bytes bytes = GsPaletteHeader(12, 16, 2);
  for (int s = 0; s < 2; ++s) {
    for (int i = 0; i < 16; ++i) {
      bytes.push_back(static_cast<std::uint8_t>(i << 4 | (15 - i)));
      bytes.push_back(static_cast<std::uint8_t>(8 * s + 1));
    }
  }
  return bytes;
}
Rgb DollColor(int i, int set = 0) {
  return {static_cast<std::uint8_t>(i * 17), static_cast<std::uint8_t>((8 * set + 1) * 17),
          static_cast<std::uint8_t>((15 - i) * 17)};
}

// The ribbon's palette: 24 bits, 256 colours, 1 set; colour i is (i, 255 - i, 0x40).
Bytes RibbonPalette() {
  Bytes bytes = GsPaletteHeader(24, 256, 1);
  for (int i = 0; i < 256; ++i) {
    bytes.insert(bytes.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 0x40});
  }
  return bytes;
}
Rgb RibbonColor(int i) { return {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 0x40}; }

// body: 4 bits, 3 x 2 at (1, 1), rows (1, 2, 3) and (0, 5, 6).
Bytes BodyCell() { return Join({GsCellHeader(4, 3, 2, 1, 1), {0x12, 0x30, 0x05, 0x60}}); }
// hat: v2.24, 2 x 1, row (7, 0).
Bytes HatCell() { return {2, 0, 1, 0, 0x70}; }
// ribbon: 8 bits, 2 x 2 at (-1, 2), rows (200, 0) and (0, 255).
Bytes RibbonCell() { return Join({GsCellHeader(8, 2, 2, -1, 2), {200, 0, 0, 255}}); }

// Writes the doll into `dir`/Kiss: DOLL.KCF, body.CEL, hat.CEL, RIBBON.KCF, ribbon.CEL.
void WriteDoll(const ScopedTempDir& dir) {
  std::filesystem::create_directory(dir / "Kiss");
  WriteFile(dir / "Kiss/DOLL.KCF", DollPalette());
  WriteFile(dir / "Kiss/body.CEL", BodyCell());
  WriteFile(dir / "Kiss/hat.CEL", HatCell());
  WriteFile(dir / "Kiss/RIBBON.KCF", RibbonPalette());
  WriteFile(dir / "Kiss/ribbon.CEL", RibbonCell());
}

// The doll drawn: 5 x 4 pixels from (-1, 0).
std::vector<std::vector<Pixel>> DollPicture() {
  const Pixel o;
  return {
      {o, DollColor(7), o, o, o},
      {o, o, DollColor(1), DollColor(2), DollColor(3)},
      {RibbonColor(200), o, o, DollColor(5), DollColor(6)},
      {o, RibbonColor(255), o, o, o},
  };
}

// --- Running and checking -------------------------------------------------------

// Every file below `dir` with its contents, to show that a run changed nothing.
std::map<std::string, Bytes> Snapshot(const ScopedTempDir& dir) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    const std::string name = entry.path().string().substr(dir.path().size());
    files[name] = entry.is_regular_file() ? ReadFile(entry.path().string()) : Bytes{};
  }
  return files;
}

RunResult RunCeltopng(const ScopedTempDir& dir, const std::vector<std::string>& args, RunOptions options = {}) {
  options.cwd = dir.path();
  options.timeoutSeconds = 60;
  RunResult result = testing::RunProgram(CELTOPNG_PATH, args, options);
  EXPECT_FALSE(result.timedOut) << result;
  EXPECT_EQ(0, result.termSignal) << result;
  return result;
}

// Runs a drawing that must succeed, saying nothing.
void RunOk(const ScopedTempDir& dir, const std::vector<std::string>& args) {
  const RunResult result = RunCeltopng(dir, args);
  EXPECT_EQ(0, result.exitStatus) << result;
  EXPECT_EQ("", result.err);
  EXPECT_EQ("", result.out);
}

// Compares a decoded PNG with the expected pixels, each drawn `scale` x
// `scale`; transparent pixels must be (0, 0, 0, 0) in RGBA, `background` in RGB.
void ExpectPicture(const DecodedPng& png, const std::vector<std::vector<Pixel>>& expected, int scale = 1,
                   std::optional<Rgb> background = std::nullopt) {
  ASSERT_TRUE(png.ok);
  ASSERT_EQ(static_cast<int>(expected[0].size()) * scale, png.width);
  ASSERT_EQ(static_cast<int>(expected.size()) * scale, png.height);
  ASSERT_EQ(background ? 3 : 4, png.channels);
  for (int y = 0; y < png.height; ++y) {
    for (int x = 0; x < png.width; ++x) {
      const Pixel& want = expected[y / scale][x / scale];
      Bytes wantBytes;
      if (background) {
        const Rgb rgb = want.value_or(*background);
        wantBytes = {rgb[0], rgb[1], rgb[2]};
      } else {
        wantBytes = want ? Bytes{(*want)[0], (*want)[1], (*want)[2], 0xFF} : Bytes{0, 0, 0, 0};
      }
      const std::uint8_t* got = &png.pixels[(static_cast<std::size_t>(y) * png.width + x) * png.channels];
      ASSERT_EQ(wantBytes, Bytes(got, got + png.channels)) << "pixel (" << x << ", " << y << ")";
    }
  }
}

DecodedPng ReadPng(const std::string& path) { return DecodePng(ReadFile(path)); }

// The colour of pixel (x, y) of a picture that must be opaque there, RGB or
// RGBA as its writer chose; nothing when it is not opaque.
Pixel OpaquePixel(const DecodedPng& png, int x, int y) {
  const std::uint8_t* got = &png.pixels[(static_cast<std::size_t>(y) * png.width + x) * png.channels];
  if (png.channels == 4 && got[3] != 0xFF) return std::nullopt;
  return Rgb{got[0], got[1], got[2]};
}

// --- Drawing ----------------------------------------------------------------------

TEST(CeltopngCliTest, DrawsTheDollAtItsOffsetsBesideTheFirstCell) {
  ScopedTempDir dir;
  WriteDoll(dir);
  // Names are taken as given, else looked up ignoring case, directories
  // included. The default name leaves the user's own body.png alone.
  WriteFile(dir / "Kiss/body.png", "my drawing");
  RunOk(dir, {"kiss/doll.kcf", "KISS/BODY.cel", "Kiss/hat.CEL", "Kiss/RIBBON.KCF", "kiss/ribbon.cel"});
  ExpectPicture(ReadPng(dir / "Kiss/body-preview.png"), DollPicture());
  EXPECT_EQ("my drawing", testing::ReadTextFile(dir / "Kiss/body.png"));
  // An absolute path, options among the files, an existing file replaced.
  RunOk(dir, {dir / "Kiss/DOLL.KCF", "-o", "doll.png", dir / "Kiss/body.CEL", "--", "Kiss/hat.CEL", "Kiss/RIBBON.KCF",
              "Kiss/ribbon.CEL"});
  WriteFile(dir / "doll.png", "old");
  RunOk(dir,
        {"--output=doll.png", "Kiss/DOLL.KCF", "Kiss/body.CEL", "Kiss/hat.CEL", "Kiss/RIBBON.KCF", "Kiss/ribbon.CEL"});
  ExpectPicture(ReadPng(dir / "doll.png"), DollPicture());
  EXPECT_EQ((std::vector<std::string>{"DOLL.KCF", "RIBBON.KCF", "body-preview.png", "body.CEL", "body.png", "hat.CEL",
                                      "ribbon.CEL"}),
            testing::ListDir(dir / "Kiss"));
  // Named with -o, it is replaced.
  RunOk(dir, {"-o", "Kiss/body.png", "Kiss/DOLL.KCF", "Kiss/body.CEL", "Kiss/hat.CEL", "Kiss/RIBBON.KCF",
              "Kiss/ribbon.CEL"});
  ExpectPicture(ReadPng(dir / "Kiss/body.png"), DollPicture());
}

TEST(CeltopngCliTest, DrawsWithTheSetTheBackgroundAndTheScaleAsked) {
  ScopedTempDir dir;
  WriteDoll(dir);
  RunOk(dir, {"-s1", "-b", "#10a0Fe", "--scale=3", "Kiss/DOLL.KCF", "Kiss/hat.CEL", "Kiss/body.CEL", "-o", "x.png"});
  // The hat at (0, 0) and the body at (1, 1): a 4 x 3 canvas.
  const Pixel o;
  ExpectPicture(ReadPng(dir / "x.png"),
                {{DollColor(7, 1), o, o, o},
                 {o, DollColor(1, 1), DollColor(2, 1), DollColor(3, 1)},
                 {o, o, DollColor(5, 1), DollColor(6, 1)}},
                3, Rgb{0x10, 0xA0, 0xFE});
}

TEST(CeltopngCliTest, PalettesAloneMakeSwatches) {
  ScopedTempDir dir;
  WriteDoll(dir);
  // A headerless palette (by its extension): 32 bytes, one set of 12-bit colours.
  Bytes headerless;
  for (int i = 0; i < 16; ++i) headerless.insert(headerless.end(), {static_cast<std::uint8_t>(i << 4), 0x0F});
  WriteFile(dir / "old.ccb", headerless);
  RunOk(dir, {"Kiss/DOLL.KCF", "old.ccb"});
  const DecodedPng png = ReadPng(dir / "Kiss/DOLL-preview.png");
  ASSERT_TRUE(png.ok);
  ASSERT_EQ(256, png.width);
  ASSERT_EQ(48, png.height);
  // Every swatch is opaque: the PNG keeps no alpha.
  ASSERT_EQ(3, png.channels);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 256; ++x) {
      const int i = x / 16;
      const Rgb want = y < 32 ? DollColor(i, y / 16) : Rgb{static_cast<std::uint8_t>(i * 17), 0xFF, 0};
      ASSERT_EQ(Pixel(want), OpaquePixel(png, x, y)) << x << ", " << y;
    }
  }
  // 256 colours a set: 16 rows of squares.
  RunOk(dir, {"-o", "r.png", "Kiss/RIBBON.KCF"});
  const DecodedPng ribbon = ReadPng(dir / "r.png");
  ASSERT_TRUE(ribbon.ok);
  EXPECT_EQ(256, ribbon.height);
  ASSERT_EQ(3, ribbon.channels);
  EXPECT_EQ(Pixel(Rgb{255, 0, 0x40}), OpaquePixel(ribbon, 255, 255));
}

TEST(CeltopngCliTest, WritesThePngToStandardOutput) {
  ScopedTempDir dir;
  WriteDoll(dir);
  const auto before = Snapshot(dir);
  RunOptions binary;
  binary.binaryStdout = true;
  const RunResult result = RunCeltopng(
      dir, {"-o", "-", "Kiss/DOLL.KCF", "Kiss/body.CEL", "Kiss/hat.CEL", "Kiss/RIBBON.KCF", "Kiss/ribbon.CEL"}, binary);
  EXPECT_EQ(0, result.exitStatus) << result;
  EXPECT_EQ("", result.err);
  ExpectPicture(DecodePng(Bytes(result.out.begin(), result.out.end())), DollPicture());
  EXPECT_EQ(before, Snapshot(dir));
}

TEST(CeltopngCliTest, DrawsOnTheTerminal) {
  ScopedTempDir dir;
  WriteDoll(dir);
  const auto before = Snapshot(dir);
  const RunResult result =
      RunCeltopng(dir, {"-t", "Kiss/DOLL.KCF", "Kiss/body.CEL", "Kiss/hat.CEL", "Kiss/RIBBON.KCF", "Kiss/ribbon.CEL"});
  EXPECT_EQ(0, result.exitStatus) << result;
  EXPECT_EQ("", result.err);
  const auto screen = ReadScreen(result.out);
  ASSERT_EQ("", screen.error) << testing::ShowBytes(result.out);
  ASSERT_EQ(4u, screen.rows.size());
  EXPECT_EQ(DollPicture(), screen.rows);
  EXPECT_EQ(before, Snapshot(dir));

  // With a background, an odd last row's lower half takes it too.
  const RunResult filled = RunCeltopng(dir, {"-t", "-b", "000080", "Kiss/DOLL.KCF", "Kiss/hat.CEL"});
  EXPECT_EQ(0, filled.exitStatus) << filled;
  const auto filledScreen = ReadScreen(filled.out);
  ASSERT_EQ("", filledScreen.error);
  const Pixel navy = Rgb{0, 0, 0x80};
  EXPECT_EQ((std::vector<std::vector<Pixel>>{{DollColor(7), navy}, {navy, navy}}), filledScreen.rows);
}

// Runs celtopng in `dir` with its standard output on a terminal `columns`
// wide (in raw mode, so that its bytes arrive as written) and standard input
// and error on /dev/null. Returns what it wrote; `status` gets its exit status.
std::string RunOnTerminal(const ScopedTempDir& dir, const std::vector<std::string>& args, int columns, int& status) {
  status = -1;
  int controller = -1;
  int terminal = -1;
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = 24;
  termios raw{};
  ::cfmakeraw(&raw);
  if (::openpty(&controller, &terminal, nullptr, &raw, &size) != 0) {
    ADD_FAILURE() << "openpty: " << std::strerror(errno);
    return {};
  }
  std::vector<std::string> argvStrings = {CELTOPNG_PATH};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argvStrings) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    if (::chdir(dir.path().c_str()) != 0 || null < 0) _exit(126);
    ::dup2(null, STDIN_FILENO);
    ::dup2(terminal, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::execv(argv[0], argv.data());
    _exit(127);
  }
  ::close(terminal);
  std::string out;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(controller, buffer, sizeof buffer);
    if (got > 0) {
      out.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the program has closed the terminal and all is read
    }
  }
  ::close(controller);
  int wait = 0;
  if (pid > 0 && ::waitpid(pid, &wait, 0) == pid && WIFEXITED(wait)) status = WEXITSTATUS(wait);
  return out;
}

TEST(CeltopngCliTest, OnATerminalTooNarrowTakesEveryKthPixel) {
  KISS_SKIP_UNDER_WINE("pseudo-terminals are POSIX; the width of a Windows console is not tested");
  ScopedTempDir dir;
  WriteDoll(dir);
  const std::vector<std::string> doll = {"-t",           "Kiss/DOLL.KCF",   "Kiss/body.CEL",
                                         "Kiss/hat.CEL", "Kiss/RIBBON.KCF", "Kiss/ribbon.CEL"};
  const auto picture = DollPicture();
  const Pixel o;
  struct Case {
    int columns;
    std::vector<std::vector<Pixel>> rows;
  };
  const std::vector<Case> cases = {
      {80, picture},  // wide enough: every pixel
      {5, picture},
      // 5 pixels in 4 or 3 columns: every 2nd pixel of rows and columns, the last line's lower half empty.
      {4, {{o, o, o}, {picture[2][0], picture[2][2], picture[2][4]}}},
      {3, {{o, o, o}, {picture[2][0], picture[2][2], picture[2][4]}}},
      // In 2 columns every 3rd: columns 0 and 3, rows 0 and 3.
      {2, {{o, o}, {o, o}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns);
    int status = -1;
    const std::string out = RunOnTerminal(dir, doll, c.columns, status);
    EXPECT_EQ(0, status);
    const auto screen = ReadScreen(out);
    ASSERT_EQ("", screen.error) << testing::ShowBytes(out);
    std::vector<std::vector<Pixel>> want = c.rows;
    if (want.size() % 2 == 1) want.push_back(std::vector<Pixel>(want[0].size()));
    EXPECT_EQ(want, screen.rows);
  }
}

TEST(CeltopngCliTest, AnswersHelpAndVersionOnStandardOutput) {
  ScopedTempDir dir;
  for (const std::string option : {"-h", "--help"}) {
    const RunResult result = RunCeltopng(dir, {option, "-z", "0"});
    EXPECT_EQ(0, result.exitStatus) << result;
    EXPECT_EQ(0u, result.out.find("Usage: celtopng [OPTION]... FILE...\n")) << result;
    EXPECT_EQ("", result.err);
  }
  // The DOS way of asking prints the same text.
  const RunResult help = RunCeltopng(dir, {"-h"});
  const RunResult dosHelp = RunCeltopng(dir, {"/?"});
  EXPECT_EQ(0, dosHelp.exitStatus) << dosHelp;
  EXPECT_EQ(help.out, dosHelp.out);
  EXPECT_EQ("", dosHelp.err);
  const RunResult version = RunCeltopng(dir, {"--version"});
  EXPECT_EQ(0, version.exitStatus);
  EXPECT_EQ(0u, version.out.find("celtopng (kiss_tools) ")) << version;
  EXPECT_EQ("", version.err);
  EXPECT_TRUE(testing::ListDir(dir.path()).empty());
}

// --- Errors: one line on standard error, and nothing written ------------------------

TEST(CeltopngCliTest, EveryErrorSaysWhatAndLeavesTheDirectoryUnchanged) {
  struct Case {
    std::string what;  // for the trace
    std::map<std::string, Bytes> files;
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Bytes palette = DollPalette();
  const Bytes cell = BodyCell();
  Bytes shortCell = cell;
  shortCell.pop_back();
  Bytes highIndex = Join({GsCellHeader(8, 2, 1, 0, 0), {1, 16}});
  Bytes wide = Join({GsCellHeader(8, 2049, 1, 0, 0), Bytes(2049, 1)});
  const std::vector<Case> cases = {
      {"missing", {{"p.kcf", palette}}, {"p.kcf", "body.cel"}, 1, "celtopng: body.cel: no such file\n"},
      {"directory", {{"p.kcf", palette}, {"d.cel/", {}}}, {"p.kcf", "d.cel"}, 1, "celtopng: d.cel: is a directory\n"},
      {"other kind",
       {{"p.kcf", palette}, {"x.cel", {'K', 'i', 'S', 'S', 0x21}}},
       {"p.kcf", "x.cel"},
       1,
       "celtopng: x.cel: a KiSS file of another kind: byte 4 is 0x21, not 0x10 (palette) or 0x20 (cell)\n"},
      {"cell depth",
       {{"p.kcf", palette}, {"x.cel", Join({GsCellHeader(2, 1, 1, 0, 0), {0}})}},
       {"p.kcf", "x.cel"},
       1,
       "celtopng: x.cel: cell has 2 bits per pixel, not 4 or 8\n"},
      {"cell size",
       {{"p.kcf", palette}, {"x.cel", shortCell}},
       {"p.kcf", "x.cel"},
       1,
       "celtopng: x.cel: cell is 35 bytes, its header says 36\n"},
      {"palette depth",
       {{"p.kcf", Join({GsPaletteHeader(8, 16, 1), Bytes(48, 0)})}},
       {"p.kcf"},
       1,
       "celtopng: p.kcf: palette has 8 bits per colour, not 12 or 24\n"},
      {"colours per set",
       {{"p.kcf", Join({GsPaletteHeader(12, 32, 1), Bytes(64, 0)})}},
       {"p.kcf"},
       1,
       "celtopng: p.kcf: palette has 32 colours per set, not 16 or 256\n"},
      {"no set", {{"p.kcf", GsPaletteHeader(12, 16, 0)}}, {"p.kcf"}, 1, "celtopng: p.kcf: palette has no set\n"},
      {"palette size",
       {{"p.kcf", Join({palette, {0}})}},
       {"p.kcf"},
       1,
       "celtopng: p.kcf: palette is 97 bytes, its header says 96\n"},
      {"headerless size",
       {{"p.KCF", Bytes(40, 0)}},
       {"p.KCF"},
       1,
       "celtopng: p.KCF: headerless palette is 40 bytes, not a non-zero multiple of 32\n"},
      {"set beyond",
       {{"p.kcf", palette}, {"x.cel", cell}},
       {"-s", "2", "p.kcf", "x.cel"},
       1,
       "celtopng: p.kcf: there is no set 2; the palette's sets are 0 to 1\n"},
      {"index beyond",
       {{"p.kcf", palette}, {"x.cel", highIndex}},
       {"p.kcf", "x.cel"},
       1,
       "celtopng: x.cel: pixel (1, 0) has index 16, not below the 16 colours per set of its palette p.kcf\n"},
      {"no pixels",
       {{"p.kcf", palette}, {"x.cel", {0, 0, 5, 0}}},
       {"p.kcf", "x.cel"},
       1,
       "celtopng: x-preview.png: the picture has no pixels (0 x 5)\n"},
      {"too wide",
       {{"p.kcf", palette}, {"x.cel", wide}},
       {"-z16", "p.kcf", "x.cel"},
       1,
       "celtopng: x.cel: the picture would be 32784 x 16 pixels; at most 32768 wide and high and 268435456 in "
       "all\n"},
      {"output is an input",
       {{"p.kcf", palette}, {"x.png", cell}},
       {"p.kcf", "x.png", "-o", "x.png"},
       1,
       "celtopng: x.png: is one of the files to draw; choose another name with -o\n"},
      {"no directory for the output",
       {{"p.kcf", palette}, {"x.cel", cell}},
       {"p.kcf", "x.cel", "-o", "no/x.png"},
       1,
       "celtopng: no/x.png: cannot be created\n"},
      {"no file", {}, {"-s", "1"}, 2, "celtopng: no FILE given\n" + std::string(kTryHelp)},
      {"unknown option",
       {{"p.kcf", palette}},
       {"p.kcf", "--colour"},
       2,
       "celtopng: unknown option '--colour'\n" + std::string(kTryHelp)},
      {"bad set",
       {{"p.kcf", palette}},
       {"-s", "x", "p.kcf"},
       2,
       "celtopng: invalid set 'x': a whole number, 0 or more\n" + std::string(kTryHelp)},
      {"negative set",
       {{"p.kcf", palette}},
       {"p.kcf", "-s", "-1"},
       2,
       "celtopng: invalid set '-1': a whole number, 0 or more\n" + std::string(kTryHelp)},
      {"scale 0",
       {{"p.kcf", palette}},
       {"-z", "0", "p.kcf"},
       2,
       "celtopng: invalid scale '0': a whole number from 1 to 16\n" + std::string(kTryHelp)},
      {"scale 17",
       {{"p.kcf", palette}},
       {"-z17", "p.kcf"},
       2,
       "celtopng: invalid scale '17': a whole number from 1 to 16\n" + std::string(kTryHelp)},
      {"short colour",
       {{"p.kcf", palette}},
       {"-b", "fff", "p.kcf"},
       2,
       "celtopng: invalid background colour 'fff': RRGGBB or #RRGGBB in hex\n" + std::string(kTryHelp)},
      {"empty output name",
       {{"p.kcf", palette}},
       {"p.kcf", "--output="},
       2,
       "celtopng: invalid output '': a file name, or - for standard output\n" + std::string(kTryHelp)},
      {"missing value",
       {{"p.kcf", palette}},
       {"p.kcf", "-o"},
       2,
       "celtopng: option '-o' needs a value\n" + std::string(kTryHelp)},
      {"cell first",
       {{"p.kcf", palette}, {"x.cel", cell}},
       {"x.cel", "p.kcf"},
       2,
       "celtopng: x.cel: a cell before any palette; name its palette first\n" + std::string(kTryHelp)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    // A name that ends in '/' is a directory.
    for (const auto& [name, bytes] : c.files) {
      if (name.back() == '/') {
        std::filesystem::create_directory(dir / name);
      } else {
        WriteFile(dir / name, bytes);
      }
    }
    // An existing PNG of the default name, and one named as the cell, stay as they were.
    if (c.files.count("x.png") == 0) WriteFile(dir / "x.png", "old");
    WriteFile(dir / "x-preview.png", "old");
    const auto before = Snapshot(dir);
    const RunResult result = RunCeltopng(dir, c.args);
    EXPECT_EQ(c.status, result.exitStatus) << result;
    EXPECT_EQ(c.err, result.err);
    EXPECT_EQ("", result.out);
    EXPECT_EQ(before, Snapshot(dir));
  }
}

TEST(CeltopngCliTest, AFailedWriteKeepsTheOldFileAndLeavesNoOther) {
  ScopedTempDir dir;
  WriteDoll(dir);
  WriteFile(dir / "big.png", "old picture");
  const auto before = Snapshot(dir);
  RunOptions options;
  options.fileSizeLimit = 100;  // the PNG needs more
  const RunResult result = RunCeltopng(dir, {"-z16", "-o", "big.png", "Kiss/RIBBON.KCF"}, options);
  EXPECT_EQ(1, result.exitStatus) << result;
  EXPECT_EQ("celtopng: big.png: write failed; an existing file is unchanged\n", result.err);
  EXPECT_EQ(before, Snapshot(dir));
}

TEST(CeltopngCliTest, AFullStandardOutputIsAWriteFailure) {
  ScopedTempDir dir;
  WriteDoll(dir);
  RunOptions options;
  options.stdoutPath = "/dev/full";
  const auto before = Snapshot(dir);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"-o", "-", "Kiss/DOLL.KCF", "Kiss/hat.CEL"}, {"-t", "Kiss/DOLL.KCF", "Kiss/hat.CEL"}, {"--help"}, {"-V"}}) {
    SCOPED_TRACE(args[0]);
    const RunResult result = RunCeltopng(dir, args, options);
    EXPECT_EQ(1, result.exitStatus) << result;
    EXPECT_EQ("celtopng: standard output: write failed\n", result.err);
  }
  EXPECT_EQ(before, Snapshot(dir));
}

// --- Configurations -------------------------------------------------------------

// The doll's configuration in Kiss/: names in other cases than the files',
// hat in front of body, ribbon (through RIBBON.KCF) in set 1 only.
constexpr char kDollConfig[] =
    "; the doll\r\n"
    "=512K\r\n"
    "(4,3)\r\n"
    "[5\r\n"
    "%doll.kcf\r\n"
    "%RIBBON.KCF ; the ribbon's own\r\n"
    "#0.10 HAT.CEL\r\n"
    "#1 body.cel * 0\r\n"
    "#2 ribbon.cel *1 :1 ;%t50\r\n"
    "$0 1,1 0,0\r\n"
    "$1 * -2,-1\r\n"
    "\t2,0\r\n";

// Set 0: the canvas in colour 0; body at (1, 1), its index 0 showing the
// canvas; the hat over it at (1, 1), its index 0 showing the body.
std::vector<std::vector<Pixel>> DollSet0() {
  const Pixel c = DollColor(0);
  return {{c, c, c, c}, {c, DollColor(7), DollColor(2), DollColor(3)}, {c, c, DollColor(5), DollColor(6)}};
}

// Set 1, colour set 1: no hat; body at (-1, 0), cut on the left; ribbon at
// (1, 2), its lower row cut off.
std::vector<std::vector<Pixel>> DollSet1() {
  const Pixel c = DollColor(0, 1);
  return {
      {DollColor(2, 1), DollColor(3, 1), c, c}, {DollColor(5, 1), DollColor(6, 1), c, c}, {c, RibbonColor(200), c, c}};
}

// Compares an opaque PNG with the expected pixels, each `scale` x `scale`.
void ExpectOpaquePicture(const DecodedPng& png, const std::vector<std::vector<Pixel>>& expected, int scale = 1) {
  ASSERT_TRUE(png.ok);
  ASSERT_EQ(static_cast<int>(expected[0].size()) * scale, png.width);
  ASSERT_EQ(static_cast<int>(expected.size()) * scale, png.height);
  for (int y = 0; y < png.height; ++y) {
    for (int x = 0; x < png.width; ++x) {
      ASSERT_EQ(expected[y / scale][x / scale], OpaquePixel(png, x, y)) << "pixel (" << x << ", " << y << ")";
    }
  }
}

TEST(CeltopngCliTest, DrawsAConfigurationsSetAsAViewerShowsIt) {
  ScopedTempDir dir;
  WriteDoll(dir);
  WriteFile(dir / "Kiss/doll.cnf", kDollConfig);
  // The PNG beside the configuration, named after it.
  RunOk(dir, {"Kiss/DOLL.CNF"});
  ExpectOpaquePicture(ReadPng(dir / "Kiss/doll-preview.png"), DollSet0());
  RunOk(dir, {"-s1", "-z", "2", "-o", "one.png", "Kiss/doll.cnf"});
  ExpectOpaquePicture(ReadPng(dir / "one.png"), DollSet1(), 2);

  // Known by its text whatever its name.
  WriteFile(dir / "doll.txt", "(4,3)\n%Kiss/DOLL.KCF\n#0 Kiss/hat.CEL\n$0 3,2\n");
  RunOk(dir, {"doll.txt"});
  const Pixel c = DollColor(0);
  ExpectOpaquePicture(ReadPng(dir / "doll-preview.png"), {{c, c, c, c}, {c, c, c, c}, {c, c, c, DollColor(7)}});
  // The screen a configuration does not give.
  WriteFile(dir / "wide.txt", "%Kiss/DOLL.KCF\n$0\n");
  RunOk(dir, {"wide.txt"});
  const DecodedPng wide = ReadPng(dir / "wide-preview.png");
  EXPECT_EQ(448, wide.width);
  EXPECT_EQ(320, wide.height);

  const RunResult terminal = RunCeltopng(dir, {"-t", "-s", "1", "Kiss/doll.cnf"});
  EXPECT_EQ(0, terminal.exitStatus) << terminal;
  const auto screen = ReadScreen(terminal.out);
  ASSERT_EQ("", screen.error) << testing::ShowBytes(terminal.out);
  // The odd last row's lower half is the terminal's own.
  std::vector<std::vector<Pixel>> shown = DollSet1();
  shown.emplace_back(4);
  EXPECT_EQ(shown, screen.rows);
}

TEST(CeltopngCliTest, AWrongConfigurationGetsOneLineWithItsLineAndNothingWritten) {
  using std::string_literals::operator""s;
  const Bytes bmp = Join({{'B', 'M'}, Bytes(12, 0), {40, 0, 0, 0}, Bytes(40, 0)});
  const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
  struct Case {
    std::string what;
    std::string config;
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"a missing cell",
       "%doll.kcf\n;\n#0 gone.cel\n$0 0,0\n",
       {},
       1,
       "celtopng: Kiss/d.cnf:3: gone.cel: no such file\n"},
      {"no palette", "%doll.kcf\n#0 hat.cel *2\n$0\n", {}, 1, "celtopng: Kiss/d.cnf:2: no palette 2\n"},
      {"a continuation line's own number",
       "%doll.kcf\n$0 1,1\n;\n 2,x\n",
       {},
       1,
       "celtopng: Kiss/d.cnf:4: malformed position 'x'\n"},
      {"an object past its limit",
       "%doll.kcf\n#1024 hat.cel\n$0\n",
       {},
       1,
       "celtopng: Kiss/d.cnf:2: object number 1024 is past its limits 0 to 1023\n"},
      {"a screen past its limits",
       "(16385,1)\n%doll.kcf\n$0\n",
       {},
       1,
       "celtopng: Kiss/d.cnf:1: screen width 16385 is past its limits 1 to 16384\n"},
      {"no set line", "%doll.kcf\n#0 hat.cel\n", {}, 1, "celtopng: Kiss/d.cnf: no '$' line\n"},
      // Quoted whole, to the line's end.
      {"a NUL in a field", "%doll.kcf\n$0 1,x\0y\n"s, {}, 1, "celtopng: Kiss/d.cnf:2: malformed position 'x\0y'\n"s},
      {"a set past the sets",
       "%doll.kcf\n$0\n",
       {"-s", "1"},
       1,
       "celtopng: Kiss/d.cnf: there is no set 1; the configuration's sets are 0 to 0\n"},
      {"a colour set past the palette's",
       "%doll.kcf\n$0\n$2\n",
       {"-s1"},
       1,
       "celtopng: Kiss/d.cnf:3: palette 0 (doll.kcf) has 2 colour sets, none for colour set 2\n"},
      {"colours past the palette, drawn or not",
       "%RIBBON.KCF\n%doll.kcf\n#0 ribbon.cel *1 :3\n$0\n",
       {},
       1,
       "celtopng: Kiss/d.cnf:3: ribbon.cel: pixel (0, 0) has index 200, not below the 16 colours per set of its "
       "palette doll.kcf\n"},
      {"a BMP named as a cell",
       "%doll.kcf\n#0 pic.cel\n$0\n",
       {},
       1,
       "celtopng: Kiss/d.cnf:2: pic.cel: a BMP picture, not a cell: make a cell with zarn\n"},
      {"the screen too big for the scale",
       "(16384,2)\n%doll.kcf\n$0\n",
       {"-z3"},
       1,
       "celtopng: Kiss/d-preview.png: the picture would be 49152 x 6 pixels; at most 32768 wide and high and "
       "268435456 in all\n"},
      {"more files",
       "%doll.kcf\n$0\n",
       {"Kiss/doll.kcf"},
       2,
       "celtopng: a configuration is drawn on its own; give it as the only FILE\n" + std::string(kTryHelp)},
      {"the output one of its files",
       "%doll.kcf\n#0 hat.cel\n$0\n",
       {"-o", "Kiss/hat.CEL"},
       1,
       "celtopng: Kiss/hat.CEL: is one of the files to draw; choose another name with -o\n"},
      {"a BMP given",
       "",
       {"Kiss/pic.cel"},
       1,
       "celtopng: Kiss/pic.cel: a BMP picture, not a cell: make a cell with zarn\n"},
      {"a PNG given",
       "",
       {"Kiss/DOLL.KCF", "Kiss/pic.png"},
       1,
       "celtopng: Kiss/pic.png: a PNG picture, not a cell: save it as a BMP and make a cell with zarn\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    WriteDoll(dir);
    WriteFile(dir / "Kiss/pic.cel", bmp);
    WriteFile(dir / "Kiss/pic.png", png);
    WriteFile(dir / "Kiss/d.cnf", c.config);
    WriteFile(dir / "Kiss/d-preview.png", "old");
    const auto before = Snapshot(dir);
    std::vector<std::string> args = c.args;
    if (!c.config.empty()) args.insert(args.begin(), "Kiss/d.cnf");
    const RunResult result = RunCeltopng(dir, args);
    EXPECT_EQ(c.status, result.exitStatus) << result;
    EXPECT_EQ(c.err, result.err);
    EXPECT_EQ("", result.out);
    EXPECT_EQ(before, Snapshot(dir));
  }
}

// What happened in a directory during a run, in order: "open NAME",
// "read NAME" (closed unwritten) and "create NAME".
std::vector<std::string> WatchRun(const ScopedTempDir& dir, const std::string& watched,
                                  const std::vector<std::string>& args) {
  const int watch = ::inotify_init1(IN_NONBLOCK);
  if (watch < 0 || ::inotify_add_watch(watch, watched.c_str(), IN_OPEN | IN_CLOSE_NOWRITE | IN_CREATE) < 0) {
    ADD_FAILURE() << "inotify: " << std::strerror(errno);
    return {};
  }
  const RunResult result = RunCeltopng(dir, args);
  EXPECT_EQ(0, result.exitStatus) << result;
  std::vector<std::string> events;
  alignas(inotify_event) char buffer[65536];
  for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      const std::string name = event->len > 0 ? event->name : "";
      if (event->mask & IN_CREATE) events.push_back("create " + name);
      if (event->mask & IN_OPEN) events.push_back("open " + name);
      if (event->mask & IN_CLOSE_NOWRITE) events.push_back("read " + name);
      at += sizeof(inotify_event) + event->len;
    }
  }
  ::close(watch);
  return events;
}

TEST(CeltopngCliTest, CreatesItsOutputOnlyOnceEveryInputIsReadAndChecked) {
  KISS_SKIP_UNDER_WINE("inotify sees the host's own opening of the files under wine");
  ScopedTempDir dir;
  WriteDoll(dir);
  WriteFile(dir / "Kiss/doll.cnf", kDollConfig);
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> inputs;
  };
  for (const Case& c : std::vector<Case>{
           {{"Kiss/doll.cnf"}, {"doll.cnf", "DOLL.KCF", "RIBBON.KCF", "hat.CEL", "body.CEL", "ribbon.CEL"}},
           {{"Kiss/DOLL.KCF", "Kiss/body.CEL", "Kiss/RIBBON.KCF", "Kiss/ribbon.CEL"},
            {"DOLL.KCF", "body.CEL", "RIBBON.KCF", "ribbon.CEL"}}}) {
    SCOPED_TRACE(c.args[0]);
    const std::vector<std::string> events = WatchRun(dir, dir / "Kiss", c.args);
    const std::string shown = ::testing::PrintToString(events);
    const auto created = std::find_if(events.begin(), events.end(),
                                      [](const std::string& event) { return event.rfind("create ", 0) == 0; });
    ASSERT_NE(events.end(), created) << shown;
    // Every input was read before the first file was created, and none is
    // opened again.
    for (const std::string& input : c.inputs) {
      EXPECT_NE(created, std::find(events.begin(), created, "read " + input)) << input << " " << shown;
      EXPECT_EQ(events.end(), std::find(created, events.end(), "open " + input)) << input << " " << shown;
    }
  }
}

TEST(CeltopngCliTest, JudgesAFileByItsSizeBeforeReadingIt) {
  KISS_SKIP_UNDER_WINE("wine needs more address space than the limit leaves");
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit leaves";
#endif
  ScopedTempDir dir;
  WriteDoll(dir);
  // Sparse files far larger than their forms allow: a headerless palette of
  // 1 GiB and a cell whose header gives 36 bytes, in 4 GiB.
  const auto sparse = [&](const std::string& name, const Bytes& head, std::uintmax_t size) {
    WriteFile(dir / name, head);
    std::filesystem::resize_file(dir / name, size);
  };
  sparse("big.kcf", {}, std::uintmax_t{1} << 30);
  sparse("big.cel", Join({GsCellHeader(4, 2, 2, 0, 0), {0, 0}}), std::uintmax_t{4} << 30);
  const std::vector<std::string> before = testing::ListDir(dir.path());
  RunOptions limited;
  limited.addressSpaceLimit = 256ll << 20;
  const RunResult palette = RunCeltopng(dir, {"big.kcf"}, limited);
  EXPECT_EQ(1, palette.exitStatus) << palette;
  EXPECT_EQ("celtopng: big.kcf: headerless palette is 1073741824 bytes, more than its 10 sets of 32 bytes\n",
            palette.err);
  const RunResult cell = RunCeltopng(dir, {"Kiss/DOLL.KCF", "big.cel"}, limited);
  EXPECT_EQ(1, cell.exitStatus) << cell;
  EXPECT_EQ("celtopng: big.cel: cell is 4294967296 bytes, its header says 34\n", cell.err);
  EXPECT_EQ(before, testing::ListDir(dir.path()));
  // Eleven sets are refused at any size; ten are drawn.
  WriteFile(dir / "eleven.kcf", Bytes(11 * 32, 0));
  const RunResult eleven = RunCeltopng(dir, {"eleven.kcf"});
  EXPECT_EQ(1, eleven.exitStatus) << eleven;
  EXPECT_EQ("celtopng: eleven.kcf: headerless palette is 352 bytes, more than its 10 sets of 32 bytes\n", eleven.err);
  WriteFile(dir / "ten.kcf", Bytes(10 * 32, 0));
  RunOk(dir, {"ten.kcf"});
  EXPECT_EQ(160, ReadPng(dir / "ten-preview.png").height);
}

std::uint32_t Be32(const Bytes& bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
         bytes[at + 3];
}

TEST(CeltopngCliTest, DrawsAWideCanvasWithoutHoldingIt) {
  KISS_SKIP_UNDER_WINE("wine needs more address space than the limit leaves");
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit leaves";
#endif
  // Two 1 x 1 cells at (-8192, -8192) and (8191, 8191): a canvas of
  // 16384 x 16384 pixels, 1 GiB as RGBA, drawn within a quarter of that.
  ScopedTempDir dir;
  WriteDoll(dir);
  WriteFile(dir / "a.cel", Join({GsCellHeader(8, 1, 1, -8192, -8192), {1}}));
  WriteFile(dir / "b.cel", Join({GsCellHeader(8, 1, 1, 8191, 8191), {2}}));
  RunOptions limited;
  limited.addressSpaceLimit = 256ll << 20;
  const RunResult result = RunCeltopng(dir, {"-o", "wide.png", "Kiss/DOLL.KCF", "a.cel", "b.cel"}, limited);
  ASSERT_EQ(0, result.exitStatus) << result;
  // A whole PNG of that size: its header, then chunks up to the end chunk.
  const Bytes png = ReadFile(dir / "wide.png");
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ((Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}), Bytes(png.begin(), png.begin() + 8));
  EXPECT_EQ("IHDR", std::string(png.begin() + 12, png.begin() + 16));
  EXPECT_EQ(16384u, Be32(png, 16));
  EXPECT_EQ(16384u, Be32(png, 20));
  std::size_t at = 8;
  std::string last;
  while (at + 12 <= png.size()) {
    last.assign(png.begin() + static_cast<std::ptrdiff_t>(at) + 4, png.begin() + static_cast<std::ptrdiff_t>(at) + 8);
    at += 12 + std::size_t{Be32(png, at)};
  }
  EXPECT_EQ(png.size(), at);
  EXPECT_EQ("IEND", last);
}

// Runs as the user nobody when the tests run as root, who may read and write
// everything, so that permissions take effect.
class CeltopngPermissionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KISS_SKIP_UNDER_WINE("wine refuses a prefix that another user owns, and Windows has no Unix permission bits");
    if (!testing::UserForPermissions(user_)) {
      GTEST_SKIP() << "running as root and there is no user nobody to drop to";
    }
  }

  // Gives `path` to the user the runs are made as, with `mode`.
  void Own(const std::string& path, mode_t mode) { testing::GiveTo(user_, path, mode); }

  RunResult Run(const std::vector<std::string>& args) {
    RunOptions options;
    options.user = user_;
    return RunCeltopng(dir_, args, options);
  }

  ScopedTempDir dir_;
  std::optional<RunOptions::User> user_;
};

TEST_F(CeltopngPermissionTest, AReadOnlyDirectoryKeepsTheOldPng) {
  WriteDoll(dir_);
  WriteFile(dir_ / "old.png", "old picture");
  // The old PNG itself could be written, but not in place: only whole.
  Own(dir_ / "old.png", 0644);
  Own(dir_.path(), 0555);
  const auto before = Snapshot(dir_);
  const RunResult result = Run({"-o", "old.png", "Kiss/DOLL.KCF", "Kiss/hat.CEL"});
  EXPECT_EQ(1, result.exitStatus) << result;
  EXPECT_EQ("celtopng: old.png: cannot be created\n", result.err);
  EXPECT_EQ(before, Snapshot(dir_));
}

TEST_F(CeltopngPermissionTest, AnUnreadableFileIsRefused) {
  WriteDoll(dir_);
  WriteFile(dir_ / "secret.cel", HatCell());
  Own(dir_ / "secret.cel", 0);
  Own(dir_.path(), 0777);
  const auto before = Snapshot(dir_);
  const RunResult result = Run({"Kiss/DOLL.KCF", "secret.cel"});
  EXPECT_EQ(1, result.exitStatus) << result;
  EXPECT_EQ("celtopng: secret.cel: cannot be read\n", result.err);
  EXPECT_EQ(before, Snapshot(dir_));
}

}  // namespace
}  // namespace kiss
