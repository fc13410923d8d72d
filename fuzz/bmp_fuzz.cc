// Fuzzes the bitmap reader and zarn's pieces on in-memory files, with the
// input as a picture (see cell_run.h for the pictures and options an input
// stands for).
//
// First the picture, as an in-memory file, goes through ReadBitmapHeaders
// and CheckBitmapSupport, whose results, fields and stream position are
// checked against the header bytes. Then the scan, the extraction and the
// cell writer make the cell of it in memory: the box must be the one the
// picture's pixels give, and the cell must have its header's size and hold
// exactly the boxed pixels, the background index and 0 exchanged. Nothing
// touches the disk; the zarn target runs the whole program through it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/host_file.h"
#include "formats/bitmap.h"
#include "fuzz/bitmap_bytes.h"
#include "fuzz/cell_run.h"
#include "fuzz/fuzz_util.h"

namespace {

using kiss::BitmapError;
using kiss::BitmapInfo;
using kiss::HeaderKind;
using kiss::fuzz::PictureFields;

// Where the info header ends, by the header bytes.
std::size_t HeadersEnd(const PictureFields& fields) {
  return fields.os2 || fields.windows ? 14 + std::size_t{fields.headerSize} : 18;
}

// The reader's result for headers it cannot read; true when they are read
// and the checks go on.
bool CheckReadResult(std::span<const std::uint8_t> input, const PictureFields& fields, BitmapError read) {
  const bool signature = input.size() >= 2 && input[0] == 'B' && input[1] == 'M';
  if (input.size() < 14 || (signature && input.size() < HeadersEnd(fields))) {
    KISS_FUZZ_CHECK(read == BitmapError::kFileRead, "short header accepted");
    return false;
  }
  if (!signature) {
    KISS_FUZZ_CHECK(read == BitmapError::kNotBmp, "missing BM accepted");
    return false;
  }
  KISS_FUZZ_CHECK(read == BitmapError::kNone, "readable headers refused");
  return true;
}

void CheckFields(const PictureFields& fields, const BitmapInfo& info) {
  KISS_FUZZ_CHECK(info.pixelOffset == fields.pixelOffset, "pixel offset");
  KISS_FUZZ_CHECK(info.colorTableOffset == HeadersEnd(fields), "colour table offset");
  if (fields.os2) {
    KISS_FUZZ_CHECK(info.kind == HeaderKind::kOs2, "OS/2 kind");
  } else if (fields.windows) {
    KISS_FUZZ_CHECK(info.kind == (fields.compression == 0 ? HeaderKind::kWindowsRgb : HeaderKind::kRle),
                    "Windows kind");
  } else {
    KISS_FUZZ_CHECK(
        info.kind == HeaderKind::kUnknown && info.bitmapWidth == 0 && info.bitmapHeight == 0 && info.bitCount == 0,
        "unknown header fields");
  }
  const std::uint16_t expectedColors = info.bitCount == 4 ? 16 : info.bitCount == 8 ? 256 : 0;
  KISS_FUZZ_CHECK(info.colorCount == expectedColors, "colour count");
}

// The first pixel row: the file's bytes from the pixel offset, 0xFF past
// its end. A seek past the end succeeds, on an in-memory file as on a disk
// file, and the reads that follow give 0xFF.
void CheckFirstRow(std::span<const std::uint8_t> input, kiss::File& file, const BitmapInfo& info) {
  const std::uint32_t rowBytes = kiss::BitmapRowBytes(info.bitmapWidth, info.colorCount);
  std::vector<std::uint8_t> row(rowBytes);
  KISS_FUZZ_CHECK(file.Seek(info.pixelOffset), "seek to the pixel offset");
  kiss::ReadBitmapBytes(file, row.data(), row.size());
  for (std::size_t i = 0; i < row.size(); ++i) {
    const std::uint64_t at = std::uint64_t{info.pixelOffset} + i;
    const std::uint8_t expected = at < input.size() ? input[at] : kiss::kMissingByte;
    KISS_FUZZ_CHECK(row[i] == expected, "pixel bytes");
  }
}

// The headers as the reader must see them, and the pixel bytes it hands out.
void CheckHeaders(std::span<const std::uint8_t> input) {
  auto file = kiss::File::FromMemory(input);
  KISS_FUZZ_CHECK(file != nullptr, "FromMemory failed");
  BitmapInfo info;
  const PictureFields fields = kiss::fuzz::ReadPictureFields(input);
  if (!CheckReadResult(input, fields, kiss::ReadBitmapHeaders(*file, info))) return;
  CheckFields(fields, info);
  // The stream stands right after the info header.
  const std::size_t end = HeadersEnd(fields);
  KISS_FUZZ_CHECK(file->ReadByte() == (end < input.size() ? input[end] : kiss::File::kEndOfFile),
                  "stream position after the headers");
  const bool supported = kiss::CheckBitmapSupport(info) == BitmapError::kNone;
  const bool usable = info.colorCount != 0 && (info.kind == HeaderKind::kWindowsRgb || info.kind == HeaderKind::kOs2);
  KISS_FUZZ_CHECK(supported == usable, "support decision");
  if (supported) CheckFirstRow(input, *file, info);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  const std::span<const std::uint8_t> picture = kiss::fuzz::ExpandPicture(input);
  CheckHeaders(picture);
  kiss::fuzz::ExpectedCell(picture, kiss::fuzz::PickOptions(input));
  return 0;
}
