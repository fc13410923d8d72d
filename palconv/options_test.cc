/*
 * Checks ParseCommandLine against a table of argument lists, each row giving the four fields
 * expected in the result. The rows cover the order of options, case folding, the number after /C
 * and unknown letters. Each call returns fresh Options, so rows do not affect one another.
 */
#include "palconv/options.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace kiss::palconv {
namespace {

// One row: the arguments after the program name, then the expected fields in the order Options
// declares them.
struct OptionCase {
  std::vector<std::string_view> args;
  std::int16_t outputMode;
  TestState testState;
  std::int16_t backgroundIndex;
  bool badOption;
};

TEST(ParseCommandLineTest, OptionTable) {
  using enum TestState;
  // The number after /C keeps its low 16 bits as a signed value: 65541 - 65536 = 5 and 40000 -
  // 65536 = -25536. The parser does not check the range, so these and -1 pass through without
  // setting badOption; ReadSourceSet tests the index against the colour count.
  const OptionCase cases[] = {
      {{}, 0, kNone, 0, false},
      {{"doll", "girl.bmp"}, 0, kNone, 0, false},  // not options: ignored
      {{"/2"}, 2, kNone, 0, false},
      {{"-4"}, 4, kNone, 0, false},
      {{"/8", "/2", "/4"}, 4, kNone, 0, false},  // the last mode decides
      {{"/2X"}, 2, kNone, 0, false},
      {{"/t"}, 0, kTestOnly, 0, false},
      {{"/T"}, 0, kTestOnly, 0, false},
      {{"-t"}, 0, kTestOnly, 0, false},
      {{"/tc"}, 0, kTestAndCreate, 0, false},
      {{"/TC"}, 0, kTestAndCreate, 0, false},
      {{"/Tc"}, 0, kTestAndCreate, 0, false},
      {{"/TCX"}, 0, kTestAndCreate, 0, false},
      {{"/C5", "/CT"}, 0, kTestAndCreate, 0, false},  // /CT resets the index
      {{"/C5", "/ct"}, 0, kTestAndCreate, 0, false},
      {{"/C12T"}, 0, kNone, 12, false},  // only the character after C is tested
      {{"/C-1"}, 0, kNone, -1, false},
      {{"/c+7x9"}, 0, kNone, 7, false},
      {{"/C \t 42"}, 0, kNone, 42, false},
      {{"/C"}, 0, kNone, 0, false},
      {{"/Cabc"}, 0, kNone, 0, false},
      {{"/C65541"}, 0, kNone, 5, false},  // low 16 bits
      {{"/C40000"}, 0, kNone, -25536, false},
      {{"/C99999999999999999999"}, 0, kNone, static_cast<std::int16_t>(0xFFFF), false},
      {{"/C1", "/C3"}, 0, kNone, 3, false},
      {{"/T", "/TC"}, 0, kTestAndCreate, 0, false},
      {{"/TC", "/T"}, 0, kTestOnly, 0, false},
      {{"/X"}, 0, kNone, 0, true},
      {{"/8", "-", "/T"}, 8, kTestOnly, 0, true},  // still examined after a bad one
      {{"/"}, 0, kNone, 0, true},
      {{"/6"}, 0, kNone, 0, true},
      // A letter with bit 0x20 clear compares as one with it set.
      {{"/\x12"}, 2, kNone, 0, false},
  };
  for (const OptionCase& c : cases) {
    // The joined arguments name the failing row, since all rows share the same checks below.
    std::string shown;
    for (std::string_view arg : c.args) (shown += arg) += ' ';
    SCOPED_TRACE(shown);
    const Options options = ParseCommandLine(c.args);
    EXPECT_EQ(options.outputMode, c.outputMode);
    EXPECT_EQ(options.testState, c.testState);
    EXPECT_EQ(options.backgroundIndex, c.backgroundIndex);
    EXPECT_EQ(options.badOption, c.badOption);
  }
}

}  // namespace
}  // namespace kiss::palconv
