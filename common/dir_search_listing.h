// The names a directory holds, as the POSIX lookups and the existence test
// read them: an exact name is looked at by itself, and only a name that is
// not there as given makes them read the directory for one that differs
// only in case. While a run keeps its listings (KeptDirectoryListings in
// dir_search.h), each directory is read once and its names serve every
// later lookup in it; what the run itself creates or removes there is
// noted in the names kept. Only the POSIX sources include it.
#ifndef KISS_COMMON_DIR_SEARCH_LISTING_H_
#define KISS_COMMON_DIR_SEARCH_LISTING_H_

#include <memory>
#include <string>
#include <vector>

namespace kiss {

// The names in `directory` (a host path ending in '/', or empty for the
// current directory), "." and ".." among them, in directory order; none
// when it cannot be read. Never null.
std::shared_ptr<const std::vector<std::string>> DirectoryNames(const std::string& directory);

// Tell the kept names that this run has created, or removed, the entry
// `path` (a host path).
void NoteEntryCreated(const std::string& path);
void NoteEntryRemoved(const std::string& path);

}  // namespace kiss

#endif  // KISS_COMMON_DIR_SEARCH_LISTING_H_
