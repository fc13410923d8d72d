#include "inspect/cell_check.h"

#include <array>

#include "common/console.h"
#include "formats/cell.h"
#include "inspect/messages.h"
#include "inspect/report_format.h"

namespace kiss::inspect {

std::string CheckCellFile(std::span<const std::uint8_t> headerBytes, std::int64_t fileSize) {
  std::string report;
  const bool gsForm = HasKissMagic(headerBytes);
  unsigned bitsPerPixel = 4;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t offsetX = 0;
  std::int32_t offsetY = 0;
  std::int64_t headerLength = 0;
  if (!gsForm) {
    report += kCellTypeV224;
    const CellHeaderV224 header = DecodeCellHeaderV224(headerBytes);
    width = header.width;
    height = header.height;
    headerLength = kCellHeaderV224Size;
  } else {
    const CellHeader header = DecodeCellHeader(headerBytes);
    if (header.mark != kCellMark) return kNotCell;
    report += kCellTypeGs;
    bitsPerPixel = header.bitsPerPixel;
    width = header.width;
    height = header.height;
    offsetX = header.offsetX;
    offsetY = header.offsetY;
    headerLength = kCellHeaderSize;
  }

  // Full-width arithmetic: 65535 rows of 65535 bytes still fit, so a file
  // 65,536 bytes off its ideal size is never taken for a good one.
  const std::int64_t idealSize = headerLength + static_cast<std::int64_t>(CellRowBytes(width, bitsPerPixel)) * height;

  AppendFormat(report, kCellSize, static_cast<int>(bitsPerPixel), static_cast<int>(width), static_cast<int>(height));
  if (gsForm) {
    AppendFormat(report, kCellOffset, static_cast<int>(offsetX), static_cast<int>(offsetY));
    if (offsetX != 0 || offsetY != 0) {
      AppendFormat(report, kCellLoadSize, static_cast<int>(offsetX + static_cast<std::int32_t>(width)),
                       static_cast<int>(offsetY + static_cast<std::int32_t>(height)));
    }
    if (bitsPerPixel != 4 && bitsPerPixel != 8) report += kAbnormalDataValue;
  } else if (width > kV224MaxCellWidth || height > kV224MaxCellHeight) {
    report += kCellOverStandard;
  }
  if (fileSize != idealSize) {
    AppendFormat(report, kAbnormalFileSize, static_cast<long long>(fileSize), static_cast<long long>(idealSize));
  }
  report += kReportEnd;
  return report;
}

void CheckCellFile(File& file, std::int64_t fileSize) {
  // A fresh record for every file: the bytes a short file lacks read as 0,
  // never as what an earlier file left.
  std::array<std::uint8_t, kCellHeaderSize> record{};
  file.Read(record.data(), record.size());
  Print(CheckCellFile(record, fileSize));
}

}  // namespace kiss::inspect
