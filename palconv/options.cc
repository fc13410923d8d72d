/*
 * Turns the arguments into Options in one pass. Where two options set the same field the later one
 * wins, while badOption stays set once an unknown letter has been seen.
 */
#include "palconv/options.h"

#include "common/option_value.h"

namespace kiss::palconv {
namespace {

// An absent character compares as 0 | 0x20, a space, which no option uses.
char FoldedAt(std::string_view text, std::size_t index) {
  const char c = index < text.size() ? text[index] : '\0';
  return FoldedLetter(c);
}

}  // namespace

Options ParseCommandLine(std::span<const std::string_view> args) {
  Options options;
  for (const std::string_view arg : args) {
    if (!IsOptionArgument(arg)) continue;
    switch (FoldedAt(arg, 1)) {
      case '2': options.outputMode = 2; break;
      case '4': options.outputMode = 4; break;
      case '8': options.outputMode = 8; break;
      case 'c':
        if (FoldedAt(arg, 2) == 't') {
          options.testState = TestState::kTestAndCreate;
          // Drops the number of an earlier /Cn; the first accepted picture's corner replaces this
          // 0 later.
          options.backgroundIndex = 0;
        } else {
          // The letter matched at index 1, so the argument has at least two characters and
          // substr(2) cannot throw; a bare "/C" passes an empty view.
          options.backgroundIndex = ReadIndexValue(arg.substr(2));
        }
        break;
      case 't': options.testState = FoldedAt(arg, 2) == 'c' ? TestState::kTestAndCreate : TestState::kTestOnly; break;
      default: options.badOption = true; break;
    }
  }
  return options;
}

}  // namespace kiss::palconv
