// Names that hold control bytes, as a directory or a typed line can: on a
// terminal every program shows each of them as '?', so that no name can
// hide later lines or send the terminal a command; to a pipe every byte
// stays as it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/faults/fault_test_util.h"
#include "tests/support/kiss_files.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace kiss::faults {
namespace {

using ::kiss::testing::RunProgram;
using ::kiss::testing::RunProgramOnTerminal;

struct Case {
  const char* label;
  const char* program;
  std::vector<std::string> args;
  std::string input;  // piped to standard input
  int stream;         // where the name is shown: 1 or 2
  std::string raw;    // the name's text as a pipe gets it
  std::string shown;  // and as a terminal shows it
};

TEST(TerminalNamesTest, ControlBytesOfNamesReachATerminalAsQuestionMarks) {
  KISS_SKIP_UNDER_WINE("pseudo-terminals are POSIX; a Windows console is not tested here");
  const std::string hiding = "a\x1B[8m";                    // hides what follows
  const std::string clipboard = "x\x1B]52;c;aGk=\x07\x7F";  // sets the clipboard
  const Case cases[] = {
      {"tesh's listing", TESH_PATH, {"*.CEL"}, "", 1, "[ " + hiding + "   .cel", "[ a?[8m   .cel"},
      {"tesh's echo of its pattern", TESH_PATH, {clipboard}, "", 1, "'X\x1B]52;C;AGK=\x07\x7F'", "'X?]52;C;AGK=?\?'"},
      // zarn keeps 8 characters of a base name.
      {"zarn's typed name", ZARN_PATH, {"\x1B]52;c\x07"}, "", 1, "'\x1B]52;c\x07.BMP'", "'?]52;c?.BMP'"},
      {"quim's typed name", QUIM_PATH, {}, "doll\n" + hiding + "\n\n", 1, "'A\x1B[8M.BMP'", "'A?[8M.BMP'"},
      {"celtopng's error line", CELTOPNG_PATH, {hiding + ".kcf", "b.cel"}, "", 2, hiding + ".kcf", "a?[8m.kcf"},
      {"mkdoll's error line", MKDOLL_PATH, {clipboard + ".png"}, "", 2, clipboard + ".png", "x?]52;c;aGk=??.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedTempDir dir;
    WriteFile(dir / (hiding + ".cel"), ::kiss::testing::GsCellFile(4, 2, 2));
    RunOptions options;
    options.cwd = dir.path();
    options.stdinData = c.input;
    options.timeoutSeconds = kTimeoutSeconds;
    const RunResult piped = RunProgram(c.program, c.args, options);
    const std::string& pipedText = c.stream == 2 ? piped.err : piped.out;
    EXPECT_NE(pipedText.find(c.raw), std::string::npos) << piped;

    const RunResult onTerminal = RunProgramOnTerminal(c.program, c.args, c.stream, options);
    const std::string& shownText = c.stream == 2 ? onTerminal.err : onTerminal.out;
    EXPECT_NE(shownText.find(c.shown), std::string::npos) << onTerminal;
    EXPECT_EQ(shownText.find('\x1B'), std::string::npos) << onTerminal;
    EXPECT_EQ(piped.exitStatus, onTerminal.exitStatus) << onTerminal;
  }
}

}  // namespace
}  // namespace kiss::faults
