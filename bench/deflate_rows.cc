// bench_deflate: the zlib figure celtopng's PNGs are measured against.
// Compresses FILE (a picture's rows, each after its filter byte, as a PNG
// holds them before compression) with zlib's deflate at LEVEL, as one
// stream fed a block at a time, and prints the compressed size in bytes. The
// compressed bytes are counted, not kept, so its memory does not grow with
// the picture, as celtopng's does not.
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
  z_stream stream{};
  if (deflateInit(&stream, level) != Z_OK) {
    std::fprintf(stderr, "bench_deflate: no such level\n");
    return 1;
  }
  std::vector<unsigned char> block(1 << 17);
  std::vector<unsigned char> compressed(1 << 17);
  unsigned long size = 0;
  int flush = Z_NO_FLUSH;
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    if (stream.avail_in == 0 && flush == Z_NO_FLUSH) {
      const std::size_t got = std::fread(block.data(), 1, block.size(), file);
      if (got < block.size()) {
        if (std::ferror(file)) {
          std::perror(argv[2]);
          return 1;
        }
        flush = Z_FINISH;
      }
      stream.next_in = block.data();
      stream.avail_in = static_cast<uInt>(got);
    }
    stream.next_out = compressed.data();
    stream.avail_out = static_cast<uInt>(compressed.size());
    status = deflate(&stream, flush);
    if (status == Z_STREAM_ERROR) {
      std::fprintf(stderr, "bench_deflate: compression failed\n");
      return 1;
    }
    size += compressed.size() - stream.avail_out;
  }
  deflateEnd(&stream);
  std::fclose(file);
  std::printf("%lu\n", size);
  return 0;
}
