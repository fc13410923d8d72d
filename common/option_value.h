// Options on the command line, and the number written after an option
// letter, as in /C12.
#ifndef KISS_COMMON_OPTION_VALUE_H_
#define KISS_COMMON_OPTION_VALUE_H_

#include <cstdint>
#include <string_view>

namespace kiss {

// True for a command-line argument that is an option: its first character is
// '/' or '-'. The character after it is the option letter, if any.
inline bool IsOptionArgument(std::string_view arg) { return !arg.empty() && (arg[0] == '/' || arg[0] == '-'); }

// Folds a letter the way options and the y/n key are compared: with bit
// 0x20 set, so that A to Z become a to z (and other bytes may change too).
inline char FoldedLetter(char c) { return static_cast<char>(c | 0x20); }

// Reads a colour index the way strtol reads a decimal number into a 32-bit
// long: leading white space skipped, an optional sign, digits up to the first
// non-digit (none give 0), a value beyond the 32-bit range held at the
// nearest limit. Returns the low 16 bits of that number as a signed value, so
// 65551 gives 15 and 32768 gives -32768. Never fails.
std::int16_t ReadIndexValue(std::string_view text);

}  // namespace kiss

#endif  // KISS_COMMON_OPTION_VALUE_H_
