#include "preview/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiss::preview {
namespace {

CommandLine Parse(const std::vector<std::string>& args, Options& options, std::string& error) {
  const std::vector<std::string_view> views(args.begin(), args.end());
  return ParseCommandLine(views, options, error);
}

TEST(OptionsTest, TakesValuesInEveryForm) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> files;
    std::string output;  // empty: not given
    std::uint32_t set;
    unsigned scale;
    bool terminal;
  };
  const std::vector<Case> cases = {
      {{"a.kcf", "b.cel"}, {"a.kcf", "b.cel"}, "", 0, 1, false},
      {{"-s2", "a.kcf", "-z", "3", "b.cel"}, {"a.kcf", "b.cel"}, "", 2, 3, false},
      {{"--set=4", "a", "--scale", "16", "-o", "x.png"}, {"a"}, "x.png", 4, 16, false},
      {{"a", "--output=-", "--sc=2", "--se", "7"}, {"a"}, "-", 7, 2, false},
      {{"-tz2", "a"}, {"a"}, "", 0, 2, true},
      {{"--terminal", "a", "-s", "0"}, {"a"}, "", 0, 1, true},
      {{"-ofile.png", "a"}, {"a"}, "file.png", 0, 1, false},
      // After "--" everything is a file; "-" alone is always one.
      {{"a", "--", "-s2", "--help"}, {"a", "-s2", "--help"}, "", 0, 1, false},
      {{"--", "/?"}, {"/?"}, "", 0, 1, false},
      {{"-", "-s", "1"}, {"-"}, "", 1, 1, false},
      {{"-o", "a", "-o", "b", "c"}, {"c"}, "b", 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Options options;
    std::string error;
    ASSERT_EQ(CommandLine::kRun, Parse(c.args, options, error)) << error;
    EXPECT_EQ(c.files, options.files);
    EXPECT_EQ(c.output, options.output.value_or(""));
    EXPECT_EQ(c.set, options.set);
    EXPECT_EQ(c.scale, options.scale);
    EXPECT_EQ(c.terminal, options.terminal);
  }
}

TEST(OptionsTest, ReadsBackgroundColours) {
  for (const std::string value : {"#12aBfF", "12ABff"}) {
    Options options;
    std::string error;
    ASSERT_EQ(CommandLine::kRun, Parse({"-b", value, "a"}, options, error)) << error;
    ASSERT_TRUE(options.background.has_value());
    EXPECT_EQ((std::array<std::uint8_t, 3>{0x12, 0xAB, 0xFF}), *options.background);
  }
  Options options;
  std::string error;
  ASSERT_EQ(CommandLine::kRun, Parse({"a", "--background=000000"}, options, error));
  EXPECT_EQ((std::array<std::uint8_t, 3>{0, 0, 0}), options.background.value());
}

TEST(OptionsTest, HelpAndVersionWinOverWhatFollows) {
  struct Case {
    std::vector<std::string> args;
    CommandLine result;
  };
  const std::vector<Case> cases = {
      {{"-h"}, CommandLine::kHelp},
      {{"--help", "-s", "x"}, CommandLine::kHelp},
      {{"a", "-V"}, CommandLine::kVersion},
      {{"--vers"}, CommandLine::kVersion},
      {{"-th"}, CommandLine::kHelp},
      {{"-q", "--help"}, CommandLine::kUsageError},
      {{"/?"}, CommandLine::kHelp},
      {{"a", "/?", "-x"}, CommandLine::kHelp},
      {{"-x", "/?"}, CommandLine::kUsageError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Options options;
    std::string error;
    EXPECT_EQ(c.result, Parse(c.args, options, error));
  }
}

TEST(OptionsTest, SaysWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{}, "no FILE given"},
      {{"-s", "1"}, "no FILE given"},
      {{"-x", "a"}, "unknown option '-x'"},
      {{"-tx", "a"}, "unknown option '-x'"},
      {{"--frobnicate", "a"}, "unknown option '--frobnicate'"},
      {{"--s=1", "a"}, "option '--s' is ambiguous"},
      {{"a", "-s"}, "option '-s' needs a value"},
      {{"a", "--output"}, "option '--output' needs a value"},
      {{"--terminal=yes", "a"}, "option '--terminal' takes no value"},
      {{"-s", "x", "a"}, "invalid set 'x': a whole number, 0 or more"},
      {{"-s", "-1", "a"}, "invalid set '-1': a whole number, 0 or more"},
      {{"--set=", "a"}, "invalid set '': a whole number, 0 or more"},
      {{"-s", "4294967296", "a"}, "invalid set '4294967296': a whole number, 0 or more"},
      {{"-z", "0", "a"}, "invalid scale '0': a whole number from 1 to 16"},
      {{"-z17", "a"}, "invalid scale '17': a whole number from 1 to 16"},
      {{"-z", " 2", "a"}, "invalid scale ' 2': a whole number from 1 to 16"},
      {{"-b", "fff", "a"}, "invalid background colour 'fff': RRGGBB or #RRGGBB in hex"},
      {{"-b", "#12345g", "a"}, "invalid background colour '#12345g': RRGGBB or #RRGGBB in hex"},
      {{"-b", "##123456", "a"}, "invalid background colour '##123456': RRGGBB or #RRGGBB in hex"},
      {{"-t", "-o", "x.png", "a"}, "--terminal draws on standard output; it takes no --output"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Options options;
    std::string error;
    EXPECT_EQ(CommandLine::kUsageError, Parse(c.args, options, error));
    EXPECT_EQ(c.error, error);
  }
}

}  // namespace
}  // namespace kiss::preview
