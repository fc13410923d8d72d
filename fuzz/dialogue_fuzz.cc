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
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "common/file_names.h"
#include "formats/cell.h"
#include "fuzz/bitmap_bytes.h"
#include "fuzz/fuzz_util.h"
#include "fuzz/process_io.h"
#include "inspect/inspector.h"
#include "inspect/messages.h"
#include "palconv/dialogue.h"
#include "palconv/messages.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using kiss::fuzz::DirectoryContents;
using kiss::fuzz::EndsWith;

// A 16-colour KiSS/GS palette of one set, as the suite writes it.
Bytes Palette() {
  Bytes bytes = {'K', 'i', 'S', 'S', 0x10, 12, 0, 0, 16, 0, 1, 0};
  bytes.resize(32, 0);
  for (int i = 0; i < 16; ++i) {
    const int color = i * 0x111;
    bytes.insert(bytes.end(), {static_cast<std::uint8_t>(color), static_cast<std::uint8_t>(color >> 8)});
  }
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

// The fixed files, as they are on the disk from the first input on.
const DirectoryContents& FixedFiles(const std::string& dir) {
  static const DirectoryContents fixed = [&] {
    using kiss::fuzz::MakePicture;
    Bytes cut = MakePicture(false, 4, 1, 0);
    cut.resize(30);
    DirectoryContents files = {{"A.BMP", MakePicture(false, 4, 3, 0)},
                               {"B.BMP", MakePicture(true, 8, 2, 0)},
                               {"C.BMP", MakePicture(true, 4, 1, 7)},
                               {"D.BMP", MakePicture(false, 24, 1, 0)},
                               {"E.BMP", cut},
                               {"K.CEL", Cell()}};
    for (const auto& [name, bytes] : files) kiss::fuzz::WriteWholeFile(dir + "/" + name, bytes);
    kiss::fuzz::MakeSymbolicLink("K.CEL", dir + "/L.CEL");
    files["L.CEL"] = files["K.CEL"];
    return files;
  }();
  return fixed;
}

// Only the fixed files stay from one input to the next.
void RemoveLeftovers(const std::string& dir) {
  for (const std::string& name : kiss::fuzz::DirectoryEntries(dir)) {
    if (name.size() != 5 || (name.compare(1, 4, ".BMP") != 0 && name != "K.CEL" && name != "L.CEL")) {
      kiss::fuzz::RemoveEntry(dir + "/" + name);
    }
  }
}

std::vector<std::string> QuimArgs(std::uint8_t control, std::uint8_t value) {
  static const char* const kForms[] = {"", "/2", "/4", "/8"};
  static const char* const kTests[] = {"", "/T", "/TC", "/X"};
  std::vector<std::string> args;
  if ((control & 3) != 0) args.push_back(kForms[control & 3]);
  if ((control >> 2) & 3) args.push_back(kTests[(control >> 2) & 3]);
  if (control & 16) args.push_back("/C" + std::to_string(value));
  return args;
}

// The typed text: the input from byte 2 on, without the characters that
// could lead a name out of the directory. A line loses its carriage returns
// when it is read, so a '.' counts as following a '.' across them.
std::string TypedText(std::span<const std::uint8_t> input) {
  std::string text;
  char previous = '\0';
  for (std::size_t i = 2; i < input.size(); ++i) {
    const char c = static_cast<char>(input[i]);
    if (c == '/' || c == '\\' || c == ':' || (c == '.' && previous == '.')) continue;
    text += c;
    if (c != '\r') previous = c;
  }
  return text;
}

// Runs `main` on `args` in `dir` with `text` typed; returns its status and
// fills `out` with what it printed.
int RunIn(const std::string& dir, const std::string& text, int (*main)(std::span<const std::string_view>),
          const std::vector<std::string_view>& args, std::string& out) {
  int status = 0;
  kiss::fuzz::WithInputIn(dir, text, [&] {
    kiss::ScopedOutputCapture capture;
    status = main(args);
    out = capture.text();
  });
  if (kiss::fuzz::Verbose()) std::fprintf(stderr, "%s\n", out.c_str());
  return status;
}

// The run ends with status 0, having printed its summary naming the one
// palette it wrote; or with status 255 after the usage text, having
// written nothing.
void CheckQuim(int status, const std::string& out, const std::vector<std::string>& written) {
  KISS_FUZZ_CHECK(status == 0 || status == 255, "exit status");
  if (status != 0) {
    KISS_FUZZ_CHECK(EndsWith(out, kiss::palconv::kUsage), "status 255 without the usage text");
    KISS_FUZZ_CHECK(written.empty(), "a failed run wrote a file");
    return;
  }
  KISS_FUZZ_CHECK(written.size() == 1 && IsPaletteName(written[0]), "not one palette written");
  const std::string_view summary = kiss::palconv::kSummary;
  const std::size_t at = out.rfind(summary.substr(0, summary.find("%s")));
  KISS_FUZZ_CHECK(at != std::string::npos, "status 0 without the summary");
  const std::string upperName = kiss::ToUpperAscii(written[0]);
  KISS_FUZZ_CHECK(out.find(written[0], at) != std::string::npos || out.find(upperName, at) != std::string::npos,
                  "the summary names another file");
}

// The headings of the report, each at the start of a line.
std::size_t CountHeadings(const std::string& report) {
  std::size_t headings = report.compare(0, 2, "[ ") == 0 ? 1 : 0;
  for (std::size_t at = report.find("\n[ "); at != std::string::npos; at = report.find("\n[ ", at + 1)) ++headings;
  return headings;
}

// The cells and palettes the search finds: it leaves out hidden files,
// whose names begin with '.'.
std::size_t CountReported(const DirectoryContents& files) {
  std::size_t reports = 0;
  for (const auto& [name, bytes] : files) {
    const std::string upper = kiss::ToUpperAscii(name);
    if (name[0] != '.' && (IsPaletteName(name) || EndsWith(upper, ".CEL"))) ++reports;
  }
  return reports;
}

// Everything in the directory was written by the suite, so the inspector
// finds nothing abnormal, and reports once on each cell and palette.
// Bits 6-7 of byte 0 give it no pattern, one that matches nothing, or an
// option before the pattern, which it skips.
void CheckInspector(const std::string& dir, int inspection, const DirectoryContents& files) {
  std::vector<std::string_view> args;
  if (inspection == 2) args = {"*.XYZ"};
  if (inspection == 3) args = {"/x", "*.*"};
  if (inspection == 0) args = {"*.*"};
  std::string report;
  const int status = RunIn(dir, "", kiss::inspect::Main, args, report);
  if (inspection == 1 || inspection == 2) {
    const std::string expected =
        inspection == 1 ? std::string(kiss::inspect::kUsage) : kiss::Format(kiss::inspect::kNotFound, "*.XYZ");
    KISS_FUZZ_CHECK(status == 255 && report == expected, "inspector usage or not-found text");
    return;
  }
  KISS_FUZZ_CHECK(status == 0, "the inspector found no file");
  // Warnings stand on lines of their own, and a heading shows at most eight
  // characters of a name, so a typed name cannot pose as either.
  KISS_FUZZ_CHECK(
      report.find("\n    Abnormal") == std::string::npos && report.find("]     file open ERROR") == std::string::npos,
      "the inspector warns about a file the suite wrote");
  KISS_FUZZ_CHECK(CountHeadings(report) == CountReported(files), "one report for each cell and palette");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& dir = kiss::fuzz::ScratchDir();
  DirectoryContents before = FixedFiles(dir);
  RemoveLeftovers(dir);
  const std::uint8_t control = size >= 1 ? data[0] : 0;
  const std::vector<std::string> args = QuimArgs(control, size >= 2 ? data[1] : 0);
  if (control & 32) {
    before["P.KCF"] = Palette();
    kiss::fuzz::WriteWholeFile(dir + "/P.KCF", before["P.KCF"]);
  }
  std::string out;
  const std::vector<std::string_view> views(args.begin(), args.end());
  const int status = RunIn(dir, TypedText(std::span(data, size)), kiss::palconv::Main, views, out);
  const DirectoryContents after = kiss::fuzz::DirectoryFiles(dir);
  // Every input leaves the fixed files as they were, and the others are gone.
  CheckQuim(status, out, kiss::fuzz::ChangedFiles(before, after));
  CheckInspector(dir, control >> 6, after);
  return 0;
}
