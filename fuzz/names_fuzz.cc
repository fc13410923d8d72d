// Fuzzes the file-name rules with the input as a typed name: the parts keep
// their limits, a built name never exceeds the 80 characters the rules
// allow, and wildcard matching of one half of the input against the other
// terminates. The input also goes through both converters' command lines as
// an argument (with its first byte made '/', '-' or kept) and through the
// palette converter's building of a typed name: the names built from it keep
// the same limit, and an option value never breaks the parse.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cellconv/options.h"
#include "common/dir_search.h"
#include "common/file_names.h"
#include "fuzz/fuzz_util.h"
#include "palconv/dialogue.h"
#include "palconv/options.h"

namespace {

// The parts keep their limits and a name joined of them the 80 characters.
void CheckSplitName(std::string_view typed) {
  const kiss::NameParts parts = kiss::SplitName(typed);
  KISS_FUZZ_CHECK(parts.drive.size() == 0 || parts.drive.size() == 2, "drive length");
  KISS_FUZZ_CHECK(parts.directory.size() <= kiss::kDirectoryLimit, "directory length");
  KISS_FUZZ_CHECK(parts.baseName.size() <= kiss::kBaseNameLimit, "base name length");
  KISS_FUZZ_CHECK(parts.extension.size() <= kiss::kExtensionLimit, "extension length");
  KISS_FUZZ_CHECK(parts.extension.empty() || parts.extension[0] == '.', "extension dot");
  const std::string joined = kiss::JoinName(parts.drive, parts.directory, parts.baseName, ".BMP");
  KISS_FUZZ_CHECK(joined.size() <= kiss::kNameLookLimit, "joined name length");
  const std::string upper = kiss::ToUpperAscii(typed);
  KISS_FUZZ_CHECK(upper.size() == typed.size() && kiss::EqualsIgnoringCase(upper, typed), "upper-casing");
}

// As a typed line of the palette converter: the built name keeps the limit
// and always ends in the extension put on.
void CheckBuiltName(std::string_view typed) {
  const std::string built = kiss::palconv::BuildName(typed, ".KCF");
  KISS_FUZZ_CHECK(built.size() <= kiss::kNameLookLimit, "built name length");
  KISS_FUZZ_CHECK(built.size() >= 4 && built.compare(built.size() - 4, 4, ".KCF") == 0, "built name extension");
}

// As a command-line argument of both converters.
void CheckArgument(const std::string& arg) {
  const std::vector<std::string_view> args = {arg};
  const kiss::cellconv::CommandLine line = kiss::cellconv::ParseCommandLine(args);
  const bool option = !arg.empty() && (arg[0] == '/' || arg[0] == '-');
  KISS_FUZZ_CHECK(line.hasFile == !option, "file argument or option");
  KISS_FUZZ_CHECK(line.settings.outputMode == 2 || line.settings.outputMode == 4, "cell converter output mode");
  const std::string cellName = kiss::JoinName(line.drive, line.directory, line.baseName, ".CEL");
  KISS_FUZZ_CHECK(cellName.size() <= kiss::kNameLookLimit, "cell name length");
  const kiss::palconv::Options options = kiss::palconv::ParseCommandLine(args);
  if (!option) KISS_FUZZ_CHECK(!options.badOption, "a plain argument taken for an option");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view typed(reinterpret_cast<const char*>(data), size);
  CheckSplitName(typed);
  // Wildcard matching of one half against the other terminates.
  kiss::MatchesPattern(typed.substr(0, size / 2), typed.substr(size / 2));
  CheckBuiltName(typed);
  // Once as typed and once made into an option of each lead character.
  for (const char lead : {'\0', '/', '-'}) {
    std::string arg(typed);
    if (lead != '\0' && !arg.empty()) arg[0] = lead;
    CheckArgument(arg);
  }
  return 0;
}
