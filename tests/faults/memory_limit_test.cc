// Too little memory, as under `ulimit -v`: every program either runs, or
// ends with "<program>: out of memory" on standard error and status 255, or
// cannot even be loaded (the loader's status 127). It is never killed by a
// signal, however tight the limit, down to the very first allocation of the
// run, and no half-written file is left behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/faults/fault_test_util.h"

namespace kiss::faults {
namespace {

constexpr long long kKiB = 1024;
// The status the dynamic loader exits with when it cannot map the program.
constexpr int kNotLoaded = 127;

struct Program {
  const char* name;
  const char* path;
  std::vector<std::string> args;
  std::string input;  // typed on standard input
};

[[maybe_unused]] RunResult RunLimited(const Program& program, const ScopedTempDir& dir, long long limit) {
  RunOptions options;
  options.cwd = dir.path();
  options.timeoutSeconds = kTimeoutSeconds;
  options.stdinData = program.input;
  options.addressSpaceLimit = limit;
  return ::kiss::testing::RunProgram(program.path, program.args, options);
}

// A scratch directory holding what every run here reads.
[[maybe_unused]] void Prepare(const ScopedTempDir& dir) {
  WriteFile(dir / "pic.bmp", BuildBmp(MakeBmp4(300, 300, FilledPixels(300, 300, 7))));
}

TEST(MemoryLimitTest, EveryProgramEndsWithAMessageUnderAnyAddressSpaceLimit) {
  KISS_SKIP_UNDER_WINE("wine itself cannot start within the address space limits tried");
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
#else
  const Program programs[] = {
      {"zarn", ZARN_PATH, {"pic"}, ""},
      {"quim", QUIM_PATH, {}, "doll\npic\n\n"},
      {"tesh", TESH_PATH, {"*.*"}, ""},
  };
  for (const Program& program : programs) {
    SCOPED_TRACE(program.name);
    // The smallest limit (to 16 KiB) under which the run completes.
    long long enough = 256 * kKiB * kKiB;
    long long tooLittle = 0;
    {
      ScopedTempDir dir;
      Prepare(dir);
      ASSERT_EQ(RunLimited(program, dir, enough).exitStatus, 0);
    }
    while (enough - tooLittle > 16 * kKiB) {
      const long long middle = (enough + tooLittle) / 2;
      ScopedTempDir dir;
      Prepare(dir);
      (RunLimited(program, dir, middle).exitStatus == 0 ? enough : tooLittle) = middle;
    }

    // From there down, in small steps, until the program cannot be loaded.
    bool toldOutOfMemory = false;
    int notLoaded = 0;
    for (long long limit = enough; limit > 0 && notLoaded < 4; limit -= 8 * kKiB) {
      SCOPED_TRACE("limit " + std::to_string(limit / kKiB) + " KiB");
      ScopedTempDir dir;
      Prepare(dir);
      const RunResult r = RunLimited(program, dir, limit);
      ASSERT_FALSE(r.timedOut) << r;
      ASSERT_EQ(r.termSignal, 0) << r;
      if (r.exitStatus == kNotLoaded) {
        ++notLoaded;
        continue;
      }
      notLoaded = 0;
      if (r.exitStatus == 255 && !r.err.empty()) {
        EXPECT_EQ(r.err, std::string(program.name) + ": out of memory\n") << r;
        toldOutOfMemory = true;
      } else {
        EXPECT_TRUE(r.exitStatus == 0 || r.exitStatus == 255) << r;
      }
      // No hidden replacement file survives the failure.
      for (const std::string& name : ListDir(dir.path())) EXPECT_NE(name[0], '.') << name;
    }
    EXPECT_EQ(notLoaded, 4) << "the limits never became too small to load the program";
    EXPECT_TRUE(toldOutOfMemory) << "no limit made an allocation fail";
  }
#endif
}

}  // namespace
}  // namespace kiss::faults
