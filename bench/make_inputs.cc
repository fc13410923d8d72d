// bench_make_inputs: writes the benchmark's input files.
//
//   bench_make_inputs picture PATH WIDTH HEIGHT BITS BACKGROUND
//       writes a BMP of BITS (4 or 8) bits per pixel and prints the box of
//       non-background pixels as "LEFT TOP WIDTH HEIGHT".
//   bench_make_inputs cell PATH WIDTH HEIGHT BITS BACKGROUND
//       writes the cell that zarn /CBACKGROUND makes of that picture.
//   bench_make_inputs files DIR COUNT
//       writes COUNT small cell and palette files into the directory DIR.
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "bench/bench_inputs.h"

namespace {

bool ParseInt(std::string_view text, int& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

int Usage() {
  std::fprintf(stderr,
               "usage: bench_make_inputs picture|cell PATH WIDTH HEIGHT BITS BACKGROUND\n"
               "       bench_make_inputs files DIR COUNT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string_view command = argv[1];
  if ((command == "picture" || command == "cell") && argc == 7) {
    kiss::bench::Picture picture;
    int background = 0;
    if (!ParseInt(argv[3], picture.width) || !ParseInt(argv[4], picture.height) ||
        !ParseInt(argv[5], picture.bitCount) || !ParseInt(argv[6], background)) {
      return Usage();
    }
    if ((picture.bitCount != 4 && picture.bitCount != 8) || picture.width < 1 || picture.height < 1 || background < 0 ||
        background >= (1 << picture.bitCount)) {
      std::fprintf(stderr, "bench_make_inputs: unsupported picture\n");
      return 2;
    }
    picture.background = static_cast<std::uint8_t>(background);
    if (command == "cell") {
      if (kiss::bench::WriteExpectedCell(argv[2], picture)) return 0;
      std::fprintf(stderr, "bench_make_inputs: cannot write %s\n", argv[2]);
      return 1;
    }
    if (!kiss::bench::WritePicture(argv[2], picture)) {
      std::fprintf(stderr, "bench_make_inputs: cannot write %s\n", argv[2]);
      return 1;
    }
    const kiss::bench::Box box = kiss::bench::BoxFor(picture);
    std::printf("%d %d %d %d\n", box.left, box.top, box.width, box.height);
    return 0;
  }
  if (command == "files" && argc == 4) {
    int count = 0;
    if (!ParseInt(argv[3], count) || count < 0) return Usage();
    if (!kiss::bench::WriteSmallFiles(argv[2], count)) {
      std::fprintf(stderr, "bench_make_inputs: cannot write into %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  return Usage();
}
