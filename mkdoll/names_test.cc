/*
 * Checks the naming rules by tables of inputs and expected results, plus one long run of
 * collisions. In the UniqueName tests one set lives through the whole loop, so each result depends
 * on the calls before it.
 */
#include "mkdoll/names.h"

#include <gtest/gtest.h>

namespace kiss::mkdoll {
namespace {

TEST(Names, CellBaseName) {
  const std::pair<const char*, const char*> cases[] = {
      {"shirt.png", "shirt"},
      {"layers/Shirt_Red.PNG", "shirt_re"},
      {"p/arm.left.png", "armleft"},
      {"C:\\art\\Hat-2.bmp", "hat-2"},
      {"no extension", "noextens"},
      {".png", "png"},
      {"@ @.png", "cell"},
      {"dir.d/top", "top"},
      {"12345678901.png", "12345678"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(CellBaseName(path), expected) << path;
}

TEST(Names, TakenNamesGetTheSmallestFreeNumber) {
  std::set<std::string> taken;
  const char* bases[] = {"shirt_re", "shirt_re", "shirt_re", "arm", "arm", "arm2", "a1234567", "a1234567"};
  // The second "arm" has already taken "arm2", so the base "arm2" itself must move on to "arm22".
  const char* expected[] = {"shirt_re", "shirt_r2", "shirt_r3", "arm", "arm2", "arm22", "a1234567", "a1234562"};
  for (std::size_t i = 0; i < std::size(bases); ++i) EXPECT_EQ(UniqueName(bases[i], taken), expected[i]) << i;
}

TEST(Names, ManyCollisionsStayWithinEightCharacters) {
  std::set<std::string> taken;
  for (int i = 0; i < 120; ++i) {
    const std::string name = UniqueName("longname", taken);
    EXPECT_LE(name.size(), kMaxBaseName);
  }
  EXPECT_EQ(taken.size(), 120u);
  // The first call returns the bare name and the other 119 use 2 to 120; two digits leave six
  // letters, three leave five.
  EXPECT_EQ(taken.count("longna99"), 1u);
  EXPECT_EQ(taken.count("longn100"), 1u);
}

TEST(Names, DollNames) {
  for (const char* good : {"doll", "Doll_2", "a", "12345678", "x-y"}) EXPECT_TRUE(IsValidDollName(good)) << good;
  for (const char* bad : {"", "123456789", "my doll", "doll.cnf", "a/b", "d\xc3\xa9"}) {
    EXPECT_FALSE(IsValidDollName(bad)) << bad;
  }
}

}  // namespace
}  // namespace kiss::mkdoll
