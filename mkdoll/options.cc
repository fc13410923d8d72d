/*
 * Turns the argument list into an Options and a verdict on what to do next. The option table gives
 * each option a key, and the shared GNU parser hands that key with its value to Apply, which
 * checks the value and stores it. Arguments that are no options collect in the layers, whose
 * number is checked after the parse.
 */
#include "mkdoll/options.h"

#include <functional>

#include "common/console.h"
#include "common/gnu_options.h"
#include "formats/doll_config.h"
#include "mkdoll/messages.h"
#include "mkdoll/names.h"

namespace kiss::mkdoll {
namespace {

// Keys of the options with no short form.
constexpr char kMatte = 'm';
constexpr char kDither = 'd';
constexpr char kNoPreview = 'p';

// Apply tells options apart by key alone, so the keys must differ from one another, those of the
// long-only options included.
constexpr GnuOption kOptions[] = {
    {.name = "output", .key = 'o', .takesValue = true},
    {.name = "name", .key = 'n', .takesValue = true},
    {.name = "colors", .key = 'c', .takesValue = true},
    {.name = "backdrop", .key = 'b', .takesValue = true},
    {.name = "matte", .key = kMatte, .takesValue = true, .longOnly = true},
    {.name = "dither", .key = kDither, .longOnly = true},
    {.name = "no-preview", .key = kNoPreview, .longOnly = true},
    {.name = "help", .key = 'h', .endsParse = true},
    {.name = "version", .key = 'V', .endsParse = true},
};

// The texts are matched by position, so their order must follow the fields of GnuOptionTexts.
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
    case 'n':
      if (IsValidDollName(text)) {
        options.name = text;
        return true;
      }
      error = Format(kBadName, text.c_str());
      return false;
    case 'c':
      // Compared as text and not as a number, so "016" or "16 " is refused.
      if (text == "16" || text == "256") {
        options.colors = text == "16" ? 16 : 256;
        return true;
      }
      error = Format(kBadColors, text.c_str());
      return false;
    case 'b':
    case kMatte: {
      // Parsed into a local first, so a bad colour leaves the stored one as it was.
      PackedRgb colour = 0;
      if (!ParseHexColour(value, colour)) {
        error = Format(kBadColour, text.c_str());
        return false;
      }
      if (letter == 'b') {
        options.backdrop = colour;
      } else {
        options.matte = colour;
      }
      return true;
    }
    case kDither: options.dither = true; return true;
    case kNoPreview: options.preview = false; return true;
  }
  return true;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string_view> args, Options& options, std::string& error) {
  // Apply writes straight into `options`, so after a usage error it may hold the values accepted
  // before the failure.
  const GnuParseEnd end =
      ParseGnuOptions(args, kOptions, kTexts, std::bind_front(Apply, std::ref(options)), options.layers, error);
  if (end.failed) return CommandLine::kUsageError;
  if (end.endedBy == 'h') return CommandLine::kHelp;
  if (end.endedBy == 'V') return CommandLine::kVersion;
  // Checked after help and version, which need no layer: "-h" alone is a valid command line.
  if (options.layers.empty()) {
    error = kNoLayer;
    return CommandLine::kUsageError;
  }
  if (options.layers.size() > kConfigMaxObjects) {
    error = Format(kTooManyLayers, static_cast<unsigned long long>(options.layers.size()));
    return CommandLine::kUsageError;
  }
  return CommandLine::kRun;
}

}  // namespace kiss::mkdoll
