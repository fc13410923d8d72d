// Helpers shared by the whole-program tests that run zarn (here and in
// tests/faults and tests/roundtrip): its runner and the texts it prints,
// written out here independently of the program's own copy. A target that
// includes this header defines ZARN_PATH.
#ifndef KISS_TESTS_ZARN_ZARN_TEST_UTIL_H_
#define KISS_TESTS_ZARN_ZARN_TEST_UTIL_H_

#include <string>
#include <vector>

#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace kiss::zarn_test {

// Runs the built zarn in `dir`; the run is killed after `timeoutSeconds`.
// Returns what RunProgram returns.
inline ::kiss::testing::RunResult RunZarn(const ::kiss::testing::ScopedTempDir& dir,
                                          const std::vector<std::string>& args,
                                          ::kiss::testing::RunOptions options = {}, int timeoutSeconds = 60) {
  options.cwd = dir.path();
  options.timeoutSeconds = timeoutSeconds;
  return ::kiss::testing::RunProgram(ZARN_PATH, args, options);
}

// The lines a run prints up to the background line. `label` is the cell
// form as the destination line names it; `preScan` is false under /I.
inline std::string Heading(const std::string& label, int background = 0, bool preScan = true) {
  return std::string(preScan ? "\n --- pre scaning bitmap.\n" : "") + " Distination.CEL file is KiSS" + label +
         " color type.\n" + " Bakcground color is " + std::to_string(background) + "\n";
}

inline constexpr char kGs4[] = "/GS : 4bit/pix. 16";
inline constexpr char kGs8[] = "/GS : 8bit/pix. 256";
inline constexpr char kV224[] = " v2.24 compatible 16";
inline constexpr char kWarning[] = ":WORNING: Left-top corner is not background color.\n";
inline constexpr char kComplete[] = "\n[ COMPLETE ]\n";
inline constexpr char kAbort[] = "\n[ ABORT ]\n";
inline constexpr char kConvertError[] = " File convert error\n";
inline constexpr char kUsage[] =
    "\n<< .BMP to KISS/GS's .CEL converter Ver 2.2 >> by NUBO\n usage: ZARN options filename\n"
    "   options\n      /Cn : Cange Background color to n(0-255)\n"
    "      /F  : FIX Left-Up corner mode.\n      /I  : Display .bmp information.\n\n"
    "      /2  : Kiss Ver2.24 compatible format\n      /4 or /8 : KiSS/GS format [ default]\n"
    "   filename : source .BMP file";

}  // namespace kiss::zarn_test

#endif  // KISS_TESTS_ZARN_ZARN_TEST_UTIL_H_
