// bench_deflate: the zlib figure celtopng's PNGs are measured against. Reads
// FILE whole (a picture's rows, each after its filter byte, as a PNG holds
// them before compression), compresses it with zlib's deflate at LEVEL in
// one call, and prints the compressed size in bytes.
//
//   bench_deflate LEVEL FILE
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_deflate LEVEL FILE\n");
    return 2;
  }
  const int level = std::atoi(argv[1]);
  std::FILE* file = std::fopen(argv[2], "rb");
  if (file == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  std::vector<unsigned char> rows;
  unsigned char block[1 << 16];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;)
    rows.insert(rows.end(), block, block + got);
  std::fclose(file);
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  std::vector<unsigned char> compressed(size);
  if (compress2(compressed.data(), &size, rows.data(), static_cast<uLong>(rows.size()), level) != Z_OK) {
    std::fprintf(stderr, "bench_deflate: compression failed\n");
    return 1;
  }
  std::printf("%lu\n", static_cast<unsigned long>(size));
  return 0;
}
