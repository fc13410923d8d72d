#include "common/dir_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "common/file_names.h"
#include "common/host_file.h"

namespace kiss {
namespace {

// Matches one part (base name or extension) of a name against the same part
// of a pattern. Dynamic programming over (pattern position, name position)
// keeps runs of '*' from costing exponential time.
bool MatchPart(std::string_view pattern, std::string_view name) {
  // reachable[j]: the pattern so far can consume exactly the first j bytes.
  std::vector<char> reachable(name.size() + 1, 0);
  reachable[0] = 1;
  std::vector<char> next(name.size() + 1, 0);
  for (char p : pattern) {
    std::fill(next.begin(), next.end(), 0);
    for (std::size_t j = 0; j <= name.size(); ++j) {
      if (!reachable[j]) continue;
      if (p == '*') {
        for (std::size_t k = j; k <= name.size(); ++k) next[k] = 1;
        break;  // every later position is reachable already
      }
      if (j == name.size()) {
        if (p == '?') next[j] = 1;  // '?' at the end of the part matches nothing
        continue;
      }
      if (p == '?' || ToUpperAscii(p) == ToUpperAscii(name[j])) next[j + 1] = 1;
    }
    reachable.swap(next);
  }
  return reachable[name.size()] != 0;
}

struct Parts {
  std::string_view base;
  std::string_view extension;
  bool hasDot;
};

Parts SplitAtLastDot(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {name, {}, false};
  return {name.substr(0, dot), name.substr(dot + 1), true};
}

}  // namespace

bool MatchesPattern(std::string_view pattern, std::string_view name) {
  const Parts p = SplitAtLastDot(pattern);
  const Parts n = SplitAtLastDot(name);
  if (!MatchPart(p.base, n.base)) return false;
  if (!p.hasDot) return !n.hasDot;
  return MatchPart(p.extension, n.extension);
}

void SearchRecord::DirectoryCloser::operator()(void* directory) const {
  ::closedir(static_cast<DIR*>(directory));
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
    // One stat, relative to the open directory: no path is looked up again.
    struct stat info;
    if (::fstatat(::dirfd(dir), entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode)) continue;
    record.name.assign(name);
    record.size = static_cast<std::int64_t>(info.st_size);
    return true;
  }
  record.handle.reset();
  return false;
}

std::unique_ptr<File> OpenMatch(const SearchRecord& record) {
  DIR* dir = static_cast<DIR*>(record.handle.get());
  if (dir == nullptr) return nullptr;
  return File::OpenInDirectory(::dirfd(dir), record.name);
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
