#include "common/dir_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "common/dir_search_listing.h"
#include "common/file_names.h"
#include "common/host_file.h"
#include "common/host_file_posix.h"

namespace kiss {
namespace {

using Names = std::vector<std::string>;

std::size_t directoryReads = 0;
int keptListingScopes = 0;

// The names read while a KeptDirectoryListings lives, by directory. The
// notes of the run's own changes go into them as they are: no lookup holds
// them across a change.
std::map<std::string, std::shared_ptr<Names>>& KeptNames() {
  static std::map<std::string, std::shared_ptr<Names>> kept;
  return kept;
}

// The kept names of the directory that holds `path`, or null; `name` gets
// the entry's own name.
Names* KeptNamesOf(const std::string& path, std::string& name) {
  if (keptListingScopes == 0) return nullptr;
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
  const auto kept = KeptNames().find(directory);
  return kept == KeptNames().end() ? nullptr : kept->second.get();
}

}  // namespace

KeptDirectoryListings::KeptDirectoryListings() { ++keptListingScopes; }

KeptDirectoryListings::~KeptDirectoryListings() {
  if (--keptListingScopes == 0) KeptNames().clear();
}

std::size_t DirectoryReadsForTesting() { return directoryReads; }

std::shared_ptr<const Names> DirectoryNames(const std::string& directory) {
  if (keptListingScopes > 0) {
    const auto kept = KeptNames().find(directory);
    if (kept != KeptNames().end()) return kept->second;
  }
  auto names = std::make_shared<Names>();
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return names;  // not kept: it may yet be made
  ++directoryReads;
  while (const dirent* entry = ::readdir(dir)) names->emplace_back(entry->d_name);
  ::closedir(dir);
  if (keptListingScopes > 0) KeptNames()[directory] = names;
  return names;
}

void NoteEntryCreated(const std::string& path) {
  std::string name;
  Names* kept = KeptNamesOf(path, name);
  if (kept != nullptr && std::find(kept->begin(), kept->end(), name) == kept->end()) kept->push_back(name);
}

void NoteEntryRemoved(const std::string& path) {
  std::string name;
  if (Names* kept = KeptNamesOf(path, name)) kept->erase(std::remove(kept->begin(), kept->end(), name), kept->end());
}

void SearchRecord::DirectoryCloser::operator()(void* openDirectory) const {
  ::closedir(static_cast<DIR*>(openDirectory));
}

bool FindFirstMatch(std::string_view pattern, SearchRecord& record) {
  record.handle.reset();
  record.directory.clear();
  const std::size_t directoryLength = DirectoryPartLength(pattern);
  record.pattern = std::string(pattern.substr(directoryLength));
  std::string directory;
  if (directoryLength > 0) {
    directory = ResolveHostPath(pattern.substr(0, directoryLength));
    if (directory.empty() || directory.back() != '/') directory += '/';
  }
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return false;
  ++directoryReads;
  record.handle.reset(dir);
  record.directory = directory;
  return FindNextMatch(record);
}

bool FindNextMatch(SearchRecord& record) {
  DIR* dir = static_cast<DIR*>(record.handle.get());
  if (dir == nullptr) return false;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;  // hidden, or "." and ".."
    if (!MatchesPattern(record.pattern, name)) continue;
    // The entry's type, where the file system tells it, is enough: the open
    // of the match takes its size and refuses what is no longer a regular
    // file. A link, or an entry of unknown type, is looked at, relative to
    // the open directory, with the link followed.
    if (entry->d_type != DT_REG) {
      if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
      struct stat info;
      if (::fstatat(::dirfd(dir), entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode)) continue;
    }
    record.name.assign(name);
    record.size = 0;
    return true;
  }
  record.handle.reset();
  return false;
}

std::unique_ptr<File> OpenMatch(SearchRecord& record) {
  DIR* dir = static_cast<DIR*>(record.handle.get());
  if (dir == nullptr) return nullptr;
  return OpenInDirectory(::dirfd(dir), record.name, record.size);
}

bool OrdinaryFileExists(std::string_view name) {
  const std::size_t directoryLength = DirectoryPartLength(name);
  const std::string finalComponent(name.substr(directoryLength));
  // A search never finds a hidden name, nor "." and "..".
  if (finalComponent.empty() || finalComponent[0] == '.') return false;
  std::string directory;
  if (directoryLength > 0) {
    directory = ResolveHostPath(name.substr(0, directoryLength));
    if (directory.empty() || directory.back() != '/') directory += '/';
  }
  // The name as given, else the first that differs only in case.
  const auto isOrdinaryFile = [&directory](const std::string& entry) {
    struct stat info;
    return ::stat((directory + entry).c_str(), &info) == 0 && S_ISREG(info.st_mode);
  };
  if (isOrdinaryFile(finalComponent)) return true;
  const std::shared_ptr<const std::vector<std::string>> names = DirectoryNames(directory);
  return std::any_of(names->begin(), names->end(), [&](const std::string& entry) {
    return entry != finalComponent && EqualsIgnoringCase(entry, finalComponent) && isOrdinaryFile(entry);
  });
}

}  // namespace kiss
