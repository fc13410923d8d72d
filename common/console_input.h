// Console input: typed lines and the answer to a yes/no question, read from
// standard input through one buffer, so that lines and keys share the stream
// in the order they were typed.
//
// When the input is a POSIX terminal, a question first throws away whatever
// was typed before it appeared (the buffered bytes and the terminal's pending
// input), then reads single keys without echo in non-canonical mode and puts
// the terminal settings back afterwards, also when SIGINT, SIGQUIT, SIGTERM
// or SIGHUP arrive while it waits (the settings are restored and the signal
// then takes the action it had before the question, its default or the
// program's own handler; a signal the program was started to ignore stays
// ignored). Ctrl-Z (SIGTSTP) restores the settings and stops the
// program; when it is continued (SIGCONT) the question sets its mode again
// and throws away what was typed meanwhile. A Windows console is read alike,
// its mode put back also when Ctrl-C, Ctrl-Break or closing the window ends
// the program (console_input_win32.cc). When the input is a pipe or a
// file, nothing counts as typed ahead and the answer is the next whole
// line, read as ReadLine reads one: yes when its first byte other than a
// space or a tab is y or Y; anything else, or the end of the input, is no.
#ifndef KISS_COMMON_CONSOLE_INPUT_H_
#define KISS_COMMON_CONSOLE_INPUT_H_

#include <array>
#include <cstddef>
#include <string>

namespace kiss {

// Characters of a typed line that are kept; the rest of the line is dropped.
inline constexpr std::size_t kLineLimit = 254;

// Answers of AskYesNo.
inline constexpr int kAnswerYes = 0;
inline constexpr int kAnswerNo = 1;

class ConsoleInput {
 public:
  // Reads from the open descriptor `fd`, which stays owned by the caller.
  explicit ConsoleInput(int fd) : fd_(fd) {}
  ConsoleInput(const ConsoleInput&) = delete;
  ConsoleInput& operator=(const ConsoleInput&) = delete;

  // Makes pending output visible, then reads one line up to the next line
  // feed, which is not kept. Carriage returns are dropped; of the other
  // bytes the first kLineLimit are kept and the rest of the line is thrown
  // away; a zero byte ends the line's text (the line is still read to its
  // line feed). Input that ends after some bytes gives those as the line.
  // Returns false, with `line` empty, when the input ends (or cannot be
  // read) before any byte.
  bool ReadLine(std::string& line);

  // Makes pending output visible, then waits for the answer: on a terminal
  // y or n (either case, by the key's code with bit 0x20 set), other keys
  // doing nothing, nothing echoed and no line feed following; from a pipe or
  // a file the next line, as above. Returns kAnswerYes or kAnswerNo; the end
  // of the input (or a read error) counts as no.
  int AskYesNo();

 private:
  static constexpr int kEndOfInput = -1;

  // The next input byte (0 to 255), or -1 at the end of the input or on a
  // read error. A later call tries the descriptor again.
  int ReadByte();
  int AskTerminal();
  int AskStream();

  int fd_;
  std::array<unsigned char, 4096> buffer_{};
  std::size_t begin_ = 0;  // next unread byte of buffer_
  std::size_t end_ = 0;    // one past the last filled byte
};

// The reader of standard input that the programs share.
ConsoleInput& StandardInput();

// StandardInput().ReadLine(line) and StandardInput().AskYesNo().
bool ReadLine(std::string& line);
int AskYesNo();

}  // namespace kiss

#endif  // KISS_COMMON_CONSOLE_INPUT_H_
