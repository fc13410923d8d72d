// Helpers shared by the whole-program tests that run quim (here and in
// tests/faults and tests/roundtrip): its runner and the texts it prints,
// written out here independently of the program's own copy. A target that
// includes this header defines QUIM_PATH.
#ifndef KISS_TESTS_QUIM_QUIM_TEST_UTIL_H_
#define KISS_TESTS_QUIM_QUIM_TEST_UTIL_H_

#include <string>
#include <vector>

#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace kiss::quim_test {

// Runs the built quim in `dir` with `input` piped to it; the run is killed
// after `timeoutSeconds`. Returns what RunProgram returns.
inline ::kiss::testing::RunResult RunQuim(const ::kiss::testing::ScopedTempDir& dir,
                                          const std::vector<std::string>& args, const std::string& input,
                                          ::kiss::testing::RunOptions options = {}, int timeoutSeconds = 20) {
  options.cwd = dir.path();
  options.stdinData = input;
  options.timeoutSeconds = timeoutSeconds;
  return ::kiss::testing::RunProgram(QUIM_PATH, args, options);
}

inline const std::string kBanner = "<< .BMP to KISS/GS's .KCF converter Ver 2.2 >> by NUBO\n";
inline const std::string kDestinationPrompt = "\n\n: distination.KCF File name = ";
inline const std::string kAbort = "\n[ ABORT ]\n";
inline const std::string kUsage =
    " usage : QUIM  options\n    options\n      /T  : Test Background color\n"
    "      /Cn : Cange Background color to n(0-255)\n"
    "      /TC : Test Background color and create palette file\n\n"
    "      /2  : KiSS Ver2.24 compatible format\n"
    "      /4  : KiSS/GS 4 bit DAC( 4096 color) format, default on 16 color data\n"
    "      /8  : KiSS/GS 8 bit DAC( 16M color ) format, default on 256 color data\n";
inline const std::string kMode12 = "/GS : normal 4bit/color (4096 color) palette";
inline const std::string kMode24 = "/GS : extend 8bit/color ( 16M color) palette";
inline const std::string kModeV224 = " v2.24 compatible 4bit/color mode";

inline std::string SourcePrompt(int number) { return "\n :( " + std::to_string(number) + " ) source.BMP File name = "; }
inline std::string Overwrite(const std::string& name) { return name + " already exists.\n   OVERWRITE ?\?( Y / N )"; }
inline std::string NotFound(const std::string& name) { return " File '" + name + "' not found\n"; }
inline std::string Report(const std::string& name, const std::string& colors = "16",
                          const std::string& kind = "Windows 3.0 RGB") {
  return "\n Filename = " + name + "\n   " + colors + " colors    " + kind + " type Bitmap data.\n\n";
}
inline std::string ModeLine(int colors, const std::string& modeWord) {
  return " Distination .CNF file is " + std::to_string(colors) + " color\n    KiSS" + modeWord + " type.\n";
}
inline std::string CornerWarning(int corner, int background) {
  return "The color of left-down corner is " + std::to_string(corner) + ".\n .... check background color is " +
         std::to_string(background) + " ?\n";
}
inline std::string Summary(const std::string& name, int sets) {
  return "\n  filename : " + name + " ( " + std::to_string(sets) + " sets )complete.\n";
}
inline std::string BackgroundSummary(int index) {
  return "   Background color of this palette is " + std::to_string(index) + ".\n   Make cells by  ZARN with  /C" +
         std::to_string(index) + " .\n";
}

}  // namespace kiss::quim_test

#endif  // KISS_TESTS_QUIM_QUIM_TEST_UTIL_H_
