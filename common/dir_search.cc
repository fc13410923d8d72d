// The wildcard match of the directory search, the same on every host.
#include "common/dir_search.h"

#include <algorithm>
#include <vector>

#include "common/file_names.h"

namespace kiss {
namespace {

// Matches one part (base name or extension) of a name against the same part
// of a pattern. Dynamic programming over (pattern position, name position)
// keeps runs of '*' from costing exponential time.
bool MatchPart(std::string_view typedPattern, std::string_view typedName) {
  // A part of '*' alone, as in "*.*", matches every part without the table.
  if (!typedPattern.empty() && typedPattern.find_first_not_of('*') == std::string_view::npos) return true;
  // Both capitalised as names are, so that the second byte of a Shift-JIS
  // pair is never taken for a letter; then compared byte by byte.
  const std::string pattern = ToUpperAscii(typedPattern);
  const std::string name = ToUpperAscii(typedName);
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
      if (p == '?' || p == name[j]) next[j + 1] = 1;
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

}  // namespace kiss
