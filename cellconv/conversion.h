// The cell converter's run: from the command line to the closing line.
#ifndef KISS_CELLCONV_CONVERSION_H_
#define KISS_CELLCONV_CONVERSION_H_

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "cellconv/crop_scan.h"
#include "cellconv/options.h"
#include "common/host_file.h"
#include "formats/bitmap.h"

namespace kiss::cellconv {

// The state of one conversion. The streams stay open until the run closes
// them or the state goes away, which closes whatever is still open.
struct Conversion {
  RunSettings settings;
  std::string sourcePath;    // drive, directory, base name and ".BMP"
  std::string cellPath;      // ... ".CEL"
  std::string rowStorePath;  // ... ".TMP"
  BitmapInfo bitmap;
  CropBox box;
  std::unique_ptr<File> source;
  std::unique_ptr<File> rowStore;
  std::unique_ptr<File> cell;
};

// Converts the picture at `run.sourcePath` into the cell at `run.cellPath`,
// through the row store at `run.rowStorePath`. Returns 0 when the cell was
// written in full and closed without a failure; returns 1 after any failure,
// whose message has been printed. A failure before the extraction leaves the
// row store on disk, empty (its stream stays open until `run` goes away) and
// no cell; once the extraction has run, the row store is deleted and a cell
// whose writing failed keeps what was written.
int RunConversion(Conversion& run);

// The whole program for the arguments after the program name: usage text,
// existence test, conversion and closing line. Returns the exit status, 0
// after "\n[ COMPLETE ]\n" and 255 otherwise.
int RunProgram(std::span<const std::string_view> args);

}  // namespace kiss::cellconv

#endif  // KISS_CELLCONV_CONVERSION_H_
