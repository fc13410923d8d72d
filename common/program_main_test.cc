#include "common/program_main.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/console.h"

namespace kiss {
namespace {

struct ChildResult {
  int status = -1;  // exit status, or -1 when it did not exit
  std::string err;  // what it wrote on standard error
};

// Runs RunProgramMain with `entry` in a forked child, with its address
// space limited to `addressSpace` bytes when that is not 0.
[[maybe_unused]] ChildResult RunInChild(ProgramEntry entry, rlim_t addressSpace) {
  int errPipe[2];
  EXPECT_EQ(0, ::pipe(errPipe));
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(errPipe[1], STDERR_FILENO);
    ::close(errPipe[0]);
    if (addressSpace != 0) {
      const rlimit limit{addressSpace, addressSpace};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(120);
    }
    char name[] = "prog";
    char* argv[] = {name, nullptr};
    ::_exit(RunProgramMain("prog", 1, argv, entry));
  }
  ::close(errPipe[1]);
  ChildResult result;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(errPipe[0], buffer, sizeof buffer)) > 0) result.err.append(buffer, n);
  ::close(errPipe[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

// Grows a list without bound: under a limit it ends in std::bad_alloc.
[[maybe_unused]] int AllocateForEver(std::span<const std::string_view>) {
  std::vector<std::vector<char>> blocks;
  for (;;) blocks.emplace_back(std::size_t{1} << 20, 'x');
}

TEST(RunProgramMainTest, AllocationFailureEndsWithAMessageAndStatus255) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
#else
  const ChildResult r = RunInChild(AllocateForEver, rlim_t{64} << 20);
  EXPECT_EQ(255, r.status) << r.err;
  EXPECT_EQ("prog: out of memory\n", r.err);
#endif
}

}  // namespace
}  // namespace kiss
