#include "formats/bitmap.h"

#include <cstring>

#include "common/console.h"
#include "formats/byte_reader.h"

namespace kiss {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint16_t kSignature = 0x4D42;  // "BM"
constexpr std::uint16_t kOs2HeaderSize = 12;
constexpr std::uint16_t kWindowsHeaderSize = 40;

bool ReadExactly(File& file, std::uint8_t* buffer, std::size_t count) {
  if (file.Read(buffer, count) == count) return true;
  Print(kFileReadError);
  return false;
}

void SetDepth(BitmapInfo& info) {
  switch (info.bitCount) {
    case 1: info.colorCount = 0; info.colorLabel = "2"; break;
    case 4: info.colorCount = 16; info.colorLabel = "16"; break;
    case 8: info.colorCount = 256; info.colorLabel = "256"; break;
    case 24: info.colorCount = 0; info.colorLabel = "True"; break;
    default: info.colorCount = 0; info.colorLabel = "???"; break;
  }
}

}  // namespace

bool ReadBitmapHeaders(File& file, BitmapInfo& info) {
  info = BitmapInfo{};
  std::uint8_t fileHeader[kFileHeaderSize];
  if (!ReadExactly(file, fileHeader, sizeof fileHeader)) return false;
  ByteReader header(fileHeader);
  if (header.ReadU16Le() != kSignature) {
    Print(kNotBmpError);
    return false;
  }
  header.Skip(8);  // file size and the reserved words
  const std::uint32_t pixelOffset = header.ReadU32Le();

  std::uint8_t sizeField[4];
  if (!ReadExactly(file, sizeField, sizeof sizeField)) return false;
  const auto headerSize = static_cast<std::uint16_t>(ByteReader(sizeField).ReadU32Le() & 0xFFFF);

  if (headerSize == kOs2HeaderSize) {
    std::uint8_t fields[8];
    if (!ReadExactly(file, fields, sizeof fields)) return false;
    ByteReader os2(fields);
    info.bitmapWidth = os2.ReadU16Le();
    info.bitmapHeight = static_cast<std::int16_t>(os2.ReadU16Le());
    os2.Skip(2);  // planes
    info.bitCount = os2.ReadU16Le();
    info.kind = HeaderKind::OS2;
  } else if (headerSize == kWindowsHeaderSize) {
    std::uint8_t fields[36];
    if (!ReadExactly(file, fields, sizeof fields)) return false;
    ByteReader windows(fields);
    info.bitmapWidth = static_cast<std::uint16_t>(windows.ReadU32Le() & 0xFFFF);
    info.bitmapHeight = static_cast<std::int16_t>(windows.ReadU32Le() & 0xFFFF);
    windows.Skip(2);  // planes
    info.bitCount = windows.ReadU16Le();
    info.kind = windows.ReadU32Le() == 0 ? HeaderKind::WINDOWS_RGB : HeaderKind::RLE;
  } else {
    info.kind = HeaderKind::UNKNOWN;
  }
  SetDepth(info);
  info.pixelOffset = pixelOffset;
  return true;
}

bool CheckBitmapSupport(const BitmapInfo& info) {
  if (info.colorCount == 0 || info.kind == HeaderKind::UNKNOWN || info.kind == HeaderKind::RLE) {
    Print(kNotSupportedError);
    return false;
  }
  return true;
}

const char* HeaderKindLabel(HeaderKind kind) {
  switch (kind) {
    case HeaderKind::WINDOWS_RGB: return "Windows 3.0 RGB";
    case HeaderKind::OS2: return "OS/2 compatible";
    case HeaderKind::RLE: return "RLE Compression";
    case HeaderKind::UNKNOWN: break;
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
