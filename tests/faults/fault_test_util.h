// Helpers shared by the fault tests: each program run in a scratch directory
// with a timeout and the checks every run here must pass, and the support
// helpers and picture they all use. The texts the
// programs print come from each program's own test header.
#ifndef KISS_TESTS_FAULTS_FAULT_TEST_UTIL_H_
#define KISS_TESTS_FAULTS_FAULT_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/quim/quim_test_util.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/tesh/tesh_test_util.h"
#include "tests/zarn/zarn_test_util.h"

namespace kiss::faults {

using ::kiss::testing::BuildBmp;
using ::kiss::testing::FilledPixels;
using ::kiss::testing::ListDir;
using ::kiss::testing::MakeBmp4;
using ::kiss::testing::MakeBmp8;
using ::kiss::testing::ReadFile;
using ::kiss::testing::ReadTextFile;
using ::kiss::testing::RunOptions;
using ::kiss::testing::RunResult;
using ::kiss::testing::ScopedTempDir;
using ::kiss::testing::SetPixel;
using ::kiss::testing::WriteFile;
using Bytes = std::vector<std::uint8_t>;
using Names = std::vector<std::string>;

// The 2 x 1 4-bit picture of colours 0 and 1 that most fault runs convert.
inline const Bytes kPicture = BuildBmp(MakeBmp4(2, 1, {0, 1}));

namespace zarn = ::kiss::zarn_test;
namespace quim = ::kiss::quim_test;
namespace tesh = ::kiss::tesh_test;

// A run may take up to a minute, whichever program it is: the slow ones here
// write until the disk is full or race a file that keeps changing.
inline constexpr int kTimeoutSeconds = 60;

// Returns `result` after checking that the run ended by itself, by exit,
// and said nothing on standard error.
inline RunResult Checked(RunResult result) {
  EXPECT_FALSE(result.timedOut) << result;
  EXPECT_EQ(result.termSignal, 0) << result;
  EXPECT_EQ(result.err, "") << result;
  return result;
}

inline RunResult RunZarn(const ScopedTempDir& dir, const std::vector<std::string>& args, RunOptions options = {}) {
  return Checked(zarn::RunZarn(dir, args, options, kTimeoutSeconds));
}

// quim with `input` piped to it.
inline RunResult RunQuim(const ScopedTempDir& dir, const std::vector<std::string>& args, const std::string& input,
                         RunOptions options = {}) {
  return Checked(quim::RunQuim(dir, args, input, options, kTimeoutSeconds));
}

inline RunResult RunTesh(const ScopedTempDir& dir, const std::vector<std::string>& args) {
  return Checked(tesh::RunTesh(dir, args, kTimeoutSeconds));
}

// The texts only one program prints are used unqualified; kAbort, kUsage,
// NotFound and the like are named with their program.
using zarn::Heading;
using zarn::kComplete;
using zarn::kConvertError;
using zarn::kGs4;
using zarn::kGs8;
using zarn::kV224;

using quim::kBanner;
using quim::kDestinationPrompt;
using quim::kMode12;
using quim::kMode24;
using quim::kModeV224;
using quim::ModeLine;
using quim::Overwrite;
using quim::Report;
using quim::SourcePrompt;
using quim::Summary;

}  // namespace kiss::faults

#endif  // KISS_TESTS_FAULTS_FAULT_TEST_UTIL_H_
