// The cell converter's command line: options and the one file argument.
#ifndef KISS_CELLCONV_OPTIONS_H_
#define KISS_CELLCONV_OPTIONS_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kiss::cellconv {

// The settings one run works with.
struct RunSettings {
  // 2: v2.24 cell; 4: KiSS/GS cell with 4 bits per pixel; 8: with 8 bits.
  // The options give only 2 or 4; the run fits the value to the picture.
  std::int16_t outputMode = 4;
  // The colour index that becomes index 0. Not range-checked here: the run
  // tests it against the picture's colour count after the scan.
  std::int16_t backgroundIndex = 0;
  bool fixCorner = false;  // /F
  bool info = false;       // /I
};

struct CommandLine {
  RunSettings settings;
  bool hasFile = false;  // false: the usage text is due
  // The parts of the last file argument; its extension is dropped.
  std::string drive;
  std::string directory;
  std::string baseName;
};

// Examines the arguments after the program name, first to last. An argument
// starting with '/' or '-' is an option decided by its next character alone
// (case ignored; unknown letters and a lone '/' or '-' are ignored); any
// other argument is the file argument, the last one replacing all before it.
// Never fails.
CommandLine ParseCommandLine(std::span<const std::string_view> args);

}  // namespace kiss::cellconv

#endif  // KISS_CELLCONV_OPTIONS_H_
