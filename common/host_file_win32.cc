// The host layer's files on Windows: what is the system's own beside the
// shared host_file.cc. The directory search opens its matches by path.
//
// Names are the bytes of the ANSI code page, as they were on DOS, and go to
// the file system through the A functions unchanged: drive letters and
// absolute paths mean what they say, both '\' and '/' separate directories,
// and the file system finds every component without regard to case by
// itself. Every file is opened in binary mode.
#include "common/host_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace kiss {
namespace {

// Opens `path` with CreateFileA and refuses what is not an ordinary disk
// file: a directory, a device such as CON or NUL, a pipe. Returns
// INVALID_HANDLE_VALUE on failure.
HANDLE OpenOrdinaryFile(const std::string& path, DWORD access, DWORD disposition, DWORD attributes) {
  const HANDLE handle = ::CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, disposition, attributes, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return handle;
  BY_HANDLE_FILE_INFORMATION info;
  if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    ::CloseHandle(handle);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

// A C runtime descriptor that owns `handle`, or -1 (the handle closed) on
// failure.
int DescriptorOf(HANDLE handle, int flags) {
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (fd < 0) ::CloseHandle(handle);
  return fd;
}

// The directory part of `path`, up to and including its last separator
// (a drive's colon counts as one), or empty.
std::string DirectoryOf(const std::string& path) {
  const std::size_t end = path.find_last_of("\\/:");
  return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

// `path` with every component that exists spelt as the directory stores it:
// the file system finds a name in any case, and what a program derives from
// it (a name beside it, a report) then has the stored spelling, as on POSIX.
// Separators, a drive and the components that do not exist stay as given.
std::string StoredSpelling(std::string_view path) {
  std::string result;
  std::size_t start = LongPathPrefixLength(path);
  if (path.size() >= start + 2 && path[start + 1] == ':') start += 2;
  result.assign(path.substr(0, start));
  bool resolving = true;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = path.size();
    std::string component(path.substr(start, end - start));
    if (resolving && !component.empty() && component != "." && component != ".." &&
        component.find_first_of("*?") == std::string::npos) {
      WIN32_FIND_DATAA entry;
      const HANDLE search = ::FindFirstFileA((result + component).c_str(), &entry);
      if (search != INVALID_HANDLE_VALUE) {
        component = entry.cFileName;
        ::FindClose(search);
      } else {
        resolving = false;  // nothing below a missing entry can exist
      }
    }
    result += component;
    if (end < path.size()) result += path[end];
    start = end + 1;
  }
  return result;
}

}  // namespace

std::string ResolveHostPath(std::string_view name) { return StoredSpelling(name); }

std::string FindHostPath(const std::string& path) { return StoredSpelling(path); }

namespace {

// The hidden files of the open kReplace streams, as paths ready for
// DeleteFileA(), which the console control handler calls from a thread of
// its own: a run holds one or two at a time.
struct HiddenFile {
  std::atomic<bool> listed;
  char path[1024];
};
HiddenFile hiddenFiles[8];

// Lists `path`; returns its place, or -1 when it cannot be listed.
int ListHiddenFile(const std::string& path) {
  if (path.size() >= sizeof hiddenFiles[0].path) return -1;
  for (std::size_t i = 0; i < std::size(hiddenFiles); ++i) {
    if (hiddenFiles[i].listed) continue;
    std::memcpy(hiddenFiles[i].path, path.c_str(), path.size() + 1);
    hiddenFiles[i].listed = true;
    return static_cast<int>(i);
  }
  return -1;
}

void UnlistHiddenFile(int& slot) {
  if (slot >= 0) hiddenFiles[slot].listed = false;
  slot = -1;
}

}  // namespace

void RemoveHiddenFilesNow() {
  // The stream's own handle lets the file be deleted; it goes when the
  // handle is closed, at the latest as the program ends.
  for (HiddenFile& file : hiddenFiles) {
    if (file.listed) ::DeleteFileA(file.path);
  }
}

std::unique_ptr<File> File::OpenReplacement(const std::string& target, Mode replaceMode) {
  if (target.empty()) return nullptr;
  const DWORD attributes = ::GetFileAttributesA(target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  // A directory, or a file this user may not write, is not replaced.
  if (exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) return nullptr;
  // Nor is a link that leads nowhere, or to something that is not an
  // ordinary file.
  if (exists && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    const HANDLE linked = OpenOrdinaryFile(target, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (linked == INVALID_HANDLE_VALUE) return nullptr;
    ::CloseHandle(linked);
  }
  const std::string directory = DirectoryOf(target);
  const std::string base = target.substr(directory.size());
  // Hidden, so that no search ever finds a half-written file.
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::string temporary;
  std::string stem = "." + base;
  for (unsigned attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    const unsigned tag = (static_cast<unsigned>(::GetCurrentProcessId()) * 7919u + attempt) % 1000000u;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%06u", tag);
    temporary = directory + stem + suffix;
    handle = ::CreateFileA(temporary.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (handle != INVALID_HANDLE_VALUE) break;
    const DWORD error = ::GetLastError();
    // A name too long for the directory once the dot and the suffix are
    // added: a short hidden name serves as well.
    if ((error == ERROR_FILENAME_EXCED_RANGE || error == ERROR_INVALID_NAME) && stem != ".kiss") {
      stem = ".kiss";
      continue;
    }
    // A directory that takes no new entry may still let the old file be
    // written in place, without the safety of the hidden copy.
    if (error == ERROR_ACCESS_DENIED && exists && replaceMode == Mode::kReplace) {
      const HANDLE existing = OpenOrdinaryFile(target, GENERIC_WRITE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
      if (existing == INVALID_HANDLE_VALUE) return nullptr;
      const int fd = DescriptorOf(existing, _O_WRONLY);
      return fd < 0 ? nullptr : WriteInPlace(fd);
    }
    if (error != ERROR_FILE_EXISTS) return nullptr;
  }
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  const int fd = DescriptorOf(handle, _O_RDWR);
  if (fd < 0) {
    ::DeleteFileA(temporary.c_str());
    return nullptr;
  }
  std::unique_ptr<File> file = FromDescriptor(fd, Mode::kReplace);
  file->replacePath_ = target;
  file->temporaryPath_ = temporary;
  file->hiddenSlot_ = ListHiddenFile(temporary);
  return file;
}

bool File::PutInPlace() {
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd_));
  const std::size_t length = memory_.size();
  LARGE_INTEGER oldLength;
  if (!::GetFileSizeEx(handle, &oldLength)) return false;
  const auto old = static_cast<std::size_t>(std::min<LONGLONG>(oldLength.QuadPart, static_cast<LONGLONG>(length)));
  const auto setLength = [handle](LONGLONG bytes) {
    LARGE_INTEGER end;
    end.QuadPart = bytes;
    return ::SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(handle);
  };
  // The bytes past the old end are written first, where they take no old
  // byte's place: this reserves the new length, and where the disk has no
  // room for it the file is cut back to its old length, its old bytes as
  // they were.
  std::size_t done = 0;
  if (length > old && (!TransferAt(memory_.data() + old, length - old, old, true, done) || done != length - old)) {
    setLength(oldLength.QuadPart);
    return false;
  }
  if (!TransferAt(memory_.data(), old, 0, true, done) || done != old || !setLength(static_cast<LONGLONG>(length))) {
    oldContentsLost_ = true;
    return false;
  }
  return true;
}

std::unique_ptr<File> File::Open(std::string_view name, Mode mode) {
  CallOpenHook(name);
  // A replacement takes the place of the file the name finds, under that
  // file's own spelling, as on POSIX.
  if (mode == Mode::kReplace || mode == Mode::kReplaceWhole) return OpenReplacement(StoredSpelling(name), mode);
  return OpenHostPath(std::string(name), mode);
}

std::unique_ptr<File> File::OpenHostPath(const std::string& path, Mode mode) {
  if (mode == Mode::kReplace || mode == Mode::kReplaceWhole) return OpenReplacement(path, mode);
  if (path.empty()) return nullptr;
  DWORD access = GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  int flags = _O_RDONLY;
  if (mode == Mode::kCreate) {
    access = GENERIC_READ | GENERIC_WRITE;
    disposition = CREATE_ALWAYS;
    flags = _O_RDWR;
  } else if (mode == Mode::kCreateReadWrite) {
    access = GENERIC_READ | GENERIC_WRITE;
    disposition = CREATE_ALWAYS;
    flags = _O_RDWR;
  }
  const HANDLE handle = OpenOrdinaryFile(path, access, disposition, FILE_ATTRIBUTE_NORMAL);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  const int fd = DescriptorOf(handle, flags);
  if (fd < 0) return nullptr;
  return FromDescriptor(fd, mode);
}

namespace {

// A duplicate of standard output in the C runtime's `textMode` or binary
// mode, written where it stands.
int DuplicateStandardOutput(int textMode) {
  std::fflush(stdout);
  const int fd = ::_dup(::_fileno(stdout));
  if (fd >= 0) ::_setmode(fd, textMode);
  return fd;
}

}  // namespace

std::unique_ptr<File> File::OpenStandardOutput() {
  // The duplicate has a mode of its own: bytes written here are not
  // translated, while standard output itself stays in text mode.
  const int fd = DuplicateStandardOutput(_O_BINARY);
  if (fd < 0) return nullptr;
  std::unique_ptr<File> file = FromDescriptor(fd, Mode::kCreate);
  file->positioned_ = false;
  return file;
}

std::unique_ptr<File> File::OpenStandardOutputText() {
  const int fd = DuplicateStandardOutput(_O_TEXT);
  if (fd < 0) return nullptr;
  std::unique_ptr<File> file = FromDescriptor(fd, Mode::kCreate);
  file->positioned_ = false;
  return file;
}

bool File::TransferAt(std::uint8_t* bytes, std::size_t count, std::uint64_t offset, bool writing, std::size_t& done) {
  done = 0;
  while (done < count) {
    const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(count - done, 1u << 30));
    if (!positioned_) {
      // Through the C runtime, which writes a text-mode descriptor's line
      // feeds as CR LF.
      const int n = ::_write(fd_, bytes + done, chunk);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
      continue;
    }
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd_));
    OVERLAPPED at{};
    const std::uint64_t where = offset + done;
    at.Offset = static_cast<DWORD>(where);
    at.OffsetHigh = static_cast<DWORD>(where >> 32);
    DWORD n = 0;
    const BOOL ok =
        writing ? ::WriteFile(handle, bytes + done, chunk, &n, &at) : ::ReadFile(handle, bytes + done, chunk, &n, &at);
    if (!ok) return !writing && ::GetLastError() == ERROR_HANDLE_EOF;
    if (n == 0) return !writing;  // the end of the file, or a write that went nowhere
    done += n;
  }
  return true;
}

long long File::ReadOnceAt(std::uint8_t* bytes, std::size_t count, std::uint64_t offset) {
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd_));
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD n = 0;
  if (::ReadFile(handle, bytes, static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30)), &n, &at)) return n;
  return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
}

bool File::CloseDescriptor(int fd) { return ::_close(fd) == 0; }

bool File::FinishReplacement(bool written) {
  bool ok = written;
  if (ok) {
    // The new file takes the old one's attributes (archive, hidden or not)
    // and then its name, in one step that happens whole or not at all.
    DWORD attributes = ::GetFileAttributesA(replacePath_.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) attributes = FILE_ATTRIBUTE_NORMAL;
    ok =
        ::SetFileAttributesA(temporaryPath_.c_str(), attributes) &&
        ::MoveFileExA(temporaryPath_.c_str(), replacePath_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  }
  if (!ok) ::DeleteFileA(temporaryPath_.c_str());
  UnlistHiddenFile(hiddenSlot_);
  return ok;
}

bool RemoveFile(std::string_view name) { return ::DeleteFileA(std::string(name).c_str()) != 0; }

namespace {

// What the C library tells of `path`, links followed. Returns false, with
// the reason in errno, when it tells nothing.
bool StatusOf(const std::string& path, struct _stat64& info) { return ::_stat64(path.c_str(), &info) == 0; }

bool IsRegular(unsigned mode) { return (mode & _S_IFMT) == _S_IFREG; }
bool IsDirectory(unsigned mode) { return (mode & _S_IFMT) == _S_IFDIR; }

// The volume and the index that make a file or directory what it is.
bool IdentityOf(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  const HANDLE handle = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
  ::CloseHandle(handle);
  return known;
}

}  // namespace

EntryKind KindOfEntry(const std::string& path) {
  struct _stat64 info;
  if (!StatusOf(path, info)) return errno == ENOENT || errno == ENOTDIR ? EntryKind::kMissing : EntryKind::kUnknown;
  if (IsRegular(info.st_mode)) return EntryKind::kRegularFile;
  return IsDirectory(info.st_mode) ? EntryKind::kDirectory : EntryKind::kOther;
}

bool SameEntry(const std::string& first, const std::string& second) {
  struct _stat64 one;
  struct _stat64 other;
  if (!StatusOf(first, one) || !StatusOf(second, other)) return false;
  for (const unsigned mode : {unsigned{one.st_mode}, unsigned{other.st_mode}}) {
    if (!IsRegular(mode) && !IsDirectory(mode)) return false;
  }
  if (one.st_mode != other.st_mode || one.st_dev != other.st_dev) return false;
  BY_HANDLE_FILE_INFORMATION a;
  BY_HANDLE_FILE_INFORMATION b;
  return IdentityOf(first, a) && IdentityOf(second, b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
         a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

bool RegularFileSize(const std::string& path, std::uint64_t& size) {
  struct _stat64 info;
  if (!StatusOf(path, info) || !IsRegular(info.st_mode)) return false;
  size = static_cast<std::uint64_t>(info.st_size);
  return true;
}

bool MakeDirectory(const std::string& path) { return ::CreateDirectoryA(path.c_str(), nullptr) != 0; }

bool RemoveEmptyDirectory(const std::string& path) { return ::RemoveDirectoryA(path.c_str()) != 0; }

const char kHostSeparator = '\\';

bool IsHostSeparator(char c) { return c == '\\' || c == '/'; }

std::size_t HostRootNameLength(std::string_view path) {
  // A drive: a letter and a colon.
  if (path.size() >= 2 && path[1] == ':' && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z')) return 2;
  // A server: two separators, then a name up to the next one.
  if (path.size() >= 3 && IsHostSeparator(path[0]) && IsHostSeparator(path[1]) && !IsHostSeparator(path[2])) {
    std::size_t end = 2;
    while (end < path.size() && !IsHostSeparator(path[end])) ++end;
    return end;
  }
  return 0;
}

}  // namespace kiss
