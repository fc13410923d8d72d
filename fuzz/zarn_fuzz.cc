// Fuzzes a whole cell conversion through the disk, with the input as a
// picture (see cell_run.h for the pictures and options an input stands for).
//
// The picture is written into the scratch directory and converted by zarn's
// entry, the host layer's files and lookups and all, with the disk set up
// from the input's byte 8 (below). The run ends with status 0 and
// "\n[ COMPLETE ]\n", no other file, and exactly the cell that zarn's pieces
// make of the picture in memory; or with status 255 and "\n[ ABORT ]\n" for
// a picture they refuse, no other file, and the cell path as it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cellconv/conversion.h"
#include "cellconv/messages.h"
#include "common/console.h"
#include "common/host_file.h"
#include "fuzz/cell_run.h"
#include "fuzz/fuzz_util.h"

namespace {

using kiss::fuzz::EndsWith;

// How the run meets the disk, from the input's byte 8 (in a reserved word of
// the file header, which the reader does not use). Its low three bits:
enum class Setup {
  kPlain = 0,         // the picture is F.BMP and the program is given F
  kNoFile = 1,        // no file argument: the usage text
  kMissing = 2,       // the program is given a name with no picture
  kOtherCase = 3,     // the picture is f.bmp, found by the name F
  kUserTmp = 4,       // a file of the user's, F.TMP, stands beside the picture
  kCellDir = 5,       // a directory stands where the cell goes
  kShiftJisName = 6,  // a base name of one Shift-JIS character whose second byte is '\'
};
// Bit 3: a cell from an earlier run is there, which a refused picture must
// leave as it was.
constexpr std::uint8_t kOldCellBit = 8;
constexpr std::string_view kOldCell = "an earlier cell";
// Bit 4, with bit 3: the earlier cell has a second name, F.LNK, which must
// show whatever the cell's own name shows afterwards.
constexpr std::uint8_t kLinkedCellBit = 16;

Setup PickSetup(std::span<const std::uint8_t> input) {
  const int value = input.size() > 8 ? input[8] & 7 : 0;
  return value == 7 ? Setup::kPlain : static_cast<Setup>(value);
}

void Convert(std::span<const std::uint8_t> input, std::span<const std::uint8_t> picture,
             std::vector<std::string> args) {
  const Setup setup = PickSetup(input);
  const bool oldCell = input.size() > 8 && (input[8] & kOldCellBit) != 0 && setup != Setup::kCellDir;
  const std::string name = setup == Setup::kShiftJisName ? "\x83\x5C" : "F";
  const std::string base = kiss::fuzz::ScratchDir() + "/" + name;
  // The program is given a relative name: a name that starts with '/' would
  // be an option.
  const std::string typed = kiss::fuzz::ProgramScratchDir() + "/" + (setup == Setup::kMissing ? "G" : name);
  const std::string stored = setup == Setup::kOtherCase ? kiss::fuzz::ScratchDir() + "/f.bmp" : base + ".BMP";
  kiss::fuzz::WriteWholeFile(stored, picture);
  const bool linked = oldCell && (input[8] & kLinkedCellBit) != 0;
  if (oldCell) {
    kiss::fuzz::WriteWholeFile(base + ".CEL",
                               std::span(reinterpret_cast<const std::uint8_t*>(kOldCell.data()), kOldCell.size()));
  }
  if (linked) kiss::fuzz::MakeHardLink(base + ".CEL", base + ".LNK");
  if (setup == Setup::kUserTmp) {
    kiss::fuzz::WriteWholeFile(base + ".TMP",
                               std::span(reinterpret_cast<const std::uint8_t*>(kOldCell.data()), kOldCell.size()));
  }
  if (setup == Setup::kCellDir) kiss::fuzz::MakeDirectory(base + ".CEL");

  // The cell zarn's pieces make in memory, or nothing for a refused picture.
  // Their box and pixels are checked against the picture by the bmp target.
  const auto expected = kiss::fuzz::ExpectedCell(picture, args, kiss::fuzz::PixelChecks::kSkip);
  if (setup != Setup::kNoFile) args.push_back(typed);
  const std::vector<std::string_view> views(args.begin(), args.end());

  std::string out;
  int status;
  {
    kiss::ScopedOutputCapture capture;
    status = kiss::cellconv::Main(views);
    out = capture.text();
  }
  // The output goes to standard error, so that a finding explains itself.
  if (std::getenv("KISS_FUZZ_VERBOSE") != nullptr) std::fprintf(stderr, "%s\n", out.c_str());
  const auto cell = kiss::fuzz::ReadWholeFile(base + ".CEL");
  const auto userTmp = kiss::fuzz::ReadWholeFile(base + ".TMP");
  const bool tmpThere = kiss::fuzz::EntryExists(base + ".TMP");
  if (linked) {
    KISS_FUZZ_CHECK(kiss::fuzz::ReadWholeFile(base + ".LNK") == cell, "the cell's second name shows another file");
    kiss::fuzz::RemoveEntry(base + ".LNK");
  }
  kiss::fuzz::RemoveEntry(stored);
  kiss::fuzz::RemoveEntry(base + ".CEL");
  kiss::fuzz::RemoveEntry(base + ".TMP");

  KISS_FUZZ_CHECK(status == 0 || status == 255, "exit status");
  if (setup == Setup::kUserTmp) {
    KISS_FUZZ_CHECK(userTmp.has_value() &&
                        std::string_view(reinterpret_cast<const char*>(userTmp->data()), userTmp->size()) == kOldCell,
                    "the user's F.TMP changed");
  } else {
    KISS_FUZZ_CHECK(!tmpThere, "the run left an F.TMP");
  }
  KISS_FUZZ_CHECK(out.find(" File convert error\n") == std::string::npos, "convert error without a disk fault");
  if (setup == Setup::kNoFile || setup == Setup::kMissing) {
    const std::string text = setup == Setup::kNoFile
                                 ? std::string(kiss::cellconv::kUsageText)
                                 : kiss::Format(kiss::cellconv::kNotFoundFormat, (typed + ".BMP").c_str());
    KISS_FUZZ_CHECK(status == 255 && out == text, "usage or not-found text");
    return;
  }
  if (setup == Setup::kCellDir) {
    KISS_FUZZ_CHECK(status == 255, "a cell where a directory stands");
  }
  if (status == 0) {
    KISS_FUZZ_CHECK(EndsWith(out, kiss::cellconv::kComplete), "status 0 without COMPLETE");
    KISS_FUZZ_CHECK(cell.has_value(), "COMPLETE without a cell");
    KISS_FUZZ_CHECK(expected.has_value() && *cell == *expected, "the cell differs from the one zarn's pieces make");
  } else {
    KISS_FUZZ_CHECK(!expected.has_value() || setup == Setup::kCellDir, "a picture refused that zarn's pieces convert");
    KISS_FUZZ_CHECK(EndsWith(out, kiss::cellconv::kAbort), "status 255 without ABORT");
    KISS_FUZZ_CHECK(out.find("[ COMPLETE ]") == std::string::npos, "COMPLETE and ABORT");
    if (oldCell) {
      KISS_FUZZ_CHECK(
          cell.has_value() && std::string_view(reinterpret_cast<const char*>(cell->data()), cell->size()) == kOldCell,
          "a refused picture changed the earlier cell");
    } else {
      KISS_FUZZ_CHECK(!cell.has_value(), "a cell after a refused picture");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  // Kept from one input to the next, so that a large picture does not cost
  // a fresh allocation (and its pages) every time.
  static std::vector<std::uint8_t> expanded;
  const std::span<const std::uint8_t> picture = kiss::fuzz::ExpandPicture(input, expanded);
  Convert(input, picture, kiss::fuzz::PickOptions(input));
  return 0;
}
