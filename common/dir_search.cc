#include "common/dir_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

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

bool FindFirstMatch(std::string_view pattern, SearchRecord& record) {
  record.matches.clear();
  record.next = 0;
  record.directory.clear();
  const std::size_t directoryLength = DirectoryPartLength(pattern);
  const std::string_view namePattern = pattern.substr(directoryLength);
  std::string directory;
  if (directoryLength > 0) {
    directory = ResolveHostPath(pattern.substr(0, directoryLength));
    if (directory.empty() || directory.back() != '/') directory += '/';
  }
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return false;
  record.directory = directory;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;  // hidden, or "." and ".."
    if (!MatchesPattern(namePattern, name)) continue;
    struct stat info;
    const std::string path = directory + std::string(name);
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    record.matches.push_back({std::string(name), static_cast<std::int64_t>(info.st_size)});
  }
  ::closedir(dir);
  return FindNextMatch(record);
}

bool OrdinaryFileExists(std::string_view name) {
  const std::string_view finalComponent = name.substr(DirectoryPartLength(name));
  SearchRecord record;
  for (bool found = FindFirstMatch(name, record); found; found = FindNextMatch(record)) {
    if (EqualsIgnoringCase(record.name, finalComponent)) return true;
  }
  return false;
}

bool FindNextMatch(SearchRecord& record) {
  if (record.next >= record.matches.size()) return false;
  record.name = record.matches[record.next].name;
  record.size = record.matches[record.next].size;
  ++record.next;
  return true;
}

}  // namespace kiss
