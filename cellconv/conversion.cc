#include "cellconv/conversion.h"

#include <cstdint>

#include "cellconv/cell_writer.h"
#include "cellconv/messages.h"
#include "common/console.h"
#include "common/dir_search.h"
#include "common/file_names.h"
#include "formats/cell.h"

namespace kiss::cellconv {
namespace {

constexpr std::uint16_t kMaxSourceWidth = 4096;
constexpr std::int16_t kMaxCellSide = 1280;
constexpr int kExitFailure = 255;  // the value -1 as an exit status

const char* OutputModeLabel(std::int16_t outputMode) {
  switch (outputMode) {
    case 2:
      return kLabelV224;
    case 8:
      return kLabelGs8;
    default:
      return kLabelGs4;
  }
}

void PrintBitmapReport(const Conversion& run) {
  PrintF(kBitmapReportName, ToUpperAscii(run.sourcePath).c_str());
  PrintF(kBitmapReportSize, static_cast<std::int16_t>(run.bitmap.bitmapWidth),
         run.bitmap.bitmapHeight, run.bitmap.bitCount, run.bitmap.colorLabel);
  PrintF(kBitmapReportKind, HeaderKindLabel(run.bitmap.kind));
}

void PrintCellReport(const Conversion& run) {
  const CropBox& box = run.box;
  // The pixel count is the same whatever the cell's depth or header form.
  const std::int32_t count = std::int32_t{box.width} * std::int32_t{box.height} + 32;
  PrintF(kCellReportBox, box.left, box.top, box.right, box.bottom, box.width, box.height,
         static_cast<long>(count));
  if (run.settings.fixCorner) PrintF(kCellReportOffset, box.offsetX, box.offsetY);
}

// The reason, if any, why the box holds no pixel to write; null when it
// holds at least one. The extraction and the writer need a box of at least
// 1 x 1 inside the picture.
const char* EmptyBoxReason(const Conversion& run) {
  if (run.bitmap.bitmapHeight < 0) return kTopDownBitmap;
  if (run.bitmap.bitmapWidth == 0 || run.bitmap.bitmapHeight == 0) return kEmptyBitmap;
  if (!HasPixels(run.box)) return kNoPixelDiffers;
  return nullptr;
}

int Fail(const char* message) {
  Print(message);
  return 1;
}

int OpenError(const std::string& path) {
  PrintF(kOpenErrorFormat, path.c_str());
  return 1;
}

}  // namespace

int RunConversion(Conversion& run) {
  run.source = File::Open(run.sourcePath, File::Mode::kRead);
  if (!run.source) return OpenError(run.sourcePath);
  run.rowStore = File::Open(run.rowStorePath, File::Mode::kCreateReadWrite);
  if (!run.rowStore) return OpenError(run.rowStorePath);

  BitmapInfo& bitmap = run.bitmap;
  if (const BitmapError error = ReadBitmapHeaders(*run.source, bitmap); error != BitmapError::NONE) {
    return Fail(BitmapErrorMessage(error));
  }
  // The report comes before the checks, so a picture that is refused is
  // still described.
  if (run.settings.info) PrintBitmapReport(run);
  if (const BitmapError error = CheckBitmapSupport(bitmap); error != BitmapError::NONE) {
    return Fail(BitmapErrorMessage(error));
  }
  if (bitmap.bitmapWidth > kMaxSourceWidth) return Fail(kWidthTooBig);
  if (!run.settings.info) Print(kPreScanLine);

  run.source->Seek(bitmap.pixelOffset);
  ScanInput scan;
  scan.width = bitmap.bitmapWidth;
  scan.height = bitmap.bitmapHeight;
  scan.backgroundIndex = run.settings.backgroundIndex;
  scan.fixCorner = run.settings.fixCorner;
  const bool fourBit = bitmap.colorCount == 16;
  if (fourBit) {
    if (run.settings.outputMode == 8) run.settings.outputMode = 4;
  } else {
    // A 256-colour picture needs 8 bits per pixel, whatever was asked for.
    run.settings.outputMode = 8;
  }
  scan.outputMode = run.settings.outputMode;
  run.box = fourBit ? ScanCropBox4(*run.source, scan) : ScanCropBox8(*run.source, scan);

  // The corner tested is the first stored pixel: the bottom-left one, which
  // is what the palette converter reports as the background.
  run.source->Seek(bitmap.pixelOffset);
  const int cornerByte = run.source->ReadByte();
  const int cornerRaw = cornerByte == File::kEndOfFile ? kMissingByte : cornerByte;
  const int corner = fourBit ? cornerRaw >> 4 : cornerRaw;

  PrintF(kDestinationFormat, OutputModeLabel(run.settings.outputMode));
  const std::int16_t background = run.settings.backgroundIndex;
  if (background < 0 || background >= bitmap.colorCount) return Fail(kBackgroundOutOfRange);
  PrintF(kBackgroundFormat, background);
  if (corner != background) Print(kCornerWarning);
  if (const char* reason = EmptyBoxReason(run)) return Fail(reason);

  if (run.settings.info) PrintCellReport(run);
  if (run.box.width > kMaxCellSide || run.box.height > kMaxCellSide) return Fail(kCellSizeOver);
  if (run.settings.outputMode == 2 &&
      (run.box.width > kV224MaxCellWidth || run.box.height > kV224MaxCellHeight)) {
    return Fail(kV224SizeOver);
  }

  run.cell = File::Open(run.cellPath, File::Mode::kCreate);
  if (!run.cell) return OpenError(run.cellPath);

  run.source->Seek(bitmap.pixelOffset);
  ExtractInput extract;
  extract.width = bitmap.bitmapWidth;
  extract.height = bitmap.bitmapHeight;
  extract.backgroundIndex = background;
  int result = fourBit ? ExtractRows4(*run.source, *run.rowStore, extract, run.box)
                       : ExtractRows8(*run.source, *run.rowStore, extract, run.box);
  if (result == 0) result = WriteCell(*run.rowStore, *run.cell, run.box, run.settings.outputMode);

  run.source->Close();
  // Some write failures surface only when the stream is flushed, so a cell
  // counts as written only once it has closed cleanly. After a failure the
  // writer has already reported, the close is not reported again.
  if (!run.cell->Close() && result == 0) result = Fail(kConvertError);
  run.rowStore->Close();
  RemoveFile(run.rowStorePath);
  return result;
}

int RunProgram(std::span<const std::string_view> args) {
  const CommandLine line = ParseCommandLine(args);
  if (!line.hasFile) {
    Print(kUsageText);
    return kExitFailure;
  }
  Conversion run;
  run.settings = line.settings;
  run.sourcePath = JoinName(line.drive, line.directory, line.baseName, ".BMP");
  run.cellPath = JoinName(line.drive, line.directory, line.baseName, ".CEL");
  run.rowStorePath = JoinName(line.drive, line.directory, line.baseName, ".TMP");

  if (!OrdinaryFileExists(run.sourcePath)) {
    PrintF(kNotFoundFormat, run.sourcePath.c_str());
    return kExitFailure;
  }
  const int result = RunConversion(run);
  Print(result == 0 ? kComplete : kAbort);
  // Whatever is still open after an early failure closes with the run state.
  return result == 0 ? 0 : kExitFailure;
}

}  // namespace kiss::cellconv
