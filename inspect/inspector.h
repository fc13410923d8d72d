// The inspector's run: finds the files that match a wildcard pattern in one
// directory and reports on every cell (.CEL) and palette (.KCF, .CCB) file
// among them, in directory order.
#ifndef KISS_INSPECT_INSPECTOR_H_
#define KISS_INSPECT_INSPECTOR_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace kiss::inspect {

// How many characters of the pattern (after its leading spaces) are used;
// the rest is dropped.
inline constexpr std::size_t kPatternLimit = 79;

// The base name and extension a match's heading shows, and the extension
// that decides which check it gets.
struct MatchName {
  std::string baseName;   // cut to 8 characters
  std::string extension;  // with its dot, cut to 4 characters, or empty
};

// Cuts a stored name (one directory entry, held in full however long) at its
// last dot into base name and extension. Never fails.
MatchName CutMatchName(std::string_view storedName);

// Runs the inspector on the command-line arguments after the program name.
// Arguments starting with '/' or '-' are skipped; the last other one, without
// its leading spaces, is the pattern. Returns the exit status: kExitFailure
// (255) when no pattern was given or it matches nothing, 0 otherwise (also
// when a match cannot be opened).
int Main(std::span<const std::string_view> args);

}  // namespace kiss::inspect

#endif  // KISS_INSPECT_INSPECTOR_H_
