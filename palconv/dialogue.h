// The palette converter's run: options, the typed dialogue that names the
// destination and up to 10 source pictures, writing, and the summary.
#ifndef KISS_PALCONV_DIALOGUE_H_
#define KISS_PALCONV_DIALOGUE_H_

#include <span>
#include <string>
#include <string_view>

namespace kiss::palconv {

// Builds the name that a typed line designates: upper-cased, split by the
// file-name rules (the typed extension dropped) and joined with `extension`.
// Never fails; an empty line gives the extension alone.
std::string BuildName(std::string_view line, std::string_view extension);

// Runs the whole program with the arguments after the program name, reading
// standard input and printing to standard output. Returns the exit status:
// 0 when the palette file was written, kExitFailure (255) in every other
// case.
int Main(std::span<const std::string_view> args);

}  // namespace kiss::palconv

#endif  // KISS_PALCONV_DIALOGUE_H_
