// The host layer's files, the part every host shares: the block in which a
// file is read and written, the files held in memory, the closing of a
// stream and the tests' open hook. What touches the system (opening,
// TransferAt, ReadOnceAt, CloseDescriptor, PutInPlace and
// FinishReplacement) is in each host's own file.
#include "common/host_file.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

// Under AddressSanitizer the kept block is poisoned while no stream owns it,
// so a row handed out in place and used after its stream has closed is
// reported as if the block had been freed.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KISS_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(KISS_ADDRESS_SANITIZER)
#define KISS_ADDRESS_SANITIZER 1
#endif
#ifdef KISS_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#define KISS_POISON_BLOCK(block) ASAN_POISON_MEMORY_REGION((block), File::kBlockBytes)
#define KISS_UNPOISON_BLOCK(block) ASAN_UNPOISON_MEMORY_REGION((block), File::kBlockBytes)
#else
#define KISS_POISON_BLOCK(block) ((void)(block))
#define KISS_UNPOISON_BLOCK(block) ((void)(block))
#endif

namespace kiss {
namespace {
OpenHook openHook = nullptr;
std::uint64_t systemReads = 0;
}  // namespace

std::uint64_t File::SystemReadsForTesting() { return systemReads; }

void SetOpenHookForTesting(OpenHook hook) { openHook = hook; }

void CallOpenHook(std::string_view name) {
  if (openHook != nullptr) openHook(name);
}

std::unique_ptr<File> File::FromDescriptor(int fd, Mode mode) {
  std::unique_ptr<File> file(new File);
  file->fd_ = fd;
  file->readable_ = mode == Mode::kRead || mode == Mode::kCreateReadWrite;
  file->writable_ = mode != Mode::kRead;
  return file;
}

std::unique_ptr<File> File::FromMemory(std::span<const std::uint8_t> bytes) {
  std::unique_ptr<File> file(new File);
  file->inMemory_ = true;
  file->readable_ = true;
  file->memory_.assign(bytes.begin(), bytes.end());
  return file;
}

std::unique_ptr<File> File::InMemory() {
  std::unique_ptr<File> file(new File);
  file->inMemory_ = true;
  file->readable_ = true;
  file->writable_ = true;
  return file;
}

std::unique_ptr<File> File::WriteInPlace(int existing) {
  std::unique_ptr<File> file = FromDescriptor(existing, Mode::kCreate);
  file->inMemory_ = true;
  file->inPlace_ = true;
  return file;
}

std::span<const std::uint8_t> File::MemoryBytes() const { return memory_; }

File::~File() {
  if (closed_) return;
  if (fd_ >= 0) CloseDescriptor(fd_);
  // Abandoned: the hidden file goes, and the old one stays as it was.
  if (!temporaryPath_.empty()) FinishReplacement(false);
}

bool File::Close() {
  if (closed_) return closeResult_;
  bool ok = !writeFailed_ && !readFailed_;
  if (!FlushPending()) ok = false;
  if (inPlace_ && ok && !PutInPlace()) ok = false;
  closed_ = true;
  if (fd_ >= 0 && !CloseDescriptor(fd_) && writable_) ok = false;
  fd_ = -1;
  block_.reset();
  blockLength_ = 0;  // nothing left to read from
  if (!temporaryPath_.empty()) ok = FinishReplacement(ok);
  closeResult_ = ok;
  return ok;
}

bool File::FlushPending() {
  if (pending_ == 0) return true;
  std::size_t done = 0;
  const bool ok = TransferAt(block_.get(), pending_, blockStart_, true, done) && done == pending_;
  pending_ = 0;
  if (!ok) writeFailed_ = true;
  return ok;
}

namespace {
constexpr std::align_val_t kBlockAlignment{4096};
// The block of the last stream closed, kept for the next one. The allocator
// keeps no block this large for reuse itself, so every stream would map fresh
// pages and unmap them again: two system calls and a page fault for each
// file of a run through many small ones.
std::uint8_t* spareBlock = nullptr;
}  // namespace

void File::BlockDeleter::operator()(std::uint8_t* block) const {
  if (spareBlock == nullptr) {
    KISS_POISON_BLOCK(block);
    spareBlock = block;
  } else {
    ::operator delete[](block, kBlockAlignment);
  }
}

bool File::EnsureBlock() {
  if (!block_) {
    std::uint8_t* block = std::exchange(spareBlock, nullptr);
    if (block != nullptr) KISS_UNPOISON_BLOCK(block);
    if (block == nullptr) block = static_cast<std::uint8_t*>(::operator new[](kBlockBytes, kBlockAlignment));
    block_.reset(block);
  }
  return true;
}

bool File::FillBlock(std::size_t wanted) {
  // Read backwards (as the cell writer takes the box's rows), the
  // block ends at or after the wanted bytes' end, so the rows before them
  // come from it too. Read on from the block's end, it starts there: on a
  // page after a whole block, and at the end of the file after a short one,
  // where one call tells that nothing follows. Otherwise it starts on the
  // page that holds the position.
  std::uint64_t start = position_ & ~(kPageBytes - 1);
  if (position_ == blockStart_ + blockLength_) {
    start = position_;
  } else if (blockLength_ > 0 && position_ < blockStart_) {
    const std::uint64_t end = position_ + wanted;
    const std::uint64_t first = end > kBlockBytes ? (end - kBlockBytes + kPageBytes - 1) & ~(kPageBytes - 1) : 0;
    start = std::min(first, start);
  }
  // A stream that is only read ends where a read found its end.
  if (!writable_ && position_ >= knownEnd_) return false;
  EnsureBlock();
  // Read only until the block holds the position: a short count is the end
  // of the file, and asking again there would cost a call that finds
  // nothing. A read that wants more asks again when it gets there.
  std::size_t got = 0;
  while (got < kBlockBytes && start + got <= position_) {
    ++systemReads;
    const long long n = ReadOnceAt(block_.get() + got, kBlockBytes - got, start + got);
    if (n < 0) readFailed_ = true;
    if (n == 0 && !writable_) knownEnd_ = start + got;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  blockStart_ = start;
  blockLength_ = got;
  return position_ < blockStart_ + blockLength_;
}

const std::uint8_t* File::ReadInPlace(std::size_t count) {
  if (closed_ || count == 0 || count > kInPlaceBytes || !readable_) return nullptr;
  if (inMemory_) {
    if (position_ > memory_.size() || memory_.size() - position_ < count) return nullptr;
    const std::uint8_t* bytes = memory_.data() + position_;
    position_ += count;
    return bytes;
  }
  FlushPending();
  const auto holds = [this, count] {
    return position_ >= blockStart_ && position_ + count <= blockStart_ + blockLength_;
  };
  if (!holds()) {
    // Bytes a known end cuts off are not there, whatever a new read finds.
    if (!writable_ && position_ + count > knownEnd_) return nullptr;
    if (!FillBlock(count) || !holds()) return nullptr;
  }
  const std::uint8_t* bytes = block_.get() + static_cast<std::size_t>(position_ - blockStart_);
  position_ += count;
  return bytes;
}

std::size_t File::Read(void* buffer, std::size_t count) {
  if (closed_ || count == 0 || !readable_) return 0;
  auto* out = static_cast<std::uint8_t*>(buffer);
  if (inMemory_) {
    if (position_ >= memory_.size()) return 0;
    const std::size_t got = static_cast<std::size_t>(std::min<std::uint64_t>(count, memory_.size() - position_));
    std::memcpy(out, memory_.data() + position_, got);
    position_ += got;
    return got;
  }
  FlushPending();
  std::size_t total = 0;
  while (total < count) {
    if (position_ >= blockStart_ && position_ < blockStart_ + blockLength_) {
      const std::size_t offset = static_cast<std::size_t>(position_ - blockStart_);
      const std::size_t take = std::min(count - total, blockLength_ - offset);
      std::memcpy(out + total, block_.get() + offset, take);
      total += take;
      position_ += take;
      continue;
    }
    if (count - total >= kBlockBytes) {
      // A request of a block or more goes straight to the caller's memory.
      if (!writable_ && position_ >= knownEnd_) break;
      std::size_t got = 0;
      ++systemReads;
      const bool ok = TransferAt(out + total, count - total, position_, false, got);
      if (!ok) readFailed_ = true;
      if (ok && got < count - total && !writable_) knownEnd_ = position_ + got;
      total += got;
      position_ += got;
      break;
    }
    if (!FillBlock(count - total)) break;
  }
  return total;
}

int File::ReadByte() {
  if (!inMemory_ && pending_ == 0 && position_ >= blockStart_ && position_ < blockStart_ + blockLength_) {
    return block_[static_cast<std::size_t>(position_++ - blockStart_)];
  }
  std::uint8_t byte;
  return Read(&byte, 1) == 1 ? byte : kEndOfFile;
}

bool File::Write(const void* buffer, std::size_t count) {
  if (closed_ || !writable_) return false;
  if (count == 0) return !writeFailed_;
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  if (inMemory_) {
    if (memory_.size() < position_ + count) memory_.resize(static_cast<std::size_t>(position_ + count));
    std::memcpy(memory_.data() + position_, bytes, count);
    position_ += count;
    return true;
  }
  blockLength_ = 0;  // what was read may be about to change
  bool ok = true;
  if (pending_ > 0 && (position_ != blockStart_ + pending_ || pending_ + count > kWriteBytes)) {
    ok = FlushPending();
  }
  if (count >= kWriteBytes) {
    std::size_t done = 0;
    std::uint8_t* writable = const_cast<std::uint8_t*>(bytes);  // only read by the write
    if (!TransferAt(writable, count, position_, true, done) || done != count) {
      writeFailed_ = true;
      ok = false;
    }
    position_ += done;
    return ok;
  }
  EnsureBlock();
  if (pending_ == 0) blockStart_ = position_;
  std::memcpy(block_.get() + pending_, bytes, count);
  pending_ += count;
  position_ += count;
  return ok;
}

std::string_view HostFileName(std::string_view path) {
  std::size_t start = HostRootNameLength(path);
  for (std::size_t i = start; i < path.size(); ++i) {
    if (IsHostSeparator(path[i])) start = i + 1;
  }
  return path.substr(start);
}

namespace {

// Where the extension of the final component `name` begins, or its length
// when it has none.
std::size_t ExtensionStart(std::string_view name) {
  if (name == "." || name == "..") return name.size();
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? name.size() : dot;
}

}  // namespace

std::string_view HostExtension(std::string_view path) {
  const std::string_view name = HostFileName(path);
  return name.substr(ExtensionStart(name));
}

std::string_view HostStem(std::string_view path) {
  const std::string_view name = HostFileName(path);
  return name.substr(0, ExtensionStart(name));
}

std::string HostParentPath(std::string_view path) {
  const std::size_t root = HostRootNameLength(path);
  std::size_t end = path.size() - HostFileName(path).size();
  while (end > root && IsHostSeparator(path[end - 1])) --end;
  // Separators that follow the root name alone are the root directory.
  if (end == root && end < path.size() && IsHostSeparator(path[end])) ++end;
  return std::string(path.substr(0, end));
}

std::string JoinHostPath(std::string_view directory, std::string_view name) {
  const std::size_t nameRoot = HostRootNameLength(name);
  const std::size_t directoryRoot = HostRootNameLength(directory);
  if (nameRoot > 0 && name.substr(0, nameRoot) != directory.substr(0, directoryRoot)) return std::string(name);
  const std::string_view rest = name.substr(nameRoot);
  if (!rest.empty() && IsHostSeparator(rest.front())) {
    return std::string(directory.substr(0, directoryRoot)) + std::string(rest);
  }
  std::string joined(directory);
  if (joined.size() > directoryRoot && !IsHostSeparator(joined.back())) joined += kHostSeparator;
  return joined + std::string(rest);
}

bool File::Seek(std::uint64_t position) {
  if (closed_ || (!inMemory_ && !positioned_)) return false;
  // A disk file may stand past its end, where every read finds nothing. An
  // in-memory stream read from bytes goes to its end instead and reads
  // alike; one being written may stand anywhere, the gap filled with zeros.
  std::uint64_t target = position;
  if (inMemory_ && !writable_ && target > memory_.size()) target = memory_.size();
  position_ = target;
  return true;
}

}  // namespace kiss
