// The names of the files a doll is made of: 8.3 names of lower-case letters,
// digits, '_' and '-'.
#ifndef KISS_MKDOLL_NAMES_H_
#define KISS_MKDOLL_NAMES_H_

#include <set>
#include <string>

namespace kiss::mkdoll {

// The longest name before the extension.
inline constexpr std::size_t kMaxBaseName = 8;

// The base name of a layer's file: the directory and the last extension
// dropped ("p/arm.left.png" gives "arm.left"), then lower-cased, keeping
// a-z, 0-9, '_' and '-' ("armleft"), cut to 8; "cell" when nothing is left.
std::string CellBaseName(const std::string& layerPath);

// `base` when `taken` does not hold it, else `base` with its end replaced by
// the smallest number from 2 up that makes it unique within 8 characters
// ("shirt_re" gives "shirt_r2"). The name returned is added to `taken`.
std::string UniqueName(const std::string& base, std::set<std::string>& taken);

// True when `name` is usable as a doll's name: 1 to 8 letters, digits, '_'
// or '-'.
bool IsValidDollName(const std::string& name);

}  // namespace kiss::mkdoll

#endif  // KISS_MKDOLL_NAMES_H_
