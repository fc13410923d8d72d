// Standard output that cannot be written, as into a full disk (/dev/full):
// the report is the product of every program, so the failure is told on
// standard error in one line and the run ends with status 255, while the
// files the run wrote stay as they are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/faults/fault_test_util.h"

namespace kiss::faults {
namespace {

RunOptions ToFullDevice(const ScopedTempDir& dir) {
  RunOptions options;
  options.cwd = dir.path();
  options.timeoutSeconds = kTimeoutSeconds;
  options.stdoutPath = "/dev/full";
  return options;
}

void ExpectOutputFailureOf(const RunResult& r, const std::string& program) {
  EXPECT_FALSE(r.timedOut) << r;
  EXPECT_EQ(r.termSignal, 0) << r;
  EXPECT_EQ(r.exitStatus, 255) << r;
  EXPECT_EQ(r.err, program + ": standard output: No space left on device\n") << r;
}

TEST(StandardOutputTest, EveryProgramFailsWhenItsReportCannotBeWritten) {
  ScopedTempDir reference;
  WriteFile(reference / "pic.bmp", kPicture);
  ASSERT_EQ(RunZarn(reference, {"pic"}).exitStatus, 0);
  const Bytes cell = ReadFile(reference / "pic.CEL");

  ScopedTempDir dir;
  WriteFile(dir / "pic.bmp", kPicture);
  const RunResult zarn = ::kiss::testing::RunProgram(ZARN_PATH, {"pic"}, ToFullDevice(dir));
  ExpectOutputFailureOf(zarn, "zarn");
  EXPECT_EQ(ReadFile(dir / "pic.CEL"), cell);

  // quim finds the failure at its first prompt and still writes the palette.
  RunOptions quimOptions = ToFullDevice(dir);
  quimOptions.stdinData = "doll\npic\n\n";
  const RunResult quim = ::kiss::testing::RunProgram(QUIM_PATH, {}, quimOptions);
  ExpectOutputFailureOf(quim, "quim");
  EXPECT_EQ(ReadFile(dir / "DOLL.KCF").size(), 64u);

  const RunResult tesh = ::kiss::testing::RunProgram(TESH_PATH, {"*.*"}, ToFullDevice(dir));
  ExpectOutputFailureOf(tesh, "tesh");
  EXPECT_EQ(ListDir(dir.path()), (Names{"DOLL.KCF", "pic.CEL", "pic.bmp"}));

  // Reports longer than the output buffer fail before the end of the run;
  // the failure is still told once.
  for (int i = 0; i < 200; ++i) WriteFile(dir / ("c" + std::to_string(i) + ".cel"), cell);
  const RunResult many = ::kiss::testing::RunProgram(TESH_PATH, {"*.CEL"}, ToFullDevice(dir));
  ExpectOutputFailureOf(many, "tesh");

  // The usage text alone, too.
  const RunResult usage = ::kiss::testing::RunProgram(TESH_PATH, {}, ToFullDevice(dir));
  ExpectOutputFailureOf(usage, "tesh");
}

}  // namespace
}  // namespace kiss::faults
