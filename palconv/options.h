// The palette converter's command line.
#ifndef KISS_PALCONV_OPTIONS_H_
#define KISS_PALCONV_OPTIONS_H_

#include <cstdint>
#include <span>
#include <string_view>

namespace kiss::palconv {

// How the background index is found.
enum class TestState : std::int16_t {
  kNone = 0,           // from /Cn (default 0); every picture is compared with it
  kTestOnly = 1,       // /T: report the first picture's corner index, write nothing
  kTestAndCreate = 2,  // /TC or /CT: adopt the first accepted picture's corner index
  kAdopted = 3,        // the corner index has been adopted
};

struct Options {
  std::int16_t outputMode = 0;  // 0 = not given, else 2, 4 or 8
  TestState testState = TestState::kNone;
  std::int16_t backgroundIndex = 0;
  bool badOption = false;  // some option letter is outside the table
};

// Examines the arguments after the program name, first to last. An argument
// beginning with '/' or '-' is an option; its letter and the character after
// it are compared with bit 0x20 set, and later characters are ignored. Other
// arguments are ignored. Never fails: an unknown option (a lone '/' or '-'
// too) sets `badOption` and the remaining arguments are still examined.
Options ParseCommandLine(std::span<const std::string_view> args);

}  // namespace kiss::palconv

#endif  // KISS_PALCONV_OPTIONS_H_
