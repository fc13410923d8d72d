/*
 * Folds the arguments into one CommandLine in a single pass, so a later option overwrites an
 * earlier one for the same setting.
 */
#include "cellconv/options.h"

#include <cstdint>

#include "common/file_names.h"
#include "common/option_value.h"

namespace kiss::cellconv {
CommandLine ParseCommandLine(std::span<const std::string_view> args) {
  CommandLine line;
  for (const std::string_view arg : args) {
    if (IsOptionArgument(arg)) {
      // The switch reads arg[1], so a second character must exist.
      if (arg.size() < 2) continue;  // a lone '/' or '-'
      switch (FoldedLetter(arg[1])) {
        case '2': line.settings.outputMode = 2; break;
        // /8 chooses the KiSS/GS cell too; the picture's depth decides its bits.
        case '4':
        case '8': line.settings.outputMode = 4; break;
        case 'c': line.settings.backgroundIndex = ReadIndexValue(arg.substr(2)); break;
        case 'f': line.settings.fixCorner = true; break;
        case 'i': line.settings.info = true; break;
        default: break;
      }
      continue;
    }
    // The three parts are replaced together: a later name without a drive clears the drive of an
    // earlier one.
    const NameParts parts = SplitName(arg);
    line.hasFile = true;
    line.drive = parts.drive;
    line.directory = parts.directory;
    line.baseName = parts.baseName;
  }
  return line;
}

}  // namespace kiss::cellconv
