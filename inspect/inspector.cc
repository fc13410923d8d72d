#include "inspect/inspector.h"

#include <memory>

#include "common/console.h"
#include "common/dir_search.h"
#include "common/file_names.h"
#include "common/host_file.h"
#include "common/option_value.h"
#include "common/program_main.h"
#include "inspect/cell_check.h"
#include "inspect/messages.h"
#include "inspect/palette_check.h"
#include "inspect/report_format.h"

namespace kiss::inspect {
namespace {

// Prints the heading of one match and, when the file opens, its report.
void ReportMatch(SearchRecord& record, const MatchName& cut, bool isCell) {
  std::string heading;
  AppendFormat(heading, kHeading, ShownName(cut.baseName).c_str(), ShownName(cut.extension).c_str());
  Print(heading);
  // The file is opened by its full stored name in the directory the search
  // holds open, so a name longer than 8.3 is found although its heading is
  // cut, a stored name holding a '\\' is not taken for a path, and no path
  // is looked up again. Joining the pattern's split parts instead would lose
  // a directory longer than 65 characters and put a "c:" drive, plain text
  // on this host, in front of names that the search found with it.
  std::unique_ptr<File> file = OpenMatch(record);
  if (file == nullptr) {
    Print(kOpenError);
    return;
  }
  if (isCell) {
    CheckCellFile(*file, record.size);
  } else {
    CheckPaletteFile(*file, record.size);
  }
  file->Close();
}

}  // namespace

MatchName CutMatchName(std::string_view storedName) {
  // A stored name is a single component and is not a typed name: it is cut
  // at its own last dot, however long it is, so that a long name keeps its
  // real extension for the choice of check.
  MatchName cut;
  CutFinalComponent(storedName, cut.baseName, cut.extension);
  return cut;
}

int Main(std::span<const std::string_view> args) {
  std::string path;
  bool patternSeen = false;
  for (const std::string_view arg : args) {
    if (IsOptionArgument(arg)) continue;
    // The spaces go before the pattern is cut, searched or echoed.
    path = ToUpperAscii(SkipLeadingSpaces(arg).substr(0, kPatternLimit));
    patternSeen = true;
  }
  if (!patternSeen) {
    Print(kUsage);
    return kExitFailure;
  }

  SearchRecord record;
  if (!FindFirstMatch(path, record)) {
    PrintF(kNotFound, ShownName(path).c_str());
    return kExitFailure;
  }

  do {
    const MatchName cut = CutMatchName(record.name);
    const bool isCell = IsCellExtension(cut.extension);
    const bool isPalette = IsPaletteExtension(cut.extension);
    if (isCell || isPalette) ReportMatch(record, cut, isCell);
  } while (FindNextMatch(record));
  return 0;
}

}  // namespace kiss::inspect
