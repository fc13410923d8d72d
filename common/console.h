// Console output. zarn, quim and tesh print every message, their errors
// among them, to standard output through Print, so that tests can capture
// it. celtopng and mkdoll write their pictures and reports to standard
// output through File::OpenStandardOutputText and their complaints to
// standard error; all programs name a failed standard output or an
// exhausted memory on standard error (RunProgramMain).
#ifndef KISS_COMMON_CONSOLE_H_
#define KISS_COMMON_CONSOLE_H_

#include <string>
#include <string_view>

namespace kiss {

// Formats like printf into a string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes text to standard output (or to the capture in effect).
void Print(std::string_view text);
// Print(Format(...)).
void PrintF(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Makes standard output visible now, as before a prompt is answered.
// Returns false when standard output has failed, now or before.
bool FlushOutput();

// True once a write or flush of standard output has failed.
bool OutputFailed();

// Called once, at the flush that first finds standard output failed, with
// the error number of the failure. Null (the default) calls nothing.
using OutputFailureHandler = void (*)(int error);
void SetOutputFailureHandler(OutputFailureHandler handler);

// Names as a message shows them. Where the message goes to a terminal, each
// control byte of the name (0x00 to 0x1F and 0x7F) is shown as '?', so that
// no name can move the cursor, hide later lines or send the terminal a
// command; to a file, a pipe or a capture every byte stays as it is.
// ShownName is for messages on standard output, ShownNameOnError for those
// on standard error.
std::string ShownName(std::string_view name);
std::string ShownNameOnError(std::string_view name);
// `name` with each control byte as '?', whatever the output.
std::string MaskControlBytes(std::string_view name);

// celtopng's and mkdoll's complaint: "PROGRAM: TEXT" as one line on standard
// error, the names in TEXT shown as ShownNameOnError shows them.
void Complain(std::string_view program, std::string_view text);
// Writes lines of `text` to standard output through
// File::OpenStandardOutputText; false when a write or the close failed.
bool WriteStandardOutputText(std::string_view text);

// While an instance lives, Print appends to it instead of standard output.
class ScopedOutputCapture {
 public:
  ScopedOutputCapture();
  ~ScopedOutputCapture();
  ScopedOutputCapture(const ScopedOutputCapture&) = delete;
  ScopedOutputCapture& operator=(const ScopedOutputCapture&) = delete;

  const std::string& text() const { return text_; }

 private:
  std::string text_;
  std::string* previous_;
};

}  // namespace kiss

#endif  // KISS_COMMON_CONSOLE_H_
