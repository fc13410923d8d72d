// Helpers shared by the whole-program tests that run tesh (here and in
// tests/faults and tests/roundtrip): its runner and the texts it prints,
// written out here independently of the program's own copy. A target that
// includes this header defines TESH_PATH.
#ifndef KISS_TESTS_TESH_TESH_TEST_UTIL_H_
#define KISS_TESTS_TESH_TESH_TEST_UTIL_H_

#include <string>
#include <vector>

#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace kiss::tesh_test {

// Runs the built tesh in `dir`; the run is killed after `timeoutSeconds`.
// Returns what RunProgram returns.
inline ::kiss::testing::RunResult RunTesh(const ::kiss::testing::ScopedTempDir& dir,
                                          const std::vector<std::string>& args, int timeoutSeconds = 60) {
  ::kiss::testing::RunOptions options;
  options.cwd = dir.path();
  options.timeoutSeconds = timeoutSeconds;
  return ::kiss::testing::RunProgram(TESH_PATH, args, options);
}

inline constexpr char kUsage[] = "\n: KiSS's cell & pallet data information\n  usage: TESH filename\n";

// The line of a pattern that matches nothing; `echo` is the pattern as
// tesh echoes it (upper-cased, cut to 79 characters).
inline std::string NotFound(const std::string& echo) { return "Target file '" + echo + "' not found.\n"; }

}  // namespace kiss::tesh_test

#endif  // KISS_TESTS_TESH_TESH_TEST_UTIL_H_
