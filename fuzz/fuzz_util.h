// Helpers shared by the fuzz targets: the scratch directory for the files a
// target writes, whole-file reads and writes, and the check that stops the
// run with a message when an invariant fails.
#ifndef KISS_FUZZ_FUZZ_UTIL_H_
#define KISS_FUZZ_FUZZ_UTIL_H_

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace kiss::fuzz {

// Stops the run (libFuzzer then keeps the input) when `condition` is false.
#define KISS_FUZZ_CHECK(condition, what)                                                                         \
  do {                                                                                                           \
    if (!(condition)) {                                                                                          \
      std::fprintf(stderr, "fuzz invariant failed: %s (%s) at %s:%d\n", (what), #condition, __FILE__, __LINE__); \
      std::abort();                                                                                              \
    }                                                                                                            \
  } while (0)

// The harness's own loops over every pixel need no coverage feedback, and
// without it they cost a fraction of the time.
#if defined(__clang__)
#define KISS_FUZZ_HARNESS_ONLY __attribute__((no_sanitize("coverage")))
#else
#define KISS_FUZZ_HARNESS_ONLY
#endif

// The names the programs build are cut at 80 characters with a directory of
// at most 65, so a scratch directory must stay short enough for a base name
// and an extension to follow it whole.
inline constexpr std::size_t kMaxScratchLength = 60;
inline constexpr std::string_view kScratchPattern = "/kiss_fuzz_XXXXXX";

// Returns the directory for the files of this process: a fresh directory
// made by mkdtemp and removed again at exit, inside $KISS_FUZZ_SCRATCH
// (created when missing) when that is set and short enough, otherwise in
// /tmp. Each process has its own, so the workers of a parallel run never
// touch each other's files. Stops the run when none can be had.
inline const std::string& ScratchDir() {
  static const std::string dir = [] {
    std::string parent = "/tmp";
    const char* given = std::getenv("KISS_FUZZ_SCRATCH");
    if (given != nullptr && *given != '\0') {
      std::string path = std::filesystem::absolute(given).lexically_normal().string();
      while (path.size() > 1 && path.back() == '/') path.pop_back();
      std::error_code error;
      std::filesystem::create_directories(path, error);
      if (path.size() + kScratchPattern.size() <= kMaxScratchLength && std::filesystem::is_directory(path)) {
        parent = path;
      } else {
        std::fprintf(stderr, "KISS_FUZZ_SCRATCH unusable or longer than %zu characters: %s\n",
                     kMaxScratchLength - kScratchPattern.size(), path.c_str());
      }
    }
    // Lives until the exit handler has run.
    static std::string pattern;
    pattern = parent + std::string(kScratchPattern);
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    std::atexit([] {
      std::error_code error;
      std::filesystem::remove_all(pattern, error);
    });
    return pattern;
  }();
  return dir;
}

// ScratchDir() as the programs are to be given it: relative to the current
// directory and starting with "./", since a name that starts with '/' or
// '-' is an option on their command lines. Stops the run when it is too long
// for the programs' name rules.
inline const std::string& ProgramScratchDir() {
  static const std::string dir = [] {
    std::error_code error;
    const std::string relative =
        "./" + std::filesystem::relative(ScratchDir(), std::filesystem::current_path(), error).string();
    if (error || relative.size() > kMaxScratchLength) {
      std::fprintf(stderr, "scratch directory too far from the current directory: %s\n", relative.c_str());
      std::abort();
    }
    return relative;
  }();
  return dir;
}

inline void WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  KISS_FUZZ_CHECK(out.good(), "the input could not be written to the scratch directory");
}

// The whole file `name` (relative to the directory open as `dirFd`, or
// AT_FDCWD), or nothing when it does not exist (or is no regular file).
// Plain system calls: the targets read every file they check after each run.
inline std::optional<std::vector<std::uint8_t>> ReadWholeFileAt(int dirFd, const char* name) {
  const int fd = ::openat(dirFd, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  ::close(fd);
  KISS_FUZZ_CHECK(done == bytes.size(), "a file in the scratch directory could not be read whole");
  return bytes;
}

inline std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
  return ReadWholeFileAt(AT_FDCWD, path.c_str());
}

// The regular files of `dir` by name, with their contents (a symbolic link
// with those of the file it names). Read through one open directory, as the
// targets that run a program in the scratch directory list it on every input.
inline std::map<std::string, std::vector<std::uint8_t>> DirectoryFiles(const std::string& dir) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  DIR* stream = ::opendir(dir.c_str());
  if (stream == nullptr) return files;
  while (const dirent* entry = ::readdir(stream)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == ".." || entry->d_type == DT_DIR) continue;
    if (auto bytes = ReadWholeFileAt(::dirfd(stream), entry->d_name)) files.emplace(name, std::move(*bytes));
  }
  ::closedir(stream);
  return files;
}

inline bool EntryExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

// Removes a file, or a directory with all it holds.
inline void RemoveEntry(const std::string& path) {
  std::error_code error;
  std::filesystem::remove_all(path, error);
}

inline void MakeHardLink(const std::string& target, const std::string& link) {
  std::error_code error;
  std::filesystem::create_hard_link(target, link, error);
  KISS_FUZZ_CHECK(!error, "a second name could not be made in the scratch directory");
}

inline void MakeDirectory(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directory(path, error);
  KISS_FUZZ_CHECK(!error, "a directory could not be made in the scratch directory");
}

inline bool EndsWith(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace kiss::fuzz

#endif  // KISS_FUZZ_FUZZ_UTIL_H_
