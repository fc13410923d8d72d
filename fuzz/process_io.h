// What the targets that run a whole program give it and take from it: a
// current directory, standard input from a text, and standard output or
// error taken into memory. Files in memory stand for them, regular files as
// ones in a directory would be, but ones that no listing shows.
#ifndef KISS_FUZZ_PROCESS_IO_H_
#define KISS_FUZZ_PROCESS_IO_H_

#include <functional>
#include <string>

namespace kiss::fuzz {

// Runs `body` with `dir` as the current directory, then goes back.
void InDirectory(const std::string& dir, const std::function<void()>& body);

// Runs `body` with `text` as standard input and `dir` as the current
// directory; both are put back afterwards, and whatever of the text the
// body left unread is thrown away.
void WithInputIn(const std::string& dir, const std::string& text, const std::function<void()>& body);

// A descriptor (standard output or error) taken into memory until Finish().
class DescriptorCapture {
 public:
  explicit DescriptorCapture(int fd);
  DescriptorCapture(const DescriptorCapture&) = delete;
  DescriptorCapture& operator=(const DescriptorCapture&) = delete;
  ~DescriptorCapture() { Finish(); }

  // Puts the descriptor back and returns what was written to it.
  std::string Finish();

 private:
  int fd_;
  int saved_;
  int memory_ = -1;
};

}  // namespace kiss::fuzz

#endif  // KISS_FUZZ_PROCESS_IO_H_
