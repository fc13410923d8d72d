// Fuzzes the palette converter's reading of a source picture and its writing
// of the palette, with the input as the picture, on in-memory files.
//
// The input is read by ReadSourceSet one to four times in a row, as a
// dialogue would offer it again, with the output mode, the test state and
// the background index taken from its last two bytes (which stay part of the
// picture). Byte 8 (in a reserved word of the file header, which the reader
// does not use) varies the run: bit 1 makes every second offer a copy of the
// picture with the other depth (4 and 8 bits swapped); bit 2 makes the first
// offer a name with no picture, which must fail; bit 0 leaves a palette of an
// earlier run as P.KCF in the scratch directory and bit 3 a directory there,
// and then the palette is written to P.KCF through the disk. Each result must
// be one of the three the dialogue knows, and the store must hold exactly the
// sets accepted. When a set was accepted and the run would go on, the
// palette is made: it has exactly the size of its form and draws no warning
// from the inspector's palette check; a palette that cannot be written to
// the disk leaves the earlier one as it was. The whole program, through the
// disk, is the dialogue target's.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "common/host_file.h"
#include "fuzz/bitmap_bytes.h"
#include "fuzz/fuzz_util.h"
#include "inspect/palette_check.h"
#include "palconv/palette_store.h"
#include "palconv/palette_writer.h"

namespace {

using kiss::palconv::TestState;

constexpr std::uint8_t kOldPaletteBit = 1;
constexpr std::uint8_t kOtherDepthBit = 2;
constexpr std::uint8_t kMissingFirstBit = 4;
constexpr std::uint8_t kPaletteDirBit = 8;
constexpr std::string_view kOldPalette = "an earlier palette";

// The run an input asks for.
struct Plan {
  std::span<const std::uint8_t> input;
  std::vector<std::uint8_t> other;  // the picture of the other depth, with kOtherDepthBit
  std::uint8_t setup = 0;           // byte 8
  bool onDisk = false;              // the palette is written through the disk
  std::string palette;              // P.KCF in the scratch directory
  kiss::palconv::RunState state;
  int offers = 1;
};

// The picture with its depth field switched between 4 and 8 bits; other
// depths and headers stay as they are.
std::vector<std::uint8_t> OtherDepth(std::span<const std::uint8_t> input) {
  std::vector<std::uint8_t> copy(input.begin(), input.end());
  if (copy.size() < 18) return copy;
  const std::size_t at = kiss::fuzz::ReadPictureFields(copy).bitsAt;
  if (at < copy.size() && (copy[at] == 4 || copy[at] == 8)) copy[at] ^= 4 ^ 8;
  return copy;
}

// The output mode, the test state, the background index and the number of
// offers from the last two bytes.
void PickState(std::span<const std::uint8_t> input, Plan& plan) {
  const std::uint8_t last = !input.empty() ? input.back() : 0;
  const std::uint8_t value = input.size() >= 2 ? input[input.size() - 2] : 0;
  static const std::int16_t kModes[] = {0, 2, 4, 8};
  static const TestState kStates[] = {TestState::kNone, TestState::kTestOnly, TestState::kTestAndCreate,
                                      TestState::kNone};
  plan.state.outputMode = kModes[last & 3];
  plan.state.testState = kStates[(last >> 2) & 3];
  // Mostly an index a 16-colour picture takes; sometimes any byte or a
  // negative one.
  switch ((last >> 6) & 3) {
    case 0:
    case 1: plan.state.backgroundIndex = static_cast<std::int16_t>(value & 15); break;
    case 2: plan.state.backgroundIndex = value; break;
    default: plan.state.backgroundIndex = static_cast<std::int16_t>(-1 - (value & 15)); break;
  }
  plan.offers = 1 + ((last >> 4) & 3);
}

// The plan, with the disk set up as it asks. The disk is touched only then,
// and left as it was found (see RemovePalette).
void Prepare(std::span<const std::uint8_t> input, Plan& plan) {
  plan.input = input;
  plan.setup = input.size() > 8 ? input[8] : 0;
  plan.onDisk = (plan.setup & (kOldPaletteBit | kPaletteDirBit)) != 0;
  plan.palette = kiss::fuzz::ScratchDir() + "/P.KCF";
  if (plan.setup & kPaletteDirBit) {
    kiss::fuzz::MakeDirectory(plan.palette);
  } else if (plan.setup & kOldPaletteBit) {
    kiss::fuzz::WriteWholeFile(plan.palette, kiss::fuzz::AsBytes(kOldPalette));
  }
  if (plan.setup & kOtherDepthBit) plan.other = OtherDepth(input);
  PickState(input, plan);
}

// Offer i: a name with no picture, the picture, or its copy of the other depth.
int Offer(Plan& plan, int i, std::int16_t accepted) {
  if (i == 0 && (plan.setup & kMissingFirstBit) != 0) {
    const int result = kiss::palconv::ReadSourceSet(plan.state, kiss::fuzz::ScratchDir() + "/M.BMP", accepted);
    KISS_FUZZ_CHECK(result == kiss::palconv::kSetFailed, "a missing picture did not fail");
    return result;
  }
  const bool second = i % 2 == 1 && (plan.setup & kOtherDepthBit) != 0;
  const auto file = kiss::File::FromMemory(second ? std::span<const std::uint8_t>(plan.other) : plan.input);
  return kiss::palconv::ReadSourceSet(plan.state, *file, "S.BMP", accepted);
}

// Offers the picture as a dialogue would, again and again. Returns the sets
// accepted, or nothing when the run ends without a palette.
std::optional<std::int16_t> OfferPictures(Plan& plan) {
  kiss::ScopedOutputCapture capture;
  std::int16_t accepted = 0;
  for (int i = 0; i < plan.offers; ++i) {
    const int result = Offer(plan, i, accepted);
    KISS_FUZZ_CHECK(result == kiss::palconv::kSetAccepted || result == kiss::palconv::kSetRejected ||
                        result == kiss::palconv::kSetFailed,
                    "ReadSourceSet result");
    // A test-only run ends after the first picture, whatever its result.
    if (plan.state.testState == TestState::kTestOnly) {
      KISS_FUZZ_CHECK(result != kiss::palconv::kSetAccepted, "test-only picture accepted");
      return std::nullopt;
    }
    if (result == kiss::palconv::kSetFailed) return std::nullopt;
    if (result == kiss::palconv::kSetAccepted) ++accepted;
    KISS_FUZZ_CHECK(plan.state.store.nextFree == accepted * plan.state.store.colorCount * 3,
                    "store holds more or less than the accepted sets");
  }
  if (accepted == 0) return std::nullopt;
  return accepted;
}

void CheckStore(const kiss::palconv::RunState& state) {
  const std::uint16_t colors = state.store.colorCount;
  KISS_FUZZ_CHECK(colors == 16 || colors == 256, "colour count of the sets");
  KISS_FUZZ_CHECK(state.outputMode == 4 || state.outputMode == 8 || (state.outputMode == 2 && colors == 16),
                  "output mode after the first picture");
  KISS_FUZZ_CHECK(state.backgroundIndex >= 0 && state.backgroundIndex < colors,
                  "background index out of range was accepted");
}

// The palette through the disk; nothing, after checking that the disk is
// as it must be, when it could not be written.
std::optional<std::vector<std::uint8_t>> WriteToDisk(Plan& plan, std::int16_t accepted) {
  int written;
  {
    kiss::ScopedOutputCapture capture;
    written = kiss::palconv::WritePaletteFile(plan.state, plan.palette, accepted);
  }
  auto file = kiss::fuzz::ReadWholeFile(plan.palette);
  if (plan.setup & kPaletteDirBit) {
    KISS_FUZZ_CHECK(written != kiss::palconv::kWriteDone && !file.has_value(),
                    "a palette written where a directory stands");
    return std::nullopt;
  }
  if (written == kiss::palconv::kWriteDone) {
    KISS_FUZZ_CHECK(file.has_value(), "palette reported written but missing");
    return file;
  }
  KISS_FUZZ_CHECK(file.has_value() && kiss::fuzz::AsText(*file) == kOldPalette,
                  "a failed palette changed the earlier one");
  return std::nullopt;
}

// The palette has exactly the size of its form and draws no warning from
// the inspector's palette check.
void CheckPalette(const Plan& plan, const std::vector<std::uint8_t>& file, std::int16_t accepted) {
  const std::size_t expected = plan.state.outputMode == 2
                                   ? 320
                                   : 32 + std::size_t{static_cast<std::uint16_t>(accepted)} *
                                              plan.state.store.colorCount * (plan.state.outputMode == 8 ? 3 : 2);
  KISS_FUZZ_CHECK(file.size() == expected, "palette size differs from its form");
  const std::string report =
      kiss::inspect::CheckPaletteFile(std::span<const std::uint8_t>(file).first(std::min<std::size_t>(file.size(), 32)),
                                      static_cast<std::int64_t>(file.size()));
  KISS_FUZZ_CHECK(report.find("Abnormal") == std::string::npos, "the inspector warns");
}

// Makes the palette of the accepted sets and checks it: through the disk
// when the disk is set up, else the bytes the writer would write.
void MakePalette(Plan& plan, std::int16_t accepted) {
  CheckStore(plan.state);
  if (plan.onDisk) {
    if (const auto file = WriteToDisk(plan, accepted)) CheckPalette(plan, *file, accepted);
    return;
  }
  kiss::palconv::ExchangeBackground(plan.state.store, plan.state.backgroundIndex, accepted);
  CheckPalette(plan, kiss::palconv::EncodePaletteFile(plan.state.store, plan.state.outputMode, accepted), accepted);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Plan plan;
  Prepare(std::span<const std::uint8_t>(data, size), plan);
  if (const std::optional<std::int16_t> accepted = OfferPictures(plan)) MakePalette(plan, *accepted);
  if (plan.onDisk) kiss::fuzz::RemoveEntry(plan.palette);
  return 0;
}
