/*
 * Takes the user from the command line to a written palette file. The options seed one RunState,
 * ReadSourceSet gathers the picture sets into it, and WritePaletteFile turns it into the file at
 * the end. The destination is settled before the first picture is asked for, so a refused
 * overwrite ends the run before any source name is typed.
 */
#include "palconv/dialogue.h"

#include "common/console.h"
#include "common/console_input.h"
#include "common/dir_search.h"
#include "common/file_names.h"
#include "common/host_file.h"
#include "common/program_main.h"
#include "palconv/messages.h"
#include "palconv/options.h"
#include "palconv/palette_store.h"
#include "palconv/palette_writer.h"

namespace kiss::palconv {
namespace {

int Abort() {
  Print(kAbortLine);
  Print(kUsage);
  return kExitFailure;
}

// True when writing the palette as `name` would replace a file. The
// existence test sees ordinary files only, but an empty or dot-only answer
// builds a hidden name such as ".KCF", which the writer replaces as well.
bool DestinationExists(const std::string& name) {
  if (OrdinaryFileExists(name)) return true;
  return KindOfEntry(ResolveHostPath(name)) == EntryKind::kRegularFile;
}

}  // namespace

std::string BuildName(std::string_view line, std::string_view extension) {
  const NameParts parts = SplitName(ToUpperAscii(line));
  return JoinName(parts.drive, parts.directory, parts.baseName, extension);
}

int Main(std::span<const std::string_view> args) {
  const Options options = ParseCommandLine(args);
  if (options.badOption) return Abort();
  Print(kBanner);

  RunState state;
  state.outputMode = options.outputMode;
  state.testState = options.testState;
  state.backgroundIndex = options.backgroundIndex;

  std::string line;
  std::string destinationName;
  // A test-only run writes nothing, so it asks for no destination and destinationName stays empty.
  if (state.testState != TestState::kTestOnly) {
    Print(kDestinationPrompt);
    if (!ReadLine(line)) return Abort();
    destinationName = BuildName(line, ".KCF");
    if (DestinationExists(destinationName)) {
      PrintF(kOverwriteQuestion, ShownName(destinationName).c_str());
      if (AskYesNo() != kAnswerYes) return Abort();
    }
  }

  std::int16_t setCount = 0;
  while (setCount < kMaxPaletteSets) {
    PrintF(kSourcePrompt, setCount);
    // Failed input ends the list just as an empty line does; the sets accepted so far are still
    // written.
    if (!ReadLine(line) || line.empty()) break;
    const std::string sourceName = BuildName(line, ".BMP");
    if (!OrdinaryFileExists(sourceName)) {
      PrintF(kSourceNotFound, ShownName(sourceName).c_str());
      continue;
    }
    const int result = ReadSourceSet(state, sourceName, setCount);
    // A test-only run stops after one picture even when that picture is rejected, so the writer is
    // not reached without a destination.
    if (state.testState == TestState::kTestOnly || result == kSetFailed) {
      Print(kUsage);
      return kExitFailure;
    }
    // A rejected picture leaves the count alone, so the next prompt asks for the same set number
    // again.
    if (result == kSetAccepted) ++setCount;
  }
  if (setCount == 0) return Abort();

  if (WritePaletteFile(state, destinationName, setCount) != kWriteDone) return Abort();
  PrintF(kSummary, ShownName(destinationName).c_str(), setCount);
  // After /TC the state is kAdopted by now, and the index shown is the one taken from the first
  // accepted picture.
  if (state.testState != TestState::kNone) {
    PrintF(kBackgroundSummary, state.backgroundIndex, state.backgroundIndex);
  }
  return 0;
}

}  // namespace kiss::palconv
