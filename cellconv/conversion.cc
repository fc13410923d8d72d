#include "cellconv/conversion.h"

#include <cstdint>
#include <optional>

#include "cellconv/cell_writer.h"
#include "cellconv/messages.h"
#include "common/console.h"
#include "common/dir_search.h"
#include "common/file_names.h"
#include "common/program_main.h"
#include "formats/cell.h"

namespace kiss::cellconv {
namespace {

constexpr std::uint16_t kMaxSourceWidth = 4096;  // the row buffer's size
constexpr std::int16_t kMaxCellSide = 1280;

const char* OutputModeLabel(std::int16_t outputMode) {
  switch (outputMode) {
    case 2: return kLabelV224;
    case 8: return kLabelGs8;
    default: return kLabelGs4;
  }
}

void PrintBitmapReport(const std::string& sourcePath, const BitmapInfo& bitmap) {
  PrintF(kBitmapReportName, ShownName(ToUpperAscii(sourcePath)).c_str());
  PrintF(kBitmapReportSize, static_cast<std::int16_t>(bitmap.bitmapWidth), bitmap.bitmapHeight, bitmap.bitCount,
         bitmap.colorLabel);
  PrintF(kBitmapReportKind, HeaderKindLabel(bitmap.kind));
}

void PrintCellReport(const CropBox& box, bool fixCorner) {
  // The pixel count is the same whatever the cell's depth or header form.
  const std::int32_t count = std::int32_t{box.width} * std::int32_t{box.height} + 32;
  PrintF(kCellReportBox, box.left, box.top, box.right, box.bottom, box.width, box.height, static_cast<long>(count));
  if (fixCorner) PrintF(kCellReportOffset, box.offsetX, box.offsetY);
}

// The reason, if any, why the box holds no pixel to write; null when it
// holds at least one. The extraction and the writer need a box of at least
// 1 x 1 inside the picture.
const char* EmptyBoxReason(const ConversionPlan& plan) {
  if (plan.bitmap.bitmapHeight < 0) return kTopDownBitmap;
  if (plan.bitmap.bitmapWidth == 0 || plan.bitmap.bitmapHeight == 0) return kEmptyBitmap;
  if (!HasPixels(plan.box)) return kNoPixelDiffers;
  return nullptr;
}

int Fail(const char* message) {
  Print(message);
  return 1;
}

int OpenError(const std::string& path) {
  PrintF(kOpenErrorFormat, ShownName(path).c_str());
  return 1;
}

int OpenSource(Conversion& run) {
  run.source = File::Open(run.sourcePath, File::Mode::kRead);
  if (!run.source) return OpenError(run.sourcePath);
  return 0;
}

// Reads the picture's headers into `bitmap` and refuses what cannot be
// converted. The bitmap report comes before the checks, so a picture that
// is refused is still described.
int ReadPicture(const Conversion& run, BitmapInfo& bitmap) {
  if (const BitmapError error = ReadBitmapHeaders(*run.source, bitmap); error != BitmapError::kNone) {
    return Fail(BitmapErrorMessage(error));
  }
  if (run.settings.info) PrintBitmapReport(run.sourcePath, bitmap);
  if (const BitmapError error = CheckBitmapSupport(bitmap); error != BitmapError::kNone) {
    return Fail(BitmapErrorMessage(error));
  }
  if (bitmap.bitmapWidth > kMaxSourceWidth) return Fail(kWidthTooBig);
  if (!run.settings.info) Print(kPreScanLine);
  return 0;
}

// Scans the pixels once for the box and reads the corner pixel. Fails,
// after its message, when the file ends before the pixel rows do.
int MakePlan(File& source, const BitmapInfo& bitmap, const RunSettings& settings, ConversionPlan& plan) {
  plan.bitmap = bitmap;
  plan.outputMode = FitOutputMode(settings.outputMode, bitmap.colorCount);
  plan.backgroundIndex = settings.backgroundIndex;
  const bool fourBit = bitmap.colorCount == 16;
  const OffsetRule rule{settings.fixCorner, plan.outputMode};
  source.Seek(bitmap.pixelOffset);
  const std::optional<CropBox> box = fourBit ? ScanCropBox4(source, bitmap, plan.backgroundIndex, rule)
                                             : ScanCropBox8(source, bitmap, plan.backgroundIndex, rule);
  if (!box) return Fail(kPixelReadError);
  plan.box = *box;
  // The corner tested is the first stored pixel: the bottom-left one, which
  // is what the palette converter reports as the background.
  source.Seek(bitmap.pixelOffset);
  const int cornerByte = source.ReadByte();
  const int cornerRaw = cornerByte == File::kEndOfFile ? kMissingByte : cornerByte;
  plan.corner = fourBit ? cornerRaw >> 4 : cornerRaw;
  return 0;
}

// Prints what the cell will be and refuses a background index or a box the
// cell cannot take.
int CheckPlan(const ConversionPlan& plan, const RunSettings& settings) {
  PrintF(kDestinationFormat, OutputModeLabel(plan.outputMode));
  const std::int16_t background = plan.backgroundIndex;
  if (background < 0 || background >= plan.bitmap.colorCount) return Fail(kBackgroundOutOfRange);
  PrintF(kBackgroundFormat, background);
  if (plan.corner != background) Print(kCornerWarning);
  if (const char* reason = EmptyBoxReason(plan)) return Fail(reason);
  if (settings.info) PrintCellReport(plan.box, settings.fixCorner);
  if (plan.box.width > kMaxCellSide || plan.box.height > kMaxCellSide) return Fail(kCellSizeOver);
  if (plan.outputMode == 2 && (plan.box.width > kV224MaxCellWidth || plan.box.height > kV224MaxCellHeight)) {
    return Fail(kV224SizeOver);
  }
  return 0;
}

// Writes the cell from the box's rows of the source. The cell is written
// beside its name and takes it only once it has been written and closed
// whole; after a failure it is dropped and the name keeps what it had.
int WriteCellFile(Conversion& run, const ConversionPlan& plan) {
  std::unique_ptr<File> cell = File::Open(run.cellPath, File::Mode::kReplace);
  if (!cell) return OpenError(run.cellPath);
  int result = WriteCell(*run.source, plan.bitmap, plan.backgroundIndex, plan.box, plan.outputMode, *cell);
  run.source->Close();
  // Some write failures surface only when the stream is flushed, so a cell
  // counts as written only once it has closed cleanly. After a failure the
  // writer has already reported, the cell is abandoned unreported.
  if (result == 0) {
    if (!cell->Close()) result = Fail(kConvertError);
    if (cell->LostOldContents()) PrintF(kOldContentsLostFormat, run.cellPath.c_str());
  } else {
    cell.reset();
  }
  return result;
}

}  // namespace

std::int16_t FitOutputMode(std::int16_t requested, std::uint16_t colorCount) {
  // A 256-colour picture needs 8 bits per pixel, whatever was asked for.
  if (colorCount != 16) return 8;
  return requested == 8 ? 4 : requested;
}

int RunConversion(Conversion& run) {
  if (OpenSource(run) != 0) return 1;
  BitmapInfo bitmap;
  if (ReadPicture(run, bitmap) != 0) return 1;
  ConversionPlan plan;
  if (MakePlan(*run.source, bitmap, run.settings, plan) != 0) return 1;
  if (CheckPlan(plan, run.settings) != 0) return 1;
  return WriteCellFile(run, plan);
}

int Main(std::span<const std::string_view> args) {
  const CommandLine line = ParseCommandLine(args);
  if (!line.hasFile) {
    Print(kUsageText);
    return kExitFailure;
  }
  Conversion run;
  run.settings = line.settings;
  run.sourcePath = JoinName(line.drive, line.directory, line.baseName, ".BMP");
  run.cellPath = JoinName(line.drive, line.directory, line.baseName, ".CEL");

  if (!OrdinaryFileExists(run.sourcePath)) {
    PrintF(kNotFoundFormat, ShownName(run.sourcePath).c_str());
    return kExitFailure;
  }
  const int result = RunConversion(run);
  Print(result == 0 ? kComplete : kAbort);
  // Whatever is still open after an early failure closes with the run state.
  return result == 0 ? 0 : kExitFailure;
}

}  // namespace kiss::cellconv
