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

TEST(ConsoleTest, ControlBytesOfNamesAreMaskedForATerminal) {
  const std::string every = [] {
    std::string bytes;
    for (int byte = 0; byte < 256; ++byte) bytes += static_cast<char>(byte);
    return bytes;
  }();
  const std::string masked = MaskControlBytes(every);
  ASSERT_EQ(masked.size(), 256u);
  for (int byte = 0; byte < 256; ++byte) {
    const bool control = byte < 0x20 || byte == 0x7F;
    EXPECT_EQ(masked[byte], control ? '?' : static_cast<char>(byte)) << byte;
  }
  // A capture is no terminal: every byte stays.
  ScopedOutputCapture capture;
  EXPECT_EQ(ShownName("a\x1B[8m.CEL"), "a\x1B[8m.CEL");
}

}  // namespace
}  // namespace kiss
