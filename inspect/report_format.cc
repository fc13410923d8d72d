#include "inspect/report_format.h"

#include <charconv>
#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace kiss::inspect {
namespace {

// One conversion: its flag and width, and where its letter is.
struct Conversion {
  bool left = false;
  std::size_t width = 0;
  bool longLong = false;
  const char* letter = nullptr;
};

// Reads the conversion that starts after the '%' at `at`. Returns false for
// one that AppendFormat does not write.
bool ReadConversion(const char* at, Conversion& conversion) {
  conversion = Conversion{};
  if (*at == '-') {
    conversion.left = true;
    ++at;
  }
  conversion.letter = at;
  if (*at == '0') return false;  // zero padding, or a flag after the width's place
  while (*at >= '0' && *at <= '9') conversion.width = conversion.width * 10 + static_cast<std::size_t>(*at++ - '0');
  if (at[0] == 'l' && at[1] == 'l') {
    conversion.longLong = true;
    at += 2;
  }
  conversion.letter = at;
  return *at == 'd' || (*at == 's' && !conversion.longLong);
}

void AppendPadded(std::string& out, std::string_view text, const Conversion& conversion) {
  const std::size_t padding = conversion.width > text.size() ? conversion.width - text.size() : 0;
  if (!conversion.left) out.append(padding, ' ');
  out.append(text);
  if (conversion.left) out.append(padding, ' ');
}

void AppendList(std::string& out, const char* format, std::va_list args) {
  Conversion conversion;
  for (const char* at = format; *at != '\0'; ++at) {
    if (*at != '%') {
      const char* end = std::strchr(at, '%');
      if (end == nullptr) end = at + std::strlen(at);
      out.append(at, static_cast<std::size_t>(end - at));
      at = end - 1;
      continue;
    }
    if (at[1] == '%') {
      out += '%';
      ++at;
      continue;
    }
    if (!ReadConversion(at + 1, conversion)) {
      out += '%';  // copied as it stands, with what follows
      continue;
    }
    at = conversion.letter;
    if (*at == 's') {
      const char* text = va_arg(args, const char*);
      AppendPadded(out, text != nullptr ? text : "(null)", conversion);
      continue;
    }
    const long long value = conversion.longLong ? va_arg(args, long long) : va_arg(args, int);
    char digits[24];
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value);
    AppendPadded(out, std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)), conversion);
  }
}

}  // namespace

void AppendFormat(std::string& out, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  AppendList(out, format, args);
  va_end(args);
}

}  // namespace kiss::inspect
