#include "cellconv/options.h"

#include <cstdint>

#include "common/file_names.h"

namespace kiss::cellconv {
namespace {

bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::int16_t ReadBackgroundValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsWhiteSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Accumulating the magnitude in 64 bits and stopping at the limit keeps a
  // long run of digits from overflowing; the result saturates as strtol's does.
  constexpr std::int64_t kLimit = std::int64_t{1} << 31;
  std::int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (magnitude <= kLimit) magnitude = magnitude * 10 + (text[i] - '0');
  }
  std::int64_t value = negative ? -magnitude : magnitude;
  if (value > kLimit - 1) value = kLimit - 1;
  if (value < -kLimit) value = -kLimit;
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFF));
}

CommandLine ParseCommandLine(std::span<const std::string_view> args) {
  CommandLine line;
  for (const std::string_view arg : args) {
    if (!arg.empty() && (arg[0] == '/' || arg[0] == '-')) {
      if (arg.size() < 2) continue;  // a lone '/' or '-'
      switch (static_cast<char>(arg[1] | 0x20)) {
        case '2':
          line.settings.outputMode = 2;
          break;
        // /8 chooses the KiSS/GS cell too; the picture's depth decides its bits.
        case '4':
        case '8':
          line.settings.outputMode = 4;
          break;
        case 'c':
          line.settings.backgroundIndex = ReadBackgroundValue(arg.substr(2));
          break;
        case 'f':
          line.settings.fixCorner = true;
          break;
        case 'i':
          line.settings.info = true;
          break;
        default:
          break;
      }
      continue;
    }
    const NameParts parts = SplitName(arg);
    line.hasFile = true;
    line.drive = parts.drive;
    line.directory = parts.directory;
    line.baseName = parts.baseName;
  }
  return line;
}

}  // namespace kiss::cellconv
