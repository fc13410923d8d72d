/*
 * Carries program text to standard output or, while a ScopedOutputCapture lives, into its string.
 * Write failures are not returned by Print; the first error number is kept and FlushOutput reports
 * it, so a caller must flush to learn of a failure. Messages for standard error bypass both the
 * capture and this record.
 */
#include "common/console.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <vector>

#include "common/host_file.h"

#ifdef _WIN32
#include <io.h>
#define KISS_IS_TERMINAL(stream) (::_isatty(::_fileno(stream)) != 0)
#else
#include <unistd.h>
#define KISS_IS_TERMINAL(stream) (::isatty(::fileno(stream)) != 0)
#endif

namespace kiss {
namespace {

// Points into the innermost living ScopedOutputCapture and is not owned; null means text goes to
// standard output.
std::string* capture = nullptr;

// The first failure of standard output: its error number, 0 while none.
int outputError = 0;
bool failureReported = false;
OutputFailureHandler failureHandler = nullptr;

void NoteOutputFailure() {
  // EIO stands in when errno was left at 0, because 0 here means no failure.
  if (outputError == 0) outputError = errno != 0 ? errno : EIO;
}

std::string FormatList(const char* format, std::va_list args) {
  // The first vsnprintf uses up the list it is given, so it gets a copy and `args` stays fresh for
  // a second pass.
  std::va_list copy;
  va_copy(copy, args);
  // Nearly every message fits the stack buffer: one formatting pass.
  char small[512];
  const int length = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (length <= 0) return {};
  // The length excludes the closing NUL: 511 characters still fit, 512 take the heap buffer.
  if (static_cast<std::size_t>(length) < sizeof small) return std::string(small, static_cast<std::size_t>(length));
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, args);
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

}  // namespace

std::string Format(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::string text = FormatList(format, args);
  va_end(args);
  return text;
}

void Print(std::string_view text) {
  if (capture != nullptr) {
    capture->append(text);
    return;
  }
  // Cleared so that an error left by an earlier call is not recorded as this one's.
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) NoteOutputFailure();
}

void PrintF(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  Print(FormatList(format, args));
  va_end(args);
}

bool FlushOutput() {
  if (capture != nullptr) return true;
  errno = 0;
  // The stream's error flag also reveals a write that failed before this flush.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) NoteOutputFailure();
  if (outputError == 0) return true;
  if (!failureReported && failureHandler != nullptr) failureHandler(outputError);
  // Set even when no handler is installed, so one installed after the first failed flush is not
  // called.
  failureReported = true;
  return false;
}

bool OutputFailed() { return outputError != 0; }

std::string MaskControlBytes(std::string_view name) {
  std::string shown(name);
  for (char& c : shown) {
    // Where char is signed, bytes from 0x80 up would be negative and pass the test below 0x20;
    // unsigned, they stay unmasked.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return shown;
}

std::string ShownName(std::string_view name) {
  if (capture != nullptr || !KISS_IS_TERMINAL(stdout)) return std::string(name);
  return MaskControlBytes(name);
}

std::string ShownNameOnError(std::string_view name) {
  if (!KISS_IS_TERMINAL(stderr)) return std::string(name);
  return MaskControlBytes(name);
}

void SetOutputFailureHandler(OutputFailureHandler handler) { failureHandler = handler; }

ScopedOutputCapture::ScopedOutputCapture() : previous_(capture) { capture = &text_; }

// Captures nest, so they must end in the reverse order of their creation.
ScopedOutputCapture::~ScopedOutputCapture() { capture = previous_; }

void Complain(std::string_view program, std::string_view text) {
  const std::string line = std::string(program) + ": " + ShownNameOnError(text) + "\n";
  // Every byte, a NUL (which a configuration file can quote) included.
  std::fwrite(line.data(), 1, line.size(), stderr);
}

bool WriteStandardOutputText(std::string_view text) {
  const std::unique_ptr<File> out = File::OpenStandardOutputText();
  const bool written = out != nullptr && out->Write(text.data(), text.size());
  // Close runs even after a failed write, and success needs both.
  return out != nullptr && out->Close() && written;
}

}  // namespace kiss
