// Every name a directory search finds, for the tests of the search.
#ifndef KISS_TESTS_SUPPORT_SEARCH_MATCHES_H_
#define KISS_TESTS_SUPPORT_SEARCH_MATCHES_H_

#include <string>
#include <vector>

#include "common/dir_search.h"

namespace kiss::testing {

// The names FindFirstMatch and FindNextMatch give for `pattern`, in the
// order they give them.
inline std::vector<std::string> AllMatches(const std::string& pattern) {
  std::vector<std::string> names;
  SearchRecord record;
  for (bool found = FindFirstMatch(pattern, record); found; found = FindNextMatch(record)) {
    names.push_back(record.name);
  }
  return names;
}

}  // namespace kiss::testing

#endif  // KISS_TESTS_SUPPORT_SEARCH_MATCHES_H_
