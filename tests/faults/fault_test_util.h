// Helpers shared by the fault tests: running each program in a scratch
// directory with a timeout, and the texts their runs end with, written out
// here independently of the programs' own copies.
#ifndef KISS_TESTS_FAULTS_FAULT_TEST_UTIL_H_
#define KISS_TESTS_FAULTS_FAULT_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace kiss::faults {

using ::kiss::testing::RunOptions;
using ::kiss::testing::RunResult;
using ::kiss::testing::ScopedTempDir;
using Names = std::vector<std::string>;

// Runs `program` in `dir`; a run must end by itself, by exit, and say
// nothing on standard error.
inline RunResult RunIn(const char* program, const ScopedTempDir& dir,
                       const std::vector<std::string>& args, RunOptions options = {}) {
  options.cwd = dir.path();
  options.timeoutSeconds = 60;
  RunResult result = ::kiss::testing::RunProgram(program, args, options);
  EXPECT_FALSE(result.timedOut) << result;
  EXPECT_EQ(result.termSignal, 0) << result;
  EXPECT_EQ(result.err, "") << result;
  return result;
}

inline RunResult RunZarn(const ScopedTempDir& dir, const std::vector<std::string>& args,
                         RunOptions options = {}) {
  return RunIn(ZARN_PATH, dir, args, options);
}

// quim with `input` piped to it.
inline RunResult RunQuim(const ScopedTempDir& dir, const std::vector<std::string>& args,
                         const std::string& input, RunOptions options = {}) {
  options.stdinData = input;
  return RunIn(QUIM_PATH, dir, args, options);
}

inline RunResult RunTesh(const ScopedTempDir& dir, const std::vector<std::string>& args) {
  return RunIn(TESH_PATH, dir, args);
}

// zarn.
inline std::string ZarnHeading(const std::string& label, int background = 0) {
  return "\n --- pre scaning bitmap.\n Distination.CEL file is KiSS" + label +
         " color type.\n Bakcground color is " + std::to_string(background) + "\n";
}
inline constexpr char kGs4[] = "/GS : 4bit/pix. 16";
inline constexpr char kGs8[] = "/GS : 8bit/pix. 256";
inline constexpr char kV224[] = " v2.24 compatible 16";
inline constexpr char kComplete[] = "\n[ COMPLETE ]\n";
inline constexpr char kAbort[] = "\n[ ABORT ]\n";
inline constexpr char kConvertError[] = " File convert error\n";
inline const std::string kZarnUsage =
    "\n<< .BMP to KISS/GS's .CEL converter Ver 2.2 >> by NUBO\n usage: ZARN options filename\n"
    "   options\n      /Cn : Cange Background color to n(0-255)\n"
    "      /F  : FIX Left-Up corner mode.\n      /I  : Display .bmp information.\n\n"
    "      /2  : Kiss Ver2.24 compatible format\n      /4 or /8 : KiSS/GS format [ default]\n"
    "   filename : source .BMP file";

// quim.
inline const std::string kBanner = "<< .BMP to KISS/GS's .KCF converter Ver 2.2 >> by NUBO\n";
inline const std::string kDestinationPrompt = "\n\n: distination.KCF File name = ";
inline const std::string kQuimUsage =
    " usage : QUIM  options\n    options\n      /T  : Test Background color\n"
    "      /Cn : Cange Background color to n(0-255)\n"
    "      /TC : Test Background color and create palette file\n\n"
    "      /2  : KiSS Ver2.24 compatible format\n"
    "      /4  : KiSS/GS 4 bit DAC( 4096 color) format, default on 16 color data\n"
    "      /8  : KiSS/GS 8 bit DAC( 16M color ) format, default on 256 color data\n";
inline const std::string kMode12 = "/GS : normal 4bit/color (4096 color) palette";
inline const std::string kMode24 = "/GS : extend 8bit/color ( 16M color) palette";
inline const std::string kModeV224 = " v2.24 compatible 4bit/color mode";
inline std::string SourcePrompt(int number) {
  return "\n :( " + std::to_string(number) + " ) source.BMP File name = ";
}
inline std::string SourceNotFound(const std::string& name) {
  return " File '" + name + "' not found\n";
}
inline std::string Report(const std::string& name, const std::string& colors = "16") {
  return "\n Filename = " + name + "\n   " + colors + " colors    Windows 3.0 RGB type Bitmap data.\n\n";
}
inline std::string ModeLine(int colors, const std::string& modeWord) {
  return " Distination .CNF file is " + std::to_string(colors) + " color\n    KiSS" + modeWord +
         " type.\n";
}
inline std::string Summary(const std::string& name, int sets) {
  return "\n  filename : " + name + " ( " + std::to_string(sets) + " sets )complete.\n";
}

// tesh.
inline const std::string kTeshUsage =
    "\n: KiSS's cell & pallet data information\n  usage: TESH filename\n";

}  // namespace kiss::faults

#endif  // KISS_TESTS_FAULTS_FAULT_TEST_UTIL_H_
