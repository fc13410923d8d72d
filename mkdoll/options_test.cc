/*
 * Runs whole command lines through ParseCommandLine and checks the verdict, the stored options and
 * the exact error texts. Each parse that must succeed in full starts from a fresh Options, so the
 * defaults show wherever an option is not given. The error cases compare complete messages, so a
 * change of wording has to be made here too.
 */
#include "mkdoll/options.h"

#include <gtest/gtest.h>

namespace kiss::mkdoll {
namespace {

// Takes a vector so that the tests can write their arguments as a braced list, which then converts
// to the span.
CommandLine Parse(std::vector<std::string_view> args, Options& options, std::string& error) {
  return ParseCommandLine(args, options, error);
}

TEST(Options, EveryOptionInItsForms) {
  Options options;
  std::string error;
  // Mixes the forms on purpose: "-nBoy" has its value attached, "--col" and "--no-p" are prefixes,
  // and "-c.png" after "--" is a layer although it looks like -c with a value.
  ASSERT_EQ(Parse({"-o", "out", "a.png", "-nBoy", "--col=16", "b.png", "-b", "#102030", "--matte=FFeedd", "--dither",
                   "--no-p", "--", "-c.png"},
                  options, error),
            CommandLine::kRun)
      << error;
  EXPECT_EQ(options.output, "out");
  EXPECT_EQ(options.name, "Boy");
  EXPECT_EQ(options.colors, 16u);
  EXPECT_EQ(options.backdrop, 0x102030u);
  EXPECT_EQ(options.matte, 0xFFEEDDu);
  EXPECT_TRUE(options.dither);
  EXPECT_FALSE(options.preview);
  EXPECT_EQ(options.layers, (std::vector<std::string>{"a.png", "b.png", "-c.png"}));
}

TEST(Options, Defaults) {
  Options options;
  std::string error;
  ASSERT_EQ(Parse({"a.png"}, options, error), CommandLine::kRun);
  EXPECT_EQ(options.output, ".");
  EXPECT_EQ(options.name, "doll");
  EXPECT_EQ(options.colors, 0u);
  EXPECT_EQ(options.backdrop, 0xFFFFFFu);
  EXPECT_FALSE(options.matte.has_value());
  EXPECT_FALSE(options.dither);
  EXPECT_TRUE(options.preview);
}

TEST(Options, HelpAndVersionWin) {
  Options options;
  std::string error;
  // "-c 7" would be a usage error by itself; the parse ends at -h before reaching it.
  EXPECT_EQ(Parse({"-h", "-c", "7"}, options, error), CommandLine::kHelp);
  EXPECT_EQ(Parse({"--vers"}, options, error), CommandLine::kVersion);
}

TEST(Options, AtMostOneLayerAnObject) {
  // The same path 1024 times is accepted: the limit counts arguments, not distinct files.
  std::vector<std::string_view> args(1024, "a.png");
  Options options;
  std::string error;
  EXPECT_EQ(Parse(args, options, error), CommandLine::kRun);
  args.push_back("b.png");
  // A new Options keeps the layers of the first parse out of the second count.
  Options more;
  EXPECT_EQ(Parse(args, more, error), CommandLine::kUsageError);
  EXPECT_EQ(error, "1025 layers; a doll has at most 1024 objects, one a layer");
}

TEST(Options, UsageErrors) {
  // Two rows look alike but fail in different places: a final "-o" has no value at all, while "-o"
  // with an empty one gets as far as Apply, which refuses it. "--d=1" shows that a prefix is
  // reported by its full name.
  const std::pair<std::vector<std::string_view>, const char*> cases[] = {
      {{}, "no LAYER given"},
      {{"-c", "15", "a.png"}, "invalid colours '15': 16 or 256"},
      {{"-n", "too_long_name", "a.png"}, "invalid name 'too_long_name': 1 to 8 letters, digits, _ or -"},
      {{"-n", "a.b", "a.png"}, "invalid name 'a.b': 1 to 8 letters, digits, _ or -"},
      {{"-b", "12345", "a.png"}, "invalid colour '12345': RRGGBB or #RRGGBB in hex"},
      {{"--matte", "#12345g", "a.png"}, "invalid colour '#12345g': RRGGBB or #RRGGBB in hex"},
      {{"-x", "a.png"}, "unknown option '-x'"},
      {{"--nope", "a.png"}, "unknown option '--nope'"},
      {{"--d=1", "a.png"}, "option '--dither' takes no value"},
      {{"a.png", "-o"}, "option '-o' needs a value"},
      {{"-o", "", "a.png"}, "invalid output directory ''"},
  };
  for (const auto& [args, message] : cases) {
    Options options;
    std::string error;
    EXPECT_EQ(Parse(args, options, error), CommandLine::kUsageError) << message;
    EXPECT_EQ(error, message);
  }
}

}  // namespace
}  // namespace kiss::mkdoll
