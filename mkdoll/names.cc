/*
 * Turns layer paths into short file names and checks doll names, both through one character
 * filter. UniqueName relies on the caller passing the same set each time, as it holds the names
 * already given out.
 */
#include "mkdoll/names.h"

namespace kiss::mkdoll {
namespace {

bool IsNameCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string CellBaseName(const std::string& layerPath) {
  std::string file = layerPath;
  const std::size_t slash = file.find_last_of("/\\");
  if (slash != std::string::npos) file.erase(0, slash + 1);
  const std::size_t dot = file.rfind('.');
  // A dot at position 0 starts no extension: ".png" keeps its letters and gives "png".
  if (dot != std::string::npos && dot > 0) file.erase(dot);
  std::string base;
  for (const char c : file) {
    const char lower = Lower(c);
    if (IsNameCharacter(lower) && base.size() < kMaxBaseName) base.push_back(lower);
  }
  return base.empty() ? "cell" : base;
}

std::string UniqueName(const std::string& base, std::set<std::string>& taken) {
  std::string name = base;
  for (unsigned number = 2; taken.count(name) != 0; ++number) {
    const std::string digits = std::to_string(number);
    // The base gives up room for the digits: with 10, "longname" is cut to 6 characters and gives
    // "longna10".
    name = base.substr(0, kMaxBaseName - digits.size()) + digits;
  }
  taken.insert(name);
  return name;
}

bool IsValidDollName(const std::string& name) {
  if (name.empty() || name.size() > kMaxBaseName) return false;
  for (const char c : name) {
    if (!IsNameCharacter(Lower(c))) return false;
  }
  return true;
}

}  // namespace kiss::mkdoll
