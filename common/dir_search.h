// Directory search: the existence test of the converters and the wildcard
// listing of the inspector.
//
// A search looks in one directory, the one named by the pattern's directory
// part (the current directory when there is none; looked up as the host
// layer looks up every name). Only ordinary files are found: on POSIX,
// regular files after following symbolic links, whose names do not begin
// with '.' (those are hidden files); on Windows, files without the hidden or
// system attribute, a leading '.' hiding nothing. Directories, FIFOs,
// sockets, devices and dangling links are never found.
//
// The wildcards '*' and '?' match the base name and the extension
// separately, each split at the last '.' of the stored name, which is matched
// in full however long it is. '*' matches any run of characters, an empty
// one too; '?' matches one character, or nothing at the end of its part.
// Letters a to z match without regard to case. A pattern without a dot finds
// only names without a dot; "*.*" finds every name. Matches come in
// directory order, each once, as the directory delivers them: a search holds
// one match at a time, so its memory does not depend on how many match.
#ifndef KISS_COMMON_DIR_SEARCH_H_
#define KISS_COMMON_DIR_SEARCH_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/host_file.h"

namespace kiss {

struct SearchRecord {
  std::string name;  // stored name of the current match, no directory
  // Its size in bytes, as OpenMatch found the file it opened (hosts whose
  // listing tells the size fill it in already).
  std::int64_t size = 0;
  // The host path of the directory searched, ending in a separator (POSIX:
  // '/'; Windows: the pattern's directory part as typed, a drive's ':'
  // among the ends), or empty for the current directory: directory + name
  // opens the match with File::OpenHostPath, whatever bytes its stored name
  // holds.
  std::string directory;

  // Search state: the open directory and the final component's pattern.
  // Closed when the search runs out of matches or the record goes away.
  struct DirectoryCloser {
    void operator()(void* openDirectory) const;
  };
  std::unique_ptr<void, DirectoryCloser> handle;
  std::string pattern;
};

// Opens the current match for reading, in the directory the search holds
// open: no name is looked up again. Sets record.size to the size of the
// file opened. Returns null as File::Open does.
std::unique_ptr<File> OpenMatch(SearchRecord& record);

// Starts a search for `pattern`. Returns true and fills `record` with the
// first match; returns false when nothing matches or the directory does not
// exist.
bool FindFirstMatch(std::string_view pattern, SearchRecord& record);

// Moves `record` to the next match. Returns false when there is none.
bool FindNextMatch(SearchRecord& record);

// The converters' existence test: true when an ordinary file of exactly
// `name` exists, letters compared without regard to case. Wildcards in the
// name are plain characters here, so a typed "*" names no file (on Windows,
// whose names never hold one, a name with a wildcard exists nowhere).
bool OrdinaryFileExists(std::string_view name);

// While one lives, the lookups of names (the existence test, File::Open and
// the other names looked up without regard to case) read each directory at
// most once: an exact name is looked at by itself, and the directory's
// names, read when a name is not there as given, are kept for every later
// lookup in it, so that a run's cost does not grow with the directories it
// looks in. What the run itself creates or removes is noted in them; what
// other programs change meanwhile is seen for exact names only. Without one,
// every lookup that needs the names reads them again. RunProgramMain keeps
// one for the run. Only POSIX hosts read directories for lookups.
class KeptDirectoryListings {
 public:
  KeptDirectoryListings();
  ~KeptDirectoryListings();
  KeptDirectoryListings(const KeptDirectoryListings&) = delete;
  KeptDirectoryListings& operator=(const KeptDirectoryListings&) = delete;
};

// How many times this process has read the names of a directory, for a
// lookup or a search: for tests of how often that happens.
std::size_t DirectoryReadsForTesting();

// True when the stored name `name` matches the final component `pattern`.
bool MatchesPattern(std::string_view pattern, std::string_view name);

}  // namespace kiss

#endif  // KISS_COMMON_DIR_SEARCH_H_
