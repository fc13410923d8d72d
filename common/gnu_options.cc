/*
 * Walks a command line once from left to right, handing options to the program's handler and
 * collecting the operands. Run sorts the arguments and sends dashed ones to TakeLong or
 * TakeBundle, which look the option up in the table, find its value and pass both to Take. They
 * share the index i_: NextValue moves it on when a value sits in the next argument, so Run does
 * not meet that value again. Syntax errors reach the caller's string through Fail, the program's
 * own through the handler. The two number readers at the end stand apart and write their result
 * only on success.
 */
#include "common/gnu_options.h"

#include <cstddef>

#include "common/console.h"

namespace kiss {
namespace {

constexpr GnuParseEnd kGoOn = {};
constexpr GnuParseEnd kFailed = {.failed = true};

GnuParseEnd EndedBy(const GnuOption& option) { return {.endedBy = option.key}; }

// One parse: the arguments, where it is in them, and what it reports to.
class Parse {
 public:
  // Keeps references and views, not copies, so everything passed in must outlive the object;
  // ParseGnuOptions uses it up within one expression.
  Parse(std::span<const std::string_view> args, std::span<const GnuOption> table, const GnuOptionTexts& texts,
        const GnuOptionHandler& handler, std::vector<std::string>& operands, std::string& error)
      : args_(args), table_(table), texts_(texts), handler_(handler), operands_(operands), error_(error) {}

  GnuParseEnd Run() {
    bool optionsEnded = false;
    for (i_ = 0; i_ < args_.size(); ++i_) {
      const std::string_view arg = args_[i_];
      // Looked up before the tests on '-', because an alias such as "/?" has no dash and would
      // otherwise be taken as an operand.
      const GnuOption* alias = optionsEnded ? nullptr : FindAlias(arg);
      if (alias != nullptr) {
        if (alias->endsParse) return EndedBy(*alias);
        if (!Take(*alias, {})) return kFailed;
      } else if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
        // The size test guards arg[0] and also sends "" and "-" here.
        operands_.emplace_back(arg);
      } else if (arg == "--") {
        optionsEnded = true;
      } else {
        // A bare "--" was caught above, so TakeLong has at least one character after the dashes.
        const GnuParseEnd end = arg[1] == '-' ? TakeLong() : TakeBundle();
        // A key of 0 means "not ended", so an option with `endsParse` needs a nonzero key to stop
        // the loop.
        if (end.failed || end.endedBy != 0) return end;
      }
    }
    return kGoOn;
  }

 private:
  const GnuOption* FindAlias(std::string_view arg) const {
    for (const GnuOption& option : table_) {
      if (!option.alias.empty() && option.alias == arg) return &option;
    }
    return nullptr;
  }

  const GnuOption* FindShort(char letter) const {
    for (const GnuOption& option : table_) {
      if (!option.longOnly && option.key == letter) return &option;
    }
    return nullptr;
  }

  // The option `name` names: an exact match, else the one option it is a
  // prefix of. Null with `ambiguous` set when it is a prefix of several.
  const GnuOption* FindLong(std::string_view name, bool& ambiguous) const {
    ambiguous = false;
    const GnuOption* found = nullptr;
    for (const GnuOption& option : table_) {
      // Returns even if earlier entries already set `ambiguous`; the caller reads that flag only
      // when the result is null.
      if (option.name == name) return &option;
      // An empty name would be a prefix of every option; leaving it out makes "--=1" unknown
      // instead of ambiguous.
      if (!name.empty() && option.name.substr(0, name.size()) == name) {
        if (found != nullptr) ambiguous = true;
        found = &option;
      }
    }
    return ambiguous ? nullptr : found;
  }

  // Returns false so that a caller can report and fail in one expression. The text is a
  // std::string because %s needs a terminated string, which a view does not promise.
  bool Fail(const char* format, const std::string& text) {
    error_ = Format(format, text.c_str());
    return false;
  }

  // The value of the option spelt `spelling` in the next argument, which
  // the parse then steps over.
  bool NextValue(const std::string& spelling, std::string_view& value) {
    if (i_ + 1 >= args_.size()) return Fail(texts_.missingValue, spelling);
    // The argument is taken whatever it looks like: "-v" followed by "-b" gives the value "-b".
    value = args_[++i_];
    return true;
  }

  bool Take(const GnuOption& option, std::string_view value) { return handler_(option.key, value, error_); }

  // The long option args[i_]: "--name" or "--name=value".
  GnuParseEnd TakeLong() {
    const std::string_view body = args_[i_].substr(2);
    const std::size_t equals = body.find('=');
    // Without an '=', `equals` is npos and the whole body is the name.
    const std::string_view name = body.substr(0, equals);
    bool ambiguous = false;
    const GnuOption* option = FindLong(name, ambiguous);
    if (option == nullptr) {
      Fail(ambiguous ? texts_.ambiguous : texts_.unknown, "--" + std::string(name));
      return kFailed;
    }
    // Tested before the value, so "--help=1" ends the parse and is no error.
    if (option->endsParse) return EndedBy(*option);
    std::string_view value;
    bool taken = true;
    if (!option->takesValue) {
      // The '=' alone decides, so "--verbose=" with nothing after it is refused too.
      if (equals != std::string_view::npos) taken = Fail(texts_.unwantedValue, std::string(option->name));
    } else if (equals != std::string_view::npos) {
      // Only the first '=' splits: "--value=x=y" gives "x=y", and "--value=" gives an empty value,
      // not a missing one.
      value = body.substr(equals + 1);
    } else {
      taken = NextValue("--" + std::string(option->name), value);
    }
    return taken && Take(*option, value) ? kGoOn : kFailed;
  }

  // The bundle of short options args[i_]: "-tz2".
  GnuParseEnd TakeBundle() {
    const std::string_view arg = args_[i_];
    for (std::size_t j = 1; j < arg.size(); ++j) {
      const std::string spelling = {'-', arg[j]};
      const GnuOption* option = FindShort(arg[j]);
      if (option == nullptr) {
        Fail(texts_.unknown, spelling);
        return kFailed;
      }
      // Letters before this one have already reached the handler; those after it are not even
      // checked.
      if (option->endsParse) return EndedBy(*option);
      if (!option->takesValue) {
        if (!Take(*option, {})) return kFailed;
        continue;
      }
      // For the last letter j + 1 equals the size, where substr gives an empty view, and the next
      // argument is used. In "-bv2" the 'v' at index 2 gets "2".
      std::string_view value = arg.substr(j + 1);
      const bool taken = !value.empty() || NextValue(spelling, value);
      return taken && Take(*option, value) ? kGoOn : kFailed;
    }
    return kGoOn;
  }

  std::span<const std::string_view> args_;
  std::span<const GnuOption> table_;
  const GnuOptionTexts& texts_;
  const GnuOptionHandler& handler_;
  std::vector<std::string>& operands_;
  std::string& error_;
  std::size_t i_ = 0;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

GnuParseEnd ParseGnuOptions(std::span<const std::string_view> args, std::span<const GnuOption> table,
                            const GnuOptionTexts& texts, const GnuOptionHandler& handler,
                            std::vector<std::string>& operands, std::string& error) {
  return Parse(args, table, texts, handler, operands, error).Run();
}

bool ParseHexColour(std::string_view text, std::uint32_t& colour) {
  // Removes one '#' only, so "##123456" still has seven characters and fails the length test.
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() != 6) return false;
  std::uint32_t value = 0;
  for (const char c : text) {
    const int digit = HexDigit(c);
    if (digit < 0) return false;
    // Each digit moves the earlier ones up four bits; six digits fill 24 bits, the first pair on
    // top.
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  colour = value;
  return true;
}

bool ParseBoundedNumber(std::string_view text, std::uint32_t limit, std::uint32_t& value) {
  if (text.empty()) return false;
  std::uint64_t number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<unsigned>(c - '0');
    // Checked after each digit, so `number` is at most 4294967295 before the next multiplication
    // and the 64-bit value cannot overflow, however long the text.
    if (number > limit) return false;
  }
  value = static_cast<std::uint32_t>(number);
  return true;
}

}  // namespace kiss
