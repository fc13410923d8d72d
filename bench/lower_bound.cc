// bench_bound: the cheapest honest work that each benchmarked program has to
// do, run through the same runner so that process start-up counts on both
// sides.
//
//   bench_bound [--block BYTES] read-twice PATH
//       opens PATH, reads it sequentially to the end, closes it, and does it
//       all again: the converter reads the picture's pixel data twice.
//   bench_bound [--block BYTES] read-once PATH
//       the same, once: the converter reads every row of the picture in its
//       scan, and only the box's rows again.
//   bench_bound [--block BYTES] whole-job PATH STORE_BYTES CELL_BYTES
//       the converter's whole I/O and nothing else: reads the pixel data of
//       the BMP at PATH twice, writes STORE_BYTES to a new scratch file
//       BOUND.TMP beside it, reads them back, writes CELL_BYTES to BOUND.CEL
//       (replacing it) and removes the scratch file. No pixel is looked at.
//   bench_bound walk DIR
//       opens every entry of DIR whose name does not begin with '.', reads
//       its first 32 bytes and closes it: what the inspector must do at
//       least for every match.
//
// Every read and write moves one block (default kDefaultBlock) between the
// page cache and one buffer that starts on a page boundary: the kernel's copy
// from a page-aligned file position into a buffer 16 bytes past a page
// boundary (where malloc puts a large block) ran 4x slower here. With that
// buffer, bench/run.sh --blocks found every size from 64 KiB to 1 MiB within
// a few per cent of the others on the largest pictures; 128 KiB is cat's.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kDefaultBlock = 128 * 1024;
constexpr off_t kPixelOffsetField = 10;  // bfOffBits, little-endian 32-bit
constexpr std::align_val_t kPageAlignment{4096};

// One block of memory on a page boundary.
class Buffer {
 public:
  explicit Buffer(std::size_t size) : data_(new (kPageAlignment) unsigned char[size]), size_(size) {}
  unsigned char* data() const { return data_.get(); }
  std::size_t size() const { return size_; }

 private:
  struct Free {
    void operator()(unsigned char* p) const { ::operator delete[](p, kPageAlignment); }
  };
  std::unique_ptr<unsigned char[], Free> data_;
  std::size_t size_;
};

// A file descriptor that closes itself.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Reads from the file's current position to its end, one block a call.
// Returns the bytes read, or -1 on a read error.
long long ReadToEnd(int fd, const Buffer& buffer) {
  long long total = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0) return -1;
    if (got == 0) return total;
    total += got;
  }
}

// Writes `bytes` bytes from the buffer, one block a call.
bool WriteBytes(int fd, const Buffer& buffer, long long bytes) {
  while (bytes > 0) {
    const std::size_t chunk =
        bytes < static_cast<long long>(buffer.size()) ? static_cast<std::size_t>(bytes) : buffer.size();
    const ssize_t put = ::write(fd, buffer.data(), chunk);
    if (put <= 0) return false;
    bytes -= put;
  }
  return true;
}

int Fail(const std::string& what) {
  std::perror(what.c_str());
  return 1;
}

int ReadWhole(const char* path, std::size_t block, int passes) {
  const Buffer buffer(block);
  for (int pass = 0; pass < passes; ++pass) {
    Fd file(::open(path, O_RDONLY | O_CLOEXEC));
    if (!file.ok() || ReadToEnd(file.get(), buffer) < 0) return Fail(path);
  }
  return 0;
}

// The directory part of `path` with its slash, or "" for a bare name.
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

int WholeJob(const std::string& path, long long storeBytes, long long cellBytes, std::size_t block) {
  const Buffer buffer(block);
  Fd source(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  unsigned char field[4];
  if (!source.ok() || ::pread(source.get(), field, sizeof field, kPixelOffsetField) != sizeof field) {
    return Fail(path);
  }
  const off_t pixelOffset = static_cast<off_t>(std::uint32_t{field[0]} | std::uint32_t{field[1]} << 8 |
                                               std::uint32_t{field[2]} << 16 | std::uint32_t{field[3]} << 24);
  for (int pass = 0; pass < 2; ++pass) {
    if (::lseek(source.get(), pixelOffset, SEEK_SET) < 0 || ReadToEnd(source.get(), buffer) < 0) return Fail(path);
  }
  source.Close();

  const std::string directory = DirectoryOf(path);
  const std::string storePath = directory + "BOUND.TMP";
  const std::string cellPath = directory + "BOUND.CEL";
  Fd store(::open(storePath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!store.ok() || !WriteBytes(store.get(), buffer, storeBytes)) return Fail(storePath);
  if (::lseek(store.get(), 0, SEEK_SET) < 0 || ReadToEnd(store.get(), buffer) != storeBytes) return Fail(storePath);
  Fd cell(::open(cellPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!cell.ok() || !WriteBytes(cell.get(), buffer, cellBytes) || !cell.Close()) return Fail(cellPath);
  store.Close();
  if (::unlink(storePath.c_str()) != 0) return Fail(storePath);
  return 0;
}

int Walk(const char* directory) {
  DIR* dir = ::opendir(directory);
  if (dir == nullptr) return Fail(directory);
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

bool ParseCount(std::string_view text, long long& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value >= 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: bench_bound [--block BYTES] read-twice|read-once PATH\n"
               "       bench_bound [--block BYTES] whole-job PATH STORE_BYTES CELL_BYTES\n"
               "       bench_bound walk DIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  std::size_t block = kDefaultBlock;
  if (args.size() >= 2 && args[0] == "--block") {
    long long value = 0;
    if (!ParseCount(args[1], value) || value < 1) return Usage();
    block = static_cast<std::size_t>(value);
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.size() == 2 && args[0] == "read-twice") return ReadWhole(argv[argc - 1], block, 2);
  if (args.size() == 2 && args[0] == "read-once") return ReadWhole(argv[argc - 1], block, 1);
  if (args.size() == 4 && args[0] == "whole-job") {
    long long storeBytes = 0;
    long long cellBytes = 0;
    if (!ParseCount(args[2], storeBytes) || !ParseCount(args[3], cellBytes)) return Usage();
    return WholeJob(std::string(args[1]), storeBytes, cellBytes, block);
  }
  if (args.size() == 2 && args[0] == "walk") return Walk(argv[argc - 1]);
  return Usage();
}
