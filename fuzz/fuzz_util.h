// Helpers shared by the fuzz targets: the check that stops the run with a
// message when an invariant fails, the scratch directory for the files a
// target writes, and whole-file reads and writes there.
#ifndef KISS_FUZZ_FUZZ_UTIL_H_
#define KISS_FUZZ_FUZZ_UTIL_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kiss::fuzz {

// Prints what failed and aborts, so that libFuzzer keeps the input.
[[noreturn]] void FailCheck(const char* what, const char* condition, const char* file, int line);

// Stops the run (libFuzzer then keeps the input) when `condition` is false.
#define KISS_FUZZ_CHECK(condition, what)                                               \
  do {                                                                                 \
    if (!(condition)) ::kiss::fuzz::FailCheck((what), #condition, __FILE__, __LINE__); \
  } while (0)

// The harness's own loops over every pixel need no coverage feedback, and
// without it they cost a fraction of the time.
#if defined(__clang__)
#define KISS_FUZZ_HARNESS_ONLY __attribute__((no_sanitize("coverage")))
#else
#define KISS_FUZZ_HARNESS_ONLY
#endif

// True when KISS_FUZZ_VERBOSE is set: the targets then print what the
// programs printed, so that a finding explains itself.
bool Verbose();

// Returns the directory for the files of this process: a fresh directory
// made by mkdtemp and removed again at exit, inside $KISS_FUZZ_SCRATCH
// (created when missing) when that is set and short enough, otherwise in
// /tmp. Each process has its own, so the workers of a parallel run never
// touch each other's files. Stops the run when none can be had.
const std::string& ScratchDir();

// ScratchDir() as the programs are to be given it: relative to the current
// directory and starting with "./", since a name that starts with '/' or
// '-' is an option on their command lines. Stops the run when it is too long
// for the programs' name rules.
const std::string& ProgramScratchDir();

void WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes);

// The whole file `name` (relative to the directory open as `dirFd`, or
// AT_FDCWD), or nothing when it does not exist (or is no regular file).
// Plain system calls: the targets read every file they check after each run.
std::optional<std::vector<std::uint8_t>> ReadWholeFileAt(int dirFd, const char* name);
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path);

// The regular files of `dir` by name, with their contents (a symbolic link
// with those of the file it names). Read through one open directory, as the
// targets that run a program in the scratch directory list it on every input.
using DirectoryContents = std::map<std::string, std::vector<std::uint8_t>>;
DirectoryContents DirectoryFiles(const std::string& dir);

// The names of the files of `after` that are new or changed since `before`.
// Stops the run when a file of `before` went away.
std::vector<std::string> ChangedFiles(const DirectoryContents& before, const DirectoryContents& after);

// The names of the entries of `dir`, files and directories alike.
std::vector<std::string> DirectoryEntries(const std::string& dir);

bool EntryExists(const std::string& path);

// Removes a file, or a directory with all it holds.
void RemoveEntry(const std::string& path);

void MakeHardLink(const std::string& target, const std::string& link);
void MakeSymbolicLink(const std::string& target, const std::string& link);
void MakeDirectory(const std::string& path);

bool StartsWith(std::string_view text, std::string_view start);
bool EndsWith(std::string_view text, std::string_view end);

// The bytes of `text`, and the text of `bytes`.
std::span<const std::uint8_t> AsBytes(std::string_view text);
std::string_view AsText(std::span<const std::uint8_t> bytes);

}  // namespace kiss::fuzz

#endif  // KISS_FUZZ_FUZZ_UTIL_H_
