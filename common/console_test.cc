#include "common/console.h"

#include <gtest/gtest.h>

#include <string>

namespace kiss {
namespace {

// Messages are formatted in a stack buffer of 512 bytes first and in a
// buffer of their own size when they do not fit: both paths give the whole
// text, with every argument in its place.
TEST(ConsoleTest, MessagesOfEveryLengthAroundTheStackBuffer) {
  for (const std::size_t length : {0u, 1u, 500u, 510u, 511u, 512u, 513u, 1023u, 5000u}) {
    const std::string name(length, 'N');
    const std::string expected = "File '" + name + "' open error\n" + std::to_string(-32768) + "|7";
    EXPECT_EQ(expected, Format("File '%s' open error\n%d|%c", name.c_str(), -32768, '7')) << length << " characters";

    ScopedOutputCapture capture;
    PrintF("File '%s' open error\n%d|%c", name.c_str(), -32768, '7');
    EXPECT_EQ(expected, capture.text()) << length << " characters";
  }
}

}  // namespace
}  // namespace kiss
