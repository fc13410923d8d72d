// celtopng's command line: GNU-style options among the files.
#ifndef KISS_PREVIEW_OPTIONS_H_
#define KISS_PREVIEW_OPTIONS_H_

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kiss::preview {

inline constexpr unsigned kMaxScale = 16;

struct Options {
  std::vector<std::string> files;                         // in drawing order
  std::optional<std::string> output;                      // -o; "-" is standard output
  std::uint32_t set = 0;                                  // -s
  std::optional<std::array<std::uint8_t, 3>> background;  // -b, red, green, blue
  unsigned scale = 1;                                     // -z
  bool terminal = false;                                  // -t
};

enum class CommandLine {
  kRun,         // draw with the options
  kHelp,        // -h, --help or /? was given
  kVersion,     // -V or --version was given
  kUsageError,  // `error` says what is wrong
};

// Reads `args` (without the program name) into `options`. Short options may
// be bundled (-tz2) and take their value attached (-s2) or in the next
// argument; long ones take it after '=' or in the next argument and may be
// shortened to any unambiguous prefix; "--" ends the options; options may
// come anywhere among the files. The first -h or -V wins over what follows;
// "/?" is taken for -h.
// Returns kUsageError with the message in `error` at the first problem.
CommandLine ParseCommandLine(std::span<const std::string_view> args, Options& options, std::string& error);

}  // namespace kiss::preview

#endif  // KISS_PREVIEW_OPTIONS_H_
