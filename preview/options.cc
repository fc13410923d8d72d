#include "preview/options.h"

#include <functional>

#include "common/console.h"
#include "common/gnu_options.h"
#include "preview/messages.h"

namespace kiss::preview {
namespace {

constexpr GnuOption kOptions[] = {
    {.name = "output", .key = 'o', .takesValue = true},
    {.name = "set", .key = 's', .takesValue = true},
    {.name = "background", .key = 'b', .takesValue = true},
    {.name = "scale", .key = 'z', .takesValue = true},
    {.name = "terminal", .key = 't'},
    {.name = "help", .key = 'h', .endsParse = true, .alias = "/?"},
    {.name = "version", .key = 'V', .endsParse = true},
};

constexpr GnuOptionTexts kTexts = {kUnknownOption, kAmbiguousOption, kMissingValue, kUnwantedValue};

// Applies option `letter` with `value` (for those that take one).
bool Apply(Options& options, char letter, std::string_view value, std::string& error) {
  const std::string text(value);
  switch (letter) {
    case 'o':
      if (!text.empty()) {
        options.output = text;
        return true;
      }
      error = Format(kBadOutput, text.c_str());
      return false;
    case 's':
      if (ParseBoundedNumber(value, UINT32_MAX, options.set)) return true;
      error = Format(kBadSet, text.c_str());
      return false;
    case 'z': {
      std::uint32_t scale = 0;
      if (ParseBoundedNumber(value, kMaxScale, scale) && scale >= 1) {
        options.scale = scale;
        return true;
      }
      error = Format(kBadScale, text.c_str());
      return false;
    }
    case 'b': {
      std::uint32_t colour = 0;
      if (ParseHexColour(value, colour)) {
        options.background =
            std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 8),
                                        static_cast<std::uint8_t>(colour)};
        return true;
      }
      error = Format(kBadBackground, text.c_str());
      return false;
    }
    case 't': options.terminal = true; return true;
  }
  return true;
}

// The checks of the whole command line once every argument is taken.
CommandLine Finish(const Options& options, std::string& error) {
  if (options.files.empty()) {
    error = kNoFile;
    return CommandLine::kUsageError;
  }
  if (options.terminal && options.output) {
    error = kTerminalAndOutput;
    return CommandLine::kUsageError;
  }
  return CommandLine::kRun;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string_view> args, Options& options, std::string& error) {
  const GnuParseEnd end =
      ParseGnuOptions(args, kOptions, kTexts, std::bind_front(Apply, std::ref(options)), options.files, error);
  if (end.failed) return CommandLine::kUsageError;
  if (end.endedBy == 'h') return CommandLine::kHelp;
  if (end.endedBy == 'V') return CommandLine::kVersion;
  return Finish(options, error);
}

}  // namespace kiss::preview
