// Runs a program the way a user's shell would, without a shell, and captures
// everything it says, so end-to-end tests can check exit status and output.
#ifndef KISS_TESTS_SUPPORT_PROCESS_RUNNER_H_
#define KISS_TESTS_SUPPORT_PROCESS_RUNNER_H_

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace kiss::testing {

struct RunOptions {
  // Working directory of the child; empty inherits the test's.
  std::string cwd;
  // Fed to the child's standard input through a pipe, which is then closed.
  // nullopt connects standard input to /dev/null.
  std::optional<std::string> stdinData;
  // The child's whole process group is killed with SIGKILL after this many
  // seconds; zero or less waits for ever.
  int timeoutSeconds = 30;
  // When set, the child alone runs with RLIMIT_FSIZE at this many bytes, as
  // under `ulimit -f`; signal dispositions stay as they are.
  std::optional<long long> fileSizeLimit;
  // When set, the child alone runs with RLIMIT_AS at this many bytes, as
  // under `ulimit -v`.
  std::optional<long long> addressSpaceLimit;
  // When set, the child drops to this user and group (and no supplementary
  // groups) before it starts the program; the test must be root for that.
  // The program then run is a copy of it that the user can reach (see
  // ProgramReachableBy), wherever the checkout lies.
  struct User {
    uid_t uid;
    gid_t gid;
  };
  std::optional<User> user;
  // When not empty, the child's standard output is this existing file (such
  // as /dev/full), opened for writing, instead of the captured pipe.
  std::string stdoutPath;
  // The same for standard error.
  std::string stderrPath;
  // When not empty, the child's standard input is this existing file (such
  // as a pseudo-terminal), opened for reading and writing, instead of
  // stdinData or /dev/null.
  std::string stdinPath;
  // Standard output carries bytes, not lines (a PNG on standard output):
  // it is taken as it comes from every kind of program.
  bool binaryStdout = false;
};

struct RunResult {
  // WEXITSTATUS when the child exited normally, else -1.
  int exitStatus = -1;
  // The signal number when the child was killed by a signal, else 0.
  int termSignal = 0;
  // True when the child was killed because it ran past the timeout.
  bool timedOut = false;
  // Everything the child wrote to standard output and standard error.
  std::string out;
  std::string err;
};

// True when the programs under test are Windows programs that RunProgram
// starts through wine (a build configured with KISS_WINDOWS_BUILD).
bool ProgramsRunUnderWine();

// Skips the current test, saying why, when the programs run under wine.
#define KISS_SKIP_UNDER_WINE(reason) \
  if (::kiss::testing::ProgramsRunUnderWine()) GTEST_SKIP() << "not under wine: " << (reason)

// The text a Windows program wrote to a standard output in text mode, with
// its CR LF line ends taken as the LF a POSIX program writes: the one place
// where the expected texts of both kinds of program meet. A line feed
// without its CR fails the current test, since text mode never writes one.
std::string FromTextMode(std::string_view out);

// Runs `program` (a path, not searched in PATH; a relative one is taken from
// the test's working directory, not from options.cwd) with argv[0] set to
// `program` followed by `args`, and the test's environment. Standard output
// and standard error are read while standard input is written, so large
// amounts in any direction cannot stall; the child closing standard input
// early is not an error. Fails the current test and returns exitStatus -1
// with the reason in `err` when the program cannot be started. Under wine,
// wine is started with `program` as its first argument, and standard output
// and standard error come back through FromTextMode (standard output not
// when options.binaryStdout is set).
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const RunOptions& options = {});

// Runs `program` as RunProgram does, with its standard output (`stream` 1)
// or standard error (`stream` 2) on a pseudo-terminal in raw mode, so that
// the bytes arrive as written; what reached the terminal comes back in
// `out` or `err`. For short outputs (a few KiB): the terminal is read once
// the program has ended. Not under wine.
RunResult RunProgramOnTerminal(const std::string& program, const std::vector<std::string>& args, int stream,
                               RunOptions options = {});

// Sets `user` to the user a test runs programs as for file permissions to
// take effect: none (the test's own) when the test does not run as root,
// else nobody, since root may read and write everything. Returns false when
// the test runs as root and there is no user nobody; skip the test then.
bool UserForPermissions(std::optional<RunOptions::User>& user);

// Where `program` runs from for `user`: the program itself when no user is
// set, else a copy of it in a directory of the system's temporary folder
// that every user may enter, made once per test process. Returns false,
// with the reason in `reason`, when no such copy can be made or the user
// could still not reach it; skip the test then.
bool ProgramReachableBy(const std::optional<RunOptions::User>& user, const std::string& program, std::string& path,
                        std::string& reason);

// True when a run ended by a fault of wine's own, not of the program: wine's
// loader asserting as the process starts or ends ("Inconsistency detected by
// ld.so: ..."), the wine client or server failing, or a start that ended
// with status 1 before the program could say anything. RunProgram starts
// such a run once more, and says so on standard error; a failure of the
// program itself is never run again.
bool IsWineOwnFailure(const RunResult& result);

// Gives `path` to `user`, when set, and sets its permissions to `mode`.
// Fails the current test when either cannot be done.
void GiveTo(const std::optional<RunOptions::User>& user, const std::string& path, mode_t mode);

// Returns `bytes` in double quotes with backslash, quote, \n, \r, \t and every
// other byte outside printable ASCII escaped (\xHH), for assertion messages.
// Bytes past `maxBytes` are left out and their count is stated instead.
std::string ShowBytes(std::string_view bytes, std::size_t maxBytes = 4096);

// Prints the status and both outputs (through ShowBytes), so that
// `EXPECT_EQ(r.exitStatus, 0) << r;` explains a failure by itself.
std::ostream& operator<<(std::ostream& os, const RunResult& result);

}  // namespace kiss::testing

#endif  // KISS_TESTS_SUPPORT_PROCESS_RUNNER_H_
