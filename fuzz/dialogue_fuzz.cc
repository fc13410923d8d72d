// Fuzzes the palette converter as a user meets it, typed dialogue and all,
// and the inspector on what it leaves behind.
//
// Byte 0 of the input chooses the options: bits 0-1 the form ("", "/2",
// "/4", "/8"), bits 2-3 the test ("", "/T", "/TC" or the unknown "/X"), bit 4
// "/C" with byte 1 as the value, bit 5 a palette of an earlier run as P.KCF;
// bits 6-7 what the inspector is given afterwards (see there).
// The rest is standard input, typed line by line; '/', '\', ':' and every
// '.' that follows a '.' (carriage returns between them aside) are taken out
// of it, so every name it types stays in the scratch directory, where the
// run takes place. That directory holds the pictures A.BMP (16 colours),
// B.BMP (256 colours, OS/2 form), C.BMP (16 colours, OS/2 form), D.BMP (24
// bits, refused), E.BMP (cut short in its header), the cell K.CEL and a
// symbolic link to it, L.CEL.
//
// The run must end with status 0, having printed its summary naming the one
// palette it wrote; or with status 255 after the usage text, every file as
// it was before. Then the inspector reports on "*.*" there: every file the
// suite wrote must pass its checks without a warning, and each cell and
// palette gets one report (hidden files, whose names begin with '.', are
// not searched).
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/console.h"
#include "common/console_input.h"
#include "common/file_names.h"
#include "formats/cell.h"
#include "fuzz/fuzz_util.h"
#include "inspect/inspector.h"
#include "inspect/messages.h"
#include "palconv/dialogue.h"
#include "palconv/messages.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using kiss::fuzz::EndsWith;

void PutLe(Bytes& bytes, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A picture of `width` x 1 pixels of index 1 with `bits` per pixel, its
// colour table (grey ramps, shifted by `tint`) of the depth's size.
Bytes Picture(bool os2, std::uint16_t bits, std::uint16_t width, std::uint8_t tint) {
  const std::uint32_t colors = bits == 4 ? 16 : bits == 8 ? 256 : 0;
  const std::uint32_t entry = os2 ? 3 : 4;
  const std::uint32_t infoSize = os2 ? 12 : 40;
  const std::uint32_t offset = 14 + infoSize + colors * entry;
  Bytes bytes = {'B', 'M'};
  PutLe(bytes, 0, 4);
  PutLe(bytes, 0, 4);
  PutLe(bytes, offset, 4);
  PutLe(bytes, infoSize, 4);
  if (os2) {
    PutLe(bytes, width, 2);
    PutLe(bytes, 1, 2);
    PutLe(bytes, 1, 2);
    PutLe(bytes, bits, 2);
  } else {
    PutLe(bytes, width, 4);
    PutLe(bytes, 1, 4);
    PutLe(bytes, 1, 2);
    PutLe(bytes, bits, 2);
    for (int i = 0; i < 6; ++i) PutLe(bytes, 0, 4);
  }
  for (std::uint32_t i = 0; i < colors; ++i) {
    for (std::uint32_t c = 0; c < entry; ++c) bytes.push_back(static_cast<std::uint8_t>(i + tint));
  }
  const std::uint32_t rowBytes = 4 * ((std::uint32_t{width} * (bits ? bits : 24) + 31) / 32);
  for (std::uint32_t i = 0; i < rowBytes; ++i) bytes.push_back(bits == 4 ? 0x11 : 1);
  return bytes;
}

// A 16-colour KiSS/GS palette of one set, as the suite writes it.
Bytes Palette() {
  Bytes bytes = {'K', 'i', 'S', 'S', 0x10, 12, 0, 0};
  PutLe(bytes, 16, 2);
  PutLe(bytes, 1, 2);
  bytes.resize(32, 0);
  for (int i = 0; i < 16; ++i) PutLe(bytes, static_cast<std::uint32_t>(i * 0x111), 2);
  return bytes;
}

// A 2 x 1 KiSS/GS cell of 4 bits per pixel.
Bytes Cell() {
  kiss::CellHeader header;
  header.width = 2;
  header.height = 1;
  const auto head = kiss::EncodeCellHeader(header);
  Bytes bytes(head.begin(), head.end());
  bytes.push_back(0x12);
  return bytes;
}

bool IsPaletteName(const std::string& name) {
  const std::string upper = kiss::ToUpperAscii(name);
  return EndsWith(upper, ".KCF") || EndsWith(upper, ".CCB");
}

// Runs the body with `text` as standard input and `dir` as the current
// directory; both are put back afterwards, and whatever of the text the
// body left unread is thrown away. The text is in a memory file, a regular
// file as one in the directory would be, but one that no listing shows.
template <typename Body>
void WithInputIn(const std::string& dir, const std::string& text, Body body) {
  static const int savedInput = ::dup(STDIN_FILENO);
  static const int memory = ::memfd_create("kiss_fuzz_input", MFD_CLOEXEC);
  KISS_FUZZ_CHECK(savedInput >= 0 && memory >= 0 && ::ftruncate(memory, 0) == 0 &&
                      ::pwrite(memory, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
                      ::lseek(memory, 0, SEEK_SET) == 0,
                  "standard input could not be set up");
  ::dup2(memory, STDIN_FILENO);
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  body();
  std::string rest;
  while (kiss::ReadLine(rest)) {
  }
  std::filesystem::current_path(before);
  ::dup2(savedInput, STDIN_FILENO);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& dir = kiss::fuzz::ScratchDir();
  // The fixed files, as they are on the disk from the first input on.
  static const std::map<std::string, Bytes> fixed = [&] {
    Bytes cut = Picture(false, 4, 1, 0);
    cut.resize(30);
    std::map<std::string, Bytes> files = {{"A.BMP", Picture(false, 4, 3, 0)}, {"B.BMP", Picture(true, 8, 2, 0)},
                                          {"C.BMP", Picture(true, 4, 1, 7)},  {"D.BMP", Picture(false, 24, 1, 0)},
                                          {"E.BMP", cut},                     {"K.CEL", Cell()}};
    for (const auto& [name, bytes] : files) kiss::fuzz::WriteWholeFile(dir + "/" + name, bytes);
    std::error_code error;
    std::filesystem::create_symlink("K.CEL", dir + "/L.CEL", error);
    KISS_FUZZ_CHECK(!error, "a link could not be made in the scratch directory");
    files["L.CEL"] = files["K.CEL"];
    return files;
  }();
  // Only the fixed files stay from one input to the next.
  std::vector<std::string> leftovers;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() != 5 || (name.compare(1, 4, ".BMP") != 0 && name != "K.CEL" && name != "L.CEL")) {
      leftovers.push_back(name);
    }
  }
  for (const std::string& name : leftovers) kiss::fuzz::RemoveEntry(dir + "/" + name);

  const std::uint8_t control = size >= 1 ? data[0] : 0;
  const std::uint8_t value = size >= 2 ? data[1] : 0;
  static const char* const kForms[] = {"", "/2", "/4", "/8"};
  static const char* const kTests[] = {"", "/T", "/TC", "/X"};
  std::vector<std::string> args;
  if ((control & 3) != 0) args.push_back(kForms[control & 3]);
  if ((control >> 2) & 3) args.push_back(kTests[(control >> 2) & 3]);
  if (control & 16) args.push_back("/C" + std::to_string(value));
  // What the directory holds before the run: every input leaves the fixed
  // files as they were (else it fails), and the others are gone.
  std::map<std::string, Bytes> before = fixed;
  if (control & 32) {
    before["P.KCF"] = Palette();
    kiss::fuzz::WriteWholeFile(dir + "/P.KCF", before["P.KCF"]);
  }
  // A line loses its carriage returns when it is read, so a '.' counts as
  // following a '.' across them.
  std::string text;
  char previous = '\0';
  for (std::size_t i = 2; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '/' || c == '\\' || c == ':' || (c == '.' && previous == '.')) continue;
    text += c;
    if (c != '\r') previous = c;
  }

  const std::vector<std::string_view> views(args.begin(), args.end());
  std::string out;
  int status = 0;
  WithInputIn(dir, text, [&] {
    kiss::ScopedOutputCapture capture;
    status = kiss::palconv::Main(views);
    out = capture.text();
  });
  if (std::getenv("KISS_FUZZ_VERBOSE") != nullptr) std::fprintf(stderr, "%s\n", out.c_str());
  const auto after = kiss::fuzz::DirectoryFiles(dir);

  // The palettes that are new or changed.
  std::vector<std::string> written;
  for (const auto& [name, bytes] : after) {
    const auto old = before.find(name);
    if (old == before.end() || old->second != bytes) written.push_back(name);
  }
  for (const auto& [name, bytes] : before) {
    KISS_FUZZ_CHECK(after.count(name) == 1, "a file went away");
  }
  KISS_FUZZ_CHECK(status == 0 || status == 255, "exit status");
  if (status == 0) {
    KISS_FUZZ_CHECK(written.size() == 1 && IsPaletteName(written[0]), "not one palette written");
    const std::string_view summary = kiss::palconv::kSummary;
    const std::size_t at = out.rfind(summary.substr(0, summary.find("%s")));
    KISS_FUZZ_CHECK(at != std::string::npos, "status 0 without the summary");
    const std::string upperName = kiss::ToUpperAscii(written[0]);
    KISS_FUZZ_CHECK(out.find(written[0], at) != std::string::npos || out.find(upperName, at) != std::string::npos,
                    "the summary names another file");
  } else {
    KISS_FUZZ_CHECK(EndsWith(out, kiss::palconv::kUsage), "status 255 without the usage text");
    KISS_FUZZ_CHECK(written.empty(), "a failed run wrote a file");
  }

  // Everything in the directory was written by the suite, so the inspector
  // finds nothing abnormal, and reports once on each cell and palette.
  // Bits 6-7 of byte 0 give it no pattern, one that matches nothing, or an
  // option before the pattern, which it skips.
  const int inspection = control >> 6;
  std::vector<std::string_view> inspectorArgs;
  if (inspection == 2) inspectorArgs = {"*.XYZ"};
  if (inspection == 3) inspectorArgs = {"/x", "*.*"};
  if (inspection == 0) inspectorArgs = {"*.*"};
  std::string report;
  int inspected = 0;
  WithInputIn(dir, "", [&] {
    kiss::ScopedOutputCapture capture;
    inspected = kiss::inspect::Main(inspectorArgs);
    report = capture.text();
  });
  if (std::getenv("KISS_FUZZ_VERBOSE") != nullptr) std::fprintf(stderr, "%s\n", report.c_str());
  if (inspection == 1 || inspection == 2) {
    const std::string expected =
        inspection == 1 ? std::string(kiss::inspect::kUsage) : kiss::Format(kiss::inspect::kNotFound, "*.XYZ");
    KISS_FUZZ_CHECK(inspected == 255 && report == expected, "inspector usage or not-found text");
    return 0;
  }
  KISS_FUZZ_CHECK(inspected == 0, "the inspector found no file");
  // Warnings stand on lines of their own, and a heading shows at most eight
  // characters of a name, so a typed name cannot pose as either.
  KISS_FUZZ_CHECK(
      report.find("\n    Abnormal") == std::string::npos && report.find("]     file open ERROR") == std::string::npos,
      "the inspector warns about a file the suite wrote");
  // The search leaves out hidden files, whose names begin with '.'.
  std::size_t reports = 0;
  for (const auto& [name, bytes] : after) {
    const std::string upper = kiss::ToUpperAscii(name);
    if (name[0] != '.' && (IsPaletteName(name) || EndsWith(upper, ".CEL"))) ++reports;
  }
  // Each report starts a line with its heading.
  std::size_t headings = report.compare(0, 2, "[ ") == 0 ? 1 : 0;
  for (std::size_t at = report.find("\n[ "); at != std::string::npos; at = report.find("\n[ ", at + 1)) {
    ++headings;
  }
  KISS_FUZZ_CHECK(headings == reports, "one report for each cell and palette");
  return 0;
}
