#include "preview/options.h"

#include <cstddef>

#include "common/console.h"
#include "preview/messages.h"

namespace kiss::preview {
namespace {

struct LongOption {
  std::string_view name;
  char letter;
  bool takesValue;
};

constexpr LongOption kLongOptions[] = {
    {"output", 'o', true},    {"set", 's', true},   {"background", 'b', true}, {"scale", 'z', true},
    {"terminal", 't', false}, {"help", 'h', false}, {"version", 'V', false},
};

const LongOption* FindShort(char letter) {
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

// A decimal number of digits only, at most `limit`.
bool ParseNumber(std::string_view text, std::uint32_t limit, std::uint32_t& value) {
  if (text.empty()) return false;
  std::uint64_t number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<unsigned>(c - '0');
    if (number > limit) return false;
  }
  value = static_cast<std::uint32_t>(number);
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseColour(std::string_view text, std::array<std::uint8_t, 3>& colour) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() != 6) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    const int high = HexDigit(text[2 * i]);
    const int low = HexDigit(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    colour[i] = static_cast<std::uint8_t>(high * 16 + low);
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
    case 's':
      if (ParseNumber(value, UINT32_MAX, options.set)) return true;
      error = Format(kBadSet, text.c_str());
      return false;
    case 'z': {
      std::uint32_t scale = 0;
      if (ParseNumber(value, kMaxScale, scale) && scale >= 1) {
        options.scale = scale;
        return true;
      }
      error = Format(kBadScale, text.c_str());
      return false;
    }
    case 'b': {
      std::array<std::uint8_t, 3> colour{};
      if (ParseColour(value, colour)) {
        options.background = colour;
        return true;
      }
      error = Format(kBadBackground, text.c_str());
      return false;
    }
    case 't': options.terminal = true; return true;
  }
  return true;
}

// What an option does to the parse on its own: help and version end it.
CommandLine Ends(const LongOption& option) {
  if (option.letter == 'h') return CommandLine::kHelp;
  if (option.letter == 'V') return CommandLine::kVersion;
  return CommandLine::kRun;
}

// The value of an option spelt `spelling` whose value is not attached: the
// next argument, which `i` then steps over.
bool NextValue(std::span<const std::string_view> args, std::size_t& i, const std::string& spelling,
               std::string_view& value, std::string& error) {
  if (i + 1 >= args.size()) {
    error = Format(kMissingValue, spelling.c_str());
    return false;
  }
  value = args[++i];
  return true;
}

// Takes the long option args[i] ("--name" or "--name=value"). Returns kRun
// to go on, or what ends the parse.
CommandLine TakeLong(std::span<const std::string_view> args, std::size_t& i, Options& options, std::string& error) {
  const std::string_view body = args[i].substr(2);
  const std::size_t equals = body.find('=');
  const std::string_view name = body.substr(0, equals);
  bool ambiguous = false;
  const LongOption* option = FindLong(name, ambiguous);
  if (option == nullptr) {
    error = Format(ambiguous ? kAmbiguousOption : kUnknownOption, ("--" + std::string(name)).c_str());
    return CommandLine::kUsageError;
  }
  if (Ends(*option) != CommandLine::kRun) return Ends(*option);
  std::string_view value;
  if (!option->takesValue) {
    if (equals != std::string_view::npos) {
      error = Format(kUnwantedValue, std::string(option->name).c_str());
      return CommandLine::kUsageError;
    }
  } else if (equals != std::string_view::npos) {
    value = body.substr(equals + 1);
  } else if (!NextValue(args, i, "--" + std::string(option->name), value, error)) {
    return CommandLine::kUsageError;
  }
  return Apply(option->letter, value, options, error) ? CommandLine::kRun : CommandLine::kUsageError;
}

// Takes the bundle of short options args[i] ("-tz2"): one that takes a
// value takes the rest of the bundle, or the next argument. Returns kRun to
// go on, or what ends the parse.
CommandLine TakeBundle(std::span<const std::string_view> args, std::size_t& i, Options& options, std::string& error) {
  const std::string_view arg = args[i];
  for (std::size_t j = 1; j < arg.size(); ++j) {
    const LongOption* option = FindShort(arg[j]);
    if (option == nullptr) {
      error = Format(kUnknownOption, ("-" + std::string(1, arg[j])).c_str());
      return CommandLine::kUsageError;
    }
    if (Ends(*option) != CommandLine::kRun) return Ends(*option);
    if (!option->takesValue) {
      Apply(option->letter, {}, options, error);
      continue;
    }
    std::string_view value = arg.substr(j + 1);
    if (value.empty() && !NextValue(args, i, "-" + std::string(1, arg[j]), value, error)) {
      return CommandLine::kUsageError;
    }
    return Apply(option->letter, value, options, error) ? CommandLine::kRun : CommandLine::kUsageError;
  }
  return CommandLine::kRun;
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
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (!optionsEnded && arg == "/?") return CommandLine::kHelp;
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      options.files.emplace_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else {
      const CommandLine taken = arg[1] == '-' ? TakeLong(args, i, options, error) : TakeBundle(args, i, options, error);
      if (taken != CommandLine::kRun) return taken;
    }
  }
  return Finish(options, error);
}

}  // namespace kiss::preview
