#include "palconv/palette_store.h"

#include <vector>

#include "common/console.h"
#include "common/file_names.h"
#include "common/host_file.h"
#include "formats/bitmap.h"
#include "palconv/messages.h"

namespace kiss::palconv {
namespace {

const char* ModeWord(std::int16_t outputMode) {
  switch (outputMode) {
    case 2: return kModeWordV224;
    case 8: return kModeWord24;
    default: return kModeWord12;
  }
}

// Fits a mode given (or not) on the command line to the first picture: 256
// colours cannot be held in the 16-colour v2.24 form.
std::int16_t CompleteOutputMode(std::int16_t outputMode, std::uint16_t colorCount) {
  if (colorCount == 256) {
    if (outputMode == 0) return 8;
    if (outputMode == 2) return 4;
    return outputMode;
  }
  return outputMode == 0 ? 4 : outputMode;
}

// The index of the bottom-left pixel: the first byte of the pixel data, or
// its high nibble for 16 colours. An offset at or past the end of the file
// reads the end-of-file value -1, which gives -1 for 256 colours and 15 (its
// high nibble) for 16.
int ReadCornerIndex(File& file, std::uint32_t pixelOffset, std::uint16_t colorCount) {
  const int byte = file.Seek(pixelOffset) ? file.ReadByte() : File::kEndOfFile;
  if (colorCount == 256) return byte;
  return (byte >> 4) & 0x0F;
}

}  // namespace

bool PaletteStore::Append(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  if (nextFree + 3u > entries.size()) return false;
  entries[nextFree] = red;
  entries[nextFree + 1u] = green;
  entries[nextFree + 2u] = blue;
  nextFree = static_cast<std::uint16_t>(nextFree + 3u);
  return true;
}

int ReadSourceSet(RunState& state, const std::string& sourceName, std::int16_t setNumber) {
  const std::unique_ptr<File> file = File::Open(sourceName, File::Mode::kRead);
  if (!file) {
    PrintF(kOpenError, ShownName(sourceName).c_str());
    return kSetFailed;
  }
  return ReadSourceSet(state, *file, sourceName, setNumber);
}

int ReadSourceSet(RunState& state, File& source, const std::string& sourceName, std::int16_t setNumber) {
  BitmapInfo info;
  if (const BitmapError error = ReadBitmapHeaders(source, info); error != BitmapError::kNone) {
    Print(BitmapErrorMessage(error));
    return kSetFailed;
  }

  PrintF(kReportName, ShownName(ToUpperAscii(sourceName)).c_str());
  PrintF(kReportColors, info.colorLabel);
  PrintF(kReportKind, HeaderKindLabel(info.kind));
  if (const BitmapError error = CheckBitmapSupport(info); error != BitmapError::kNone) {
    Print(BitmapErrorMessage(error));
    return kSetRejected;
  }

  PaletteStore& store = state.store;
  if (setNumber == 0) {
    state.outputMode = CompleteOutputMode(state.outputMode, info.colorCount);
    PrintF(kModeLine, info.colorCount, ModeWord(state.outputMode));
    store.colorCount = info.colorCount;
  } else if (info.colorCount != store.colorCount) {
    PrintF(kNotSameColor, store.colorCount);
    return kSetRejected;
  }

  // The table is taken to hold exactly colorCount entries, whatever the
  // header says about colours used; bytes past the end of the file read as
  // 0xFF.
  const std::size_t entrySize = info.kind == HeaderKind::kOs2 ? 3 : 4;
  std::vector<std::uint8_t> table(info.colorCount * entrySize);
  ReadBitmapBytes(source, table.data(), table.size());
  for (std::size_t i = 0; i < table.size(); i += entrySize) {
    // The dialogue stops at 10 sets, so the store has room; a full store
    // would mean a broken caller, and the run ends rather than lose a set.
    if (!store.Append(table[i + 2], table[i + 1], table[i])) return kSetFailed;
  }

  const int corner = ReadCornerIndex(source, info.pixelOffset, info.colorCount);
  if (state.testState == TestState::kTestOnly) {
    PrintF(kTestResult, corner, corner);
    return kSetFailed;
  }
  if (state.testState == TestState::kTestAndCreate) {
    state.backgroundIndex = static_cast<std::int16_t>(corner);
    state.testState = TestState::kAdopted;
  }
  if (state.backgroundIndex < 0 || state.backgroundIndex >= info.colorCount) {
    Print(kOutOfRange);
    return kSetFailed;
  }
  if (corner != state.backgroundIndex) PrintF(kCornerWarning, corner, state.backgroundIndex);
  return kSetAccepted;
}

}  // namespace kiss::palconv
