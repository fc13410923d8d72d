// quim with a terminal as standard input: the overwrite question throws away
// keys typed ahead, reads keys without echo and puts the terminal settings
// back, after an answer and when a signal ends the program while it waits.
// The test runs the program under a pseudo-terminal of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/quim/quim_test_util.h"
#include "tests/support/bmp_builder.h"

namespace kiss::quim_test {
namespace {

using Clock = std::chrono::steady_clock;
using kiss::testing::ScopedTempDir;

constexpr tcflag_t kCanonicalEcho = ICANON | ECHO;

// quim started in `dir` with a fresh pseudo-terminal as its controlling
// terminal and standard input, output and error. The test keeps the slave
// side open too, to read the terminal settings the program leaves.
//
// As a job, quim runs in a process group of its own in the foreground of the
// terminal, as a job-control shell starts it, with a stand-in for the shell
// as its parent in the session: only then does Ctrl-Z stop it (the system
// discards a stop of a process group that no shell could continue). The
// stand-in reports every stop and continue and ends with quim's exit status.
class PtyRun {
 public:
  explicit PtyRun(const ScopedTempDir& dir, bool asJob = false) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
      ADD_FAILURE() << "no pseudo-terminal";
      return;
    }
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0) {
      ADD_FAILURE() << "ptsname_r";
      return;
    }
    slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0 || tcgetattr(slave_, &initial_) != 0) {
      ADD_FAILURE() << "cannot open " << name;
      return;
    }
    const std::string program = QUIM_PATH;
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), nullptr};
    const std::string cwd = dir.path();
    int events[2] = {-1, -1};
    if (asJob && pipe2(events, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe";
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      const int tty = open(name, O_RDWR);  // becomes the controlling terminal
      if (tty < 0 || ioctl(tty, TIOCSCTTY, 0) != 0) _exit(126);
      if (asJob) RunAsJob(tty, events[1]);
      if (dup2(tty, 0) < 0 || dup2(tty, 1) < 0 || dup2(tty, 2) < 0 || chdir(cwd.c_str()) != 0) {
        _exit(126);
      }
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    if (pid_ < 0) ADD_FAILURE() << "fork";
    if (asJob) {
      close(events[1]);
      events_ = events[0];
      if (!NextEvent(job_)) ADD_FAILURE() << "the job did not start";
    }
  }
  ~PtyRun() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (job_ > 0) kill(job_, SIGKILL);
    if (events_ >= 0) close(events_);
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }

  // As a job: the next wait status the shell's stand-in reported for quim,
  // or false when none came within 10 s.
  bool NextEvent(int& status) {
    pollfd fd{events_, POLLIN, 0};
    return poll(&fd, 1, 10000) == 1 && read(events_, &status, sizeof status) == sizeof status;
  }
  // The program's own process id (as a job, not the stand-in's).
  pid_t job() const { return job_ > 0 ? job_ : pid_; }

  // Reads the terminal's output until it holds `text`; returns what came
  // after the text's end so far and forgets the rest. Fails after 10 s.
  std::string WaitFor(const std::string& text) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    std::size_t found;
    while ((found = output_.find(text)) == std::string::npos) {
      if (Clock::now() >= deadline || !ReadFor(std::chrono::milliseconds(100))) {
        if (Clock::now() >= deadline) {
          ADD_FAILURE() << "no " << kiss::testing::ShowBytes(text) << " in " << kiss::testing::ShowBytes(output_);
          return {};
        }
      }
    }
    const std::string before = output_.substr(0, found);
    output_.erase(0, found + text.size());
    return before;
  }

  // Everything the terminal shows within `window`, kept for WaitFor too.
  std::string OutputWithin(std::chrono::milliseconds window) {
    const auto deadline = Clock::now() + window;
    while (Clock::now() < deadline) ReadFor(std::chrono::milliseconds(20));
    return output_;
  }

  void Type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  bool Running() {
    if (exited_) return false;
    const pid_t done = waitpid(pid_, &status_, WNOHANG);
    if (done == pid_) exited_ = true;
    return !exited_;
  }

  // Waits up to 10 s for the end; returns the wait status, or -1 on timeout.
  int Wait() {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Running() && Clock::now() < deadline) ReadFor(std::chrono::milliseconds(20));
    return exited_ ? status_ : -1;
  }

  tcflag_t LocalFlags() {
    termios now{};
    EXPECT_EQ(tcgetattr(slave_, &now), 0);
    return now.c_lflag;
  }
  tcflag_t InitialLocalFlags() const { return initial_.c_lflag; }
  int Slave() const { return slave_; }

  // The question is on screen a moment before its keys are read raw: waits
  // up to 10 s for echo and line editing to go off, so that a key typed now
  // is read as an answer and not thrown away as typed ahead.
  bool WaitForRawMode() {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while ((LocalFlags() & (ICANON | ECHO)) != 0) {
      if (Clock::now() >= deadline) return false;
      ReadFor(std::chrono::milliseconds(5));
    }
    return true;
  }

 private:
  // Appends what arrives within `wait`; false when nothing did.
  bool ReadFor(std::chrono::milliseconds wait) {
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(wait.count())) <= 0) return false;
    char buffer[4096];
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  // In the child that has just made `tty` its controlling terminal: starts
  // quim as a foreground job and waits for it as a shell would, writing its
  // process id and then each wait status to `events`. Returns only in quim.
  static void RunAsJob(int tty, int events) {
    const pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      signal(SIGTTOU, SIG_IGN);  // takes the foreground, as the shell gives it
      if (tcsetpgrp(tty, getpid()) != 0) _exit(126);
      signal(SIGTTOU, SIG_DFL);
      close(events);
      return;
    }
    if (job < 0) _exit(126);
    setpgid(job, job);
    int report = job;
    if (write(events, &report, sizeof report) != sizeof report) _exit(126);
    for (;;) {
      if (waitpid(job, &report, WUNTRACED | WCONTINUED) != job) _exit(126);
      if (write(events, &report, sizeof report) != sizeof report) _exit(126);
      if (WIFEXITED(report)) _exit(WEXITSTATUS(report));
      if (WIFSIGNALED(report)) _exit(128 + WTERMSIG(report));
    }
  }

  int master_ = -1;
  int slave_ = -1;
  int events_ = -1;
  pid_t job_ = -1;
  termios initial_{};
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
  std::string output_;
};

// The terminal turns each line feed of the output into CR LF.
std::string OnTerminal(const std::string& text) {
  std::string shown;
  for (const char c : text) {
    if (c == '\n') shown += '\r';
    shown += c;
  }
  return shown;
}

class QuimTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kiss::testing::WriteFile(dir_ / "doll.kcf", "old");
    kiss::testing::WriteFile(dir_ / "girl.bmp", kiss::testing::BuildBmp(kiss::testing::MakeBmp4(1, 1, {0})));
  }
  ScopedTempDir dir_;
};

TEST_F(QuimTerminalTest, KeysTypedAheadAreDiscardedAndAnswersAreNotEchoed) {
  KISS_SKIP_UNDER_WINE("pseudo-terminals are POSIX; QuimConsoleTest asks the question on a wine console");
  PtyRun run(dir_);
  run.WaitFor(kDestinationPrompt.substr(2));
  EXPECT_EQ(run.InitialLocalFlags() & kCanonicalEcho, kCanonicalEcho);
  // The y after the name is typed before the question exists.
  run.Type("doll\ny");
  run.WaitFor(OnTerminal(Overwrite("DOLL.KCF")));
  ASSERT_TRUE(run.WaitForRawMode()) << "keys are read raw, without echo";
  EXPECT_EQ(run.OutputWithin(std::chrono::milliseconds(300)), "");
  EXPECT_TRUE(run.Running()) << "a key typed ahead answered the question";

  run.Type("x7\r\n");
  EXPECT_EQ(run.OutputWithin(std::chrono::milliseconds(300)), "") << "other keys were echoed";
  EXPECT_TRUE(run.Running());

  run.Type("Y");
  const std::string sourcePrompt = OnTerminal(SourcePrompt(0));
  EXPECT_EQ(run.WaitFor(sourcePrompt), "") << "the answer was echoed";
  EXPECT_EQ(run.LocalFlags(), run.InitialLocalFlags()) << "terminal settings not restored";

  run.Type("girl\n\n");
  run.WaitFor(OnTerminal(Summary("DOLL.KCF", 1)));
  const int status = run.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(kiss::testing::ReadFile(dir_ / "doll.kcf").size(), 64u);
}

TEST_F(QuimTerminalTest, AnswerNoRestoresTheTerminalAndAborts) {
  KISS_SKIP_UNDER_WINE("pseudo-terminals are POSIX; QuimConsoleTest asks the question on a wine console");
  PtyRun run(dir_);
  run.WaitFor(kDestinationPrompt.substr(2));
  run.Type("doll\n");
  run.WaitFor(OnTerminal(Overwrite("DOLL.KCF")));
  ASSERT_TRUE(run.WaitForRawMode());
  run.Type("N");
  EXPECT_EQ(run.WaitFor(OnTerminal(kAbort + kUsage)), "");
  const int status = run.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << status;
  EXPECT_EQ(run.LocalFlags(), run.InitialLocalFlags());
  EXPECT_EQ(kiss::testing::ReadTextFile(dir_ / "doll.kcf"), "old");
}

TEST_F(QuimTerminalTest, SignalWhileWaitingRestoresTheTerminal) {
  KISS_SKIP_UNDER_WINE("pseudo-terminals are POSIX; QuimConsoleTest asks the question on a wine console");
  struct Case {
    const char* what;
    int signalNumber;
    bool typed;  // sent as the interrupt key rather than by kill()
  };
  const Case cases[] = {
      {"interrupt key", SIGINT, true},
      {"quit key", SIGQUIT, true},
      {"SIGTERM", SIGTERM, false},
      {"SIGHUP", SIGHUP, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PtyRun run(dir_);
    run.WaitFor(kDestinationPrompt.substr(2));
    run.Type("doll\n");
    run.WaitFor(OnTerminal(Overwrite("DOLL.KCF")));
    ASSERT_TRUE(run.WaitForRawMode());
    if (c.typed) {
      // The terminal's own interrupt and quit characters (Ctrl-C, Ctrl-\\).
      run.Type(std::string(1, static_cast<char>(c.signalNumber == SIGINT ? 0x03 : 0x1C)));
    } else {
      kill(run.job(), c.signalNumber);
    }
    const int status = run.Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signalNumber) << status;
    EXPECT_EQ(run.LocalFlags(), run.InitialLocalFlags()) << "terminal left raw";
    EXPECT_EQ(kiss::testing::ReadTextFile(dir_ / "doll.kcf"), "old");
  }
}

TEST_F(QuimTerminalTest, StoppedAtTheQuestionGivesTheTerminalBackAndTakesItAgain) {
  KISS_SKIP_UNDER_WINE("pseudo-terminals are POSIX; QuimConsoleTest asks the question on a wine console");
  struct Case {
    const char* what;
    bool typed;  // Ctrl-Z typed, rather than a SIGSTOP that cannot be caught
  };
  const Case cases[] = {{"Ctrl-Z", true}, {"SIGSTOP", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PtyRun run(dir_, /*asJob=*/true);
    run.WaitFor(kDestinationPrompt.substr(2));
    run.Type("doll\n");
    run.WaitFor(OnTerminal(Overwrite("DOLL.KCF")));
    ASSERT_TRUE(run.WaitForRawMode());
    if (c.typed) {
      run.Type("\x1A");  // the terminal's suspend character
    } else {
      kill(run.job(), SIGSTOP);
    }
    int event = 0;
    ASSERT_TRUE(run.NextEvent(event));
    ASSERT_TRUE(WIFSTOPPED(event)) << event;
    if (c.typed) {
      EXPECT_EQ(WSTOPSIG(event), SIGTSTP);
      EXPECT_EQ(run.LocalFlags(), run.InitialLocalFlags()) << "stopped with the terminal raw";
    } else {
      // What a shell does when one of its jobs stops.
      termios shell{};
      ASSERT_EQ(tcgetattr(run.Slave(), &shell), 0);
      shell.c_lflag |= kCanonicalEcho;
      ASSERT_EQ(tcsetattr(run.Slave(), TCSANOW, &shell), 0);
    }
    // Typed while stopped, shown by the terminal's echo; no answer after fg.
    run.Type("y");
    run.WaitFor("y");

    kill(run.job(), SIGCONT);
    ASSERT_TRUE(run.NextEvent(event));
    EXPECT_TRUE(WIFCONTINUED(event)) << event;
    ASSERT_TRUE(run.WaitForRawMode()) << "the question's mode was not set again";
    EXPECT_EQ(run.OutputWithin(std::chrono::milliseconds(300)), "");
    EXPECT_TRUE(run.Running()) << "a key typed while stopped answered the question";

    run.Type("y");
    EXPECT_EQ(run.WaitFor(OnTerminal(SourcePrompt(0))), "") << "the answer was echoed";
    EXPECT_EQ(run.LocalFlags(), run.InitialLocalFlags());
    run.Type("girl\n\n");
    run.WaitFor(OnTerminal(Summary("DOLL.KCF", 1)));
    const int status = run.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(kiss::testing::ReadFile(dir_ / "doll.kcf").size(), 64u);
    kiss::testing::WriteFile(dir_ / "doll.kcf", "old");
  }
}

}  // namespace
}  // namespace kiss::quim_test
