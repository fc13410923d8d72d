#include "common/console_input.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "common/console.h"

namespace kiss {
namespace {

constexpr int kEndOfInput = -1;
constexpr int kRestoreSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// What a signal handler needs to put the terminal back. Set before the
// handlers are installed and cleared after they are removed.
struct termios savedTerminal;
volatile sig_atomic_t rawFd = -1;

extern "C" void RestoreTerminalAndReraise(int signalNumber) {
  if (rawFd >= 0) tcsetattr(rawFd, TCSANOW, &savedTerminal);
  // The signal is blocked while its handler runs; raised again with the
  // default action, it ends the program as soon as the handler returns.
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

int FoldedKey(int byte) { return byte | 0x20; }

// While it lives, the terminal on `fd` is in non-canonical mode without
// echo, and the signals that end a program restore the saved settings first.
class RawTerminal {
 public:
  RawTerminal(int fd, const termios& saved) : fd_(fd) {
    savedTerminal = saved;
    rawFd = fd;
    struct sigaction action {};
    action.sa_handler = RestoreTerminalAndReraise;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : kRestoreSignals) sigaddset(&action.sa_mask, signalNumber);
    for (std::size_t i = 0; i < std::size(kRestoreSignals); ++i) {
      sigaction(kRestoreSignals[i], nullptr, &previous_[i]);
      // A signal the program was started to ignore stays ignored.
      if (previous_[i].sa_handler != SIG_IGN) sigaction(kRestoreSignals[i], &action, nullptr);
    }
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(fd_, TCSANOW, &raw);
  }
  ~RawTerminal() {
    tcsetattr(fd_, TCSANOW, &savedTerminal);
    for (std::size_t i = 0; i < std::size(kRestoreSignals); ++i) {
      sigaction(kRestoreSignals[i], &previous_[i], nullptr);
    }
    rawFd = -1;
  }
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

 private:
  int fd_;
  struct sigaction previous_[std::size(kRestoreSignals)];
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

bool ConsoleInput::ReadLine(std::string& line) {
  FlushOutput();
  line.clear();
  bool readAny = false;
  bool textEnded = false;
  for (;;) {
    const int byte = ReadByte();
    if (byte == kEndOfInput) break;
    readAny = true;
    if (byte == '\n') break;
    if (byte == '\r') continue;
    if (byte == 0) textEnded = true;
    if (!textEnded && line.size() < kLineLimit) line += static_cast<char>(byte);
  }
  return readAny;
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
    if (FoldedKey(byte) == 'y') return kAnswerYes;
    if (FoldedKey(byte) == 'n') return kAnswerNo;
  }
}

int ConsoleInput::AskStream() {
  for (;;) {
    const int byte = ReadByte();
    if (byte == kEndOfInput) return kAnswerNo;
    const int key = FoldedKey(byte);
    if (key != 'y' && key != 'n') continue;
    // The answer was typed as a line; the rest of it is not the next line.
    for (int rest = ReadByte(); rest != kEndOfInput && rest != '\n'; rest = ReadByte()) {
    }
    return key == 'y' ? kAnswerYes : kAnswerNo;
  }
}

ConsoleInput& StandardInput() {
  static ConsoleInput input(STDIN_FILENO);
  return input;
}

bool ReadLine(std::string& line) { return StandardInput().ReadLine(line); }

int AskYesNo() { return StandardInput().AskYesNo(); }

}  // namespace kiss
