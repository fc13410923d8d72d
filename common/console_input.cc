// The parts of console input that are the same on every host: lines, and
// the answer to a question read from a pipe or a file.
#include "common/console_input.h"

#include "common/console.h"
#include "common/option_value.h"

namespace kiss {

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

int ConsoleInput::AskStream() {
  // The answer is a whole line, read as a typed name is, so that a letter
  // inside a later name never answers.
  std::string line;
  if (!ReadLine(line)) return kAnswerNo;
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return kAnswerNo;
  return line[first] == 'y' || line[first] == 'Y' ? kAnswerYes : kAnswerNo;
}

bool ReadLine(std::string& line) { return StandardInput().ReadLine(line); }

int AskYesNo() { return StandardInput().AskYesNo(); }

}  // namespace kiss
