/*
 * Redirects a process's descriptors to memory files with dup2, so a body of code can run on given
 * input and its output can be read back. The memory files are static, made once and emptied before
 * each use, so a run must end before the next begins on the same descriptor.
 */
#include "fuzz/process_io.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "common/console_input.h"
#include "fuzz/fuzz_util.h"

namespace kiss::fuzz {

void InDirectory(const std::string& dir, const std::function<void()>& body) {
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  body();
  std::filesystem::current_path(before);
}

void WithInputIn(const std::string& dir, const std::string& text, const std::function<void()>& body) {
  static const int savedInput = ::dup(STDIN_FILENO);
  static const int memory = ::memfd_create("kiss_fuzz_input", MFD_CLOEXEC);
  // pwrite leaves the file offset alone, so lseek must rewind what the previous run's reads
  // advanced.
  KISS_FUZZ_CHECK(savedInput >= 0 && memory >= 0 && ::ftruncate(memory, 0) == 0 &&
                      ::pwrite(memory, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
                      ::lseek(memory, 0, SEEK_SET) == 0,
                  "standard input could not be set up");
  ::dup2(memory, STDIN_FILENO);
  InDirectory(dir, [&] {
    body();
    // Drains before descriptor 0 is restored, so these reads take the leftover text and not the
    // real input.
    std::string rest;
    while (ReadLine(rest)) {
    }
  });
  ::dup2(savedInput, STDIN_FILENO);
}

DescriptorCapture::DescriptorCapture(int fd) : fd_(fd), saved_(::dup(fd)) {
  static const int memory = ::memfd_create("kiss_fuzz_capture", MFD_CLOEXEC);
  static const int memoryError = ::memfd_create("kiss_fuzz_capture", MFD_CLOEXEC);
  // Separate files let output and error be captured at once.
  memory_ = fd == STDOUT_FILENO ? memory : memoryError;
  KISS_FUZZ_CHECK(saved_ >= 0 && memory_ >= 0 && ::ftruncate(memory_, 0) == 0, "no memory file for the output");
  // Text buffered earlier would otherwise land in the capture.
  std::fflush(nullptr);
  ::lseek(memory_, 0, SEEK_SET);
  ::dup2(memory_, fd_);
}

std::string DescriptorCapture::Finish() {
  if (saved_ < 0) return {};
  std::fflush(nullptr);
  ::dup2(saved_, fd_);
  ::close(saved_);
  // Makes a second Finish(), such as the destructor's, return empty.
  saved_ = -1;
  struct stat status;
  KISS_FUZZ_CHECK(::fstat(memory_, &status) == 0, "the captured output's size");
  std::string text(static_cast<std::size_t>(status.st_size), '\0');
  KISS_FUZZ_CHECK(::pread(memory_, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()),
                  "the captured output");
  return text;
}

}  // namespace kiss::fuzz
