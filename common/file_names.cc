#include "common/file_names.h"

namespace kiss {
namespace {

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

std::size_t DirectoryPartLength(std::string_view text) {
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (IsShiftJisLeadByte(byte) && i + 1 < text.size() &&
        IsShiftJisTrailByte(static_cast<unsigned char>(text[i + 1]))) {
      ++i;  // the pair is one character and never a separator
      continue;
    }
    if (text[i] == '\\' || text[i] == '/') end = i + 1;
  }
  return end;
}

bool IsShiftJisLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool IsShiftJisTrailByte(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

bool IsSeparatorAt(std::string_view text, std::size_t index) {
  if (index >= text.size()) return false;
  if (text[index] != '\\' && text[index] != '/') return false;
  // Walk from the start: only a left-to-right reading tells lead bytes from
  // trail bytes.
  for (std::size_t i = 0; i < index; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (IsShiftJisLeadByte(byte) && i + 1 < text.size() &&
        IsShiftJisTrailByte(static_cast<unsigned char>(text[i + 1]))) {
      if (i + 1 == index) return false;
      ++i;
    }
  }
  return true;
}

std::string_view SkipLeadingSpaces(std::string_view name) {
  std::size_t start = 0;
  while (start < name.size() && name[start] == ' ') ++start;
  return name.substr(start);
}

NameParts SplitName(std::string_view name) {
  std::string_view text = SkipLeadingSpaces(name).substr(0, kNameLookLimit);

  NameParts parts;
  if (text.size() >= 2 && IsLetter(text[0]) && text[1] == ':') {
    parts.drive = std::string(text.substr(0, 2));
    text.remove_prefix(2);
  }

  std::size_t directoryEnd = DirectoryPartLength(text);
  std::string_view finalComponent = text.substr(directoryEnd);
  if (finalComponent == "." || finalComponent == "..") {
    directoryEnd = text.size();
    finalComponent = {};
  }
  parts.directory = std::string(text.substr(0, directoryEnd).substr(0, kDirectoryLimit));

  const std::size_t dot = finalComponent.rfind('.');
  std::string_view base = finalComponent;
  if (dot != std::string_view::npos) {
    parts.extension = std::string(finalComponent.substr(dot, kExtensionLimit));
    base = finalComponent.substr(0, dot);
  }
  parts.baseName = std::string(base.substr(0, kBaseNameLimit));
  return parts;
}

std::string JoinName(std::string_view drive, std::string_view directory,
                     std::string_view baseName, std::string_view extension) {
  std::string joined;
  joined.reserve(drive.size() + directory.size() + 1 + baseName.size() + extension.size());
  joined += drive;
  joined += directory;
  if (!directory.empty() && !IsSeparatorAt(directory, directory.size() - 1)) joined += '\\';
  joined += baseName;
  joined += extension;
  return joined;
}

std::string ToUpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = ToUpperAscii(c);
  return upper;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ToUpperAscii(a[i]) != ToUpperAscii(b[i])) return false;
  }
  return true;
}

}  // namespace kiss
