// The host layer's files: buffered binary streams opened by DOS-style names.
//
// On POSIX a name is looked up the way a DOS file system would find it:
// both '\' and '/' separate components (a 0x5C inside a Shift-JIS character
// excepted), and every component, directories included, is found without
// regard to the case of a to z. A directory component takes the directory of
// exactly that name, else the first directory in directory order whose name
// differs only in case; the final component (unless the name ends in a
// separator, when it is a directory too) takes the ordinary file of exactly
// that name, else the first ordinary file whose name differs only in case.
// Entries of other kinds never hide the one sought. A drive prefix such as
// "c:" has no meaning here and stays in the name as text. A file that is
// created replaces an existing ordinary file whose name differs only in
// case; otherwise it gets the name exactly as given.
#ifndef KISS_COMMON_HOST_FILE_H_
#define KISS_COMMON_HOST_FILE_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace kiss {

// Returns the host path for a DOS-style name. Components are resolved as far
// as they exist; the rest is kept as given. Never fails.
std::string ResolveHostPath(std::string_view name);

// Returns the host path for a plain host name, as tools with host-style
// names look it up: only '/' separates components, and the name is taken as
// given when it is an ordinary file; otherwise every component is found as
// ResolveHostPath finds it (of its kind: an exact match first, else one that
// differs only in case), as far as the components exist. Never fails.
std::string FindHostPath(const std::string& path);

// A buffered binary stream. Every operation reports failure instead of
// throwing; a failed write is remembered and reported again by Close().
class File {
 public:
  enum class Mode {
    kRead,             // an existing regular file, for reading
    kCreate,           // created empty (or truncated), for writing
    kCreateReadWrite,  // created empty (or truncated), for reading and writing
    // For writing a whole file safely: the bytes go to a hidden file beside
    // the name, which takes the name (and the old file's permissions) only
    // when Close() succeeds. Until then, and after any failure, an existing
    // file of that name keeps its contents. An existing file this user may
    // not open for writing is refused. When the directory refuses the hidden
    // file but the existing one is writable, it is truncated and written in
    // place, as kCreate would.
    kReplace,
  };
  static constexpr int kEndOfFile = -1;

  // Opens `name` in `mode`. Returns null when the name cannot be opened, or
  // when it is not a regular file (a directory, FIFO, device or dangling link).
  static std::unique_ptr<File> Open(std::string_view name, Mode mode);

  // Opens `path` exactly as the host names it: no lookup, no separator but
  // '/' (a kReplace file takes exactly that name too). For names the host has
  // delivered itself, such as a search's matches. Returns null as Open does.
  static std::unique_ptr<File> OpenHostPath(const std::string& path, Mode mode);

  // A write stream on a duplicate of standard output, in binary mode. Close()
  // flushes and closes the duplicate only, and reports any failed write.
  // Returns null when standard output is closed.
  static std::unique_ptr<File> OpenStandardOutput();

  // Opens `name`, one entry of the directory open as `directoryFd`, for
  // reading: no lookup, no other directory. Returns null as Open does.
  static std::unique_ptr<File> OpenInDirectory(int directoryFd, const std::string& name);

  // A read-only stream over a copy of `bytes`. Returns null only when the
  // host cannot make one.
  static std::unique_ptr<File> FromMemory(std::span<const std::uint8_t> bytes);

  File(const File&) = delete;
  File& operator=(const File&) = delete;
  // Closes the stream if Close() was not called; failures are then lost, and
  // a kReplace file is abandoned, leaving the old one as it was.
  ~File();

  // Reads up to `count` bytes; returns how many were read (fewer at the end
  // of the file or on a read error).
  std::size_t Read(void* buffer, std::size_t count);
  // Returns the next byte (0 to 255), or kEndOfFile at the end or on error.
  int ReadByte();

  // Write `count` bytes or one byte; return false when the stream refused
  // any of them.
  bool Write(const void* buffer, std::size_t count);
  bool WriteByte(std::uint8_t byte);

  // Moves to an absolute position. Returns false on failure.
  bool Seek(std::uint32_t position);

  // Flushes and closes (and, in kReplace mode, puts the new file in place).
  // Returns false when any write since the stream was opened failed, or when
  // flushing, closing or the replacement failed. Safe to call twice (the
  // second call reports the first result again).
  bool Close();

 private:
  File(std::FILE* stream, std::unique_ptr<std::uint8_t[]> memory);
  // `target` is the file to replace, as the host names it.
  static std::unique_ptr<File> OpenReplacement(const std::string& target);
  // Wraps a descriptor just opened (or -1) in a stream when it is a regular
  // file; otherwise closes it and returns null.
  static std::unique_ptr<File> FromRegularFile(int fd, const char* streamMode, Mode mode);
  // Wraps an open descriptor in a stream; closes it and returns null on failure.
  static std::unique_ptr<File> FromDescriptor(int fd, const char* streamMode, Mode mode);

  std::FILE* stream_;
  std::unique_ptr<std::uint8_t[]> memory_;  // backing bytes of FromMemory
  std::size_t memorySize_ = 0;               // how many of them are readable
  bool writeFailed_ = false;
  bool closed_ = false;
  bool closeResult_ = true;
  bool readOnly_ = false;
  static constexpr std::size_t kBufferBytes = 4096;
  std::unique_ptr<char[]> buffer_;  // the stream's buffer; outlives the stream
  std::string replacePath_;         // kReplace: the file the new one replaces
  std::string temporaryPath_;       // kReplace: where the new one is written
};

// For tests of what happens when the file system changes under a run: when
// set, `hook` is called with the name at the start of every File::Open,
// before the name is looked up. Null (the default) in the programs.
using OpenHook = void (*)(std::string_view name);
void SetOpenHookForTesting(OpenHook hook);

// Deletes the file `name`. Returns false when it could not be deleted.
bool RemoveFile(std::string_view name);

}  // namespace kiss

#endif  // KISS_COMMON_HOST_FILE_H_
