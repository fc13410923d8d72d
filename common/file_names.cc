/*
 * Splits, joins and compares file names held as bytes in which a Shift-JIS pair counts as one
 * character. The second byte of a pair can have the value of a backslash or a letter, so the scans
 * start at the front and advance by CharacterLength; starting mid-pair would misread it. SplitName
 * cuts a name into drive, directory, base name and extension, and JoinName puts such parts
 * together again. Case is folded for single bytes only, and pairs must agree exactly.
 */
#include "common/file_names.h"

namespace kiss {
namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

// `index` must be where a character starts. A lead byte at the end of the text, or before a byte
// that cannot follow it, counts as one, so a scan never steps past the end.
std::size_t CharacterLength(std::string_view text, std::size_t index) {
  const bool pair = index + 1 < text.size() && IsShiftJisLeadByte(static_cast<unsigned char>(text[index])) &&
                    IsShiftJisTrailByte(static_cast<unsigned char>(text[index + 1]));
  return pair ? 2 : 1;
}

// The length up to and including the last separator, or 0 without one: "a\b/c.cel" gives 4. A
// drive's colon is no separator, so "c:x.cel" gives 0.
std::size_t DirectoryPartLength(std::string_view text) {
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size(); i += CharacterLength(text, i)) {
    if (text[i] == '\\' || text[i] == '/') end = i + 1;
  }
  return end;
}

bool IsShiftJisLeadByte(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

// The range takes in 0x5C, the backslash, and the ASCII letters, but not 0x2F, the slash, nor
// 0x2E, the dot.
bool IsShiftJisTrailByte(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

bool IsSeparatorAt(std::string_view text, std::size_t index) {
  if (index >= text.size()) return false;
  if (text[index] != '\\' && text[index] != '/') return false;
  // The byte alone cannot tell, so the characters are walked from the front. For 83 5C and index 1
  // the walk goes from 0 to 2, and the backslash is no separator.
  std::size_t i = 0;
  while (i < index) i += CharacterLength(text, i);
  return i == index;  // else it is the second byte of a pair
}

std::string_view SkipLeadingSpaces(std::string_view name) {
  std::size_t start = 0;
  while (start < name.size() && name[start] == ' ') ++start;
  return name.substr(start);
}

// For " c:\pics\doll.bmp" the parts are "c:", "\pics\", "doll" and ".bmp". The limit on the whole
// name is counted after the leading spaces are gone, and what lies beyond it is dropped.
NameParts SplitName(std::string_view name) {
  std::string_view text = SkipLeadingSpaces(name).substr(0, kNameLookLimit);

  NameParts parts;
  if (text.size() >= 2 && IsLetter(text[0]) && text[1] == ':') {
    parts.drive = std::string(text.substr(0, 2));
    text.remove_prefix(2);
  }

  std::size_t directoryEnd = DirectoryPartLength(text);
  std::string_view finalComponent = text.substr(directoryEnd);
  // These name directories. Left to CutFinalComponent, ".." would become the base name "." with
  // the extension ".".
  if (finalComponent == "." || finalComponent == "..") {
    directoryEnd = text.size();
    finalComponent = {};
  }
  parts.directory = std::string(text.substr(0, directoryEnd).substr(0, kDirectoryLimit));
  CutFinalComponent(finalComponent, parts.baseName, parts.extension);
  return parts;
}

// The last dot decides, and it stays with the extension and counts towards its limit: "a.b.cel"
// gives "a.b" and ".cel", ".cel" an empty base name. `component` must not view `extension`, which
// is cleared before the component is copied.
void CutFinalComponent(std::string_view component, std::string& baseName, std::string& extension) {
  const std::size_t dot = component.rfind('.');
  std::string_view base = component;
  extension.clear();
  if (dot != std::string_view::npos) {
    extension = std::string(component.substr(dot, kExtensionLimit));
    base = component.substr(0, dot);
  }
  baseName = std::string(base.substr(0, kBaseNameLimit));
}

std::string JoinName(std::string_view drive, std::string_view directory, std::string_view baseName,
                     std::string_view extension) {
  std::string joined;
  joined.reserve(drive.size() + directory.size() + 1 + baseName.size() + extension.size());
  joined += drive;
  joined += directory;
  // A directory such as "a\.." arrives without a closing separator and gets one. One that ends in
  // the pair 83 5C gets one too, as its last byte is not a separator.
  if (!directory.empty() && !IsSeparatorAt(directory, directory.size() - 1)) joined += '\\';
  joined += baseName;
  joined += extension;
  return joined;
}

std::string ToUpperAscii(std::string_view text) {
  std::string upper(text);
  for (std::size_t i = 0; i < upper.size(); i += CharacterLength(text, i)) {
    // A pair is left as it is: 83 61 must not become 83 41, which is another character.
    if (CharacterLength(text, i) == 1) upper[i] = ToUpperAscii(upper[i]);
  }
  return upper;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size();) {
    const std::size_t length = CharacterLength(a, i);
    // Both texts are at the same index, so a pair facing a single byte already means they differ.
    if (length != CharacterLength(b, i)) return false;
    if (length == 1) {
      if (ToUpperAscii(a[i]) != ToUpperAscii(b[i])) return false;
    } else if (a.substr(i, 2) != b.substr(i, 2)) {
      return false;
    }
    i += length;
  }
  return true;
}

// The extension is expected with its dot, as CutFinalComponent gives it; "CEL" alone does not
// count.
bool IsCellExtension(std::string_view extension) { return EqualsIgnoringCase(extension, ".CEL"); }

bool IsPaletteExtension(std::string_view extension) {
  return EqualsIgnoringCase(extension, ".KCF") || EqualsIgnoringCase(extension, ".CCB");
}

bool IsConfigurationExtension(std::string_view extension) { return EqualsIgnoringCase(extension, ".CNF"); }

}  // namespace kiss
