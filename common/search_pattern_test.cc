// Search patterns as the programs take them: a base name and an extension,
// each matched on its own and without regard to case, on every system.
#include <gtest/gtest.h>

#include "common/dir_search.h"

namespace kiss {
namespace {

struct MatchCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(MatchesPatternTest, MatchesBaseNameAndExtensionSeparately) {
  const MatchCase cases[] = {
      {"*.CEL", "a.cel", true},
      {"*.CEL", "a.cel.bak", false},
      {"*.CEL", "a.b.cel", true},
      {"*", "readme", true},
      {"*", "a.cel", false},
      {"*.*", "a.cel", true},
      {"*.*", "readme", true},
      {"**.**", "a.", true},
      {"*.*X", "a.cel", false},
      {"*.", "readme", true},
      {"*.", "a.cel", false},
      {"A?.CEL", "a.cel", true},  // '?' at the end of its part matches nothing
      {"A?.CEL", "ab.cel", true},
      {"A?.CEL", "abc.cel", false},
      {"?B.CEL", "b.cel", false},  // but not elsewhere
      {"DOLL.BMP", "doll.bmp", true},
      {"DOLL.BMP", "Doll.Bmp", true},
      {"DOLL.BMP", "doll.bmpx", false},
      {"VERYLO*.CEL", "verylongname.cel", true},
      {"*A*B*C*D*E*F*", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
      {"C?L.*", "cel.x", true},
      {".CEL", "a.cel", false},
      // The second byte of a Shift-JIS pair is no letter: 83 61 is not 83 41.
      {"\x83\x61.CEL", "\x83\x41.cel", false},
      {"\x83\x41.CEL", "\x83\x61.cel", false},
      {"\x83\x61.CEL", "\x83\x61.cel", true},
      {"??.CEL", "\x83\x41.cel", true},  // wildcards still take one byte
      {"\x83?.*", "\x83\x61.x", true},
      {"X\x83\x61", "x\x83\x61", true},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(c.matches, MatchesPattern(c.pattern, c.name)) << c.pattern << " vs " << c.name;
  }
}

}  // namespace
}  // namespace kiss
