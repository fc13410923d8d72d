// The magic that opens every KiSS/GS file, cell and palette alike: the
// letters "KiSS" (4B 69 53 53), no terminator. The byte after it, the mark,
// tells the two apart (cell.h, palette.h).
#ifndef KISS_FORMATS_KISS_MAGIC_H_
#define KISS_FORMATS_KISS_MAGIC_H_

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace kiss {

inline constexpr std::array<std::uint8_t, 4> kKissMagic = {'K', 'i', 'S', 'S'};

// True when `bytes` begins with the magic (letters compared with case).
inline bool HasKissMagic(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= kKissMagic.size() && std::equal(kKissMagic.begin(), kKissMagic.end(), bytes.begin());
}

}  // namespace kiss

#endif  // KISS_FORMATS_KISS_MAGIC_H_
