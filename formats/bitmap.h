// The BMP pictures the converters read.
//
// File header, 14 bytes, little-endian:
//   0  u16  signature, the bytes "BM" (0x4D42)
//   2  u32  file size (not used)
//   6  u16, 8 u16  reserved (not used)
//   10 u32  offset of the pixel data from the start of the file
// Header size at 14, u32; only its low 16 bits choose the info header form:
//   12  OS/2 form, ending at 26: u16 width, s16 height, u16 planes, u16 bits
//   40  Windows form, ending at 54: s32 width, s32 height (only the low 16
//       bits of each are used), u16 planes, u16 bits, u32 compression (any
//       value but 0 makes the picture kRle), then 20 bytes not used
//   52, 56, 108, 124  the longer Windows forms that today's editors write
//       (colour masks, colour space, profile): the same fields at the same
//       offsets, ending at 14 + the header size; the rest is not used
//   any other value: kUnknown; nothing more is read and width, height and
//       depth are 0.
// A file shorter than its info header's form needs fails to read.
// Colour table: right after the info header (at 14 + the header size), 16 or
// 256 entries whatever the header says about colours used; OS/2 entries are
// 3 bytes (blue, green, red), Windows entries 4 bytes (blue, green, red,
// unused).
// Pixel data at the pixel offset: rows bottom-up (the first stored row is the
// bottom row of the picture), each padded to a multiple of 4 bytes. 8-bit
// pixels are one byte each; 4-bit pixels two per byte, the left one in the
// high nibble. Past the headers every byte beyond the end of the file reads
// as 0xFF; readers do not report it.
//
// Only uncompressed 16- and 256-colour pictures with an OS/2 or Windows info
// header are used; every other picture is read as far as its headers and
// refused.
//
// The reader prints nothing: it returns a BitmapError, and the programs print
// its text from BitmapErrorMessage.
#ifndef KISS_FORMATS_BITMAP_H_
#define KISS_FORMATS_BITMAP_H_

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/host_file.h"

namespace kiss {

enum class HeaderKind { kWindowsRgb, kOs2, kRle, kUnknown };

struct BitmapInfo {
  std::uint16_t bitmapWidth = 0;  // reports print it signed
  std::int16_t bitmapHeight = 0;  // 0 or less: no rows
  std::uint16_t bitCount = 0;
  std::uint16_t colorCount = 0;  // 16, 256, or 0 for any other depth
  const char* colorLabel = "???";
  HeaderKind kind = HeaderKind::kUnknown;
  std::uint32_t pixelOffset = 0;
  // Where the info header ends and, for the usable forms, the colour table
  // starts: 14 + the header size (26 for kOs2, 54 for a 40-byte kWindowsRgb
  // or kRle header), 18 for kUnknown.
  std::uint32_t colorTableOffset = 0;
};

// Why a picture cannot be used. kNone is success.
enum class BitmapError {
  kNone,
  kFileRead,      // the file ends inside its headers
  kNotBmp,        // the first two bytes are not "BM"
  kNotSupported,  // not an uncompressed 16- or 256-colour picture
};

// The text the converters print for `error`, letter for letter: "File read
// error\n", "Not BMP File error\n", "Not supported type error\n"; "" for kNone.
const char* BitmapErrorMessage(BitmapError error);

// The most bytes the headers of any form take: 14 + the 124-byte info header.
inline constexpr std::size_t kMaxBitmapHeadersSize = 14 + 124;

// The value every byte beyond the end of the pixel data or colour table reads as.
inline constexpr std::uint8_t kMissingByte = 0xFF;

// Decodes the headers from the first bytes of a file (`bytes` may be the
// whole file or any prefix holding the headers) into `info`, every field set
// anew. Returns kNone; kFileRead when `bytes` end before the file header,
// the header size or the info header its form needs; kNotBmp when the signature
// is not "BM" (tested once the 14 bytes of the file header are there).
// After a failure `info` is BitmapInfo{}.
BitmapError DecodeBitmapHeaders(std::span<const std::uint8_t> bytes, BitmapInfo& info);

// Reads the headers from `file`, which stands at its first byte, and decodes
// them as DecodeBitmapHeaders does; a read error reads like a short file. On
// success the stream stands at info.colorTableOffset, right after the info
// header. Prints nothing.
BitmapError ReadBitmapHeaders(File& file, BitmapInfo& info);

// Returns kNone when the converters can use the picture, kNotSupported when
// they cannot (a depth other than 4 or 8 bits, a kUnknown header or
// compression). Prints nothing.
BitmapError CheckBitmapSupport(const BitmapInfo& info);

// "Windows 3.0 RGB", "OS/2 compatible", "RLE Compression" or "Unknown".
const char* HeaderKindLabel(HeaderKind kind);

// Bytes one stored pixel row takes: 4 * ((width + 7) / 8) for 16 colours,
// 4 * ((width + 3) / 4) for 256 colours.
std::uint32_t BitmapRowBytes(std::uint16_t width, std::uint16_t colorCount);

// Reads `count` bytes past the headers (pixel rows or the colour table) into
// `bytes`; the bytes beyond the end of the file read as kMissingByte.
void ReadBitmapBytes(File& file, std::uint8_t* bytes, std::size_t count);

}  // namespace kiss

#endif  // KISS_FORMATS_BITMAP_H_
