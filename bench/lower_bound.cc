// bench_bound: the cheapest honest work that each benchmarked program has to
// do, run through the same runner so that process start-up counts on both
// sides.
//
//   bench_bound read-twice PATH
//       opens PATH, reads it sequentially to the end, closes it, and does it
//       all again: the converter reads the picture's pixel data twice. The
//       buffer is the file's st_blksize, which is the buffer glibc gives the
//       converter's std::FILE streams.
//   bench_bound walk DIR
//       opens every entry of DIR whose name does not begin with '.', reads
//       its first 32 bytes and closes it: what the inspector must do at
//       least for every match.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Returns the bytes read, or -1 when the file cannot be opened or read.
long long ReadToEnd(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info;
  const std::size_t bufferSize =
      (::fstat(fd, &info) == 0 && info.st_blksize > 0) ? static_cast<std::size_t>(info.st_blksize) : 4096;
  std::vector<unsigned char> buffer(bufferSize);
  long long total = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      ::close(fd);
      return -1;
    }
    if (got == 0) break;
    total += got;
  }
  ::close(fd);
  return total;
}

int ReadTwice(const char* path) {
  for (int pass = 0; pass < 2; ++pass) {
    if (ReadToEnd(path) < 0) {
      std::perror(path);
      return 1;
    }
  }
  return 0;
}

int Walk(const char* directory) {
  DIR* dir = ::opendir(directory);
  if (dir == nullptr) {
    std::perror(directory);
    return 1;
  }
  const std::string prefix = std::string(directory) + "/";
  long files = 0;
  unsigned char header[32];
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string path = prefix + entry->d_name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    if (::read(fd, header, sizeof header) >= 0) ++files;
    ::close(fd);
  }
  ::closedir(dir);
  return files > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "read-twice") return ReadTwice(argv[2]);
  if (argc == 3 && std::string_view(argv[1]) == "walk") return Walk(argv[2]);
  std::fprintf(stderr, "usage: bench_bound read-twice PATH | walk DIR\n");
  return 2;
}
