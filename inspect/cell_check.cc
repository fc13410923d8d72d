#include "inspect/cell_check.h"

#include <array>

#include "common/console.h"
#include "formats/cell.h"
#include "formats/cell_pixels.h"
#include "inspect/messages.h"
#include "inspect/report_format.h"

namespace kiss::inspect {

std::string CheckCellFile(std::span<const std::uint8_t> headerBytes, std::int64_t fileSize) {
  const CellLayout layout = ReadCellLayout(headerBytes);
  if (layout.gsForm && layout.mark != kCellMark) return kNotCell;
  std::string report = layout.gsForm ? kCellTypeGs : kCellTypeV224;
  AppendFormat(report, kCellSize, static_cast<int>(layout.bitsPerPixel), static_cast<int>(layout.width),
               static_cast<int>(layout.height));
  if (layout.gsForm) {
    AppendFormat(report, kCellOffset, static_cast<int>(layout.offsetX), static_cast<int>(layout.offsetY));
    if (layout.offsetX != 0 || layout.offsetY != 0) {
      AppendFormat(report, kCellLoadSize, layout.offsetX + static_cast<int>(layout.width),
                   layout.offsetY + static_cast<int>(layout.height));
    }
    if (!HasCellDepth(layout)) report += kAbnormalDataValue;
  } else if (layout.width > kV224MaxCellWidth || layout.height > kV224MaxCellHeight) {
    report += kCellOverStandard;
  }
  // The layout's full-width size: 65535 rows of 65535 bytes still fit, so a
  // file 65,536 bytes off its ideal size is never taken for a good one.
  const auto idealSize = static_cast<std::int64_t>(layout.fileSize);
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
