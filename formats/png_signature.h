// The eight bytes that open every PNG file: 0x89, the letters "PNG", CR LF,
// the end-of-text byte and LF.
#ifndef KISS_FORMATS_PNG_SIGNATURE_H_
#define KISS_FORMATS_PNG_SIGNATURE_H_

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace kiss {

inline constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// True when `bytes` begins with the signature.
inline bool HasPngSignature(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= kPngSignature.size() && std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin());
}

}  // namespace kiss

#endif  // KISS_FORMATS_PNG_SIGNATURE_H_
