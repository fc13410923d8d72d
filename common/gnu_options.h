// GNU-style command lines: options among the operands, short ones bundled,
// long ones shortened to any unambiguous prefix. Each program gives its own
// table of options and the texts of the errors it prints; what an option
// means stays with the program.
#ifndef KISS_COMMON_GNU_OPTIONS_H_
#define KISS_COMMON_GNU_OPTIONS_H_

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kiss {

// One option of a program's table.
struct GnuOption {
  std::string_view name;    // the long form, "--name"
  char key;                 // what the program knows it by; its short form "-k" unless `longOnly`
  bool takesValue = false;  // else a value given to it is an error
  bool longOnly = false;    // no short form: "-k" is unknown
  bool endsParse = false;   // like --help: once met, the arguments after it are not read
  // An argument that stands for this option on its own, like "/?" for
  // --help (before "--" only); empty for none.
  std::string_view alias = {};
};

// The printf formats of the errors in the syntax itself. Each takes one %s.
struct GnuOptionTexts {
  const char* unknown;        // the option as typed: "-x" or "--name"
  const char* ambiguous;      // the long option as typed: "--name"
  const char* missingValue;   // the option as its table spells it: "-o" or "--output"
  const char* unwantedValue;  // the long option's full name, without "--"
};

// Called for each option in the order given, with its value (empty for an
// option that takes none). Returns false with `error` set when the program
// cannot take the option, which ends the parse.
using GnuOptionHandler = std::function<bool(char key, std::string_view value, std::string& error)>;

// How a parse ended.
struct GnuParseEnd {
  bool failed = false;  // `error` says what is wrong
  char endedBy = 0;     // the key of an option with `endsParse`; 0 when every argument was read
};

// Reads `args` (without the program name) by `table`. Short options may be
// bundled ("-tz2"): one that takes a value takes the rest of the bundle or,
// when none is left, the next argument. A long option takes its value after
// '=' or in the next argument; an exact name wins over the names it is a
// prefix of. "--" ends the options; "-" alone and every argument that does
// not start with '-' is an operand, appended to `operands` in order.
// Stops at the first error, with its text in `error`, or at the first
// option with `endsParse`, whatever follows either.
GnuParseEnd ParseGnuOptions(std::span<const std::string_view> args, std::span<const GnuOption> table,
                            const GnuOptionTexts& texts, const GnuOptionHandler& handler,
                            std::vector<std::string>& operands, std::string& error);

// A colour given as RRGGBB or #RRGGBB in hex digits of either case, as
// 0xRRGGBB. False for anything else.
bool ParseHexColour(std::string_view text, std::uint32_t& colour);

// A decimal number of digits only (no sign, no space), at most `limit`.
// False for anything else, `value` then unchanged.
bool ParseBoundedNumber(std::string_view text, std::uint32_t limit, std::uint32_t& value);

}  // namespace kiss

#endif  // KISS_COMMON_GNU_OPTIONS_H_
