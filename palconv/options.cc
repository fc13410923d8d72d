#include "palconv/options.h"

namespace kiss::palconv {
namespace {

// An absent character compares as 0 | 0x20, a space, which no option uses.
char FoldedAt(std::string_view text, std::size_t index) {
  const char c = index < text.size() ? text[index] : '\0';
  return static_cast<char>(c | 0x20);
}

bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::int16_t ParseIndexValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsWhiteSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Arithmetic modulo 2^16 keeps exactly the low 16 bits of the value,
  // however many digits there are.
  std::uint16_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(text[i] - '0'));
  }
  if (negative) value = static_cast<std::uint16_t>(0u - value);
  return static_cast<std::int16_t>(value);
}

Options ParseCommandLine(std::span<const std::string_view> args) {
  Options options;
  for (const std::string_view arg : args) {
    if (arg.empty() || (arg[0] != '/' && arg[0] != '-')) continue;
    switch (FoldedAt(arg, 1)) {
      case '2': options.outputMode = 2; break;
      case '4': options.outputMode = 4; break;
      case '8': options.outputMode = 8; break;
      case 'c':
        if (FoldedAt(arg, 2) == 't') {
          options.testState = TestState::TEST_AND_CREATE;
          options.backgroundIndex = 0;
        } else {
          options.backgroundIndex = ParseIndexValue(arg.substr(2));
        }
        break;
      case 't':
        options.testState =
            FoldedAt(arg, 2) == 'c' ? TestState::TEST_AND_CREATE : TestState::TEST_ONLY;
        break;
      default: options.badOption = true; break;
    }
  }
  return options;
}

}  // namespace kiss::palconv
