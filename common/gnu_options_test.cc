/*
 * Checks the option parser and the two number readers with tables of cases. The parser tests go
 * through the local Parse, which runs ParseGnuOptions on one shared option table and gathers the
 * handler's calls, the operands, the error and the way the parse ended into an Outcome. One test
 * covers command lines read to their end, another those that stop early. The number tests preset
 * the output to a marker value, so a write on failure shows up.
 */
#include "common/gnu_options.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kiss {
namespace {

// The names overlap on purpose: "--v" begins both "value" and "verbose", while "list" is itself a
// prefix of "list-all". "verbose" has the key 'b', so a short form is matched by key and not by
// the name's first letter.
constexpr GnuOption kTable[] = {
    {.name = "value", .key = 'v', .takesValue = true},
    {.name = "verbose", .key = 'b'},
    {.name = "list", .key = 'l'},
    {.name = "list-all", .key = 'a', .longOnly = true},
    {.name = "help", .key = 'h', .endsParse = true, .alias = "/?"},
};

// Given by position, in the order of the struct's fields: unknown, ambiguous, missing value,
// unwanted value. The last adds its own "--" because the parser passes that name without dashes.
constexpr GnuOptionTexts kTexts = {"unknown %s", "ambiguous %s", "%s needs a value", "--%s takes no value"};

struct Outcome {
  std::string taken;  // each option the handler took, as "key=value;"
  std::vector<std::string> operands;
  bool failed = false;
  char endedBy = 0;
  std::string error;
};

// Parses `args` by kTable with a handler that records what it is given and
// rejects the value "bad".
Outcome Parse(const std::vector<std::string_view>& args) {
  Outcome outcome;
  const GnuOptionHandler handler = [&outcome](char key, std::string_view value, std::string& error) {
    if (value == "bad") {
      // Returns before recording, so a rejected option leaves no trace in `taken`.
      error = "rejected";
      return false;
    }
    outcome.taken += std::string(1, key) + "=" + std::string(value) + ";";
    return true;
  };
  const GnuParseEnd end = ParseGnuOptions(args, kTable, kTexts, handler, outcome.operands, outcome.error);
  outcome.failed = end.failed;
  outcome.endedBy = end.endedBy;
  return outcome;
}

TEST(GnuOptionsTest, TakesOptionsAndOperandsInOrder) {
  struct Case {
    std::vector<std::string_view> args;
    std::string taken;
    std::vector<std::string> operands;
  };
  // "-bv2" and "-vb" show both sides of a bundle: 'b' takes no value and lets the scan go on to
  // 'v', whereas 'v' swallows the 'b' after it as its value.
  const Case cases[] = {
      {{"a", "-v", "1", "b"}, "v=1;", {"a", "b"}},
      {{"-bv2", "a"}, "b=;v=2;", {"a"}},
      {{"-vb", "-l"}, "v=b;l=;", {}},
      {{"-v", "-b"}, "v=-b;", {}},
      {{"--value=x=y", "--value", "z", "--value="}, "v=x=y;v=z;v=;", {}},
      {{"--val", "3", "--verb"}, "v=3;b=;", {}},
      // An exact name wins over the longer names it begins.
      {{"--list", "--list-"}, "l=;a=;", {}},
      // After "--" every argument is an operand; "-" alone always is one.
      {{"-", "--", "-v", "--help", "/?", "--"}, "", {"-", "-v", "--help", "/?", "--"}},
      {{"", "x/?"}, "", {"", "x/?"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const Outcome outcome = Parse(c.args);
    EXPECT_FALSE(outcome.failed) << outcome.error;
    EXPECT_EQ(0, outcome.endedBy);
    EXPECT_EQ(c.taken, outcome.taken);
    EXPECT_EQ(c.operands, outcome.operands);
  }
}

TEST(GnuOptionsTest, StopsAtTheFirstErrorOrEndingOption) {
  struct Case {
    std::vector<std::string_view> args;
    std::string taken;  // before the stop
    char endedBy;
    std::string error;  // empty: no error
  };
  // In the first four rows the faulty or unread arguments after the ending option must not matter;
  // "-x" before "--help" does fail. "-a" is unknown because "list-all" has no short form. "--val"
  // without a value is reported under its full name, "--value".
  const Case cases[] = {
      {{"-b", "--help", "-x"}, "b=;", 'h', ""},
      {{"-bhx"}, "b=;", 'h', ""},
      {{"--he=1", "-v"}, "", 'h', ""},
      {{"a", "/?", "--nope"}, "", 'h', ""},
      {{"-x", "--help"}, "", 0, "unknown -x"},
      {{"-bx"}, "b=;", 0, "unknown -x"},
      {{"-a"}, "", 0, "unknown -a"},
      {{"--nope=1"}, "", 0, "unknown --nope"},
      {{"--=1"}, "", 0, "unknown --"},
      {{"--v", "1"}, "", 0, "ambiguous --v"},
      {{"--li"}, "", 0, "ambiguous --li"},
      {{"-b", "-v"}, "b=;", 0, "-v needs a value"},
      {{"--val"}, "", 0, "--value needs a value"},
      {{"--verb=", "-h"}, "", 0, "--verbose takes no value"},
      {{"-v", "bad", "-h"}, "", 0, "rejected"},
      {{"-vbad", "-h"}, "", 0, "rejected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const Outcome outcome = Parse(c.args);
    // An empty expected text means success, so failure is derived from it and needs no field of
    // its own.
    EXPECT_EQ(!c.error.empty(), outcome.failed);
    EXPECT_EQ(c.endedBy, outcome.endedBy);
    EXPECT_EQ(c.error, outcome.error);
    // Options ahead of the stop stay taken: "-bx" hands over 'b' before it fails on 'x'.
    EXPECT_EQ(c.taken, outcome.taken);
  }
}

TEST(GnuOptionsTest, ReadsHexColours) {
  struct Case {
    std::string_view text;
    bool read;
    std::uint32_t colour;
  };
  const Case cases[] = {
      {"#12aBfF", true, 0x12ABFF}, {"000000", true, 0},   {"FFFFFF", true, 0xFFFFFF},
      {"fff", false, 0},           {"#12345g", false, 0}, {"##123456", false, 0},
      {"1234567", false, 0},       {"", false, 0},        {"#", false, 0},
      {" 123456", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::uint32_t colour = 0xDEAD;
    EXPECT_EQ(c.read, ParseHexColour(c.text, colour));
    // For a rejected text the row's own colour is ignored and the marker must still be there.
    EXPECT_EQ(c.read ? c.colour : 0xDEAD, colour);
  }
}

TEST(GnuOptionsTest, ReadsBoundedNumbers) {
  struct Case {
    std::string_view text;
    std::uint32_t limit;
    bool read;
    std::uint32_t value;
  };
  // Each limit is tried exactly and one above: 16 and 17, 4294967295 and 4294967296. The longest
  // number is ten times 2 to the 64th, which would wrap to 0 in 64 bits and pass a limit test made
  // only after the last digit.
  const Case cases[] = {
      {"0", 16, true, 0},
      {"16", 16, true, 16},
      {"007", 16, true, 7},
      {"4294967295", UINT32_MAX, true, UINT32_MAX},
      {"17", 16, false, 0},
      {"4294967296", UINT32_MAX, false, 0},
      {"184467440737095516160", UINT32_MAX, false, 0},
      {"", 16, false, 0},
      {" 2", 16, false, 0},
      {"+2", 16, false, 0},
      {"-1", 16, false, 0},
      {"2x", 16, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // No accepted row expects 99, so a reader that returned true without writing would fail as
    // well.
    std::uint32_t value = 99;
    EXPECT_EQ(c.read, ParseBoundedNumber(c.text, c.limit, value));
    EXPECT_EQ(c.read ? c.value : 99, value);
  }
}

}  // namespace
}  // namespace kiss
