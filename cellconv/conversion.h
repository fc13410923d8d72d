// The cell converter's run: from the command line to the closing line.
#ifndef KISS_CELLCONV_CONVERSION_H_
#define KISS_CELLCONV_CONVERSION_H_

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "cellconv/crop_scan.h"
#include "cellconv/options.h"
#include "common/host_file.h"
#include "formats/bitmap.h"

namespace kiss::cellconv {

// The files of one conversion. The streams stay open until the run closes
// them or the state goes away, which closes whatever is still open.
struct Conversion {
  RunSettings settings;
  std::string sourcePath;  // drive, directory, base name and ".BMP"
  std::string cellPath;    // ... ".CEL"
  std::unique_ptr<File> source;
};

// What the run makes of one picture, fixed once its pixels have been
// scanned: everything the reports, the checks and the writing use.
struct ConversionPlan {
  BitmapInfo bitmap;
  std::int16_t outputMode = 4;  // fitted to the picture's depth
  std::int16_t backgroundIndex = 0;
  CropBox box;
  int corner = 0;  // the first stored (bottom-left) pixel; 255 (15) past the end
};

// The output mode a picture of `colorCount` colours is written in, for the
// mode the options asked for: a 16-colour picture keeps 2 and 4 and turns 8
// into 4; a 256-colour picture always gets 8, /2 included.
std::int16_t FitOutputMode(std::int16_t requested, std::uint16_t colorCount);

// Converts the picture at `run.sourcePath` into the cell at `run.cellPath`.
// Returns 0 when the cell was written in full and put in place; returns 1
// after any failure, whose message has been printed. No file but the cell
// (and its hidden file while it is written) is created. The cell is written
// beside its name and takes it only when whole, so after a failure an
// existing cell keeps its contents (and where there was none, there is none).
// A picture whose file ends before its pixel rows do (the top row's padding
// excepted), or whose rows cannot be read, is refused with " File read
// error\n" where the scan or the writing meets it.
int RunConversion(Conversion& run);

// The whole program for the arguments after the program name: usage text,
// existence test, conversion and closing line. Returns the exit status, 0
// after "\n[ COMPLETE ]\n" and kExitFailure (255) otherwise.
int Main(std::span<const std::string_view> args);

}  // namespace kiss::cellconv

#endif  // KISS_CELLCONV_CONVERSION_H_
