// Fuzzes the inspector's cell check and palette check with the input as a
// file: its first 32 bytes are the header read, its length the size the
// directory search would report. Both reports must have their one shape: the
// type line, the summary line, each warning on a line of its own indented by
// four spaces, and an empty line; or, for a KiSS/GS file of the other kind,
// the one "not" line. The size warning must appear exactly when the size
// differs from the ideal size of the format, and must name both. The check
// of a stream must print what the check of its bytes returns.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/console.h"
#include "common/host_file.h"
#include "formats/cell.h"
#include "formats/palette.h"
#include "fuzz/fuzz_util.h"
#include "inspect/cell_check.h"
#include "inspect/palette_check.h"

namespace {

using kiss::fuzz::EndsWith;
using kiss::fuzz::StartsWith;

// Checks the lines after the summary line: known warnings, each once and in
// order, then the empty line; the size warning exactly when the sizes differ.
void CheckWarnings(const std::string& report, std::size_t summaryEnd, const std::vector<std::string_view>& allowed,
                   std::int64_t size, std::int64_t ideal) {
  KISS_FUZZ_CHECK(EndsWith(report, "\n\n"), "report does not end in an empty line");
  std::string rest = report.substr(summaryEnd, report.size() - summaryEnd - 2);
  for (std::string_view warning : allowed) {
    if (StartsWith(rest, warning)) rest.erase(0, warning.size());
  }
  const std::string sizeLine =
      "\n    Abnormal file size ( real:" + std::to_string(size) + "  ideal:" + std::to_string(ideal) + " )";
  if (size != ideal) {
    KISS_FUZZ_CHECK(rest == sizeLine, "size warning missing or wrong");
  } else {
    KISS_FUZZ_CHECK(rest.empty(), "unexpected text after the warnings");
  }
}

void CheckCell(std::span<const std::uint8_t> head, std::int64_t size) {
  const std::string report = kiss::inspect::CheckCellFile(head, size);
  const bool gs = kiss::HasKissMagic(head);
  if (gs && (head.size() < 5 || head[4] != kiss::kCellMark)) {
    KISS_FUZZ_CHECK(report == " This file is not KiSS's CELL.\n", "not-a-cell report");
    return;
  }
  std::uint32_t width, height, bits = 4, headerSize = 4;
  if (gs) {
    KISS_FUZZ_CHECK(StartsWith(report, "TYPE : KiSS/GS based\n"), "cell type line");
    const kiss::CellHeader header = kiss::DecodeCellHeader(head);
    width = header.width;
    height = header.height;
    bits = header.bitsPerPixel;
    headerSize = 32;
  } else {
    KISS_FUZZ_CHECK(StartsWith(report, "TYPE : KiSS v2.24 based\n  4 bit/pix.   cell size("), "v2.24 type line");
    const kiss::CellHeaderV224 header = kiss::DecodeCellHeaderV224(head);
    width = header.width;
    height = header.height;
  }
  const std::size_t typeEnd = report.find('\n') + 1;
  const std::size_t summaryEnd = report.find('\n', typeEnd);
  KISS_FUZZ_CHECK(summaryEnd != std::string::npos, "cell summary line");
  const std::int64_t ideal = headerSize + static_cast<std::int64_t>(kiss::CellRowBytes(width, bits)) * height;
  CheckWarnings(report, summaryEnd, {"\n    Cell size over standerd.", "\n    Abnormal data value."}, size, ideal);
  const bool over = !gs && (width > 640 || height > 400);
  KISS_FUZZ_CHECK(over == (report.find("over standerd") != std::string::npos), "size standard");
  const bool abnormal = gs && bits != 4 && bits != 8;
  KISS_FUZZ_CHECK(abnormal == (report.find("Abnormal data") != std::string::npos), "data value");
}

void CheckPalette(std::span<const std::uint8_t> head, std::int64_t size) {
  const std::string report = kiss::inspect::CheckPaletteFile(head, size);
  const bool gs = kiss::HasKissMagic(head);
  if (gs && (head.size() < 5 || head[4] != kiss::kPaletteMark)) {
    KISS_FUZZ_CHECK(report == " This file is not KiSS's PALLET.\n", "not-a-palette report");
    return;
  }
  std::int64_t ideal;
  bool valid;
  if (gs) {
    KISS_FUZZ_CHECK(StartsWith(report, "TYPE : KiSS/GS based\n"), "palette type line");
    const kiss::PaletteHeader header = kiss::DecodePaletteHeader(head);
    ideal = 32 + std::int64_t{header.setCount} * header.colorsPerSet * (header.bitsPerColor == 12 ? 2 : 3);
    const unsigned channel = header.bitsPerColor / 3u;
    valid = (channel == 4 || channel == 8) && header.setCount <= 10 &&
            (header.colorsPerSet == 16 || header.colorsPerSet == 256);
  } else {
    const std::int64_t sets = size / 32;
    const char* type = sets == 8    ? "TYPE : KiSS v2.18 based\n"
                       : sets == 10 ? "TYPE : KiSS v2.24 based\n"
                                    : "TYPE : UNKNOWN KiSS DATA\n";
    KISS_FUZZ_CHECK(StartsWith(report, type), "headerless type line");
    ideal = sets * 32;
    valid = sets <= 10;
  }
  const std::size_t typeEnd = report.find('\n') + 1;
  const std::size_t summaryEnd = report.find('\n', typeEnd);
  KISS_FUZZ_CHECK(summaryEnd != std::string::npos, "palette summary line");
  CheckWarnings(report, summaryEnd, {"\n    Abnormal data value."}, size, ideal);
  KISS_FUZZ_CHECK(valid == (report.find("Abnormal data") == std::string::npos), "data value");
}

// The stream overloads read the first bytes themselves; they must print
// what the byte overloads return.
void CheckStreams(std::span<const std::uint8_t> input, std::span<const std::uint8_t> head) {
  const auto size = static_cast<std::int64_t>(input.size());
  for (const bool cell : {true, false}) {
    auto file = kiss::File::FromMemory(input);
    KISS_FUZZ_CHECK(file != nullptr, "FromMemory failed");
    kiss::ScopedOutputCapture capture;
    if (cell) {
      kiss::inspect::CheckCellFile(*file, size);
      KISS_FUZZ_CHECK(capture.text() == kiss::inspect::CheckCellFile(head, size), "cell stream");
    } else {
      kiss::inspect::CheckPaletteFile(*file, size);
      KISS_FUZZ_CHECK(capture.text() == kiss::inspect::CheckPaletteFile(head, size), "palette stream");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  const std::span<const std::uint8_t> head = input.first(std::min<std::size_t>(size, 32));
  CheckCell(head, static_cast<std::int64_t>(size));
  CheckPalette(head, static_cast<std::int64_t>(size));
  CheckStreams(input, head);
  return 0;
}
