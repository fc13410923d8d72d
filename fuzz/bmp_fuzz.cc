// Fuzzes the bitmap reader and a whole cell conversion with the input as a
// picture.
//
// The input is the picture, except that one whose reserved words (bytes 6
// and 7) hold "RP" stands for a larger picture: the bytes from its pixel
// offset to its end are repeated until every pixel row its header declares
// is there (up to kMaxPictureBytes). A header and a few rows thus describe
// pictures up to 4096 pixels wide and boxes beyond 1280 x 1280.
//
// First the picture, as an in-memory file, goes through ReadBitmapHeaders
// and CheckBitmapSupport, whose results, fields and stream position are
// checked against the header bytes. Then it is written as F.BMP into the
// scratch directory and converted by zarn's run entry with options taken
// from the input's last two bytes (which stay part of the picture): the run
// ends with status 0 and "\n[ COMPLETE ]\n" and a cell of exactly the size
// its header implies and no row store, or with status 255 and
// "\n[ ABORT ]\n", an empty row store and no cell.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cellconv/conversion.h"
#include "cellconv/messages.h"
#include "common/console.h"
#include "common/host_file.h"
#include "formats/bitmap.h"
#include "formats/cell.h"
#include "fuzz/fuzz_util.h"

namespace {

using kiss::fuzz::EndsWith;

std::uint32_t LeField(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint32_t byte = at + i < bytes.size() ? bytes[at + i] : 0;
    value |= byte << (8 * i);
  }
  return value;
}

std::uint32_t Le32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return LeField(bytes, at, 4);
}

std::uint16_t Le16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(LeField(bytes, at, 2));
}

// The info header sizes of the Windows forms, whose fields lie alike.
bool IsWindowsHeader(std::uint16_t headerSize) {
  return headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 ||
         headerSize == 124;
}

// The largest picture an input may stand for: a little more than the
// 4096 x 1281 pixels of 8 bits that reach past the largest box.
constexpr std::size_t kMaxPictureBytes = 6u << 20;

// The picture `input` stands for, in `picture` when it differs from the
// input (see the top of this file); returns the bytes to use.
std::span<const std::uint8_t> ExpandPicture(std::span<const std::uint8_t> input,
                                            std::vector<std::uint8_t>& picture) {
  if (input.size() < 8 || input[6] != 'R' || input[7] != 'P') return input;
  const std::uint16_t headerSize = Le16(input, 14);
  std::uint16_t width, bits;
  std::int16_t height;
  if (headerSize == 12) {
    width = Le16(input, 18);
    height = static_cast<std::int16_t>(Le16(input, 20));
    bits = Le16(input, 24);
  } else if (IsWindowsHeader(headerSize)) {
    width = Le16(input, 18);
    height = static_cast<std::int16_t>(Le16(input, 22));
    bits = Le16(input, 28);
  } else {
    return input;
  }
  if ((bits != 4 && bits != 8) || height <= 0) return input;
  const std::size_t pixelsPerGroup = bits == 4 ? 8 : 4;
  const std::size_t rowBytes = 4 * ((std::size_t{width} + pixelsPerGroup - 1) / pixelsPerGroup);
  const std::size_t pixelOffset = Le32(input, 10);
  const std::size_t wanted =
      std::min(kMaxPictureBytes, pixelOffset + rowBytes * static_cast<std::size_t>(height));
  if (pixelOffset >= input.size() || wanted <= input.size()) return input;
  picture.assign(input.begin(), input.end());
  picture.resize(wanted);
  const std::size_t period = input.size() - pixelOffset;
  for (std::size_t at = input.size(); at < wanted; ++at) picture[at] = picture[at - period];
  return picture;
}

// The headers as the reader must see them, and the pixel bytes it hands out.
void CheckHeaders(std::span<const std::uint8_t> input) {
  auto file = kiss::File::FromMemory(input);
  KISS_FUZZ_CHECK(file != nullptr, "FromMemory failed");
  kiss::BitmapInfo info;
  const kiss::BitmapError read = kiss::ReadBitmapHeaders(*file, info);
  const std::uint16_t headerSize = static_cast<std::uint16_t>(Le32(input, 14) & 0xFFFF);
  const bool signature = input.size() >= 2 && input[0] == 'B' && input[1] == 'M';
  const bool windows = IsWindowsHeader(headerSize);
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
    KISS_FUZZ_CHECK(info.kind == (Le32(input, 30) == 0 ? kiss::HeaderKind::WINDOWS_RGB
                                                        : kiss::HeaderKind::RLE),
                    "Windows kind");
  } else {
    KISS_FUZZ_CHECK(info.kind == kiss::HeaderKind::UNKNOWN && info.bitmapWidth == 0 &&
                        info.bitmapHeight == 0 && info.bitCount == 0,
                    "unknown header fields");
  }
  const std::uint16_t expectedColors = info.bitCount == 4 ? 16 : info.bitCount == 8 ? 256 : 0;
  KISS_FUZZ_CHECK(info.colorCount == expectedColors, "colour count");
  // The stream stands right after the info header.
  const int next = file->ReadByte();
  KISS_FUZZ_CHECK(next == (needed < input.size() ? input[needed] : kiss::File::kEndOfFile),
                  "stream position after the headers");

  const bool supported = kiss::CheckBitmapSupport(info) == kiss::BitmapError::NONE;
  const bool usable = info.colorCount != 0 && (info.kind == kiss::HeaderKind::WINDOWS_RGB ||
                                               info.kind == kiss::HeaderKind::OS2);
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

// Options for the conversion from the last two input bytes.
std::vector<std::string> PickOptions(std::span<const std::uint8_t> input) {
  std::vector<std::string> options;
  if (input.empty()) return options;
  const std::uint8_t last = input.back();
  const std::uint8_t value = input.size() >= 2 ? input[input.size() - 2] : 0;
  static const char* const kModes[] = {"", "/2", "/4", "-8"};
  if ((last & 3) != 0) options.push_back(kModes[last & 3]);
  if (last & 4) options.push_back("/F");
  if (last & 8) options.push_back("-i");
  if (last & 16) {
    // Mostly indices a 16-colour picture takes; sometimes any byte, a
    // negative one or one beyond 255.
    switch ((last >> 5) & 3) {
      case 0: options.push_back("/C" + std::to_string(value & 15)); break;
      case 1: options.push_back("/c" + std::to_string(value)); break;
      case 2: options.push_back("/C-" + std::to_string(value)); break;
      default: options.push_back("/C" + std::to_string(value + 250)); break;
    }
  }
  return options;
}

void CheckCell(const std::vector<std::uint8_t>& cell, bool v224Asked) {
  const bool gs = kiss::HasKissMagic(cell);
  KISS_FUZZ_CHECK(gs || v224Asked, "a v2.24 cell nobody asked for");
  std::uint32_t width = 0, height = 0, bits = 4, headerSize = 4;
  if (gs) {
    KISS_FUZZ_CHECK(cell.size() >= kiss::kCellHeaderSize, "cell shorter than its header");
    const kiss::CellHeader header = kiss::DecodeCellHeader(cell);
    KISS_FUZZ_CHECK(header.mark == kiss::kCellMark, "cell mark");
    KISS_FUZZ_CHECK(header.bitsPerPixel == 4 || header.bitsPerPixel == 8, "bits per pixel");
    width = header.width;
    height = header.height;
    bits = header.bitsPerPixel;
    headerSize = kiss::kCellHeaderSize;
  } else {
    KISS_FUZZ_CHECK(cell.size() >= kiss::kCellHeaderV224Size, "v2.24 cell shorter than its header");
    const kiss::CellHeaderV224 header = kiss::DecodeCellHeaderV224(cell);
    width = header.width;
    height = header.height;
    KISS_FUZZ_CHECK(width <= 640 && height <= 400, "v2.24 size limit");
  }
  KISS_FUZZ_CHECK(width >= 1 && height >= 1 && width <= 1280 && height <= 1280, "cell size limit");
  const std::uint32_t rowBytes = kiss::CellRowBytes(width, bits);
  KISS_FUZZ_CHECK(cell.size() == headerSize + std::uint64_t{rowBytes} * height,
                  "cell size differs from its header's ideal size");
  if (bits == 4 && width % 2 == 1) {
    for (std::uint32_t r = 0; r < height; ++r) {
      KISS_FUZZ_CHECK((cell[headerSize + (r + 1) * rowBytes - 1] & 0x0F) == 0,
                      "odd row ends in a low nibble other than 0");
    }
  }
}

// How the run meets the disk, from the input's byte 8 (in a reserved word of
// the file header, which the reader does not use). Its low three bits:
enum class Setup {
  kPlain = 0,         // the picture is F.BMP and the program is given F
  kNoFile = 1,        // no file argument: the usage text
  kMissing = 2,       // the program is given a name with no picture
  kOtherCase = 3,     // the picture is f.bmp, found by the name F
  kRowStoreDir = 4,   // a directory stands where the row store goes
  kCellDir = 5,       // a directory stands where the cell goes
  kShiftJisName = 6,  // a base name of one Shift-JIS character whose second byte is '\'
};
// Bit 3: a cell from an earlier run is there, which a refused picture must
// leave as it was.
constexpr std::uint8_t kOldCellBit = 8;
constexpr std::string_view kOldCell = "an earlier cell";

Setup PickSetup(std::span<const std::uint8_t> input) {
  const int value = input.size() > 8 ? input[8] & 7 : 0;
  return value == 7 ? Setup::kPlain : static_cast<Setup>(value);
}

void Convert(std::span<const std::uint8_t> input, std::span<const std::uint8_t> picture,
             std::vector<std::string> args) {
  const Setup setup = PickSetup(input);
  const bool oldCell = input.size() > 8 && (input[8] & kOldCellBit) != 0 &&
                       setup != Setup::kCellDir;
  const std::string name = setup == Setup::kShiftJisName ? "\x83\x5C" : "F";
  const std::string base = kiss::fuzz::ScratchDir() + "/" + name;
  // The program is given a relative name: a name that starts with '/' would
  // be an option.
  const std::string typed =
      kiss::fuzz::ProgramScratchDir() + "/" + (setup == Setup::kMissing ? "G" : name);
  const std::string stored = setup == Setup::kOtherCase ? kiss::fuzz::ScratchDir() + "/f.bmp"
                                                        : base + ".BMP";
  kiss::fuzz::WriteWholeFile(stored, picture);
  if (oldCell) {
    kiss::fuzz::WriteWholeFile(base + ".CEL", std::span(reinterpret_cast<const std::uint8_t*>(
                                                            kOldCell.data()), kOldCell.size()));
  }
  if (setup == Setup::kRowStoreDir) kiss::fuzz::MakeDirectory(base + ".TMP");
  if (setup == Setup::kCellDir) kiss::fuzz::MakeDirectory(base + ".CEL");

  bool v224Asked = false;
  for (const std::string& option : args) {
    if (option == "/2") v224Asked = true;
    if (option == "/4" || option == "-8") v224Asked = false;
  }
  if (setup != Setup::kNoFile) args.push_back(typed);
  const std::vector<std::string_view> views(args.begin(), args.end());

  std::string out;
  int status;
  {
    kiss::ScopedOutputCapture capture;
    status = kiss::cellconv::Main(views);
    out = capture.text();
  }
  // The output goes to standard error, so that a finding explains itself.
  if (std::getenv("KISS_FUZZ_VERBOSE") != nullptr) std::fprintf(stderr, "%s\n", out.c_str());
  const auto cell = kiss::fuzz::ReadWholeFile(base + ".CEL");
  const auto rowStore = kiss::fuzz::ReadWholeFile(base + ".TMP");
  const bool rowStoreThere = kiss::fuzz::EntryExists(base + ".TMP");
  kiss::fuzz::RemoveEntry(stored);
  kiss::fuzz::RemoveEntry(base + ".CEL");
  kiss::fuzz::RemoveEntry(base + ".TMP");

  KISS_FUZZ_CHECK(status == 0 || status == 255, "exit status");
  KISS_FUZZ_CHECK(out.find(" File convert error\n") == std::string::npos,
                  "convert error without a disk fault");
  if (setup == Setup::kNoFile || setup == Setup::kMissing) {
    const std::string expected = setup == Setup::kNoFile
                                     ? std::string(kiss::cellconv::kUsageText)
                                     : kiss::Format(kiss::cellconv::kNotFoundFormat,
                                                    (typed + ".BMP").c_str());
    KISS_FUZZ_CHECK(status == 255 && out == expected, "usage or not-found text");
    KISS_FUZZ_CHECK(!rowStoreThere, "a row store without a picture");
    return;
  }
  if (setup == Setup::kRowStoreDir) {
    const std::string refused = kiss::Format(kiss::cellconv::kOpenErrorFormat,
                                             (typed + ".TMP").c_str());
    KISS_FUZZ_CHECK(status == 255 && out.find(refused) != std::string::npos,
                    "a row store where a directory stands");
  }
  if (setup == Setup::kCellDir) {
    KISS_FUZZ_CHECK(status == 255, "a cell where a directory stands");
  }
  if (status == 0) {
    KISS_FUZZ_CHECK(EndsWith(out, kiss::cellconv::kComplete), "status 0 without COMPLETE");
    KISS_FUZZ_CHECK(cell.has_value(), "COMPLETE without a cell");
    KISS_FUZZ_CHECK(!rowStoreThere, "row store left after COMPLETE");
    CheckCell(*cell, v224Asked);
  } else {
    KISS_FUZZ_CHECK(EndsWith(out, kiss::cellconv::kAbort), "status 255 without ABORT");
    KISS_FUZZ_CHECK(out.find("[ COMPLETE ]") == std::string::npos, "COMPLETE and ABORT");
    if (oldCell) {
      KISS_FUZZ_CHECK(cell.has_value() && std::string_view(reinterpret_cast<const char*>(
                                              cell->data()), cell->size()) == kOldCell,
                      "a refused picture changed the earlier cell");
    } else {
      KISS_FUZZ_CHECK(!cell.has_value(), "a cell after a refused picture");
    }
    if (setup != Setup::kRowStoreDir) {
      KISS_FUZZ_CHECK(rowStore.has_value() && rowStore->empty(), "no empty row store after ABORT");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  std::vector<std::uint8_t> expanded;
  const std::span<const std::uint8_t> picture = ExpandPicture(input, expanded);
  CheckHeaders(picture);
  Convert(input, picture, PickOptions(input));
  return 0;
}
