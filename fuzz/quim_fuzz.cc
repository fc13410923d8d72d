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
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "common/host_file.h"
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

// The picture with its depth field switched between 4 and 8 bits; other
// depths and headers stay as they are.
std::vector<std::uint8_t> OtherDepth(std::span<const std::uint8_t> input) {
  std::vector<std::uint8_t> copy(input.begin(), input.end());
  if (copy.size() < 18) return copy;
  const std::size_t at = copy[14] == 12 && copy[15] == 0 ? 24 : 28;
  if (at < copy.size() && (copy[at] == 4 || copy[at] == 8)) copy[at] ^= 4 ^ 8;
  return copy;
}

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  const std::string& dir = kiss::fuzz::ScratchDir();
  const std::string source = "S.BMP";
  const std::string missingSource = dir + "/M.BMP";
  const std::string palette = dir + "/P.KCF";
  const std::uint8_t setup = size > 8 ? data[8] : 0;
  // The disk is touched only when it is set up, and left as it was found.
  const bool onDisk = (setup & (kOldPaletteBit | kPaletteDirBit)) != 0;
  struct Cleanup {
    const std::string& path;
    bool on;
    ~Cleanup() {
      if (on) kiss::fuzz::RemoveEntry(path);
    }
  } cleanup{palette, onDisk};
  if (setup & kPaletteDirBit) {
    kiss::fuzz::MakeDirectory(palette);
  } else if (setup & kOldPaletteBit) {
    kiss::fuzz::WriteWholeFile(palette, Bytes(kOldPalette));
  }
  const std::vector<std::uint8_t> other = setup & kOtherDepthBit ? OtherDepth(input) : std::vector<std::uint8_t>();

  const std::uint8_t last = size >= 1 ? data[size - 1] : 0;
  const std::uint8_t value = size >= 2 ? data[size - 2] : 0;
  static const std::int16_t kModes[] = {0, 2, 4, 8};
  static const TestState kStates[] = {TestState::NONE, TestState::TEST_ONLY, TestState::TEST_AND_CREATE,
                                      TestState::NONE};
  kiss::palconv::RunState state;
  state.outputMode = kModes[last & 3];
  state.testState = kStates[(last >> 2) & 3];
  // Mostly an index a 16-colour picture takes; sometimes any byte or a
  // negative one.
  switch ((last >> 6) & 3) {
    case 0:
    case 1: state.backgroundIndex = static_cast<std::int16_t>(value & 15); break;
    case 2: state.backgroundIndex = value; break;
    default: state.backgroundIndex = static_cast<std::int16_t>(-1 - (value & 15)); break;
  }
  const int offers = 1 + ((last >> 4) & 3);

  std::int16_t accepted = 0;
  int result = kiss::palconv::kSetRejected;
  {
    kiss::ScopedOutputCapture capture;
    for (int i = 0; i < offers; ++i) {
      const bool missing = i == 0 && (setup & kMissingFirstBit) != 0;
      const bool second = i % 2 == 1 && (setup & kOtherDepthBit) != 0;
      if (missing) {
        result = kiss::palconv::ReadSourceSet(state, missingSource, accepted);
      } else {
        const auto file = kiss::File::FromMemory(second ? std::span(other) : input);
        result = kiss::palconv::ReadSourceSet(state, *file, source, accepted);
      }
      KISS_FUZZ_CHECK(result == kiss::palconv::kSetAccepted || result == kiss::palconv::kSetRejected ||
                          result == kiss::palconv::kSetFailed,
                      "ReadSourceSet result");
      KISS_FUZZ_CHECK(!missing || result == kiss::palconv::kSetFailed, "a missing picture did not fail");
      // A test-only run ends after the first picture, whatever its result.
      if (state.testState == TestState::TEST_ONLY) {
        KISS_FUZZ_CHECK(result != kiss::palconv::kSetAccepted, "test-only picture accepted");
        return 0;
      }
      if (result == kiss::palconv::kSetFailed) break;
      if (result == kiss::palconv::kSetAccepted) ++accepted;
      KISS_FUZZ_CHECK(state.store.nextFree == accepted * state.store.colorCount * 3,
                      "store holds more or less than the accepted sets");
    }
  }
  if (result == kiss::palconv::kSetFailed || accepted == 0) return 0;

  const std::uint16_t colors = state.store.colorCount;
  KISS_FUZZ_CHECK(colors == 16 || colors == 256, "colour count of the sets");
  KISS_FUZZ_CHECK(state.outputMode == 4 || state.outputMode == 8 || (state.outputMode == 2 && colors == 16),
                  "output mode after the first picture");
  KISS_FUZZ_CHECK(state.backgroundIndex >= 0 && state.backgroundIndex < colors,
                  "background index out of range was accepted");

  // Through the disk only when the disk is set up; otherwise the bytes the
  // writer would write.
  std::optional<std::vector<std::uint8_t>> file;
  if (onDisk) {
    int written;
    {
      kiss::ScopedOutputCapture capture;
      written = kiss::palconv::WritePaletteFile(state, palette, accepted);
    }
    file = kiss::fuzz::ReadWholeFile(palette);
    if (setup & kPaletteDirBit) {
      KISS_FUZZ_CHECK(written != kiss::palconv::kWriteDone && !file.has_value(),
                      "a palette written where a directory stands");
      return 0;
    }
    if (written != kiss::palconv::kWriteDone) {
      KISS_FUZZ_CHECK(file.has_value() &&
                          std::string_view(reinterpret_cast<const char*>(file->data()), file->size()) == kOldPalette,
                      "a failed palette changed the earlier one");
      return 0;
    }
  } else {
    kiss::palconv::ExchangeBackground(state.store, state.backgroundIndex, accepted);
    file = kiss::palconv::EncodePaletteFile(state.store, state.outputMode, accepted);
  }
  KISS_FUZZ_CHECK(file.has_value(), "palette reported written but missing");
  const std::size_t expected = state.outputMode == 2 ? 320
                                                     : 32 + std::size_t{static_cast<std::uint16_t>(accepted)} * colors *
                                                                (state.outputMode == 8 ? 3 : 2);
  KISS_FUZZ_CHECK(file->size() == expected, "palette size differs from its form");
  const std::string report = kiss::inspect::CheckPaletteFile(
      std::span<const std::uint8_t>(*file).first(std::min<std::size_t>(file->size(), 32)),
      static_cast<std::int64_t>(file->size()));
  KISS_FUZZ_CHECK(report.find("Abnormal") == std::string::npos, "the inspector warns");
  return 0;
}
