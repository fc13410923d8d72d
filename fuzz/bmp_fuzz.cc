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
#include "fuzz/cell_run.h"
#include "fuzz/fuzz_util.h"

namespace {

using kiss::fuzz::Le32;

// The headers as the reader must see them, and the pixel bytes it hands out.
void CheckHeaders(std::span<const std::uint8_t> input) {
  auto file = kiss::File::FromMemory(input);
  KISS_FUZZ_CHECK(file != nullptr, "FromMemory failed");
  kiss::BitmapInfo info;
  const kiss::BitmapError read = kiss::ReadBitmapHeaders(*file, info);
  const std::uint16_t headerSize = static_cast<std::uint16_t>(Le32(input, 14) & 0xFFFF);
  const bool signature = input.size() >= 2 && input[0] == 'B' && input[1] == 'M';
  const bool windows = kiss::fuzz::IsWindowsHeader(headerSize);
  std::size_t needed = 18;
  if (headerSize == 12 || windows) needed = 14 + std::size_t{headerSize};
  if (input.size() < 14 || (signature && input.size() < needed)) {
    KISS_FUZZ_CHECK(read == kiss::BitmapError::FILE_READ, "short header accepted");
    return;
  }
  if (!signature) {
    KISS_FUZZ_CHECK(read == kiss::BitmapError::NOT_BMP, "missing BM accepted");
    return;
  }
  KISS_FUZZ_CHECK(read == kiss::BitmapError::NONE, "readable headers refused");
  KISS_FUZZ_CHECK(info.pixelOffset == Le32(input, 10), "pixel offset");
  KISS_FUZZ_CHECK(info.colorTableOffset == needed, "colour table offset");
  if (headerSize == 12) {
    KISS_FUZZ_CHECK(info.kind == kiss::HeaderKind::OS2, "OS/2 kind");
  } else if (windows) {
    KISS_FUZZ_CHECK(info.kind == (Le32(input, 30) == 0 ? kiss::HeaderKind::WINDOWS_RGB : kiss::HeaderKind::RLE),
                    "Windows kind");
  } else {
    KISS_FUZZ_CHECK(
        info.kind == kiss::HeaderKind::UNKNOWN && info.bitmapWidth == 0 && info.bitmapHeight == 0 && info.bitCount == 0,
        "unknown header fields");
  }
  const std::uint16_t expectedColors = info.bitCount == 4 ? 16 : info.bitCount == 8 ? 256 : 0;
  KISS_FUZZ_CHECK(info.colorCount == expectedColors, "colour count");
  // The stream stands right after the info header.
  const int next = file->ReadByte();
  KISS_FUZZ_CHECK(next == (needed < input.size() ? input[needed] : kiss::File::kEndOfFile),
                  "stream position after the headers");

  const bool supported = kiss::CheckBitmapSupport(info) == kiss::BitmapError::NONE;
  const bool usable =
      info.colorCount != 0 && (info.kind == kiss::HeaderKind::WINDOWS_RGB || info.kind == kiss::HeaderKind::OS2);
  KISS_FUZZ_CHECK(supported == usable, "support decision");
  if (!supported) return;

  // The first pixel row: the file's bytes from the pixel offset, 0xFF past
  // its end.
  const std::uint32_t rowBytes = kiss::BitmapRowBytes(info.bitmapWidth, info.colorCount);
  std::vector<std::uint8_t> row(rowBytes);
  // A seek past the end succeeds, on an in-memory file as on a disk file,
  // and the reads that follow give 0xFF.
  KISS_FUZZ_CHECK(file->Seek(info.pixelOffset), "seek to the pixel offset");
  kiss::ReadBitmapBytes(*file, row.data(), row.size());
  for (std::size_t i = 0; i < row.size(); ++i) {
    const std::uint64_t at = std::uint64_t{info.pixelOffset} + i;
    const std::uint8_t expected = at < input.size() ? input[at] : kiss::kMissingByte;
    KISS_FUZZ_CHECK(row[i] == expected, "pixel bytes");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  // Kept from one input to the next, so that a large picture does not cost
  // a fresh allocation (and its pages) every time.
  static std::vector<std::uint8_t> expanded;
  const std::span<const std::uint8_t> picture = kiss::fuzz::ExpandPicture(input, expanded);
  CheckHeaders(picture);
  kiss::fuzz::ExpectedCell(picture, kiss::fuzz::PickOptions(input));
  return 0;
}
