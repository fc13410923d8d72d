#include "mkdoll/options.h"

#include "common/console.h"
#include "formats/doll_config.h"
#include "mkdoll/messages.h"
#include "mkdoll/names.h"

namespace kiss::mkdoll {
namespace {

struct LongOption {
  std::string_view name;
  char letter;  // a letter of its own, or a mark for long-only options
  bool takesValue;
};

constexpr char kMatte = 'm';
constexpr char kDither = 'd';
constexpr char kNoPreview = 'p';

constexpr LongOption kLongOptions[] = {
    {"output", 'o', true},
    {"name", 'n', true},
    {"colors", 'c', true},
    {"backdrop", 'b', true},
    {"matte", kMatte, true},
    {"dither", kDither, false},
    {"no-preview", kNoPreview, false},
    {"help", 'h', false},
    {"version", 'V', false},
};

constexpr std::string_view kShortLetters = "oncbhV";

const LongOption* FindShort(char letter) {
  if (kShortLetters.find(letter) == std::string_view::npos) return nullptr;
  for (const LongOption& option : kLongOptions) {
    if (option.letter == letter) return &option;
  }
  return nullptr;
}

// The long option `name` names: an exact match, else the one option it is a
// prefix of. Null with `ambiguous` set when it is a prefix of several.
const LongOption* FindLong(std::string_view name, bool& ambiguous) {
  ambiguous = false;
  const LongOption* found = nullptr;
  for (const LongOption& option : kLongOptions) {
    if (option.name == name) return &option;
    if (!name.empty() && option.name.substr(0, name.size()) == name) {
      if (found != nullptr) ambiguous = true;
      found = &option;
    }
  }
  return ambiguous ? nullptr : found;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseColour(std::string_view text, PackedRgb& colour) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() != 6) return false;
  colour = 0;
  for (const char c : text) {
    const int digit = HexDigit(c);
    if (digit < 0) return false;
    colour = colour << 4 | static_cast<PackedRgb>(digit);
  }
  return true;
}

// Applies option `letter` with `value` (for those that take one).
bool Apply(char letter, std::string_view value, Options& options, std::string& error) {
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
      if (text == "16" || text == "256") {
        options.colors = text == "16" ? 16 : 256;
        return true;
      }
      error = Format(kBadColors, text.c_str());
      return false;
    case 'b':
    case kMatte: {
      PackedRgb colour = 0;
      if (!ParseColour(value, colour)) {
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
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      options.layers.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg[1] == '-') {
      const std::string_view body = arg.substr(2);
      const std::size_t equals = body.find('=');
      const std::string_view name = body.substr(0, equals);
      bool ambiguous = false;
      const LongOption* option = FindLong(name, ambiguous);
      if (option == nullptr) {
        error = Format(ambiguous ? kAmbiguousOption : kUnknownOption, ("--" + std::string(name)).c_str());
        return CommandLine::kUsageError;
      }
      if (option->letter == 'h') return CommandLine::kHelp;
      if (option->letter == 'V') return CommandLine::kVersion;
      std::string_view value;
      if (!option->takesValue) {
        if (equals != std::string_view::npos) {
          error = Format(kUnwantedValue, std::string(option->name).c_str());
          return CommandLine::kUsageError;
        }
      } else if (equals != std::string_view::npos) {
        value = body.substr(equals + 1);
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        error = Format(kMissingValue, ("--" + std::string(option->name)).c_str());
        return CommandLine::kUsageError;
      }
      if (!Apply(option->letter, value, options, error)) return CommandLine::kUsageError;
      continue;
    }
    // A bundle of short options; one that takes a value takes the rest.
    for (std::size_t j = 1; j < arg.size(); ++j) {
      const LongOption* option = FindShort(arg[j]);
      if (option == nullptr) {
        error = Format(kUnknownOption, ("-" + std::string(1, arg[j])).c_str());
        return CommandLine::kUsageError;
      }
      if (option->letter == 'h') return CommandLine::kHelp;
      if (option->letter == 'V') return CommandLine::kVersion;
      std::string_view value;
      if (j + 1 < arg.size()) {
        value = arg.substr(j + 1);
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        error = Format(kMissingValue, ("-" + std::string(1, arg[j])).c_str());
        return CommandLine::kUsageError;
      }
      if (!Apply(option->letter, value, options, error)) return CommandLine::kUsageError;
      break;
    }
  }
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
