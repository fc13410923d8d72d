#include "inspect/palette_check.h"

#include <array>

#include "common/console.h"
#include "formats/palette.h"
#include "formats/palette_colors.h"
#include "inspect/messages.h"
#include "inspect/report_format.h"

namespace kiss::inspect {
namespace {

constexpr std::uint32_t kV218Sets = 8;
constexpr std::uint32_t kV224Sets = 10;

const char* HeaderlessType(std::uint32_t setCount) {
  if (setCount == kV218Sets) return kPaletteTypeV218;
  if (setCount == kV224Sets) return kPaletteTypeV224;
  return kPaletteTypeUnknown;
}

}  // namespace

std::string CheckPaletteFile(std::span<const std::uint8_t> headerBytes, std::int64_t fileSize) {
  const PaletteLayout layout = ReadPaletteLayout(headerBytes, static_cast<std::uint64_t>(fileSize));
  if (!layout.headerless && layout.mark != kPaletteMark) return kNotPalette;
  std::string report = layout.headerless ? HeaderlessType(layout.setCount) : kPaletteTypeGs;
  // The depth is told by its bits a channel, so 13 or 14 bits pass as 4 and
  // 25 or 26 as 8, while such colours still take 3 bytes in the ideal size.
  const unsigned bitsPerChannel = layout.bitsPerColor / 3;
  const char* depthLabel = bitsPerChannel == 4 ? kDepth12 : kDepth24;
  AppendFormat(report, kPaletteSummary, static_cast<int>(bitsPerChannel), static_cast<int>(layout.colorsPerSet),
               static_cast<int>(layout.colorsPerSet), depthLabel, static_cast<long long>(layout.setCount));
  const bool valid =
      (bitsPerChannel == 4 || bitsPerChannel == 8) && layout.setCount <= kMaxPaletteSets && HasPaletteSetSize(layout);
  if (!valid) report += kAbnormalDataValue;
  const auto idealSize = static_cast<std::int64_t>(layout.fileSize);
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
