#include "preview/png_writer.h"

#include <zlib.h>

#include <climits>
#include <cstdlib>

namespace {

// zlib's compress2 in place of the encoder's own deflate: the same format,
// compressed better and faster. Returns a buffer from malloc, which the
// encoder frees, or null on failure.
unsigned char* CompressWithZlib(unsigned char* data, int length, int* outLength, int level) {
  uLongf size = compressBound(static_cast<uLong>(length));
  auto* out = static_cast<unsigned char*>(std::malloc(size));
  if (out == nullptr) return nullptr;
  if (compress2(out, &size, data, static_cast<uLong>(length), level) != Z_OK || size > INT_MAX) {
    std::free(out);
    return nullptr;
  }
  *outLength = static_cast<int>(size);
  return out;
}

}  // namespace

#define STBIW_ZLIB_COMPRESS CompressWithZlib
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace kiss::preview {
namespace {

struct Sink {
  File* file;
  bool ok;
};

void WriteToSink(void* context, void* data, int size) {
  auto* sink = static_cast<Sink*>(context);
  if (!sink->file->Write(data, static_cast<std::size_t>(size))) sink->ok = false;
}

}  // namespace

bool WritePng(const Picture& picture, File& file) {
  Sink sink{&file, true};
  const int stride = static_cast<int>(picture.width * picture.channels);
  const int encoded =
      stbi_write_png_to_func(WriteToSink, &sink, static_cast<int>(picture.width), static_cast<int>(picture.height),
                             static_cast<int>(picture.channels), picture.pixels.data(), stride);
  const bool closed = file.Close();
  return encoded != 0 && sink.ok && closed;
}

}  // namespace kiss::preview
