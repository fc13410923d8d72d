#include "common/dir_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include "common/file_names.h"
#include "common/host_file.h"

namespace kiss {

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
  return File::OpenInDirectory(::dirfd(dir), record.name, record.size);
}

bool OrdinaryFileExists(std::string_view name) {
  const std::string_view finalComponent = name.substr(DirectoryPartLength(name));
  SearchRecord record;
  for (bool found = FindFirstMatch(name, record); found; found = FindNextMatch(record)) {
    if (EqualsIgnoringCase(record.name, finalComponent)) return true;
  }
  return false;
}

}  // namespace kiss
