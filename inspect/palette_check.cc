#include "inspect/palette_check.h"

#include <array>

#include "common/console.h"
#include "formats/palette.h"
#include "inspect/messages.h"
#include "inspect/report_format.h"

namespace kiss::inspect {
namespace {

// A headerless file holds 12-bit colours in sets of 16.
constexpr unsigned kHeaderlessBitsPerColor = 12;
constexpr unsigned kHeaderlessColorsPerSet = 16;
constexpr std::int64_t kV218Sets = 8;
constexpr std::int64_t kV224Sets = 10;

}  // namespace

std::string CheckPaletteFile(std::span<const std::uint8_t> headerBytes, std::int64_t fileSize) {
  std::string report;
  unsigned bitsPerColor = 0;
  unsigned colorsPerSet = 0;
  std::int64_t setCount = 0;
  std::int64_t idealSize = 0;
  if (!HasKissMagic(headerBytes)) {
    bitsPerColor = kHeaderlessBitsPerColor;
    colorsPerSet = kHeaderlessColorsPerSet;
    setCount = fileSize / static_cast<std::int64_t>(kHeaderlessSetBytes);
    if (setCount == kV218Sets) {
      report += kPaletteTypeV218;
    } else if (setCount == kV224Sets) {
      report += kPaletteTypeV224;
    } else {
      report += kPaletteTypeUnknown;
    }
    idealSize = setCount * static_cast<std::int64_t>(kHeaderlessSetBytes);
  } else {
    const PaletteHeader header = DecodePaletteHeader(headerBytes);
    if (header.mark != kPaletteMark) return kNotPalette;
    report += kPaletteTypeGs;
    bitsPerColor = header.bitsPerColor;
    colorsPerSet = header.colorsPerSet;
    setCount = header.setCount;
    // Only exactly 12 bits take 2 bytes a colour; every other value reads as 3.
    const std::int64_t bytesPerColor = bitsPerColor == 12 ? 2 : 3;
    idealSize = static_cast<std::int64_t>(kPaletteHeaderSize) +
                setCount * static_cast<std::int64_t>(colorsPerSet) * bytesPerColor;
  }

  const unsigned bitsPerChannel = bitsPerColor / 3;
  const char* depthLabel = bitsPerChannel == 4 ? kDepth12 : kDepth24;
  AppendFormat(report, kPaletteSummary, static_cast<int>(bitsPerChannel), static_cast<int>(colorsPerSet),
                   static_cast<int>(colorsPerSet), depthLabel, static_cast<long long>(setCount));
  const bool valid = (bitsPerChannel == 4 || bitsPerChannel == 8) && setCount <= kMaxPaletteSets &&
                     (colorsPerSet == 16 || colorsPerSet == 256);
  if (!valid) report += kAbnormalDataValue;
  if (fileSize != idealSize) {
    AppendFormat(report, kAbnormalFileSize, static_cast<long long>(fileSize), static_cast<long long>(idealSize));
  }
  report += kReportEnd;
  return report;
}

void CheckPaletteFile(File& file, std::int64_t fileSize) {
  // A fresh record for every file: the bytes a short file lacks read as 0,
  // never as what an earlier file (a headerless one, say) left.
  std::array<std::uint8_t, kPaletteHeaderSize> record{};
  file.Read(record.data(), record.size());
  Print(CheckPaletteFile(record, fileSize));
}

}  // namespace kiss::inspect
