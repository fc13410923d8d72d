// A program ended by SIGINT, SIGTERM or SIGHUP while it writes its output
// leaves no hidden file behind, and ends by that signal, as it would have
// without a handler. Each run is watched for its hidden file: the moment one
// appears the program is stopped, and only if the hidden file is still there
// (not yet put in place) is the signal sent and the program continued; a run
// that was quicker than the watch is made again. Under wine, SIGINT is the
// console's Ctrl-C, which ends a Windows program with the status
// STATUS_CONTROL_C_EXIT; wine ends the process on the other two itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/faults/fault_test_util.h"
#include "tests/support/kiss_files.h"

namespace kiss::faults {
namespace {

// The names in `dir` that begin with a dot: hidden files.
Names HiddenNames(const ScopedTempDir& dir) {
  Names hidden;
  for (const std::string& name : ListDir(dir.path())) {
    if (name.starts_with(".")) hidden.push_back(name);
  }
  return hidden;
}

// Starts `program` with `args` in `dir`, its input and outputs /dev/null,
// as a shell starts a command. Returns its process id, or -1.
pid_t Start(const std::string& program, const std::vector<std::string>& args, const ScopedTempDir& dir) {
  std::vector<std::string> argv = {program};
#ifdef KISS_WINE_PATH
  argv.insert(argv.begin(), KISS_WINE_PATH);
#endif
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0 || ::chdir(dir.path().c_str()) != 0) ::_exit(127);
    for (int fd = 0; fd < 3; ++fd) ::dup2(null, fd);
    ::execv(pointers[0], pointers.data());
    ::_exit(127);
  }
  return pid;
}

// Waits until a name beginning with a dot is created in the directory
// `watch` watches; false when none comes within ten seconds.
bool WaitForHiddenFile(int watch) {
  alignas(inotify_event) char events[4096];
  for (;;) {
    pollfd ready{watch, POLLIN, 0};
    if (::poll(&ready, 1, 10'000) != 1) return false;
    const ssize_t got = ::read(watch, events, sizeof events);
    if (got <= 0) return false;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if (event->len > 0 && event->name[0] == '.') return true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

// What one run came to.
enum class Outcome { kCaught, kMissed };

// The low byte of STATUS_CONTROL_C_EXIT, as wine's exit status gives it.
constexpr int kControlCExitStatus = 0x3A;

// Runs `program` in `dir` and ends it with `signalNumber` while its hidden
// file is there. Checks that it ended by that signal and left no hidden
// file; kMissed when the run was done before it could be stopped.
Outcome RunAndSignal(const std::string& program, const std::vector<std::string>& args, const ScopedTempDir& dir,
                     int signalNumber) {
  const int watch = ::inotify_init1(IN_CLOEXEC);
  EXPECT_GE(watch, 0) << std::strerror(errno);
  EXPECT_GE(::inotify_add_watch(watch, dir.path().c_str(), IN_CREATE), 0) << std::strerror(errno);
  const pid_t pid = Start(program, args, dir);
  EXPECT_GT(pid, 0);
  Outcome outcome = Outcome::kMissed;
  int status = 0;
  bool ended = false;
  if (WaitForHiddenFile(watch)) {
    ::kill(pid, SIGSTOP);
    EXPECT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
    ended = !WIFSTOPPED(status);
    if (!ended && !HiddenNames(dir).empty()) {
      outcome = Outcome::kCaught;
      ::kill(pid, signalNumber);
    }
    ::kill(pid, SIGCONT);
  }
  ::close(watch);
  if (!ended) {
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  }
  if (outcome == Outcome::kCaught && testing::ProgramsRunUnderWine()) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kControlCExitStatus) << "status " << status;
  } else if (outcome == Outcome::kCaught) {
    EXPECT_TRUE(WIFSIGNALED(status)) << "status " << status;
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), signalNumber);
    }
  }
  EXPECT_EQ(HiddenNames(dir), Names{});
  return outcome;
}

struct Case {
  const char* label;
  std::string program;
  std::vector<std::string> args;
  int signalNumber;
};

TEST(SignalTest, AProgramEndedWhileWritingLeavesNoHiddenFile) {
  // A cell of 1,280 x 1,280 8-bit pixels to write, and a drawing of it at
  // three times its size.
  std::vector<std::uint8_t> pixels = FilledPixels(1280, 1280, 1);
  SetPixel(pixels, 1280, 0, 1279, 0);
  const Bytes picture = BuildBmp(MakeBmp8(1280, 1280, pixels));
  const Case cases[] = {
      {"zarn, SIGINT", ZARN_PATH, {"pic"}, SIGINT},
      {"zarn, SIGTERM", ZARN_PATH, {"pic"}, SIGTERM},
      {"zarn, SIGHUP", ZARN_PATH, {"pic"}, SIGHUP},
      {"celtopng, SIGINT", CELTOPNG_PATH, {"--scale=3", "-o", "out.png", "pal.kcf", "big.cel"}, SIGINT},
      {"celtopng, SIGTERM", CELTOPNG_PATH, {"--scale=3", "-o", "out.png", "pal.kcf", "big.cel"}, SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (testing::ProgramsRunUnderWine() && c.signalNumber != SIGINT) continue;
    int caught = 0;
    for (int attempt = 0; attempt < 20 && caught == 0 && !HasFailure(); ++attempt) {
      ScopedTempDir dir;
      WriteFile(dir / "pic.bmp", picture);
      WriteFile(dir / "big.cel", testing::GsCellFile(8, 1280, 1280));
      WriteFile(dir / "pal.kcf", testing::GsPaletteFile(24, 256, 1));
      if (RunAndSignal(c.program, c.args, dir, c.signalNumber) == Outcome::kCaught) ++caught;
    }
    EXPECT_EQ(caught, 1) << "no run was stopped while its hidden file was there";
  }
}

}  // namespace
}  // namespace kiss::faults
