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
  for (;;) {
    const int byte = ReadByte();
    if (byte == kEndOfInput) return kAnswerNo;
    const char key = FoldedLetter(static_cast<char>(byte));
    if (key != 'y' && key != 'n') continue;
    // The answer was typed as a line; the rest of it is not the next line.
    for (int rest = ReadByte(); rest != kEndOfInput && rest != '\n'; rest = ReadByte()) {
    }
    return key == 'y' ? kAnswerYes : kAnswerNo;
  }
}

bool ReadLine(std::string& line) { return StandardInput().ReadLine(line); }

int AskYesNo() { return StandardInput().AskYesNo(); }

}  // namespace kiss
