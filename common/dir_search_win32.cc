// The directory search on Windows: the file system lists the directory, and
// the suite's own wildcard rules pick the matches, so that a pattern finds
// the same names as on every other host (the system's own matching would
// also see the short 8.3 aliases of long names). Ordinary files only: hidden
// and system files, directories, devices and links that lead nowhere are
// never found; a name beginning with '.' is an ordinary name here.
#include <windows.h>

#include "common/dir_search.h"
#include "common/file_names.h"
#include "common/host_file.h"

namespace kiss {
namespace {

constexpr DWORD kNotOrdinary =
    FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE;

// The size of the file a link leads to, or -1 when it leads nowhere or to
// something that is not an ordinary file.
std::int64_t LinkedFileSize(const std::string& path) {
  const HANDLE handle = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  BY_HANDLE_FILE_INFORMATION info;
  std::int64_t size = -1;
  if (::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &info) &&
      (info.dwFileAttributes & kNotOrdinary) == 0) {
    size = (static_cast<std::int64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  }
  ::CloseHandle(handle);
  return size;
}

// An open search and the entry it delivered last, which the next step
// looks at first: FindFirstFileExA hands out the first entry itself.
struct OpenSearch {
  HANDLE handle;
  WIN32_FIND_DATAA entry;
  bool entryPending;
};

}  // namespace

// The file system finds every name without regard to case by itself: no
// lookup reads a directory, and there is nothing to keep.
KeptDirectoryListings::KeptDirectoryListings() = default;
KeptDirectoryListings::~KeptDirectoryListings() = default;

namespace {
std::size_t directoryReads = 0;
}  // namespace

std::size_t DirectoryReadsForTesting() { return directoryReads; }

void SearchRecord::DirectoryCloser::operator()(void* directory) const {
  auto* search = static_cast<OpenSearch*>(directory);
  ::FindClose(search->handle);
  delete search;
}

bool FindFirstMatch(std::string_view pattern, SearchRecord& record) {
  record.handle.reset();
  record.directory.clear();
  std::size_t directoryLength = DirectoryPartLength(pattern);
  // "c:*.cel" searches the current directory of drive c.
  if (directoryLength == 0 && pattern.size() >= 2 && pattern[1] == ':') directoryLength = 2;
  record.pattern = std::string(pattern.substr(directoryLength));
  const std::string directory(pattern.substr(0, directoryLength));
  auto search = std::make_unique<OpenSearch>();
  search->handle = ::FindFirstFileExA((directory + "*").c_str(), FindExInfoBasic, &search->entry, FindExSearchNameMatch,
                                      nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search->handle == INVALID_HANDLE_VALUE) return false;
  ++directoryReads;
  search->entryPending = true;
  record.handle.reset(search.release());
  record.directory = directory;
  return FindNextMatch(record);
}

bool FindNextMatch(SearchRecord& record) {
  auto* search = static_cast<OpenSearch*>(record.handle.get());
  if (search == nullptr) return false;
  for (;;) {
    if (!search->entryPending && !::FindNextFileA(search->handle, &search->entry)) break;
    search->entryPending = false;
    const WIN32_FIND_DATAA& entry = search->entry;
    if ((entry.dwFileAttributes & kNotOrdinary) != 0) continue;
    const std::string_view name = entry.cFileName;
    if (!MatchesPattern(record.pattern, name)) continue;
    std::int64_t size = (static_cast<std::int64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      size = LinkedFileSize(record.directory + std::string(name));
      if (size < 0) continue;
    }
    record.name.assign(name);
    record.size = size;
    return true;
  }
  record.handle.reset();
  return false;
}

std::unique_ptr<File> OpenMatch(SearchRecord& record) {
  // The size is the listing's, of the same entry.
  if (record.handle == nullptr) return nullptr;
  return File::OpenHostPath(record.directory + record.name, File::Mode::kRead);
}

bool OrdinaryFileExists(std::string_view name) {
  // The file system finds the name without regard to case; what it finds
  // must be an ordinary file.
  const std::string path(name);
  if (path.find_first_of("*?", LongPathPrefixLength(path)) != std::string::npos) return false;
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & kNotOrdinary) != 0) return false;
  // Opening it tells devices and links that lead nowhere apart.
  return LinkedFileSize(path) >= 0;
}

}  // namespace kiss
