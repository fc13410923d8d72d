// File-name rules shared by the programs: the DOS-style names that zarn,
// quim and tesh take, and the KiSS extensions that every program knows.
//
// Names are handled the way a DOS-style command line types them: an optional
// drive ("c:"), a directory ending in '\' or '/', a base name of at most 8
// characters and an extension of at most 4 characters with its dot. The rules
// work on bytes; a 0x5C ('\') that is the second byte of a Shift-JIS
// double-byte character is part of that character and never a separator.
#ifndef KISS_COMMON_FILE_NAMES_H_
#define KISS_COMMON_FILE_NAMES_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace kiss {

// How many characters of a typed name are looked at, after leading spaces.
inline constexpr std::size_t kNameLookLimit = 80;
inline constexpr std::size_t kDirectoryLimit = 65;
inline constexpr std::size_t kBaseNameLimit = 8;
inline constexpr std::size_t kExtensionLimit = 4;  // the dot included

struct NameParts {
  std::string drive;      // a letter and a colon, or empty
  std::string directory;  // with its trailing separator, or empty
  std::string baseName;   // without the extension
  std::string extension;  // with its leading dot, or empty
};

// True for a byte that starts a Shift-JIS double-byte character.
bool IsShiftJisLeadByte(unsigned char byte);
// True for a byte that may be the second byte of a Shift-JIS character.
bool IsShiftJisTrailByte(unsigned char byte);

// How many bytes the character at `index` of `text` takes: 2 for a Shift-JIS
// lead byte followed by a trail byte, else 1. Reading a name from its start
// character by character is the only way to tell lead bytes from trail bytes.
std::size_t CharacterLength(std::string_view text, std::size_t index);

// True when the byte at `index` of `text` is a path separator ('\' or '/')
// and not the second byte of a Shift-JIS character.
bool IsSeparatorAt(std::string_view text, std::size_t index);

// Returns the length of the directory part of `text`: the position just past
// its last separator, or 0 when it has none.
std::size_t DirectoryPartLength(std::string_view text);

// `name` without its leading spaces, which are no part of a typed name.
std::string_view SkipLeadingSpaces(std::string_view name);

// Splits a typed name: leading spaces are skipped, at most 80 characters are
// looked at, and the directory, base name and extension are cut to 65, 8 and
// 4 characters. A final component "." or ".." belongs to the directory.
NameParts SplitName(std::string_view name);

// Cuts a final component (no separators) at its last '.': the extension is
// the dot and what follows, cut to 4 characters; the base name what comes
// before, cut to 8. Either may come out empty.
void CutFinalComponent(std::string_view component, std::string& baseName, std::string& extension);

// Joins a name: the drive, the directory followed by a '\' when it is not
// empty and does not already end in a separator, the base name and the
// extension. Nothing is cut: the result has at most 80 characters when the
// parts come from SplitName.
std::string JoinName(std::string_view drive, std::string_view directory, std::string_view baseName,
                     std::string_view extension);

// Upper-cases the single-byte characters a to z, the text read character
// by character from its start; every other byte stays as it is, the second
// byte of a Shift-JIS pair (which may look like a letter) included.
std::string ToUpperAscii(std::string_view text);
// Upper-cases one byte a to z: only for a byte known to be a character of
// its own.
inline char ToUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Compares two names character by character, single-byte a to z equal to A
// to Z; Shift-JIS pairs must be the same bytes.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// True for the extension (its dot included) of a cell file, ".CEL", of a
// palette file, ".KCF" or ".CCB", and of a configuration file, ".CNF", in any
// case.
bool IsCellExtension(std::string_view extension);
bool IsPaletteExtension(std::string_view extension);
bool IsConfigurationExtension(std::string_view extension);

}  // namespace kiss

#endif  // KISS_COMMON_FILE_NAMES_H_
