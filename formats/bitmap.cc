#include "formats/bitmap.h"

#include <cstring>

#include "formats/byte_reader.h"

namespace kiss {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kHeaderSizeEnd = kFileHeaderSize + 4;  // where the header size field ends
constexpr std::uint16_t kSignature = 0x4D42;                 // "BM"
constexpr std::uint16_t kOs2HeaderSize = 12;

// The Windows forms: the 40-byte header and the longer ones that keep its
// fields at the same offsets and add colour masks, a colour space and a
// profile after them.
bool IsWindowsHeaderSize(std::uint16_t headerSize) {
  switch (headerSize) {
    case 40:
    case 52:
    case 56:
    case 108:
    case 124: return true;
    default: return false;
  }
}

// Where the headers of a form end: 14 + the header size for the known forms,
// just past the header size field for every other.
std::size_t HeadersEnd(std::uint16_t headerSize) {
  if (headerSize == kOs2HeaderSize || IsWindowsHeaderSize(headerSize)) {
    return kFileHeaderSize + headerSize;
  }
  return kHeaderSizeEnd;
}

std::uint16_t HeaderSizeField(std::span<const std::uint8_t> bytes) {
  ByteReader reader(bytes);
  reader.Skip(kFileHeaderSize);
  // Only the low 16 bits decide the form; the high ones are not examined.
  return static_cast<std::uint16_t>(reader.ReadU32Le() & 0xFFFF);
}

void SetDepth(BitmapInfo& info) {
  switch (info.bitCount) {
    case 1:
      info.colorCount = 0;
      info.colorLabel = "2";
      break;
    case 4:
      info.colorCount = 16;
      info.colorLabel = "16";
      break;
    case 8:
      info.colorCount = 256;
      info.colorLabel = "256";
      break;
    case 24:
      info.colorCount = 0;
      info.colorLabel = "True";
      break;
    default:
      info.colorCount = 0;
      info.colorLabel = "???";
      break;
  }
}

}  // namespace

const char* BitmapErrorMessage(BitmapError error) {
  switch (error) {
    case BitmapError::kNone: return "";
    case BitmapError::kFileRead: return "File read error\n";
    case BitmapError::kNotBmp: return "Not BMP File error\n";
    case BitmapError::kNotSupported: return "Not supported type error\n";
  }
  return "";
}

BitmapError DecodeBitmapHeaders(std::span<const std::uint8_t> bytes, BitmapInfo& info) {
  info = BitmapInfo{};
  if (bytes.size() < kFileHeaderSize) return BitmapError::kFileRead;
  ByteReader header(bytes);
  if (header.ReadU16Le() != kSignature) return BitmapError::kNotBmp;
  header.Skip(8);  // file size and the reserved words
  const std::uint32_t pixelOffset = header.ReadU32Le();
  if (bytes.size() < kHeaderSizeEnd) return BitmapError::kFileRead;
  const std::uint16_t headerSize = HeaderSizeField(bytes);
  const std::size_t end = HeadersEnd(headerSize);
  if (bytes.size() < end) return BitmapError::kFileRead;

  BitmapInfo decoded;
  ByteReader fields(bytes.subspan(kHeaderSizeEnd));
  if (headerSize == kOs2HeaderSize) {
    decoded.bitmapWidth = fields.ReadU16Le();
    decoded.bitmapHeight = static_cast<std::int16_t>(fields.ReadU16Le());
    fields.Skip(2);  // planes
    decoded.bitCount = fields.ReadU16Le();
    decoded.kind = HeaderKind::kOs2;
  } else if (IsWindowsHeaderSize(headerSize)) {
    decoded.bitmapWidth = static_cast<std::uint16_t>(fields.ReadU32Le() & 0xFFFF);
    decoded.bitmapHeight = static_cast<std::int16_t>(fields.ReadU32Le() & 0xFFFF);
    fields.Skip(2);  // planes
    decoded.bitCount = fields.ReadU16Le();
    decoded.kind = fields.ReadU32Le() == 0 ? HeaderKind::kWindowsRgb : HeaderKind::kRle;
  } else {
    decoded.kind = HeaderKind::kUnknown;
  }
  SetDepth(decoded);
  decoded.pixelOffset = pixelOffset;
  decoded.colorTableOffset = static_cast<std::uint32_t>(end);
  info = decoded;
  return BitmapError::kNone;
}

BitmapError ReadBitmapHeaders(File& file, BitmapInfo& info) {
  // The headers are read no further than their form needs, so the stream
  // ends up where the colour table starts.
  std::uint8_t bytes[kMaxBitmapHeadersSize];
  std::size_t got = file.Read(bytes, kHeaderSizeEnd);
  if (got == kHeaderSizeEnd) {
    const std::size_t end = HeadersEnd(HeaderSizeField({bytes, got}));
    got += file.Read(bytes + got, end - got);
  }
  return DecodeBitmapHeaders({bytes, got}, info);
}

BitmapError CheckBitmapSupport(const BitmapInfo& info) {
  if (info.colorCount == 0 || info.kind == HeaderKind::kUnknown || info.kind == HeaderKind::kRle) {
    return BitmapError::kNotSupported;
  }
  return BitmapError::kNone;
}

const char* HeaderKindLabel(HeaderKind kind) {
  switch (kind) {
    case HeaderKind::kWindowsRgb: return "Windows 3.0 RGB";
    case HeaderKind::kOs2: return "OS/2 compatible";
    case HeaderKind::kRle: return "RLE Compression";
    case HeaderKind::kUnknown: break;
  }
  return "Unknown";
}

std::uint32_t BitmapRowBytes(std::uint16_t width, std::uint16_t colorCount) {
  const std::uint32_t w = width;
  return colorCount == 16 ? 4 * ((w + 7) / 8) : 4 * ((w + 3) / 4);
}

void ReadBitmapBytes(File& file, std::uint8_t* bytes, std::size_t count) {
  const std::size_t got = file.Read(bytes, count);
  if (got < count) std::memset(bytes + got, kMissingByte, count - got);
}

}  // namespace kiss
