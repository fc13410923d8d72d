// Console input on Windows. Standard input is read in binary mode, so a
// pipe's bytes arrive as they were sent (a CR, a NUL or a 0x1A included) and
// the line reader treats them as on every other host. When standard input is
// a console, a question throws away the keys typed ahead, reads one key
// without echo and without waiting for Enter, and puts the console mode back
// afterwards, also when Ctrl-C, Ctrl-Break or closing the window ends the
// program while it waits.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "common/console.h"
#include "common/console_input.h"
#include "common/option_value.h"

namespace kiss {
namespace {

// What the control handler needs to put the console back. Set before the
// handler is installed and cleared after it is removed.
HANDLE rawConsole = nullptr;
DWORD savedConsoleMode = 0;

BOOL WINAPI RestoreConsoleMode(DWORD) {
  if (rawConsole != nullptr) ::SetConsoleMode(rawConsole, savedConsoleMode);
  // The handlers installed before this one (the program's own, then the
  // system's, which ends the program) act on the event next.
  return FALSE;
}

// While it lives, the console `input` delivers single keys without echo,
// and the events that end a program restore the saved mode first.
class RawConsole {
 public:
  RawConsole(HANDLE input, DWORD saved) {
    savedConsoleMode = saved;
    rawConsole = input;
    ::SetConsoleCtrlHandler(RestoreConsoleMode, TRUE);
    ::SetConsoleMode(input, saved & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
  }
  ~RawConsole() {
    ::SetConsoleMode(rawConsole, savedConsoleMode);
    ::SetConsoleCtrlHandler(RestoreConsoleMode, FALSE);
    rawConsole = nullptr;
  }
  RawConsole(const RawConsole&) = delete;
  RawConsole& operator=(const RawConsole&) = delete;
};

}  // namespace

int ConsoleInput::ReadByte() {
  if (begin_ < end_) return buffer_[begin_++];
  const int got = ::_read(fd_, buffer_.data(), static_cast<unsigned>(buffer_.size()));
  if (got > 0) {
    begin_ = 1;
    end_ = static_cast<std::size_t>(got);
    return buffer_[0];
  }
  begin_ = end_ = 0;
  return kEndOfInput;
}

int ConsoleInput::AskYesNo() {
  FlushOutput();
  const HANDLE input = reinterpret_cast<HANDLE>(::_get_osfhandle(fd_));
  DWORD mode = 0;
  if (input == INVALID_HANDLE_VALUE || !::GetConsoleMode(input, &mode)) return AskStream();
  return AskTerminal();
}

int ConsoleInput::AskTerminal() {
  const HANDLE input = reinterpret_cast<HANDLE>(::_get_osfhandle(fd_));
  DWORD saved = 0;
  if (!::GetConsoleMode(input, &saved)) return AskStream();
  // Keys typed before the question appeared must not answer it: both what
  // this reader holds and what the console has not delivered yet go.
  begin_ = end_ = 0;
  ::FlushConsoleInputBuffer(input);
  const RawConsole raw(input, saved);
  for (;;) {
    char key = 0;
    DWORD got = 0;
    if (!::ReadConsoleA(input, &key, 1, &got, nullptr) || got == 0) return kAnswerNo;
    const char folded = FoldedLetter(key);
    if (folded == 'y') return kAnswerYes;
    if (folded == 'n') return kAnswerNo;
  }
}

ConsoleInput& StandardInput() {
  // Binary mode: the C runtime would otherwise drop CRs and end the input
  // at a 0x1A.
  static ConsoleInput input((::_setmode(0, _O_BINARY), 0));
  return input;
}

}  // namespace kiss
