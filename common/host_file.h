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
// case; otherwise it gets the name exactly as given. On Windows the names
// go to the file system as they are, and its own lookup finds them without
// regard to case (host_file_win32.cc).
//
// The layer also answers what the programs ask of the file system by host
// path (the kind and size of an entry, whether two paths name one file,
// making and removing a directory) and takes host paths apart, so that no
// program needs a library of its own for it.
//
// What both systems share is in host_file.cc; what touches the system is in
// host_file_posix.cc (with host_file_posix.h) and host_file_win32.cc.
#ifndef KISS_COMMON_HOST_FILE_H_
#define KISS_COMMON_HOST_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kiss {

// Returns the host path for a DOS-style name. Components are resolved as far
// as they exist; the rest is kept as given. Never fails.
std::string ResolveHostPath(std::string_view name);

// Returns the host path for a plain host name, as tools with host-style
// names look it up: only '/' separates components, and the name is taken as
// given when it is an ordinary file; otherwise every component is found as
// ResolveHostPath finds it (of its kind: an exact match first, else one that
// differs only in case), as far as the components exist. On Windows, where
// both separators separate, the same as ResolveHostPath. Never fails.
std::string FindHostPath(const std::string& path);

// A buffered binary stream, read and written in blocks. Every operation
// reports failure instead of throwing; a failed write is remembered and
// reported again by Close().
class File {
 public:
  enum class Mode {
    kRead,             // an existing regular file, for reading
    kCreate,           // created empty (or truncated), for writing
    kCreateReadWrite,  // created empty (or truncated), for reading and writing
    // For writing a whole file safely: the bytes go to a hidden file beside
    // the name, which takes the name (and the old file's owner, group and
    // permissions) only when Close() succeeds. Until then, and after any
    // failure, an existing file of that name keeps its contents. An existing
    // file this user may not open for writing is refused. Where the new file
    // could not stand for the existing one (the directory refuses the hidden
    // file, this user cannot give it the old owner or group, or the existing
    // file has other names too), the existing one is written in place: the
    // new bytes are kept in memory until Close(), which first reserves the
    // file's new length (POSIX: posix_fallocate; Windows: the bytes past the
    // old end written first; a refusal fails the close and leaves the file
    // as it was), then writes them over the old ones and cuts the file to
    // their length. Only a failure after the reservation costs the old contents,
    // and LostOldContents() then tells so.
    kReplace,
    // As kReplace, but never in place: when the directory refuses the hidden
    // file, the open fails and an existing file keeps its contents; where
    // kReplace would write in place for the old owner or the other names,
    // the new file takes the name all the same.
    kReplaceWhole,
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
  // The same for lines of text: where the host's standard output has a text
  // mode (Windows: a line feed goes out as CR LF) the stream writes in it;
  // elsewhere it is OpenStandardOutput().
  static std::unique_ptr<File> OpenStandardOutputText();

  // A read-only stream over a copy of `bytes`. Never null.
  static std::unique_ptr<File> FromMemory(std::span<const std::uint8_t> bytes);

  // An empty file in memory, for reading and writing: it grows as it is
  // written (a seek past its end and a write there fill the gap with
  // zeros), and MemoryBytes() shows what it holds. For running the
  // programs' code without touching a disk. Never null.
  static std::unique_ptr<File> InMemory();

  // The bytes of a file made by FromMemory or InMemory; empty for any other.
  // Valid until the next write.
  std::span<const std::uint8_t> MemoryBytes() const;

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
  // The next `count` bytes (1 to kInPlaceBytes) where the stream holds
  // them, in its block or its memory, with no copy: moves past them and
  // returns where they are, valid until the next operation on the stream.
  // Returns null, and moves nothing, when fewer than `count` bytes are left
  // (the end of the file or a read error); Read then gets what there is.
  const std::uint8_t* ReadInPlace(std::size_t count);
  static constexpr std::size_t kInPlaceBytes = std::size_t{64} << 10;

  // For tests: how many reads all streams have asked of the system so far.
  static std::uint64_t SystemReadsForTesting();

  // Writes `count` bytes; returns false when the stream refused any of them.
  bool Write(const void* buffer, std::size_t count);

  // Moves to an absolute position. Returns false on failure.
  bool Seek(std::uint64_t position);

  // Flushes and closes (and, in kReplace mode, puts the new file in place).
  // Returns false when any write since the stream was opened failed, or when
  // flushing, closing or the replacement failed. Safe to call twice (the
  // second call reports the first result again).
  bool Close();

  // True when Close() failed while writing a kReplace file in place, after
  // the old bytes began to be overwritten: the file then holds neither its
  // old contents nor the new ones.
  bool LostOldContents() const { return oldContentsLost_; }

 private:
  // A host's own code outside the members (the POSIX search opening its
  // matches, common/host_file_posix.h) makes its streams through
  // FileAccess, which each host defines for itself where it needs one.
  friend struct FileAccess;

  File() = default;
  // `target` is the file to replace, as the host names it; `mode` is
  // kReplace or kReplaceWhole.
  static std::unique_ptr<File> OpenReplacement(const std::string& target, Mode mode);
  // Wraps `existing`, open for writing, in a stream that keeps what is
  // written in memory until Close() puts it in place of the old bytes.
  static std::unique_ptr<File> WriteInPlace(int existing);
  // For Close() of a stream made by WriteInPlace: reserves the new length,
  // writes the bytes over the old ones and cuts the file to their length.
  // Returns false on a failure, having set oldContentsLost_ when it came
  // after the reservation.
  bool PutInPlace();
  // Closes a descriptor of the stream's; false when the system reports a
  // failure.
  static bool CloseDescriptor(int fd);
  // For a kReplace stream whose descriptor is closed: when `written`, the
  // hidden file takes the name; otherwise, or when that fails, it is
  // deleted, and the old file stays as it was. Returns whether the new file
  // took the name.
  bool FinishReplacement(bool written);
  // Wraps an open descriptor of the host's C library in a stream, which
  // then owns it.
  static std::unique_ptr<File> FromDescriptor(int fd, Mode mode);

  // Moves `count` bytes between `bytes` and the file at `offset` (or, for a
  // stream that is not positioned, where the descriptor stands); `done`
  // gets how many moved. Returns false on an error; a read stops without
  // one at the end of the file.
  bool TransferAt(std::uint8_t* bytes, std::size_t count, std::uint64_t offset, bool writing, std::size_t& done);
  // Writes the bytes waiting in the block; false (and remembered) on failure.
  bool FlushPending();
  bool EnsureBlock();
  // Reads the block that holds the position, for a read of `wanted` bytes;
  // after one full read it holds them all when they are no more than
  // kInPlaceBytes. Returns false when the position is at or past the end of
  // the file.
  bool FillBlock(std::size_t wanted);
  // One read of up to `count` bytes at `offset`: how many came (0 at the
  // end of the file), or -1 on an error.
  long long ReadOnceAt(std::uint8_t* bytes, std::size_t count, std::uint64_t offset);

  // The block in which the file is read and written: large enough that a
  // picture costs few system calls, small enough that memory stays flat.
  // Blocks are read from file positions on a page, into memory on a page:
  // the system copies a page it holds fastest to a page of its own.
  static constexpr std::size_t kBlockBytes = std::size_t{128} << 10;
  // What is written goes to the file from the block's first pages, this
  // much at a time: a file written in small pieces (a cell, row by row)
  // costs a few more calls than a whole block would, but touches no more
  // of the block's memory for a large file than for a small one.
  static constexpr std::size_t kWriteBytes = std::size_t{32} << 10;
  static constexpr std::uint64_t kPageBytes = 4096;

  int fd_ = -1;
  bool readable_ = false;
  bool writable_ = false;
  // False for standard output: written where its descriptor stands, never
  // read or moved.
  bool positioned_ = true;
  bool inMemory_ = false;
  std::vector<std::uint8_t> memory_;  // the bytes of an in-memory file
  std::uint64_t position_ = 0;
  // The block starts on a page, which reads and writes of whole pages into
  // it need to go at full speed.
  struct BlockDeleter {
    void operator()(std::uint8_t* block) const;
  };
  std::unique_ptr<std::uint8_t[], BlockDeleter> block_;
  std::uint64_t blockStart_ = 0;  // the file position of block_[0]
  std::size_t blockLength_ = 0;   // bytes read into the block (none while writing)
  std::size_t pending_ = 0;       // bytes written into the block, not yet to the file
  // Where a read found the end of a stream that is only read, which later
  // reads at or past it are answered from without asking the system again.
  std::uint64_t knownEnd_ = UINT64_MAX;
  bool writeFailed_ = false;
  bool readFailed_ = false;
  bool closed_ = false;
  bool closeResult_ = true;
  bool inPlace_ = false;  // kReplace written in place: the bytes wait in memory_
  bool oldContentsLost_ = false;
  std::string replacePath_;    // kReplace: the file the new one replaces
  std::string temporaryPath_;  // kReplace: where the new one is written
  int hiddenSlot_ = -1;        // kReplace: temporaryPath_'s place in the list RemoveHiddenFilesNow reads
};

// The length of the prefix "\\?\" with which a Windows name is given to
// the file system as it stands (4), or 0. Its '?' is no wildcard.
inline std::size_t LongPathPrefixLength(std::string_view path) { return path.starts_with("\\\\?\\") ? 4 : 0; }

// For tests of what happens when the file system changes under a run: when
// set, `hook` is called with the name at the start of every File::Open,
// before the name is looked up. Null (the default) in the programs.
using OpenHook = void (*)(std::string_view name);
void SetOpenHookForTesting(OpenHook hook);
// Calls the hook, when one is set; every host's File::Open does first.
void CallOpenHook(std::string_view name);

// Deletes the hidden files of the kReplace streams not yet closed, the
// run's half-written replacements, so that a run ended by a signal (or, on
// Windows, a console control event) leaves none behind. Safe to call from a
// signal handler: it only reads paths kept ready when each file was
// created, and allocates nothing.
void RemoveHiddenFilesNow();

// Deletes the file `name`. Returns false when it could not be deleted.
bool RemoveFile(std::string_view name);

// What the programs ask of the file system about host paths, the names the
// host itself uses (FindHostPath's and ResolveHostPath's results, names
// given on a modern command line): no lookup without regard to case.

// What a host path names, symbolic links followed.
enum class EntryKind {
  kMissing,  // nothing, or a link that leads nowhere
  kRegularFile,
  kDirectory,
  kOther,    // a FIFO, socket or device
  kUnknown,  // it could not be looked at, as in a directory not to be searched
};
EntryKind KindOfEntry(const std::string& path);

// True when `first` and `second` name the same existing file or directory,
// links followed. False when either is missing, cannot be looked at or is
// a FIFO, socket or device.
bool SameEntry(const std::string& first, const std::string& second);

// Sets `size` to the size in bytes of the regular file `path`. Returns
// false, leaving `size` as it was, when `path` is no regular file or cannot
// be looked at.
bool RegularFileSize(const std::string& path, std::uint64_t& size);

// Makes the directory `path`. Returns false when it could not be made,
// something of that name existing among the reasons.
bool MakeDirectory(const std::string& path);

// Removes the directory `path`, which must be empty. Returns false when it
// could not be removed.
bool RemoveEmptyDirectory(const std::string& path);

// The parts of host paths. A path is components between separators (POSIX:
// '/'; Windows: '\' and '/'), after a root name where the host has one
// (Windows: a drive such as "c:", or a server as in "\\server").

// True when `c` separates the components of a host path.
bool IsHostSeparator(char c);
// The separator the host puts between the components it joins.
extern const char kHostSeparator;
// The length of the root name that `path` begins with, or 0.
std::size_t HostRootNameLength(std::string_view path);
// The final component: what follows the last separator (or the root name);
// empty when the path ends in a separator.
std::string_view HostFileName(std::string_view path);
// The final component's extension, its dot included: from its last '.',
// unless that '.' is its first character or the component is "." or "..";
// otherwise empty.
std::string_view HostExtension(std::string_view path);
// The final component without its extension.
std::string_view HostStem(std::string_view path);
// The directory that holds what `path` names: the path without its final
// component and the separators before it, the root ("/", "c:\", "c:")
// kept; empty for a name without a directory.
std::string HostParentPath(std::string_view path);
// `name` taken in `directory`: the two joined by the host's own separator
// (POSIX '/', Windows '\') where the directory does not end in a
// separator or a root name. A name that begins with a separator stays on
// the directory's root name (POSIX: it is taken as it is), and a name with
// a root name other than the directory's is taken as it is.
std::string JoinHostPath(std::string_view directory, std::string_view name);

}  // namespace kiss

#endif  // KISS_COMMON_HOST_FILE_H_
