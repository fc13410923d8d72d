// Fuzzes the file-name rules with the input as a typed name: the parts keep
// their limits, a built name never exceeds the 80 characters the rules
// allow, and wildcard matching of one half of the input against the other
// terminates.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/dir_search.h"
#include "common/file_names.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view typed(reinterpret_cast<const char*>(data), size);
  const kiss::NameParts parts = kiss::SplitName(typed);
  if (parts.drive.size() != 0 && parts.drive.size() != 2) std::abort();
  if (parts.directory.size() > kiss::kDirectoryLimit) std::abort();
  if (parts.baseName.size() > kiss::kBaseNameLimit) std::abort();
  if (parts.extension.size() > kiss::kExtensionLimit) std::abort();
  if (!parts.extension.empty() && parts.extension[0] != '.') std::abort();
  const std::string joined = kiss::JoinName(parts.drive, parts.directory, parts.baseName, ".BMP");
  if (joined.size() > kiss::kNameLookLimit) std::abort();

  const std::string upper = kiss::ToUpperAscii(typed);
  if (upper.size() != typed.size() || !kiss::EqualsIgnoringCase(upper, typed)) std::abort();

  const std::size_t half = size / 2;
  kiss::MatchesPattern(typed.substr(0, half), typed.substr(half));
  return 0;
}
