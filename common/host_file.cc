#include "common/host_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/file_names.h"

namespace kiss {
namespace {

// Splits a DOS-style name at its separators. Empty components (from doubled
// separators) are dropped; `absolute` tells whether the name began with one.
std::vector<std::string> SplitComponents(std::string_view name, bool& absolute) {
  std::vector<std::string> components;
  absolute = false;
  std::string current;
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t length = CharacterLength(name, i);
    if (length == 1 && (name[i] == '\\' || name[i] == '/')) {
      if (i == 0) absolute = true;
      if (!current.empty()) components.push_back(std::move(current));
      current.clear();
    } else {
      current += name.substr(i, length);
    }
    i += length;
  }
  if (!current.empty()) components.push_back(std::move(current));
  return components;
}

// What a component of a name must be for the lookup to take it.
enum class Kind { kDirectory, kOrdinaryFile };

// True when `path` is of `kind`, symbolic links followed.
bool IsKind(const std::string& path, Kind kind) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return false;
  return kind == Kind::kDirectory ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
}

// Finds `component` of `kind` in `directory`: the exact name when it is of
// that kind, else the first entry in directory order of that kind whose name
// differs only in case. Entries of other kinds are passed over, so that a
// directory named like a file hides no file and a file named like a
// directory hides no directory. Returns an empty string when there is none.
std::string FindEntry(const std::string& directory, const std::string& component, Kind kind) {
  if (IsKind(directory + component, kind)) return component;
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return {};
  std::string found;
  while (const dirent* entry = ::readdir(dir)) {
    if (EqualsIgnoringCase(entry->d_name, component) && entry->d_name != component &&
        IsKind(directory + entry->d_name, kind)) {
      found = entry->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

// Joins `components` into a host path, each looked up in the directory the
// ones before it make: directories, and an ordinary file for the last one
// unless `endsInDirectory`. Components are looked up as far as they exist;
// the rest, and empty, "." and ".." components, are kept as given.
std::string LookUpComponents(const std::vector<std::string>& components, bool absolute,
                             bool endsInDirectory) {
  std::string path = absolute ? "/" : "";
  bool resolving = true;
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string& component = components[i];
    const bool last = i + 1 == components.size();
    const Kind kind = last && !endsInDirectory ? Kind::kOrdinaryFile : Kind::kDirectory;
    std::string entry = component;
    if (resolving && !component.empty() && component != "." && component != "..") {
      entry = FindEntry(path, component, kind);
      if (entry.empty()) {
        entry = component;
        resolving = false;  // nothing below a missing directory can exist
      }
    }
    path += entry;
    if (!last) path += '/';
  }
  return path;
}

}  // namespace

std::string ResolveHostPath(std::string_view name) {
  bool absolute = false;
  const std::vector<std::string> components = SplitComponents(name, absolute);
  // A name that ends in a separator names a directory by its last component.
  const bool endsInDirectory = !name.empty() && IsSeparatorAt(name, name.size() - 1);
  return LookUpComponents(components, absolute, endsInDirectory);
}

std::string FindHostPath(const std::string& path) {
  if (path.empty() || IsKind(path, Kind::kOrdinaryFile)) return path;
  const bool absolute = path.front() == '/';
  std::vector<std::string> components;
  std::size_t start = absolute ? 1 : 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    components.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  // A trailing '/' leaves an empty last component: the one before it is a
  // directory, and the '/' stays.
  return LookUpComponents(components, absolute, false);
}

File::File(std::FILE* stream, std::unique_ptr<std::uint8_t[]> memory)
    : stream_(stream), memory_(std::move(memory)) {}

File::~File() {
  if (!closed_ && stream_ != nullptr) std::fclose(stream_);
  if (!closed_ && !temporaryPath_.empty()) ::unlink(temporaryPath_.c_str());
}

namespace {

// The file a kReplace stream puts in place: `path`, and through a symbolic link the file it points to, which is what
// writing through the link would change. Empty when the name is taken by
// something that is not a regular file, or by a file this user may not open
// for writing. `mode` gets the permissions the new file is to have;
// `existing` a descriptor open for writing on the file it replaces, or -1
// when there is none.
std::string ReplacementTarget(const std::string& path, mode_t& mode, int& existing) {
  existing = -1;
  std::string target = path;
  if (target.empty()) return {};
  const mode_t mask = ::umask(0);
  ::umask(mask);
  mode = 0666 & ~mask;
  struct stat info;
  if (::stat(target.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) return {};
    // The rename would replace a file that this user could not change by
    // writing to it, a read-only one among them: refused, as a plain
    // create would be.
    existing = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (existing < 0) return {};
    mode = info.st_mode & 07777;
    if (char* real = ::realpath(target.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  return target;
}

}  // namespace

std::unique_ptr<File> File::OpenReplacement(const std::string& path) {
  mode_t mode = 0;
  int existing = -1;
  const std::string target = ReplacementTarget(path, mode, existing);
  if (target.empty()) return nullptr;
  const std::size_t slash = target.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  // Hidden, so that no search ever finds a half-written file.
  std::string temporary = directory + "." + base + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    const bool directoryRefused = errno == EACCES || errno == EPERM;
    // A directory that takes no new entry still lets a writable file in it
    // be written in place, without the safety of the hidden copy. Any other
    // failure (a full disk) would fail the write as well: the old file stays.
    if (existing < 0 || !directoryRefused || ::ftruncate(existing, 0) != 0) {
      if (existing >= 0) ::close(existing);
      return nullptr;
    }
    return FromDescriptor(existing, "wb", Mode::kCreate);
  }
  if (existing >= 0) ::close(existing);
  std::unique_ptr<File> file;
  if (::fchmod(fd, mode) == 0) {
    file = FromDescriptor(fd, "wb", Mode::kReplace);
  } else {
    ::close(fd);
  }
  if (!file) {
    ::unlink(temporary.c_str());
    return nullptr;
  }
  file->replacePath_ = target;
  file->temporaryPath_ = temporary;
  return file;
}

namespace {
OpenHook openHook = nullptr;
}  // namespace

void SetOpenHookForTesting(OpenHook hook) { openHook = hook; }

std::unique_ptr<File> File::Open(std::string_view name, Mode mode) {
  if (openHook != nullptr) openHook(name);
  if (mode == Mode::kReplace) return OpenReplacement(ResolveHostPath(name));
  // A name without '\\' that opens for reading as it stands is the exact
  // match of every component, which is what the lookup would find first.
  if (mode == Mode::kRead && !name.empty() && name.find('\\') == std::string_view::npos) {
    if (auto file = OpenHostPath(std::string(name), mode)) return file;
  }
  const std::string path = ResolveHostPath(name);
  if (path.empty()) return nullptr;
  return OpenHostPath(path, mode);
}

std::unique_ptr<File> File::OpenHostPath(const std::string& path, Mode mode) {
  if (mode == Mode::kReplace) return OpenReplacement(path);
  int flags = O_RDONLY;
  const char* streamMode = "rb";
  if (mode == Mode::kCreate) {
    flags = O_WRONLY | O_CREAT | O_TRUNC;
    streamMode = "wb";
  } else if (mode == Mode::kCreateReadWrite) {
    flags = O_RDWR | O_CREAT | O_TRUNC;
    streamMode = "w+b";
  }
  // O_NONBLOCK keeps a FIFO from blocking the open; it is refused below.
  return FromRegularFile(::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666), streamMode,
                         mode);
}

std::unique_ptr<File> File::OpenInDirectory(int directoryFd, const std::string& name) {
  return FromRegularFile(::openat(directoryFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC),
                         "rb", Mode::kRead);
}

std::unique_ptr<File> File::FromRegularFile(int fd, const char* streamMode, Mode mode) {
  if (fd < 0) return nullptr;
  // What was opened may not be what the name held when it was looked at.
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  // O_NONBLOCK means nothing to a regular file, so it can stay.
  return FromDescriptor(fd, streamMode, mode);
}

std::unique_ptr<File> File::OpenStandardOutput() {
  const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  return FromDescriptor(fd, "wb", Mode::kCreate);
}

std::unique_ptr<File> File::FromDescriptor(int fd, const char* streamMode, Mode mode) {
  std::FILE* stream = ::fdopen(fd, streamMode);
  if (stream == nullptr) {
    ::close(fd);
    return nullptr;
  }
  std::unique_ptr<File> file(new File(stream, nullptr));
  file->readOnly_ = mode == Mode::kRead;
  // A buffer of our own spares the stream library its own fstat.
  file->buffer_ = std::make_unique<char[]>(kBufferBytes);
  std::setvbuf(stream, file->buffer_.get(), _IOFBF, kBufferBytes);
  return file;
}

std::unique_ptr<File> File::FromMemory(std::span<const std::uint8_t> bytes) {
  // fmemopen wants at least one byte of buffer.
  auto memory = std::make_unique<std::uint8_t[]>(bytes.size() + 1);
  if (!bytes.empty()) std::memcpy(memory.get(), bytes.data(), bytes.size());
  std::FILE* stream = ::fmemopen(memory.get(), bytes.size() + 1, "rb");
  if (stream == nullptr) return nullptr;
  // fmemopen in read mode sees the whole buffer; the extra byte must not be
  // read, so the stream is limited by reading through a size-bounded view.
  std::unique_ptr<File> file(new File(stream, std::move(memory)));
  file->memorySize_ = bytes.size();
  return file;
}

std::size_t File::Read(void* buffer, std::size_t count) {
  if (closed_ || count == 0) return 0;
  if (memory_) {
    const long position = std::ftell(stream_);
    if (position < 0 || static_cast<std::size_t>(position) >= memorySize_) return 0;
    const std::size_t left = memorySize_ - static_cast<std::size_t>(position);
    if (count > left) count = left;
  }
  return std::fread(buffer, 1, count, stream_);
}

int File::ReadByte() {
  std::uint8_t byte;
  return Read(&byte, 1) == 1 ? byte : kEndOfFile;
}

bool File::Write(const void* buffer, std::size_t count) {
  if (closed_ || memory_) return false;
  if (count == 0) return !writeFailed_;
  if (std::fwrite(buffer, 1, count, stream_) != count) {
    writeFailed_ = true;
    return false;
  }
  return true;
}

bool File::WriteByte(std::uint8_t byte) { return Write(&byte, 1); }

bool File::Seek(std::uint32_t position) {
  if (closed_) return false;
  // A disk file may stand past its end, where every read finds nothing. An
  // in-memory stream refuses such a seek and would keep its old position,
  // so it goes to its end instead and reads alike.
  std::uint64_t target = position;
  if (memory_ && target > memorySize_) target = memorySize_;
  return std::fseek(stream_, static_cast<long>(target), SEEK_SET) == 0;
}

bool File::Close() {
  if (closed_) return closeResult_;
  closed_ = true;
  bool ok = !writeFailed_;
  if (!readOnly_ && std::fflush(stream_) != 0) ok = false;
  if (std::ferror(stream_)) ok = false;
  if (std::fclose(stream_) != 0) ok = false;
  stream_ = nullptr;
  if (!temporaryPath_.empty()) {
    if (ok && ::rename(temporaryPath_.c_str(), replacePath_.c_str()) != 0) ok = false;
    if (!ok) ::unlink(temporaryPath_.c_str());
  }
  closeResult_ = ok;
  return ok;
}

bool RemoveFile(std::string_view name) {
  return ::unlink(ResolveHostPath(name).c_str()) == 0;
}

}  // namespace kiss
