// A map from packed colours to numbers, by open addressing: what the
// histogram and the mapping of every pixel look their colours up in.
#ifndef KISS_MKDOLL_COLOR_TABLE_H_
#define KISS_MKDOLL_COLOR_TABLE_H_

#include <cstdint>
#include <vector>

namespace kiss::mkdoll {

class ColorTable {
 public:
  static constexpr std::uint32_t kAbsent = 0xFFFFFFFF;

  ColorTable() : keys_(kInitialSlots, kEmpty), values_(kInitialSlots) {}

  // The value of `color` (at most 0xFFFFFF), or kAbsent.
  std::uint32_t Find(std::uint32_t color) const {
    for (std::size_t slot = SlotOf(color);; slot = (slot + 1) & (keys_.size() - 1)) {
      if (keys_[slot] == color) return values_[slot];
      if (keys_[slot] == kEmpty) return kAbsent;
    }
  }

  // The value of `color`, given `value` first when it had none.
  std::uint32_t FindOrAdd(std::uint32_t color, std::uint32_t value) {
    std::size_t slot = SlotOf(color);
    for (; keys_[slot] != kEmpty; slot = (slot + 1) & (keys_.size() - 1)) {
      if (keys_[slot] == color) return values_[slot];
    }
    keys_[slot] = color;
    values_[slot] = value;
    if (++size_ * 2 > keys_.size()) Grow();
    return value;
  }

  std::size_t Size() const { return size_; }

 private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;
  static constexpr std::size_t kInitialSlots = 1024;

  std::size_t SlotOf(std::uint32_t color) const {
    return static_cast<std::size_t>((color * std::uint64_t{0x9E3779B97F4A7C15}) >> shift_);
  }

  void Grow() {
    std::vector<std::uint32_t> keys(keys_.size() * 2, kEmpty);
    std::vector<std::uint32_t> values(keys.size());
    --shift_;
    keys.swap(keys_);
    values.swap(values_);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == kEmpty) continue;
      std::size_t slot = SlotOf(keys[i]);
      while (keys_[slot] != kEmpty) slot = (slot + 1) & (keys_.size() - 1);
      keys_[slot] = keys[i];
      values_[slot] = values[i];
    }
  }

  std::vector<std::uint32_t> keys_;
  std::vector<std::uint32_t> values_;
  std::size_t size_ = 0;
  int shift_ = 54;  // 64 less the bits of the slot count
};

}  // namespace kiss::mkdoll

#endif  // KISS_MKDOLL_COLOR_TABLE_H_
