// Scratch directories and whole-file helpers for tests that run programs
// against real files.
#ifndef KISS_TESTS_SUPPORT_TEMP_DIR_H_
#define KISS_TESTS_SUPPORT_TEMP_DIR_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiss::testing {

// A fresh, uniquely named directory under $TMPDIR (or /tmp when unset or
// empty) that is removed with everything in it when the object goes away.
class ScopedTempDir {
 public:
  // Fails the current test when the directory cannot be made; path() is then
  // empty and nothing is removed later.
  ScopedTempDir();
  ~ScopedTempDir();

  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  // Returns the absolute directory path, without a trailing slash.
  const std::string& path() const { return path_; }

  // Returns path() + "/" + name. Never fails; the entry need not exist.
  std::string operator/(std::string_view name) const;

 private:
  std::string path_;
};

// Writes `bytes` to `path`, replacing any existing file. Fails the current
// test when the file cannot be written.
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
void WriteFile(const std::string& path, std::string_view bytes);

// Returns the whole content of `path`. Fails the current test and returns an
// empty vector when the file is missing or unreadable.
std::vector<std::uint8_t> ReadFile(const std::string& path);

// Returns ReadFile(path) as a string, for text outputs. Same failure rule.
std::string ReadTextFile(const std::string& path);

// Returns true when anything exists at `path`, including a dangling symbolic
// link; false otherwise or when the path cannot be examined.
bool Exists(const std::string& path);

// Returns the names of the entries in `dir`, sorted, without "." and "..".
// Fails the current test and returns an empty list when `dir` cannot be read.
std::vector<std::string> ListDir(const std::string& dir);

}  // namespace kiss::testing

#endif  // KISS_TESTS_SUPPORT_TEMP_DIR_H_
