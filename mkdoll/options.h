// mkdoll's command line: GNU-style options among the layers.
#ifndef KISS_MKDOLL_OPTIONS_H_
#define KISS_MKDOLL_OPTIONS_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mkdoll/color_space.h"

namespace kiss::mkdoll {

struct Options {
  std::vector<std::string> layers;  // bottom first
  std::string output = ".";         // -o
  std::string name = "doll";        // -n
  unsigned colors = 0;              // -c: 16 or 256; 0 chooses by the layers
  PackedRgb backdrop = 0xFFFFFF;    // -b
  std::optional<PackedRgb> matte;   // --matte
  bool dither = false;              // --dither
  bool preview = true;              // --no-preview clears it
};

enum class CommandLine {
  kRun,         // make the doll
  kHelp,        // -h or --help was given
  kVersion,     // -V or --version was given
  kUsageError,  // `error` says what is wrong
};

// Reads `args` (without the program name) into `options`. Short options may
// be bundled and take their value attached (-c16) or in the next argument;
// long ones take it after '=' or in the next argument and may be shortened
// to any unambiguous prefix; "--" ends the options; options may come
// anywhere among the layers. The first -h or -V wins over what follows.
// Returns kUsageError with the message in `error` at the first problem.
CommandLine ParseCommandLine(std::span<const std::string_view> args, Options& options, std::string& error);

}  // namespace kiss::mkdoll

#endif  // KISS_MKDOLL_OPTIONS_H_
