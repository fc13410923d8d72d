// Reads terminal output the way a terminal shows it, for tests of
// celtopng -t: the colour escapes it sends (ESC[0m, ESC[39m, ESC[49m,
// ESC[38;2;R;G;Bm, ESC[48;2;R;G;Bm) and the characters U+2580, U+2584 and
// space give two pixel rows a line. Written apart from the program's own
// drawing code.
#ifndef KISS_TESTS_CELTOPNG_TERMINAL_SCREEN_H_
#define KISS_TESTS_CELTOPNG_TERMINAL_SCREEN_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiss::celtopng_test {

using Color = std::optional<std::array<std::uint8_t, 3>>;  // nullopt: the default colour

struct Screen {
  std::vector<std::vector<Color>> rows;  // two a text line, upper first
  std::string error;                     // empty when the text was well formed
};

// Decodes `text`; stops at the first thing a terminal would not show as
// intended (an unknown escape or character, a line that does not end with
// ESC[0m, text after the last newline) and says what in `error`.
inline Screen ReadScreen(std::string_view text) {
  Screen screen;
  Color foreground;
  Color background;
  std::vector<Color> upper;
  std::vector<Color> lower;
  bool resetLast = false;
  std::size_t i = 0;
  const auto fail = [&](const std::string& what) {
    screen.error = what + " at byte " + std::to_string(i);
    return screen;
  };
  while (i < text.size()) {
    if (text[i] == '\x1b') {
      const std::size_t end = text.find('m', i);
      if (text.substr(i, 2) != "\x1b[" || end == std::string_view::npos) return fail("bad escape");
      std::vector<int> numbers;
      std::string digits;
      for (const char c : text.substr(i + 2, end - i - 2)) {
        if (c == ';') {
          numbers.push_back(digits.empty() ? -1 : std::stoi(digits));
          digits.clear();
        } else if (c >= '0' && c <= '9') {
          digits += c;
        } else {
          return fail("bad escape parameter");
        }
      }
      numbers.push_back(digits.empty() ? -1 : std::stoi(digits));
      resetLast = numbers == std::vector<int>{0};
      if (resetLast) {
        foreground.reset();
        background.reset();
      } else if (numbers == std::vector<int>{39}) {
        foreground.reset();
      } else if (numbers == std::vector<int>{49}) {
        background.reset();
      } else if (numbers.size() == 5 && (numbers[0] == 38 || numbers[0] == 48) && numbers[1] == 2 && numbers[2] >= 0 &&
                 numbers[2] < 256 && numbers[3] >= 0 && numbers[3] < 256 && numbers[4] >= 0 && numbers[4] < 256) {
        const std::array<std::uint8_t, 3> rgb = {static_cast<std::uint8_t>(numbers[2]),
                                                 static_cast<std::uint8_t>(numbers[3]),
                                                 static_cast<std::uint8_t>(numbers[4])};
        (numbers[0] == 38 ? foreground : background) = rgb;
      } else {
        return fail("unknown escape");
      }
      i = end + 1;
      continue;
    }
    if (text[i] == '\n') {
      if (!resetLast) return fail("line not ended by ESC[0m");
      screen.rows.push_back(std::move(upper));
      screen.rows.push_back(std::move(lower));
      upper.clear();
      lower.clear();
      ++i;
      continue;
    }
    resetLast = false;
    if (text.substr(i, 3) == "\xE2\x96\x80") {  // upper half block
      upper.push_back(foreground);
      lower.push_back(background);
      i += 3;
    } else if (text.substr(i, 3) == "\xE2\x96\x84") {  // lower half block
      upper.push_back(background);
      lower.push_back(foreground);
      i += 3;
    } else if (text[i] == ' ') {
      upper.push_back(background);
      lower.push_back(background);
      ++i;
    } else {
      return fail("unexpected character");
    }
  }
  if (!text.empty() && text.back() != '\n') return fail("text after the last line");
  return screen;
}

}  // namespace kiss::celtopng_test

#endif  // KISS_TESTS_CELTOPNG_TERMINAL_SCREEN_H_
