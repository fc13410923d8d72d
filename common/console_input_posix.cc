#include "common/console_input.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

#include "common/console.h"
#include "common/option_value.h"

namespace kiss {
namespace {

// What the signal handlers need to switch the terminal between the saved
// settings and the question's mode. Set while the handlers are installed.
struct termios savedTerminal;
struct termios questionTerminal;
volatile sig_atomic_t rawFd = -1;
// Counts the continues handled, so that a stop can tell whether it happened.
volatile sig_atomic_t continueCount = 0;

// Puts the terminal back, then hands the signal on to what it had before
// the question; defined below.
extern "C" void RestoreTerminalAndReraise(int signalNumber);

// Sets the question's mode again and throws away what was typed while the
// program was stopped or before it went on.
extern "C" void ResumeQuestion(int) {
  const int savedErrno = errno;
  continueCount = continueCount + 1;
  if (rawFd >= 0) tcsetattr(rawFd, TCSAFLUSH, &questionTerminal);
  errno = savedErrno;
}

// Ctrl-Z: the shell gets the terminal back as it was, then the program
// stops as it would by default. ResumeQuestion runs when it is continued.
extern "C" void RestoreTerminalAndStop(int) {
  const int savedErrno = errno;
  if (rawFd >= 0) tcsetattr(rawFd, TCSANOW, &savedTerminal);
  const sig_atomic_t continuesBefore = continueCount;
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction handler {};
  sigaction(SIGTSTP, &stop, &handler);
  sigset_t stopSignal;
  sigemptyset(&stopSignal);
  sigaddset(&stopSignal, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stopSignal, nullptr);
  raise(SIGTSTP);
  sigprocmask(SIG_BLOCK, &stopSignal, nullptr);
  sigaction(SIGTSTP, &handler, nullptr);
  // A process group that no shell can continue is not stopped at all; then
  // no SIGCONT comes, and the question's mode is set here.
  if (continueCount == continuesBefore && rawFd >= 0) {
    tcsetattr(rawFd, TCSAFLUSH, &questionTerminal);
  }
  errno = savedErrno;
}

// The signals whose handlers a question installs, with their handlers.
struct QuestionSignal {
  int number;
  void (*handler)(int);
};
constexpr QuestionSignal kQuestionSignals[] = {
    {SIGINT, RestoreTerminalAndReraise}, {SIGQUIT, RestoreTerminalAndReraise}, {SIGTERM, RestoreTerminalAndReraise},
    {SIGHUP, RestoreTerminalAndReraise}, {SIGTSTP, RestoreTerminalAndStop},    {SIGCONT, ResumeQuestion},
};

// What each of kQuestionSignals did before the question, while one is
// asked.
struct sigaction previousActions[std::size(kQuestionSignals)];

extern "C" void RestoreTerminalAndReraise(int signalNumber) {
  if (rawFd >= 0) tcsetattr(rawFd, TCSANOW, &savedTerminal);
  // The program's own handler, where it has one, does what it does for the
  // signal (removing its hidden files) and ends it.
  for (std::size_t i = 0; i < std::size(kQuestionSignals); ++i) {
    const struct sigaction& previous = previousActions[i];
    if (kQuestionSignals[i].number != signalNumber || (previous.sa_flags & SA_SIGINFO) != 0) continue;
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
      previous.sa_handler(signalNumber);
      return;
    }
  }
  // The signal is blocked while its handler runs; raised again with the
  // default action, it ends the program as soon as the handler returns.
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

sigset_t QuestionSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const QuestionSignal& s : kQuestionSignals) sigaddset(&set, s.number);
  return set;
}

// While it lives, the terminal on `fd` is in non-canonical mode without
// echo. The signals that end a program restore the saved settings first;
// Ctrl-Z restores them before the program stops, and the question's mode is
// set again when it is continued. The switches in and out happen with those
// signals blocked, so that none of them finds the terminal half switched.
class RawTerminal {
 public:
  RawTerminal(int fd, const termios& saved) : fd_(fd) {
    const sigset_t blocked = QuestionSignalSet();
    sigset_t before;
    sigprocmask(SIG_BLOCK, &blocked, &before);
    savedTerminal = saved;
    questionTerminal = saved;
    questionTerminal.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    questionTerminal.c_cc[VMIN] = 1;
    questionTerminal.c_cc[VTIME] = 0;
    rawFd = fd;
    for (std::size_t i = 0; i < std::size(kQuestionSignals); ++i) {
      const int number = kQuestionSignals[i].number;
      struct sigaction action {};
      action.sa_handler = kQuestionSignals[i].handler;
      action.sa_mask = blocked;
      action.sa_flags = SA_RESTART;
      // The continue handler must be free to run inside the stop handler,
      // as soon as the program goes on.
      if (number == SIGTSTP) sigdelset(&action.sa_mask, SIGCONT);
      sigaction(number, nullptr, &previousActions[i]);
      // A signal the program was started to ignore stays ignored.
      if (previousActions[i].sa_handler != SIG_IGN) sigaction(number, &action, nullptr);
    }
    tcsetattr(fd_, TCSANOW, &questionTerminal);
    sigprocmask(SIG_SETMASK, &before, nullptr);
  }
  ~RawTerminal() {
    const sigset_t blocked = QuestionSignalSet();
    sigset_t before;
    sigprocmask(SIG_BLOCK, &blocked, &before);
    tcsetattr(fd_, TCSANOW, &savedTerminal);
    for (std::size_t i = 0; i < std::size(kQuestionSignals); ++i) {
      sigaction(kQuestionSignals[i].number, &previousActions[i], nullptr);
    }
    rawFd = -1;
    // Whatever arrived meanwhile now takes the action it had before.
    sigprocmask(SIG_SETMASK, &before, nullptr);
  }
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

 private:
  int fd_;
};

}  // namespace

int ConsoleInput::ReadByte() {
  if (begin_ < end_) return buffer_[begin_++];
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
    if (got > 0) {
      begin_ = 1;
      end_ = static_cast<std::size_t>(got);
      return buffer_[0];
    }
    if (got < 0 && errno == EINTR) continue;
    begin_ = end_ = 0;
    return kEndOfInput;
  }
}

int ConsoleInput::AskYesNo() {
  FlushOutput();
  return ::isatty(fd_) ? AskTerminal() : AskStream();
}

int ConsoleInput::AskTerminal() {
  // Keys typed before the question appeared must not answer it: both what
  // this reader holds and what the terminal has not delivered yet go.
  begin_ = end_ = 0;
  tcflush(fd_, TCIFLUSH);
  termios saved;
  if (tcgetattr(fd_, &saved) != 0) return AskStream();
  const RawTerminal raw(fd_, saved);
  for (;;) {
    const int byte = ReadByte();
    if (byte == kEndOfInput) return kAnswerNo;
    if (FoldedLetter(static_cast<char>(byte)) == 'y') return kAnswerYes;
    if (FoldedLetter(static_cast<char>(byte)) == 'n') return kAnswerNo;
  }
}

ConsoleInput& StandardInput() {
  static ConsoleInput input(STDIN_FILENO);
  return input;
}

}  // namespace kiss
