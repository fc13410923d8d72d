#include "common/host_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "common/dir_search_listing.h"
#include "common/file_names.h"
#include "common/host_file_posix.h"

namespace kiss {

// How this host's openings make streams of the descriptors they open.
struct FileAccess {
  // Wraps a descriptor just opened (or -1) in a stream when it is a regular
  // file, and puts its size in `size` where given; otherwise closes it and
  // returns null.
  static std::unique_ptr<File> FromRegularFile(int fd, File::Mode mode, std::int64_t* size = nullptr) {
    if (fd < 0) return nullptr;
    // What was opened may not be what the name held when it was looked at.
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      ::close(fd);
      return nullptr;
    }
    if (size != nullptr) *size = static_cast<std::int64_t>(info.st_size);
    // O_NONBLOCK means nothing to a regular file, so it can stay.
    return File::FromDescriptor(fd, mode);
  }
};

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
  const std::shared_ptr<const std::vector<std::string>> names = DirectoryNames(directory);
  for (const std::string& entry : *names) {
    if (EqualsIgnoringCase(entry, component) && entry != component && IsKind(directory + entry, kind)) return entry;
  }
  return {};
}

// Joins `components` into a host path, each looked up in the directory the
// ones before it make: directories, and an ordinary file for the last one
// unless `endsInDirectory`. Components are looked up as far as they exist;
// the rest, and empty, "." and ".." components, are kept as given.
std::string LookUpComponents(const std::vector<std::string>& components, bool absolute, bool endsInDirectory) {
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

namespace {

// The signals that end a run: while a hidden file is created or put in
// place they wait, so that their handler finds every hidden file listed.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t ending;
    sigemptyset(&ending);
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, number);
    sigprocmask(SIG_BLOCK, &ending, &before_);
  }
  ~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// The hidden files of the open kReplace streams, as paths ready for
// unlink(): a run holds one or two at a time.
struct HiddenFile {
  volatile sig_atomic_t listed;
  char path[PATH_MAX];
};
HiddenFile hiddenFiles[8];

// Lists `path`; returns its place, or -1 when it cannot be listed.
int ListHiddenFile(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (std::size_t i = 0; i < std::size(hiddenFiles); ++i) {
    if (hiddenFiles[i].listed) continue;
    std::memcpy(hiddenFiles[i].path, path.c_str(), path.size() + 1);
    hiddenFiles[i].listed = 1;
    return static_cast<int>(i);
  }
  return -1;
}

void UnlistHiddenFile(int& slot) {
  if (slot >= 0) hiddenFiles[slot].listed = 0;
  slot = -1;
}

}  // namespace

void RemoveHiddenFilesNow() {
  for (HiddenFile& file : hiddenFiles) {
    if (file.listed) ::unlink(file.path);
  }
}

namespace {

// The file a kReplace stream puts in place: `path`, and through a symbolic
// link the file it points to, which is what writing through the link would
// change. Empty when the name is taken by something that is not a regular
// file (a link that leads nowhere among them), or by a file this user may
// not open for writing. `mode` gets the permissions the new file is to
// have; `existing` a descriptor open for writing on the file it replaces,
// or -1 when there is none, and `old` that file's status.
std::string ReplacementTarget(const std::string& path, mode_t& mode, int& existing, struct stat& old) {
  existing = -1;
  std::string target = path;
  if (target.empty()) return {};
  const mode_t mask = ::umask(0);
  ::umask(mask);
  mode = 0666 & ~mask;
  if (::stat(target.c_str(), &old) == 0) {
    if (!S_ISREG(old.st_mode)) return {};
    // The rename would replace a file that this user could not change by
    // writing to it, a read-only one among them: refused, as a plain
    // create would be.
    existing = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (existing < 0) return {};
    mode = old.st_mode & 07777;
    if (char* real = ::realpath(target.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  } else if (struct stat link; ::lstat(target.c_str(), &link) == 0) {
    // A link that leads nowhere is no ordinary file: it is left as it is,
    // as a directory of the name would be.
    return {};
  }
  return target;
}

}  // namespace

bool File::PutInPlace() {
  const std::size_t length = memory_.size();
  // Where the disk (or a size limit) has no room for the new bytes, the
  // reservation says so before any old byte has changed.
  const int refusal = length > 0 ? ::posix_fallocate(fd_, 0, static_cast<off_t>(length)) : 0;
  if (refusal == EOPNOTSUPP || refusal == ENOSYS || refusal == EINVAL || refusal == EBADF) {
    // A file system that reserves nothing (the library's stand-in needs to
    // read the file) still takes the new length, within any size limit.
    struct stat info;
    if (::fstat(fd_, &info) != 0) return false;
    if (static_cast<std::uint64_t>(info.st_size) < length && ::ftruncate(fd_, static_cast<off_t>(length)) != 0) {
      return false;
    }
  } else if (refusal != 0) {
    return false;
  }
  std::size_t done = 0;
  if (!TransferAt(memory_.data(), length, 0, true, done) || done != length ||
      ::ftruncate(fd_, static_cast<off_t>(length)) != 0) {
    oldContentsLost_ = true;
    return false;
  }
  return true;
}

std::unique_ptr<File> File::OpenReplacement(const std::string& path, Mode replaceMode) {
  mode_t mode = 0;
  int existing = -1;
  struct stat old;
  const std::string target = ReplacementTarget(path, mode, existing, old);
  if (target.empty()) return nullptr;
  const bool inPlaceAllowed = existing >= 0 && replaceMode != Mode::kReplaceWhole;
  // A file with other names keeps them only when it is written in place: a
  // new file would take this name alone.
  if (inPlaceAllowed && old.st_nlink > 1) return WriteInPlace(existing);
  const std::size_t slash = target.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  // Hidden, so that no search ever finds a half-written file; listed as
  // soon as it exists, so that a signal that ends the run removes it.
  const EndingSignalsHeld held;
  std::string temporary = directory + "." + base + ".XXXXXX";
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0 && errno == ENAMETOOLONG) {
    // A name too long for the directory once the dot and the suffix are
    // added: a short hidden name serves as well.
    temporary = directory + ".kiss.XXXXXX";
    fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  }
  if (fd < 0) {
    const bool directoryRefused = errno == EACCES || errno == EPERM;
    // A directory that takes no new entry still lets a writable file in it
    // be written in place, without the safety of the hidden copy. Any other
    // failure (a full disk) would fail the write as well: the old file stays.
    if (inPlaceAllowed && directoryRefused) return WriteInPlace(existing);
    if (existing >= 0) ::close(existing);
    return nullptr;
  }
  // The new file takes the old one's owner and group, then its permissions
  // (a change of owner clears the set-ID bits). Where this user cannot give
  // it the old owner, as with another user's writable file, the old file is
  // written in place and stays its owner's.
  if (existing >= 0 && ::fchown(fd, old.st_uid, old.st_gid) != 0 && inPlaceAllowed) {
    ::close(fd);
    ::unlink(temporary.c_str());
    return WriteInPlace(existing);
  }
  if (existing >= 0) ::close(existing);
  std::unique_ptr<File> file;
  if (::fchmod(fd, mode) == 0) {
    file = FromDescriptor(fd, Mode::kReplace);
  } else {
    ::close(fd);
  }
  if (!file) {
    ::unlink(temporary.c_str());
    return nullptr;
  }
  file->replacePath_ = target;
  file->temporaryPath_ = temporary;
  file->hiddenSlot_ = ListHiddenFile(temporary);
  return file;
}

std::unique_ptr<File> File::Open(std::string_view name, Mode mode) {
  CallOpenHook(name);
  if (mode == Mode::kReplace || mode == Mode::kReplaceWhole) {
    return OpenReplacement(ResolveHostPath(name), mode);
  }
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
  if (mode == Mode::kReplace || mode == Mode::kReplaceWhole) return OpenReplacement(path, mode);
  int flags = O_RDONLY;
  if (mode == Mode::kCreate) {
    flags = O_WRONLY | O_CREAT | O_TRUNC;
  } else if (mode == Mode::kCreateReadWrite) {
    flags = O_RDWR | O_CREAT | O_TRUNC;
  }
  // O_NONBLOCK keeps a FIFO from blocking the open; it is refused below.
  std::unique_ptr<File> file =
      FileAccess::FromRegularFile(::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666), mode);
  if (file && mode != Mode::kRead) NoteEntryCreated(path);
  return file;
}

std::unique_ptr<File> OpenInDirectory(int directoryFd, const std::string& name, std::int64_t& size) {
  return FileAccess::FromRegularFile(::openat(directoryFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC),
                                     File::Mode::kRead, &size);
}

std::unique_ptr<File> File::OpenStandardOutput() {
  const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  std::unique_ptr<File> file = FromDescriptor(fd, Mode::kCreate);
  // Standard output may be a pipe, or a file already written to or opened
  // for appending: its bytes go where the descriptor stands.
  file->positioned_ = false;
  return file;
}

std::unique_ptr<File> File::OpenStandardOutputText() { return OpenStandardOutput(); }

bool File::TransferAt(std::uint8_t* bytes, std::size_t count, std::uint64_t offset, bool writing, std::size_t& done) {
  done = 0;
  while (done < count) {
    const auto at = static_cast<off_t>(offset + done);
    const ssize_t n = writing ? (positioned_ ? ::pwrite(fd_, bytes + done, count - done, at)
                                             : ::write(fd_, bytes + done, count - done))
                              : ::pread(fd_, bytes + done, count - done, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return !writing;  // the end of the file, or a write that went nowhere
    done += static_cast<std::size_t>(n);
  }
  return true;
}

long long File::ReadOnceAt(std::uint8_t* bytes, std::size_t count, std::uint64_t offset) {
  for (;;) {
    const ssize_t n = ::pread(fd_, bytes, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

bool File::CloseDescriptor(int fd) { return ::close(fd) == 0; }

bool File::FinishReplacement(bool written) {
  const EndingSignalsHeld held;
  bool ok = written && ::rename(temporaryPath_.c_str(), replacePath_.c_str()) == 0;
  if (ok) NoteEntryCreated(replacePath_);
  if (!ok) ::unlink(temporaryPath_.c_str());
  UnlistHiddenFile(hiddenSlot_);
  return ok;
}

bool RemoveFile(std::string_view name) {
  const std::string path = ResolveHostPath(name);
  if (::unlink(path.c_str()) != 0) return false;
  NoteEntryRemoved(path);
  return true;
}

EntryKind KindOfEntry(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? EntryKind::kMissing : EntryKind::kUnknown;
  }
  if (S_ISREG(info.st_mode)) return EntryKind::kRegularFile;
  return S_ISDIR(info.st_mode) ? EntryKind::kDirectory : EntryKind::kOther;
}

bool SameEntry(const std::string& first, const std::string& second) {
  struct stat one;
  struct stat other;
  if (::stat(first.c_str(), &one) != 0 || ::stat(second.c_str(), &other) != 0) return false;
  for (const mode_t mode : {one.st_mode, other.st_mode}) {
    if (!S_ISREG(mode) && !S_ISDIR(mode)) return false;
  }
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

bool RegularFileSize(const std::string& path, std::uint64_t& size) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  size = static_cast<std::uint64_t>(info.st_size);
  return true;
}

namespace {

// The directory `path` as the kept listings name their entries: without
// the separators it may end in.
std::string DirectoryEntry(const std::string& path) {
  const std::size_t end = path.find_last_not_of('/');
  return end == std::string::npos ? path : path.substr(0, end + 1);
}

}  // namespace

bool MakeDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) != 0) return false;
  NoteEntryCreated(DirectoryEntry(path));
  return true;
}

bool RemoveEmptyDirectory(const std::string& path) {
  if (::rmdir(path.c_str()) != 0) return false;
  NoteEntryRemoved(DirectoryEntry(path));
  return true;
}

const char kHostSeparator = '/';

bool IsHostSeparator(char c) { return c == '/'; }

std::size_t HostRootNameLength(std::string_view) { return 0; }

}  // namespace kiss
