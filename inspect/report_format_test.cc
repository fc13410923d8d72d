/*
 * Holds AppendFormat to the C library: the same format and arguments also go through snprintf, and
 * the two texts must be equal. The inspector's message texts are run over edge values first, then
 * a few formats made up here. Conversions that AppendFormat refuses are compared with their own
 * text instead.
 */
#include "inspect/report_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "inspect/messages.h"

namespace kiss::inspect {
namespace {

// What printf writes for the same format and arguments.
template <typename... Args>
std::string Printf(const char* format, Args... args) {
  char text[512];
  // snprintf returns the full length even when it cuts the text, so the formatted text must stay
  // below 512 characters.
  const int length = std::snprintf(text, sizeof text, format, args...);
  return std::string(text, static_cast<std::size_t>(length));
}

template <typename... Args>
void ExpectAsPrintf(const char* format, Args... args) {
  std::string out = "before|";
  AppendFormat(out, format, args...);
  EXPECT_EQ("before|" + Printf(format, args...), out) << format;
}

TEST(AppendFormatTest, ReportTextsComeOutAsPrintfWritesThem) {
  const int ints[] = {0, 7, -7, 99, 100, -100, 999, 1000, 65535, -65536, INT_MAX, INT_MIN};
  for (const int a : ints) {
    for (const int b : {0, -1, 12345, INT_MIN}) {
      ExpectAsPrintf(kCellSize, a, b, a);
      ExpectAsPrintf(kCellOffset, a, b);
      ExpectAsPrintf(kCellLoadSize, b, a);
      ExpectAsPrintf(kPaletteSummary, a, b, a, kDepth24, static_cast<long long>(b));
    }
  }
  // 4294967296 is 2^32, which would print as 0 if only its low 32 bits were read.
  const long long wides[] = {0, 5, 10, -10, 99, 100, 4294967296LL, LLONG_MAX, LLONG_MIN};
  for (const long long a : wides) {
    ExpectAsPrintf(kAbnormalFileSize, a, -a / 2);
    ExpectAsPrintf(kPaletteSummary, 4, 16, 16, kDepth12, a);
  }
  for (const char* base : {"", "A", "ABCDEFGH", "LONGERTHAN8"}) {
    for (const char* extension : {"", ".C", ".CEL", ".KCFX"}) ExpectAsPrintf(kHeading, base, extension);
  }
  ExpectAsPrintf(kNotFound, "*.CEL");
  ExpectAsPrintf(kUsage);
}

TEST(AppendFormatTest, WritesOnlyTheConversionsOfTheReports) {
  // "%%d" gives "%d" and takes no argument, "b" is padded to "b  ", and "toolong" overruns its
  // width of 3 uncut.
  ExpectAsPrintf("%%d %s %-3s|%3s|100%%", "a", "b", "toolong");
  ExpectAsPrintf("no conversion");
  std::string out;
  AppendFormat(out, "%s", "");
  EXPECT_EQ("", out);
  // Any other conversion is copied as it stands and takes no argument.
  for (const char* other : {"%05d|", "%x|", "%.2s|", "%u|", "%-05d|", "%ld|", "%lls|", "%"}) {
    out.clear();
    // No argument is passed, which works because a refused conversion never reaches va_arg.
    AppendFormat(out, other);
    EXPECT_EQ(other, out);
  }
}

}  // namespace
}  // namespace kiss::inspect
