#include "tests/support/process_runner.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace kiss::testing {
namespace {

using Clock = std::chrono::steady_clock;

// How long output is still drained after a timed-out child was killed, in
// case something outside its process group holds the pipes open.
constexpr auto kDrainAfterKill = std::chrono::seconds(2);
constexpr std::size_t kChunk = 64 * 1024;

// What the child reports through the exec-error pipe when it cannot start.
struct ChildFailure {
  int stage;  // Index into kStageNames.
  int error;  // errno at that point.
};
constexpr const char* kStageNames[] = {"dup2",
                                       "setrlimit",
                                       "chdir",
                                       "execv",
                                       "setuid",
                                       "open standard output",
                                       "open standard input",
                                       "open standard error"};

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Moves `fd` to a number of at least 3 so that setting up the child's 0, 1
// and 2 can never overwrite it, even when the test itself closed those.
bool KeepAboveStdio(int& fd) {
  if (fd >= 3) return true;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  close(fd);
  fd = moved;
  return fd >= 0;
}

bool MakePipe(int fds[2]) {
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  return KeepAboveStdio(fds[0]) && KeepAboveStdio(fds[1]);
}

void SetNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

}  // namespace

// Declared in the header; RunChild asks it too.
bool ProgramsRunUnderWine();

namespace {

// Only async-signal-safe calls from here on: the test may have threads.
[[noreturn]] void ChildFail(int report_fd, int stage) {
  const ChildFailure failure{stage, errno};
  [[maybe_unused]] const ssize_t ignored = write(report_fd, &failure, sizeof failure);
  _exit(127);
}

[[noreturn]] void RunChild(const char* path, char* const argv[], int in_fd, int out_fd, int err_fd, int report_fd,
                           const char* cwd, const RunOptions& options) {
  // A group of its own lets a timeout take down whatever the child started.
  setpgid(0, 0);
  if (dup2(in_fd, STDIN_FILENO) < 0 || dup2(out_fd, STDOUT_FILENO) < 0 || dup2(err_fd, STDERR_FILENO) < 0) {
    ChildFail(report_fd, 0);
  }
  if (!options.stdinPath.empty()) {
    const int fd = open(options.stdinPath.c_str(), O_RDWR);
    if (fd < 0 || dup2(fd, STDIN_FILENO) < 0) ChildFail(report_fd, 6);
    close(fd);
  }
  if (!options.stdoutPath.empty()) {
    const int fd = open(options.stdoutPath.c_str(), O_WRONLY);
    if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) ChildFail(report_fd, 5);
    close(fd);
  }
  if (!options.stderrPath.empty()) {
    const int fd = open(options.stderrPath.c_str(), O_WRONLY);
    if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) ChildFail(report_fd, 7);
    close(fd);
  }
  // The parent blocks SIGPIPE while it feeds standard input, and the mask
  // would otherwise survive execv. Every other disposition is left as the
  // test inherited it, so the child sees what a shell's child sees: under a
  // file-size limit, SIGXFSZ kills a program that does not handle it.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (options.fileSizeLimit) {
    const rlim_t limit = static_cast<rlim_t>(std::max(0LL, *options.fileSizeLimit));
    const rlimit fsize{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &fsize) != 0) ChildFail(report_fd, 1);
  }
  // Under wine the limit stands for a full Windows disk, where a write
  // fails and no signal comes: wine itself leaves SIGXFSZ to kill it.
  if (options.fileSizeLimit && ProgramsRunUnderWine()) signal(SIGXFSZ, SIG_IGN);
  if (options.addressSpaceLimit) {
    const rlim_t limit = static_cast<rlim_t>(std::max(0LL, *options.addressSpaceLimit));
    const rlimit as{limit, limit};
    if (setrlimit(RLIMIT_AS, &as) != 0) ChildFail(report_fd, 1);
  }
  if (options.user) {
    // Supplementary groups first: after setuid they can no longer be dropped.
    if (setgroups(0, nullptr) != 0 || setgid(options.user->gid) != 0 || setuid(options.user->uid) != 0) {
      ChildFail(report_fd, 4);
    }
  }
  if (cwd != nullptr && chdir(cwd) != 0) ChildFail(report_fd, 2);
  execv(path, argv);
  ChildFail(report_fd, 3);
}

// Reads what is available on a non-blocking descriptor; closes it at end of
// file or on a hard error.
void Drain(int& fd, std::string& sink) {
  char buffer[kChunk];
  while (fd >= 0) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      sink.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return;
    } else {
      CloseFd(fd);
    }
  }
}

// Writes what the pipe takes; closes it when all is written or the child
// stopped reading (EPIPE), which is the child's right.
void Feed(int& fd, const std::string& data, std::size_t& offset) {
  while (fd >= 0 && offset < data.size()) {
    const std::size_t size = std::min(kChunk, data.size() - offset);
    const ssize_t n = write(fd, data.data() + offset, size);
    if (n > 0) {
      offset += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return;
    } else {
      CloseFd(fd);
    }
  }
  CloseFd(fd);
}

int MillisecondsUntil(Clock::time_point when) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now());
  // Round up so that a poll never wakes just before the deadline and spins.
  return static_cast<int>(std::clamp<long long>(left.count() + 1, 0, 60'000));
}

// Blocks SIGPIPE in the calling thread for its lifetime, so a write into a
// pipe the child has closed returns EPIPE instead of ending the test run;
// a SIGPIPE raised meanwhile is consumed before the old mask returns.
class SigpipeBlocker {
 public:
  SigpipeBlocker() {
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_only, &old_);
  }
  ~SigpipeBlocker() {
    if (sigismember(&old_, SIGPIPE) == 0) {
      sigset_t pending;
      sigemptyset(&pending);
      if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
        sigset_t pipe_only;
        sigemptyset(&pipe_only);
        sigaddset(&pipe_only, SIGPIPE);
        const timespec now{0, 0};
        while (sigtimedwait(&pipe_only, nullptr, &now) < 0 && errno == EINTR) {
        }
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SigpipeBlocker(const SigpipeBlocker&) = delete;
  SigpipeBlocker& operator=(const SigpipeBlocker&) = delete;

 private:
  sigset_t old_;
};

RunResult StartFailure(const std::string& program, const std::string& reason) {
  RunResult result;
  result.err = "cannot run " + program + ": " + reason;
  ADD_FAILURE() << result.err;
  return result;
}

#ifdef KISS_PROGRAM_LAUNCHER
constexpr const char* kLauncher = KISS_PROGRAM_LAUNCHER;
#else
constexpr const char* kLauncher = nullptr;
#endif

RunResult RunOnce(const std::string& program, const std::vector<std::string>& args, const RunOptions& options);

}  // namespace

bool ProgramsRunUnderWine() { return kLauncher != nullptr; }

std::string FromTextMode(std::string_view out) {
  std::string text;
  text.reserve(out.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n') continue;
    if (out[i] == '\n' && (i == 0 || out[i - 1] != '\r')) {
      ADD_FAILURE() << "a line feed without CR at byte " << i << " of " << ShowBytes(out, 256);
    }
    text += out[i];
  }
  return text;
}

bool IsWineOwnFailure(const RunResult& result) {
  // What wine, its loader, client and server say when they fail; none of
  // the programs prints any of it.
  static constexpr const char* kSigns[] = {
      "Inconsistency detected by ld.so:",
      "wine client error:",
      "wine: could not load",
      "wine: failed to",
      "wineserver: ",
  };
  for (const char* sign : kSigns) {
    if (result.err.find(sign) != std::string::npos) return true;
  }
  // A start that ended before the program ran: status 1 and not a word. No
  // program ends that way (the converters and tesh end with 0 or 255,
  // celtopng says why it ends with 1).
  return result.exitStatus == 1 && result.out.empty() && result.err.empty();
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const RunOptions& options) {
  std::string path;
  std::string reason;
  if (!ProgramReachableBy(options.user, program, path, reason)) return StartFailure(program, reason);
  if (!ProgramsRunUnderWine()) return RunOnce(path, args, options);
  std::vector<std::string> launched = {path};
  launched.insert(launched.end(), args.begin(), args.end());
  RunResult result = RunOnce(kLauncher, launched, options);
  // Under heavy load wine itself now and then fails as a program starts or
  // ends; such a run is started once more, and told on stderr.
  if (IsWineOwnFailure(result)) {
    std::fprintf(stderr, "wine failed on its own running %s (status %d, stderr %s); running it once more\n",
                 program.c_str(), result.exitStatus, ShowBytes(result.err, 200).c_str());
    result = RunOnce(kLauncher, launched, options);
  }
  if (!options.binaryStdout) result.out = FromTextMode(result.out);
  result.err = FromTextMode(result.err);
  return result;
}

namespace {

RunResult RunOnce(const std::string& program, const std::vector<std::string>& args, const RunOptions& options) {
  // Everything the child needs is built before fork: after it, allocating is
  // unsafe when the test has other threads.
  std::error_code path_error;
  const std::string exec_path =
      program.empty() || program[0] == '/' ? program : std::filesystem::absolute(program, path_error).string();
  std::vector<std::string> arg_storage;
  arg_storage.reserve(args.size() + 1);
  arg_storage.push_back(program);
  arg_storage.insert(arg_storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : arg_storage) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const char* cwd = options.cwd.empty() ? nullptr : options.cwd.c_str();

  int in_pipe[2] = {-1, -1};
  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  int report_pipe[2] = {-1, -1};
  int null_fd = -1;
  auto close_all = [&] {
    for (int* pair : {in_pipe, out_pipe, err_pipe, report_pipe}) {
      CloseFd(pair[0]);
      CloseFd(pair[1]);
    }
    CloseFd(null_fd);
  };
  bool ready = MakePipe(out_pipe) && MakePipe(err_pipe) && MakePipe(report_pipe);
  if (ready && options.stdinData) {
    ready = MakePipe(in_pipe);
  } else if (ready) {
    null_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ready = null_fd >= 0 && KeepAboveStdio(null_fd);
  }
  if (!ready) {
    const std::string reason = std::strerror(errno);
    close_all();
    return StartFailure(program, "cannot make pipes: " + reason);
  }
  const int child_in = options.stdinData ? in_pipe[0] : null_fd;

  SigpipeBlocker sigpipe_blocker;
  const pid_t pid = fork();
  if (pid < 0) {
    const std::string reason = std::strerror(errno);
    close_all();
    return StartFailure(program, "fork: " + reason);
  }
  if (pid == 0) {
    RunChild(exec_path.c_str(), argv.data(), child_in, out_pipe[1], err_pipe[1], report_pipe[1], cwd, options);
  }
  // Also done here, so the group exists before any kill can target it.
  setpgid(pid, pid);
  const auto deadline = Clock::now() + std::chrono::seconds(options.timeoutSeconds);
  const bool has_deadline = options.timeoutSeconds > 0;

  CloseFd(in_pipe[0]);
  CloseFd(out_pipe[1]);
  CloseFd(err_pipe[1]);
  CloseFd(report_pipe[1]);
  CloseFd(null_fd);

  // The report pipe closes on a successful execv; anything read from it
  // means the child never became the program.
  ChildFailure failure{};
  ssize_t got;
  do {
    got = read(report_pipe[0], &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  CloseFd(report_pipe[0]);
  if (got == static_cast<ssize_t>(sizeof failure)) {
    close_all();
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return StartFailure(program, std::string(kStageNames[failure.stage]) + ": " + std::strerror(failure.error));
  }

  RunResult result;
  int in_fd = in_pipe[1];
  int out_fd = out_pipe[0];
  int err_fd = err_pipe[0];
  in_pipe[1] = out_pipe[0] = err_pipe[0] = -1;
  const std::string empty;
  const std::string& input = options.stdinData ? *options.stdinData : empty;
  std::size_t input_offset = 0;
  if (in_fd >= 0) SetNonBlocking(in_fd);
  SetNonBlocking(out_fd);
  SetNonBlocking(err_fd);
  if (input.empty()) CloseFd(in_fd);

  bool killed = false;
  Clock::time_point drain_deadline{};
  auto kill_group = [&] {
    // The child is not reaped yet, so its pid and group id are still ours.
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    killed = true;
    result.timedOut = true;
    drain_deadline = Clock::now() + kDrainAfterKill;
  };

  while (in_fd >= 0 || out_fd >= 0 || err_fd >= 0) {
    if (killed) {
      CloseFd(in_fd);
      if (Clock::now() >= drain_deadline) break;
    } else if (has_deadline && Clock::now() >= deadline) {
      kill_group();
      continue;
    }
    pollfd fds[3];
    nfds_t count = 0;
    auto watch = [&](int fd, short events) {
      if (fd >= 0) fds[count++] = pollfd{fd, events, 0};
    };
    watch(out_fd, POLLIN);
    watch(err_fd, POLLIN);
    watch(in_fd, POLLOUT);
    const int wait_ms = killed ? MillisecondsUntil(drain_deadline) : has_deadline ? MillisecondsUntil(deadline) : -1;
    if (poll(fds, count, wait_ms) < 0) {
      if (errno == EINTR) continue;
      ADD_FAILURE() << "poll: " << std::strerror(errno);
      kill_group();
      result.timedOut = false;
      break;
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == out_fd) {
        Drain(out_fd, result.out);
      } else if (fds[i].fd == err_fd) {
        Drain(err_fd, result.err);
      } else if (fds[i].fd == in_fd) {
        Feed(in_fd, input, input_offset);
      }
    }
  }
  CloseFd(in_fd);
  CloseFd(out_fd);
  CloseFd(err_fd);

  // The child may close its outputs and still run; the same deadline holds.
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, killed ? 0 : WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) {
      ADD_FAILURE() << "waitpid: " << std::strerror(errno);
      return result;
    }
    if (has_deadline && Clock::now() >= deadline) {
      kill_group();
      continue;
    }
    const timespec pause{0, 5'000'000};
    nanosleep(&pause, nullptr);
  }
  if (WIFEXITED(status)) {
    result.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.termSignal = WTERMSIG(status);
  }
  return result;
}

}  // namespace

std::string ShowBytes(std::string_view bytes, std::size_t maxBytes) {
  const std::string_view shown = bytes.substr(0, maxBytes);
  std::string text = "\"";
  for (const char c : shown) {
    const unsigned char byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\n': text += "\\n"; break;
      case '\r': text += "\\r"; break;
      case '\t': text += "\\t"; break;
      case '\\': text += "\\\\"; break;
      case '"': text += "\\\""; break;
      default:
        if (byte >= 0x20 && byte < 0x7F) {
          text += c;
        } else {
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02X", byte);
          text += hex;
        }
    }
  }
  text += '"';
  if (shown.size() < bytes.size()) {
    text += " ... (" + std::to_string(bytes.size() - shown.size()) + " more bytes)";
  }
  return text;
}

std::ostream& operator<<(std::ostream& os, const RunResult& result) {
  os << "exit status " << result.exitStatus;
  if (result.termSignal != 0) os << ", killed by signal " << result.termSignal;
  if (result.timedOut) os << ", timed out";
  return os << "\n  stdout: " << ShowBytes(result.out) << "\n  stderr: " << ShowBytes(result.err);
}

RunResult RunProgramOnTerminal(const std::string& program, const std::vector<std::string>& args, int stream,
                               RunOptions options) {
  const int controller = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  const char* name =
      controller >= 0 && grantpt(controller) == 0 && unlockpt(controller) == 0 ? ptsname(controller) : nullptr;
  // The terminal side stays open here too, so that its settings and what
  // the program wrote outlive the program.
  const int terminal = name != nullptr ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
  termios raw{};
  if (terminal < 0 || tcgetattr(terminal, &raw) != 0) {
    ADD_FAILURE() << "cannot make a pseudo-terminal: " << std::strerror(errno);
    if (controller >= 0) close(controller);
    return {};
  }
  cfmakeraw(&raw);
  tcsetattr(terminal, TCSANOW, &raw);
  (stream == 2 ? options.stderrPath : options.stdoutPath) = name;
  RunResult result = RunProgram(program, args, options);
  SetNonBlocking(controller);
  std::string shown;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(controller, buffer, sizeof buffer);
    if (got > 0) {
      shown.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EAGAIN: all that was written has been read
    }
  }
  close(terminal);
  close(controller);
  (stream == 2 ? result.err : result.out) = shown;
  return result;
}

namespace {

// The copies of the programs that a user the tests drop to can reach, by
// the programs' own paths, in one directory that goes with the process.
class ReachableCopies {
 public:
  ~ReachableCopies() {
    if (directory_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  bool Get(const std::string& program, std::string& path, std::string& reason) {
    for (const auto& [original, copy] : copies_) {
      if (original == program) {
        path = copy;
        return true;
      }
    }
    if (directory_.empty() && !MakeDirectory(reason)) return false;
    const std::string copy =
        directory_ + "/" + std::to_string(copies_.size()) + "-" + std::filesystem::path(program).filename().string();
    std::error_code error;
    std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing, error);
    if (error || ::chmod(copy.c_str(), 0755) != 0) {
      reason = "cannot copy " + program + " to " + copy + ": " + (error ? error.message() : std::strerror(errno));
      return false;
    }
    copies_.emplace_back(program, copy);
    path = copy;
    return true;
  }

 private:
  bool MakeDirectory(std::string& reason) {
    std::error_code error;
    std::string base = std::filesystem::temp_directory_path(error).string();
    if (error) base = "/tmp";
    std::string pattern = base + "/kiss-programs-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr || ::chmod(pattern.c_str(), 0755) != 0) {
      reason = "cannot make a directory for copies of the programs in " + base + ": " + std::strerror(errno);
      return false;
    }
    directory_ = pattern;
    // Every directory on the way must let others pass.
    for (std::filesystem::path up = std::filesystem::path(directory_).parent_path(); !up.empty();
         up = up.parent_path()) {
      struct stat info;
      if (::stat(up.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) {
        reason = "other users cannot enter " + up.string() + ", where copies of the programs would go";
        return false;
      }
      if (up == up.root_path()) break;
    }
    return true;
  }

  std::string directory_;
  std::vector<std::pair<std::string, std::string>> copies_;
};

}  // namespace

bool ProgramReachableBy(const std::optional<RunOptions::User>& user, const std::string& program, std::string& path,
                        std::string& reason) {
  path = program;
  if (!user) return true;
  static ReachableCopies copies;
  return copies.Get(program, path, reason);
}

bool UserForPermissions(std::optional<RunOptions::User>& user) {
  user.reset();
  if (::geteuid() != 0) return true;
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) return false;
  user = RunOptions::User{nobody->pw_uid, nobody->pw_gid};
  return true;
}

void GiveTo(const std::optional<RunOptions::User>& user, const std::string& path, mode_t mode) {
  if (user) {
    ASSERT_EQ(0, ::chown(path.c_str(), user->uid, user->gid)) << path << ": " << std::strerror(errno);
  }
  ASSERT_EQ(0, ::chmod(path.c_str(), mode)) << path << ": " << std::strerror(errno);
}

}  // namespace kiss::testing
