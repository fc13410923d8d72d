// Fuzzes a whole cell conversion through the disk, with the input as a
// picture (see cell_run.h for the pictures and options an input stands for).
//
// The picture is written into the scratch directory and converted by zarn's
// entry, the host layer's files and lookups and all, with the disk set up
// from the input's byte 8 (below). The run ends with status 0 and
// "\n[ COMPLETE ]\n", no other file, and exactly the cell that zarn's pieces
// make of the picture in memory; or with status 255 and "\n[ ABORT ]\n" for
// a picture they refuse, no other file, and the cell path as it was.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cellconv/conversion.h"
#include "cellconv/messages.h"
#include "common/console.h"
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

// The run an input asks for: its disk and its names.
struct Plan {
  Setup setup = Setup::kPlain;
  bool oldCell = false;
  bool linked = false;
  std::string base;    // the scratch path of the files, without extension
  std::string typed;   // the name the program is given
  std::string stored;  // where the picture is
  std::vector<std::string> args;
};

// What the run left.
struct Outcome {
  int status = 0;
  std::string out;
  std::optional<std::vector<std::uint8_t>> cell;
  std::optional<std::vector<std::uint8_t>> userTmp;
  bool tmpThere = false;
};

Plan PlanRun(std::span<const std::uint8_t> input) {
  Plan plan;
  const int value = input.size() > 8 ? input[8] & 7 : 0;
  plan.setup = value == 7 ? Setup::kPlain : static_cast<Setup>(value);
  plan.oldCell = input.size() > 8 && (input[8] & kOldCellBit) != 0 && plan.setup != Setup::kCellDir;
  plan.linked = plan.oldCell && (input[8] & kLinkedCellBit) != 0;
  const std::string name = plan.setup == Setup::kShiftJisName ? "\x83\x5C" : "F";
  plan.base = kiss::fuzz::ScratchDir() + "/" + name;
  // The program is given a relative name: a name that starts with '/' would
  // be an option.
  plan.typed = kiss::fuzz::ProgramScratchDir() + "/" + (plan.setup == Setup::kMissing ? "G" : name);
  plan.stored = plan.setup == Setup::kOtherCase ? kiss::fuzz::ScratchDir() + "/f.bmp" : plan.base + ".BMP";
  plan.args = kiss::fuzz::PickOptions(input);
  return plan;
}

void PrepareDisk(const Plan& plan, std::span<const std::uint8_t> picture) {
  kiss::fuzz::WriteWholeFile(plan.stored, picture);
  if (plan.oldCell) kiss::fuzz::WriteWholeFile(plan.base + ".CEL", kiss::fuzz::AsBytes(kOldCell));
  if (plan.linked) kiss::fuzz::MakeHardLink(plan.base + ".CEL", plan.base + ".LNK");
  if (plan.setup == Setup::kUserTmp) kiss::fuzz::WriteWholeFile(plan.base + ".TMP", kiss::fuzz::AsBytes(kOldCell));
  if (plan.setup == Setup::kCellDir) kiss::fuzz::MakeDirectory(plan.base + ".CEL");
}

// Runs zarn, takes what it left and clears the scratch directory.
Outcome RunZarn(const Plan& plan) {
  std::vector<std::string> args = plan.args;
  if (plan.setup != Setup::kNoFile) args.push_back(plan.typed);
  const std::vector<std::string_view> views(args.begin(), args.end());
  Outcome outcome;
  {
    kiss::ScopedOutputCapture capture;
    outcome.status = kiss::cellconv::Main(views);
    outcome.out = capture.text();
  }
  // The output goes to standard error, so that a finding explains itself.
  if (kiss::fuzz::Verbose()) std::fprintf(stderr, "%s\n", outcome.out.c_str());
  outcome.cell = kiss::fuzz::ReadWholeFile(plan.base + ".CEL");
  outcome.userTmp = kiss::fuzz::ReadWholeFile(plan.base + ".TMP");
  outcome.tmpThere = kiss::fuzz::EntryExists(plan.base + ".TMP");
  if (plan.linked) {
    KISS_FUZZ_CHECK(kiss::fuzz::ReadWholeFile(plan.base + ".LNK") == outcome.cell,
                    "the cell's second name shows another file");
    kiss::fuzz::RemoveEntry(plan.base + ".LNK");
  }
  for (const std::string& path : {plan.stored, plan.base + ".CEL", plan.base + ".TMP"}) kiss::fuzz::RemoveEntry(path);
  return outcome;
}

// A run given no picture: the usage or the not-found text.
void CheckNoPicture(const Plan& plan, const Outcome& outcome) {
  const std::string text = plan.setup == Setup::kNoFile
                               ? std::string(kiss::cellconv::kUsageText)
                               : kiss::Format(kiss::cellconv::kNotFoundFormat, (plan.typed + ".BMP").c_str());
  KISS_FUZZ_CHECK(outcome.status == 255 && outcome.out == text, "usage or not-found text");
}

void CheckComplete(const Outcome& outcome, const std::optional<std::vector<std::uint8_t>>& expected) {
  KISS_FUZZ_CHECK(EndsWith(outcome.out, kiss::cellconv::kComplete), "status 0 without COMPLETE");
  KISS_FUZZ_CHECK(outcome.cell.has_value(), "COMPLETE without a cell");
  KISS_FUZZ_CHECK(expected.has_value() && *outcome.cell == *expected,
                  "the cell differs from the one zarn's pieces make");
}

void CheckAbort(const Plan& plan, const Outcome& outcome, bool expected) {
  KISS_FUZZ_CHECK(!expected || plan.setup == Setup::kCellDir, "a picture refused that zarn's pieces convert");
  KISS_FUZZ_CHECK(EndsWith(outcome.out, kiss::cellconv::kAbort), "status 255 without ABORT");
  KISS_FUZZ_CHECK(outcome.out.find("[ COMPLETE ]") == std::string::npos, "COMPLETE and ABORT");
  if (plan.oldCell) {
    KISS_FUZZ_CHECK(outcome.cell.has_value() && kiss::fuzz::AsText(*outcome.cell) == kOldCell,
                    "a refused picture changed the earlier cell");
  } else {
    KISS_FUZZ_CHECK(!outcome.cell.has_value(), "a cell after a refused picture");
  }
}

void CheckOutcome(const Plan& plan, const Outcome& outcome, const std::optional<std::vector<std::uint8_t>>& expected) {
  KISS_FUZZ_CHECK(outcome.status == 0 || outcome.status == 255, "exit status");
  KISS_FUZZ_CHECK(outcome.out.find(" File convert error\n") == std::string::npos, "convert error without a disk fault");
  if (plan.setup == Setup::kNoFile || plan.setup == Setup::kMissing) return CheckNoPicture(plan, outcome);
  // No file beside the picture is made or touched: a user's F.TMP stays.
  if (plan.setup == Setup::kUserTmp) {
    KISS_FUZZ_CHECK(outcome.userTmp.has_value() && kiss::fuzz::AsText(*outcome.userTmp) == kOldCell,
                    "the user's F.TMP changed");
  } else {
    KISS_FUZZ_CHECK(!outcome.tmpThere, "the run left an F.TMP");
  }
  if (plan.setup == Setup::kCellDir) KISS_FUZZ_CHECK(outcome.status == 255, "a cell where a directory stands");
  if (outcome.status == 0) {
    CheckComplete(outcome, expected);
  } else {
    CheckAbort(plan, outcome, expected.has_value());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  const std::span<const std::uint8_t> picture = kiss::fuzz::ExpandPicture(input);
  const Plan plan = PlanRun(input);
  PrepareDisk(plan, picture);
  // The cell zarn's pieces make in memory, or nothing for a refused picture.
  // Their box and pixels are checked against the picture by the bmp target.
  const auto expected = kiss::fuzz::ExpectedCell(picture, plan.args, kiss::fuzz::PixelChecks::kSkip);
  CheckOutcome(plan, RunZarn(plan), expected);
  return 0;
}
