/*
 * Gives the fuzz targets one scratch directory per process, whole-file reads and writes, and a
 * comparison of what a directory held before and after a run. The scratch path is made on first
 * use and kept in a function-local static, and the relative form is derived from it once. Trouble
 * that would spoil a run ends in an abort, while a file or directory that cannot be opened for
 * reading comes back as nothing or as an empty result.
 */
#include "fuzz/fuzz_util.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace kiss::fuzz {
namespace {

// The names the programs build are cut at 80 characters with a directory of
// at most 65, so a scratch directory must stay short enough for a base name
// and an extension to follow it whole.
constexpr std::size_t kMaxScratchLength = 60;
// These 17 characters leave 43 for the parent directory; mkdtemp swaps the six X's for others, so
// the length stays the same.
constexpr std::string_view kScratchPattern = "/kiss_fuzz_XXXXXX";

// $KISS_FUZZ_SCRATCH, made absolute and created, when it is set and short
// enough; else /tmp.
std::string ScratchParent() {
  const char* given = std::getenv("KISS_FUZZ_SCRATCH");
  if (given == nullptr || *given == '\0') return "/tmp";
  // An absolute path stays valid when a target changes directory for a run. Normalising can leave
  // a trailing slash, which the loop below drops because the pattern brings its own.
  std::string path = std::filesystem::absolute(given).lexically_normal().string();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::error_code error;
  // The error is not looked at, since the is_directory test below decides.
  std::filesystem::create_directories(path, error);
  if (path.size() + kScratchPattern.size() <= kMaxScratchLength && std::filesystem::is_directory(path)) return path;
  std::fprintf(stderr, "KISS_FUZZ_SCRATCH unusable or longer than %zu characters: %s\n",
               kMaxScratchLength - kScratchPattern.size(), path.c_str());
  return "/tmp";
}

std::string MakeScratchDir() {
  // Lives until the exit handler has run.
  static std::string pattern;
  pattern = ScratchParent() + std::string(kScratchPattern);
  // mkdtemp writes the final name into `pattern` itself, so the exit handler and the return value
  // both see the real path.
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  // An abort skips exit handlers, so after a failed check the directory and its files stay on
  // disk.
  std::atexit([] {
    std::error_code error;
    std::filesystem::remove_all(pattern, error);
  });
  return pattern;
}

std::string MakeProgramScratchDir() {
  std::error_code error;
  // From /tmp this gives "./kiss_fuzz_" and six characters; from a deep directory each "../" adds
  // three, hence the second length test.
  const std::string relative =
      "./" + std::filesystem::relative(ScratchDir(), std::filesystem::current_path(), error).string();
  if (error || relative.size() > kMaxScratchLength) {
    std::fprintf(stderr, "scratch directory too far from the current directory: %s\n", relative.c_str());
    std::abort();
  }
  return relative;
}

}  // namespace

void FailCheck(const char* what, const char* condition, const char* file, int line) {
  std::fprintf(stderr, "fuzz invariant failed: %s (%s) at %s:%d\n", what, condition, file, line);
  std::abort();
}

bool Verbose() {
  // Only the variable's presence counts, so "0" also turns it on.
  static const bool verbose = std::getenv("KISS_FUZZ_VERBOSE") != nullptr;
  return verbose;
}

const std::string& ScratchDir() {
  static const std::string dir = MakeScratchDir();
  return dir;
}

const std::string& ProgramScratchDir() {
  // Fixed against the current directory of the first call, so the result names the scratch
  // directory only from there.
  static const std::string dir = MakeProgramScratchDir();
  return dir;
}

void WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a late write error shows in the check only after it.
  out.close();
  KISS_FUZZ_CHECK(out.good(), "the input could not be written to the scratch directory");
}

std::optional<std::vector<std::uint8_t>> ReadWholeFileAt(int dirFd, const char* name) {
  const int fd = ::openat(dirFd, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat status;
  // Tests the opened file, so a symbolic link is judged by its target.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size));
  std::size_t done = 0;
  // A read may return less than asked. An empty file skips the loop and yields an empty vector,
  // not nullopt.
  while (done < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  ::close(fd);
  KISS_FUZZ_CHECK(done == bytes.size(), "a file in the scratch directory could not be read whole");
  return bytes;
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
  return ReadWholeFileAt(AT_FDCWD, path.c_str());
}

DirectoryContents DirectoryFiles(const std::string& dir) {
  DirectoryContents files;
  DIR* stream = ::opendir(dir.c_str());
  if (stream == nullptr) return files;
  while (const dirent* entry = ::readdir(stream)) {
    const std::string_view name = entry->d_name;
    // Only a shortcut: directories whose d_type says otherwise are dropped by the regular-file
    // test in ReadWholeFileAt.
    if (name == "." || name == ".." || entry->d_type == DT_DIR) continue;
    if (auto bytes = ReadWholeFileAt(::dirfd(stream), entry->d_name)) files.emplace(name, std::move(*bytes));
  }
  ::closedir(stream);
  return files;
}

std::vector<std::string> ChangedFiles(const DirectoryContents& before, const DirectoryContents& after) {
  std::vector<std::string> changed;
  // With a and b before, and a altered, b and c after, this gives a and c, in the map's name
  // order.
  for (const auto& [name, bytes] : after) {
    const auto old = before.find(name);
    if (old == before.end() || old->second != bytes) changed.push_back(name);
  }
  for (const auto& [name, bytes] : before) KISS_FUZZ_CHECK(after.count(name) == 1, "a file went away");
  return changed;
}

std::vector<std::string> DirectoryEntries(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

bool EntryExists(const std::string& path) {
  std::error_code error;
  // Does not follow links, so a dangling one exists; a failure other than "not found" also counts
  // as existing.
  return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

void RemoveEntry(const std::string& path) {
  std::error_code error;
  std::filesystem::remove_all(path, error);
}

void MakeHardLink(const std::string& target, const std::string& link) {
  std::error_code error;
  std::filesystem::create_hard_link(target, link, error);
  KISS_FUZZ_CHECK(!error, "a second name could not be made in the scratch directory");
}

void MakeSymbolicLink(const std::string& target, const std::string& link) {
  std::error_code error;
  std::filesystem::create_symlink(target, link, error);
  KISS_FUZZ_CHECK(!error, "a link could not be made in the scratch directory");
}

void MakeDirectory(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directory(path, error);
  KISS_FUZZ_CHECK(!error, "a directory could not be made in the scratch directory");
}

bool StartsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

bool EndsWith(std::string_view text, std::string_view end) {
  // The size test must come first, or the subtraction would wrap around and substr would throw.
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::span<const std::uint8_t> AsBytes(std::string_view text) {
  // Only a view: the text must outlive it.
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string_view AsText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace kiss::fuzz
