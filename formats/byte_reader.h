// A cursor over untrusted bytes. Every read checks the bytes left first and
// assembles numbers from single bytes, little-endian. Bytes past the end read
// as zero, so a record shorter than its layout decodes with its missing
// fields 0.
#ifndef KISS_FORMATS_BYTE_READER_H_
#define KISS_FORMATS_BYTE_READER_H_

#include <cstddef>
#include <cstdint>
#include <span>

namespace kiss {

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint8_t ReadU8() {
    if (position_ >= bytes_.size()) return 0;
    return bytes_[position_++];
  }
  std::uint16_t ReadU16Le() {
    const std::uint16_t low = ReadU8();
    const std::uint16_t high = ReadU8();
    return static_cast<std::uint16_t>(low | (high << 8));
  }
  std::uint32_t ReadU32Le() {
    const std::uint32_t low = ReadU16Le();
    const std::uint32_t high = ReadU16Le();
    return low | (high << 16);
  }
  void Skip(std::size_t count) { position_ = count < bytes_.size() - position_ ? position_ + count : bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

// Little-endian stores into a byte buffer the caller has sized.
inline void StoreU16Le(std::uint8_t* out, std::uint16_t value) {
  out[0] = static_cast<std::uint8_t>(value & 0xFF);
  out[1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace kiss

#endif  // KISS_FORMATS_BYTE_READER_H_
