/*
 * Creates scratch directories for tests and reads, writes and lists files by whole path. A
 * ScopedTempDir makes its directory on construction and keeps the name in path_, which operator/
 * extends and the destructor uses for removal. Failures in setup and in the read, write and list
 * helpers are recorded with ADD_FAILURE, which lets the calling test go on, so callers then get an
 * empty result.
 */
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#ifdef _WIN32
#include <direct.h>
#include <process.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace kiss::testing {

#ifdef _WIN32
// Windows has no mkdtemp: names are tried until one is new. The system's
// temporary folder is the base, as TMPDIR would name a Unix path.
char* mkdtemp(char* pattern) {
  const std::size_t length = std::strlen(pattern);
  if (length < 6) return nullptr;
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    // Overwrites the last six characters and the terminator. Process 1234 with the counter at 0
    // gives 9772046 % 1000000, so the suffix is 772046, and the next try uses 772047. The static
    // counter keeps advancing across calls.
    std::snprintf(pattern + length - 6, 7, "%06u", (static_cast<unsigned>(_getpid()) * 7919u + counter++) % 1000000u);
    if (_mkdir(pattern) == 0) return pattern;
    // Only a name already taken is worth another try; a missing parent, say, would fail for every
    // suffix.
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}
#endif

ScopedTempDir::ScopedTempDir() {
#ifdef _WIN32
  std::error_code noTemp;
  const std::string systemTemp = std::filesystem::temp_directory_path(noTemp).string();
  const char* base = systemTemp.c_str();
#else
  const char* base = std::getenv("TMPDIR");
#endif
  std::string pattern = (base != nullptr && *base != '\0') ? base : "/tmp";
  while (pattern.size() > 1 && pattern.back() == '/') pattern.pop_back();
  pattern += "/kiss-test-XXXXXX";
  // mkdtemp writes the chosen name into its argument, so it needs a mutable, terminated copy;
  // pattern stays intact for the failure message.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    ADD_FAILURE() << "cannot create a scratch directory from " << pattern << ": " << std::strerror(errno);
    return;
  }
  std::error_code error;
  // A relative TMPDIR would otherwise stop naming this directory once the working directory
  // changes.
  const std::filesystem::path absolute = std::filesystem::absolute(buffer.data(), error);
  path_ = error ? std::string(buffer.data()) : absolute.string();
}

ScopedTempDir::~ScopedTempDir() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ScopedTempDir::operator/(std::string_view name) const {
  std::string joined = path_;
  joined += '/';
  joined += name;
  return joined;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) {
    ADD_FAILURE() << "cannot open " << path << " for writing";
    return;
  }
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes buffered bytes, so a late write error, such as a full disk, shows in the
  // stream state tested next.
  file.close();
  if (!file) ADD_FAILURE() << "cannot write " << path;
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    ADD_FAILURE() << "cannot open " << path << " for reading";
    return {};
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) {
    ADD_FAILURE() << "cannot read " << path;
    return {};
  }
  return bytes;
}

std::string ReadTextFile(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

bool Exists(const std::string& path) {
  std::error_code error;
  // symlink_status looks at the link itself, not its target.
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

std::vector<std::string> ListDir(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code error;
  std::filesystem::directory_iterator it(dir, error);
  if (error) {
    ADD_FAILURE() << "cannot list " << dir << ": " << error.message();
    return {};
  }
  for (const std::filesystem::directory_iterator end; it != end;) {
    names.push_back(it->path().filename().string());
    // The error_code overload reports a failed step instead of throwing; the names gathered so far
    // are then discarded below.
    it.increment(error);
    if (error) break;
  }
  if (error) {
    ADD_FAILURE() << "cannot list " << dir << ": " << error.message();
    return {};
  }
  // Directory iteration order is unspecified, so sorting makes two listings comparable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace kiss::testing
