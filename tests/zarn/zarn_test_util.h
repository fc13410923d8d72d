// Helpers shared by the whole-program tests of zarn.
#ifndef KISS_TESTS_ZARN_ZARN_TEST_UTIL_H_
#define KISS_TESTS_ZARN_ZARN_TEST_UTIL_H_

#include <string>
#include <vector>

#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace kiss::zarn_test {

// Runs the built zarn in `dir` with a timeout.
inline ::kiss::testing::RunResult RunZarn(const ::kiss::testing::ScopedTempDir& dir,
                                          const std::vector<std::string>& args,
                                          ::kiss::testing::RunOptions options = {}) {
  options.cwd = dir.path();
  options.timeoutSeconds = 60;
  return ::kiss::testing::RunProgram(ZARN_PATH, args, options);
}

// The lines a run prints up to the background line. `label` is the cell
// form as the destination line names it; `preScan` is false under /I.
inline std::string Heading(const std::string& label, int background, bool preScan = true) {
  return std::string(preScan ? "\n --- pre scaning bitmap.\n" : "") +
         " Distination.CEL file is KiSS" + label + " color type.\n" + " Bakcground color is " +
         std::to_string(background) + "\n";
}

inline constexpr char kGs4[] = "/GS : 4bit/pix. 16";
inline constexpr char kGs8[] = "/GS : 8bit/pix. 256";
inline constexpr char kV224[] = " v2.24 compatible 16";
inline constexpr char kWarning[] = ":WORNING: Left-top corner is not background color.\n";
inline constexpr char kComplete[] = "\n[ COMPLETE ]\n";
inline constexpr char kAbort[] = "\n[ ABORT ]\n";

}  // namespace kiss::zarn_test

#endif  // KISS_TESTS_ZARN_ZARN_TEST_UTIL_H_
