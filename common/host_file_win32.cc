// The host layer's files on Windows. OpenInDirectory, a POSIX descriptor
// call, has no counterpart here: the directory search opens its matches by
// path.
//
// Names are the bytes of the ANSI code page, as they were on DOS, and go to
// the file system through the A functions unchanged: drive letters and
// absolute paths mean what they say, both '\' and '/' separate directories,
// and the file system finds every component without regard to case by
// itself. Every file is opened in binary mode.
#include "common/host_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstring>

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
  std::size_t start = 0;
  if (path.size() >= 2 && path[1] == ':') {
    result.assign(path.substr(0, 2));
    start = 2;
  }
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

File::File(std::FILE* stream, std::unique_ptr<std::uint8_t[]> memory)
    : stream_(stream), memory_(std::move(memory)) {}

File::~File() {
  if (!closed_ && stream_ != nullptr) std::fclose(stream_);
  if (!closed_ && !temporaryPath_.empty()) ::DeleteFileA(temporaryPath_.c_str());
}

std::unique_ptr<File> File::OpenReplacement(const std::string& target, Mode replaceMode) {
  if (target.empty()) return nullptr;
  const DWORD attributes = ::GetFileAttributesA(target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  // A directory, or a file this user may not write, is not replaced.
  if (exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) return nullptr;
  const std::string directory = DirectoryOf(target);
  const std::string base = target.substr(directory.size());
  // Hidden, so that no search ever finds a half-written file.
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::string temporary;
  for (unsigned attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    const unsigned tag = (static_cast<unsigned>(::GetCurrentProcessId()) * 7919u + attempt) % 1000000u;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%06u", tag);
    temporary = directory + "." + base + suffix;
    handle = ::CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (handle != INVALID_HANDLE_VALUE) break;
    const DWORD error = ::GetLastError();
    // A directory that refuses new files may still let the old one be
    // written: then it is written in place.
    if (error == ERROR_ACCESS_DENIED && exists && replaceMode == Mode::kReplace) {
      return OpenHostPath(target, Mode::kCreate);
    }
    if (error != ERROR_FILE_EXISTS) return nullptr;
  }
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  const int fd = DescriptorOf(handle, _O_WRONLY);
  std::unique_ptr<File> file = fd < 0 ? nullptr : FromDescriptor(fd, "wb", Mode::kReplace);
  if (!file) {
    ::DeleteFileA(temporary.c_str());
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
  return OpenHostPath(std::string(name), mode);
}

std::unique_ptr<File> File::OpenHostPath(const std::string& path, Mode mode) {
  if (mode == Mode::kReplace || mode == Mode::kReplaceWhole) return OpenReplacement(path, mode);
  if (path.empty()) return nullptr;
  DWORD access = GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  int flags = _O_RDONLY;
  const char* streamMode = "rb";
  if (mode == Mode::kCreate) {
    access = GENERIC_WRITE;
    disposition = CREATE_ALWAYS;
    flags = _O_WRONLY;
    streamMode = "wb";
  } else if (mode == Mode::kCreateReadWrite) {
    access = GENERIC_READ | GENERIC_WRITE;
    disposition = CREATE_ALWAYS;
    flags = _O_RDWR;
    streamMode = "w+b";
  }
  const HANDLE handle = OpenOrdinaryFile(path, access, disposition, FILE_ATTRIBUTE_NORMAL);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  const int fd = DescriptorOf(handle, flags);
  if (fd < 0) return nullptr;
  return FromDescriptor(fd, streamMode, mode);
}

std::unique_ptr<File> File::OpenStandardOutput() {
  const int fd = ::_dup(::_fileno(stdout));
  if (fd < 0) return nullptr;
  // The duplicate has a mode of its own: bytes written here are not
  // translated, while standard output itself stays in text mode.
  ::_setmode(fd, _O_BINARY);
  return FromDescriptor(fd, "wb", Mode::kCreate);
}

std::unique_ptr<File> File::OpenStandardOutputText() {
  const int fd = ::_dup(::_fileno(stdout));
  if (fd < 0) return nullptr;
  ::_setmode(fd, _O_TEXT);
  return FromDescriptor(fd, "w", Mode::kCreate);
}

std::unique_ptr<File> File::FromDescriptor(int fd, const char* streamMode, Mode mode) {
  std::FILE* stream = ::_fdopen(fd, streamMode);
  if (stream == nullptr) {
    ::_close(fd);
    return nullptr;
  }
  std::unique_ptr<File> file(new File(stream, nullptr));
  file->readOnly_ = mode == Mode::kRead;
  file->buffer_ = std::make_unique<char[]>(kBufferBytes);
  std::setvbuf(stream, file->buffer_.get(), _IOFBF, kBufferBytes);
  return file;
}

std::unique_ptr<File> File::FromMemory(std::span<const std::uint8_t> bytes) {
  // A temporary file that goes away with its last handle holds the bytes;
  // reading it is reading any other file.
  char directory[MAX_PATH + 1];
  char path[MAX_PATH + 1];
  const DWORD length = ::GetTempPathA(sizeof directory, directory);
  if (length == 0 || length > MAX_PATH || ::GetTempFileNameA(directory, "kis", 0, path) == 0) return nullptr;
  const HANDLE handle =
      ::CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    ::DeleteFileA(path);
    return nullptr;
  }
  const int fd = DescriptorOf(handle, _O_RDWR);
  if (fd < 0) return nullptr;
  std::unique_ptr<File> file = FromDescriptor(fd, "w+b", Mode::kRead);
  if (!file) return nullptr;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file->stream_) != bytes.size()) return nullptr;
  if (std::fflush(file->stream_) != 0 || std::fseek(file->stream_, 0, SEEK_SET) != 0) return nullptr;
  return file;
}

std::size_t File::Read(void* buffer, std::size_t count) {
  if (closed_ || count == 0) return 0;
  return std::fread(buffer, 1, count, stream_);
}

int File::ReadByte() {
  std::uint8_t byte;
  return Read(&byte, 1) == 1 ? byte : kEndOfFile;
}

bool File::Write(const void* buffer, std::size_t count) {
  if (closed_ || readOnly_) return false;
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
  return ::_fseeki64(stream_, static_cast<long long>(position), SEEK_SET) == 0;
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
    if (ok) {
      // The new file takes the old one's attributes (read-only, archive,
      // hidden or not) and then its name, in one step that either happens
      // whole or not at all.
      DWORD attributes = ::GetFileAttributesA(replacePath_.c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES) attributes = FILE_ATTRIBUTE_NORMAL;
      ok = ::SetFileAttributesA(temporaryPath_.c_str(), attributes) &&
           ::MoveFileExA(temporaryPath_.c_str(), replacePath_.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    }
    if (!ok) ::DeleteFileA(temporaryPath_.c_str());
  }
  closeResult_ = ok;
  return ok;
}

bool RemoveFile(std::string_view name) { return ::DeleteFileA(std::string(name).c_str()) != 0; }

}  // namespace kiss
