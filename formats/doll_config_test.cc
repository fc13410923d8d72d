/*
 * Drives the configuration reader and writer through whole texts given as string literals. One
 * test reads every kind of line, one covers defaults and limits, one runs a table of faults with
 * their exact lines and messages, and the last writes a config, compares the text and reads it
 * back. The helpers turn strings into bytes, parse text that must be valid and compare two configs
 * by meaning.
 */
#include "formats/doll_config.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kiss {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// For text that must parse. The expectation does not stop the test: after a failure the partly
// filled config is returned and the message gives the line and the fault.
DollConfig Parse(const std::string& text) {
  DollConfig config;
  ConfigError error;
  EXPECT_TRUE(ParseDollConfig(Bytes(text), config, error)) << error.line << ": " << error.what;
  return config;
}

using Positions = std::vector<std::optional<ConfigPosition>>;

// Absent objects need a placeholder pair in `xy`, which is then cleared, so every index in
// `absent` must be below the number of pairs. {{1, 2}, {0, 0}} with {1} gives (1, 2) and an absent
// object.
Positions ToPositions(std::initializer_list<std::pair<int, int>> xy, std::initializer_list<std::size_t> absent = {}) {
  Positions positions;
  for (const auto& [x, y] : xy) positions.push_back(ConfigPosition{x, y});
  for (const std::size_t i : absent) positions[i].reset();
  return positions;
}

// Leaves out the `line` fields, which the written text does not carry. A failed ASSERT here
// returns from this helper only; the calling test goes on.
void ExpectSameConfig(const DollConfig& expected, const DollConfig& actual) {
  EXPECT_EQ(expected.width, actual.width);
  EXPECT_EQ(expected.height, actual.height);
  EXPECT_EQ(expected.border, actual.border);
  // The sizes must match before the loop, which indexes both lists by the expected count.
  ASSERT_EQ(expected.palettes.size(), actual.palettes.size());
  for (std::size_t i = 0; i < expected.palettes.size(); ++i) {
    EXPECT_EQ(expected.palettes[i].file, actual.palettes[i].file);
  }
  ASSERT_EQ(expected.cells.size(), actual.cells.size());
  for (std::size_t i = 0; i < expected.cells.size(); ++i) {
    const ConfigCell& e = expected.cells[i];
    const ConfigCell& a = actual.cells[i];
    EXPECT_EQ(e.object, a.object) << i;
    EXPECT_EQ(e.fix, a.fix) << i;
    EXPECT_EQ(e.file, a.file) << i;
    EXPECT_EQ(e.palette, a.palette) << i;
    EXPECT_EQ(e.sets, a.sets) << i;
  }
  ASSERT_EQ(expected.sets.size(), actual.sets.size());
  for (std::size_t k = 0; k < expected.sets.size(); ++k) {
    EXPECT_EQ(expected.sets[k].colorSet, actual.sets[k].colorSet) << k;
    // Absent objects at the end mean the same as no entry.
    Positions e = expected.sets[k].positions;
    // Copies, so that the trimming below leaves the configs under comparison as they were.
    Positions a = actual.sets[k].positions;
    while (!e.empty() && !e.back()) e.pop_back();
    while (!a.empty() && !a.back()) a.pop_back();
    ASSERT_EQ(e.size(), a.size()) << k;
    for (std::size_t i = 0; i < e.size(); ++i) {
      // Ends the helper on a mismatch, since the lines below dereference both entries.
      ASSERT_EQ(e[i].has_value(), a[i].has_value()) << k << " " << i;
      if (e[i]) {
        EXPECT_EQ(e[i]->x, a[i]->x);
        EXPECT_EQ(e[i]->y, a[i]->y);
      }
    }
  }
}

TEST(DollConfigTest, ReadsEveryKindOfLine) {
  const DollConfig config = Parse(
      "; a doll\r\n"
      ";@EventHandler\r\n"
      "=512K\r\n"
      "(640,400)\r\n"
      "(100,100)\r\n"
      "[3\r\n"
      "%body.kcf\r\n"
      "%Hat.KCF  ; the hat's colours\r\n"
      "#0 body.cel\r\n"
      "#1.20 hat.cel *1 :0 2\r\n"
      "#1 brim.cel\t*1\t: 9 ; a comment\r\n"
      "#1023 far.cel * 0 :;%t50\r\n"
      "anything else\r\n"
      "$1 10,20 -5,+7 * 0,0;the last\r\n"
      "$0 *\r\n"
      "; between\r\n"
      "\t3,4 *\r\n"
      "  -1,-2\r\n");
  // The later "(100,100)" has no effect.
  EXPECT_EQ(640u, config.width);
  EXPECT_EQ(400u, config.height);
  EXPECT_EQ(3u, config.border);
  ASSERT_EQ(2u, config.palettes.size());
  EXPECT_EQ("body.kcf", config.palettes[0].file);
  EXPECT_EQ("Hat.KCF", config.palettes[1].file);
  EXPECT_EQ(8, config.palettes[1].line);

  ASSERT_EQ(4u, config.cells.size());
  EXPECT_EQ(0u, config.cells[0].object);
  EXPECT_FALSE(config.cells[0].fix);
  EXPECT_EQ("body.cel", config.cells[0].file);
  EXPECT_EQ(0u, config.cells[0].palette);
  EXPECT_EQ(kConfigAllSets, config.cells[0].sets);
  EXPECT_EQ(9, config.cells[0].line);
  EXPECT_EQ(1u, config.cells[1].object);
  EXPECT_EQ(20u, config.cells[1].fix);
  EXPECT_EQ(1u, config.cells[1].palette);
  // The digits 0 and 2 set bits 0 and 2.
  EXPECT_EQ(0b101, config.cells[1].sets);
  EXPECT_EQ("brim.cel", config.cells[2].file);
  EXPECT_EQ(1u << 9, config.cells[2].sets);
  EXPECT_EQ(1023u, config.cells[3].object);
  // The ';' straight after the ':' cuts the fields there, so no digit follows and the cell is in
  // no set.
  EXPECT_EQ(0, config.cells[3].sets);

  ASSERT_EQ(2u, config.sets.size());
  EXPECT_EQ(1u, config.sets[0].colorSet);
  EXPECT_EQ(14, config.sets[0].line);
  // The third pair is only a placeholder that index 2 clears; the fourth is a real position at
  // 0,0, which must not be taken for an absent object.
  const Positions set0 = ToPositions({{10, 20}, {-5, 7}, {0, 0}, {0, 0}}, {2});
  // Gathered from three lines with a comment between them: "*", then "3,4 *", then "-1,-2". That
  // makes objects 0 and 2 absent.
  const Positions set1 = ToPositions({{0, 0}, {3, 4}, {0, 0}, {-1, -2}}, {0, 2});
  ASSERT_EQ(set0.size(), config.sets[0].positions.size());
  ASSERT_EQ(set1.size(), config.sets[1].positions.size());
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(set0[i].has_value(), config.sets[0].positions[i].has_value()) << i;
    EXPECT_EQ(set1[i].has_value(), config.sets[1].positions[i].has_value()) << i;
  }
  EXPECT_EQ(-5, config.sets[0].positions[1]->x);
  EXPECT_EQ(7, config.sets[0].positions[1]->y);
  EXPECT_EQ(4, config.sets[1].positions[1]->y);
  EXPECT_EQ(-1, config.sets[1].positions[3]->x);
}

TEST(DollConfigTest, DefaultsLineEndsAndTheEndOfText) {
  // LF alone, no last line feed, continuation lines before any '$' line
  // ignored, and nothing after 0x1A read.
  const DollConfig config = Parse(" 9,9\n%p.kcf\n#2 a.cel\n$0 1,1 2,2 3,3\x1A(1,1)\n#x");
  EXPECT_EQ(kConfigDefaultWidth, config.width);
  EXPECT_EQ(kConfigDefaultHeight, config.height);
  EXPECT_EQ(0u, config.border);
  ASSERT_EQ(1u, config.cells.size());
  ASSERT_EQ(1u, config.sets.size());
  ASSERT_EQ(3u, config.sets[0].positions.size());
  EXPECT_EQ(3, config.sets[0].positions[2]->x);

  // Ten '$' lines are exactly the limit, and the position uses both ends of the signed 32-bit
  // range.
  const DollConfig limits = Parse("(16384,1)\n%p\n$9 -2147483648,2147483647\n$0\n$0\n$0\n$0\n$0\n$0\n$0\n$0\n$0\n");
  EXPECT_EQ(16384u, limits.width);
  EXPECT_EQ(1u, limits.height);
  EXPECT_EQ(10u, limits.sets.size());
  EXPECT_EQ(INT32_MIN, limits.sets[0].positions[0]->x);
}

TEST(DollConfigTest, TellsEachFaultWithItsLine) {
  const std::string sixteen = [] {
    std::string text;
    for (int i = 0; i < 16; ++i) text += "%p" + std::to_string(i) + "\n";
    return text;
  }();
  const std::string thousand = [] {
    std::string text = "%p\n$0";
    for (int i = 0; i < 1024; ++i) text += " *";
    return text + "\n";
  }();
  std::string eleven = "%p\r\n";
  for (int k = 0; k < 11; ++k) eleven += "$0\r\n";
  // An empty `what` marks text that must parse; its `line` is then not looked at.
  struct Case {
    std::string text;
    int line;
    std::string what;
  };
  const std::vector<Case> cases = {
      {"%p\n#0 a.cel *2\n$0\n", 2, "no palette 2"},
      {"#0 a.cel\n$0\n%p\n", 1, ""},  // a palette named later counts
      {"%p\n#0 a.cel *1\n$0\n", 2, "no palette 1"},
      {"%p\n#0 a.cel *16\n$0\n", 2, "palette number 16 is past its limits 0 to 15"},
      {"%p\n#1024 a.cel\n$0\n", 2, "object number 1024 is past its limits 0 to 1023"},
      {"%p\n#-1 a.cel\n$0\n", 2, "object number -1 is past its limits 0 to 1023"},
      {"%p\n#x a.cel\n$0\n", 2, "malformed object number 'x'"},
      {"%p\n#1.x a.cel\n$0\n", 2, "malformed fix value 'x'"},
      {"%p\n#1\n$0\n", 2, "no cell file named"},
      {"%p\n#1 a.cel junk\n$0\n", 2, "unexpected 'junk'"},
      {"%p\n#0 a.cel :0 10\n$0\n", 2, "set 10 is past its limits 0 to 9"},
      {"%p\n#0 a.cel :0 x\n$0\n", 2, "malformed set 'x'"},
      {"%p\n#0 a.cel\n", 0, "no '$' line"},
      {"%p\n$10\n", 2, "colour set 10 is past its limits 0 to 9"},
      {"%p\n$\n", 2, "malformed colour set ''"},
      {"%p\n$0 1,2 3\n", 2, "malformed position '3': X,Y or * wanted"},
      {"%p\n$0 1,2\n\n 1,y\n", 4, "malformed position 'y'"},
      {"%p\n$0 2147483648,0\n", 2, "position 2147483648 is past its limits -2147483648 to 2147483647"},
      {eleven, 12, "a set past the 10 a configuration may have"},
      {thousand + " 1,1\n", 3, "a position past object 1023"},
      {"(0,320)\n%p\n$0\n", 1, "screen width 0 is past its limits 1 to 16384"},
      {"(448,16385)\n%p\n$0\n", 1, "screen height 16385 is past its limits 1 to 16384"},
      {"(448)\n%p\n$0\n", 1, "malformed screen size '448)': (W,H) wanted"},
      {"(4a,3)\n%p\n$0\n", 1, "malformed screen width '4a'"},
      {"[x\n%p\n$0\n", 1, "malformed border colour 'x'"},
      {"%\n$0\n", 1, "no palette file named"},
      {sixteen + "%q\n$0\n", 17, "a palette past the 16 a configuration may have"},
  };
  for (const Case& c : cases) {
    DollConfig config;
    ConfigError error;
    const bool parsed = ParseDollConfig(Bytes(c.text), config, error);
    if (c.what.empty()) {
      EXPECT_TRUE(parsed) << c.text << error.what;
      continue;
    }
    // Stops the whole test at the first text that parses against expectation; a wrong line or
    // message lets the remaining cases run.
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(c.line, error.line) << c.text;
    EXPECT_EQ(c.what, error.what) << c.text;
  }
}

TEST(DollConfigTest, WritesWhatItReadsBack) {
  DollConfig config;
  config.width = 800;
  config.height = 600;
  config.border = 2;
  // The zeros are `line` values, which the writer ignores.
  config.palettes = {{"DOLL.KCF", 0}, {"hat.kcf", 0}};
  // The second mask has bits 0, 1 and 9, written as ":0 1 9"; the first cell is in every set, so
  // its line has no ':' part.
  config.cells = {{0, std::nullopt, "body.cel", 0, kConfigAllSets, 0}, {1, 5, "hat.cel", 1, 0b1000000011, 0}};
  Positions many;
  for (int i = 0; i < 23; ++i) many.push_back(ConfigPosition{i, -i});
  // An absent object inside the list must be written as '*', or the objects after it would move
  // down by one. Index 10 puts it first on a continuation line.
  many[10].reset();
  // A 24th entry, absent and at the end: the writer drops it, leaving 23 entries on lines of 10,
  // 10 and 3.
  many.emplace_back();
  // The last set has no positions at all and must still give a line, "$3", or the number of sets
  // would change.
  config.sets = {{0, ToPositions({{1, 2}, {3, 4}}), 0}, {9, many, 0}, {3, {}, 0}};

  const std::vector<std::uint8_t> bytes = WriteDollConfig(config);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(
      "(800,600)\r\n"
      "[2\r\n"
      "%DOLL.KCF\r\n"
      "%hat.kcf\r\n"
      "#0 body.cel *0\r\n"
      "#1.5 hat.cel *1 :0 1 9\r\n"
      "$0 1,2 3,4\r\n"
      "$9 0,0 1,-1 2,-2 3,-3 4,-4 5,-5 6,-6 7,-7 8,-8 9,-9\r\n"
      " * 11,-11 12,-12 13,-13 14,-14 15,-15 16,-16 17,-17 18,-18 19,-19\r\n"
      " 20,-20 21,-21 22,-22\r\n"
      "$3\r\n",
      text);
  DollConfig back;
  ConfigError error;
  ASSERT_TRUE(ParseDollConfig(bytes, back, error)) << error.line << ": " << error.what;
  // The set read back has 23 entries against 24 here; the comparison trims absent ones at the end,
  // so the two count as equal.
  ExpectSameConfig(config, back);
}

}  // namespace
}  // namespace kiss
