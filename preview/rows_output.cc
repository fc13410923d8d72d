/*
 * Encodes a row source as a PNG on a File, or gathers it into one picture for the terminal
 * drawing. The PNG path reads the rows twice: a first pass over the alpha bytes settles on three
 * or four channels, which IHDR must state before any pixel, and a second pass delivers the pixels.
 * The encoder expects Start, then Row from top to bottom, then Finish; compressed bytes collect in
 * one buffer across rows until a chunk goes out.
 */
#include "preview/rows_output.h"

#include <zlib.h>

#include <array>
#include <vector>

#include "preview/terminal_drawing.h"

namespace kiss::preview {
namespace {

// A PNG's chunks written one after the other, each with its CRC; the image
// data streamed through deflate in chunks of at most kChunkBytes.
class PngStream {
 public:
  explicit PngStream(File& file) : file_(file) {}
  // Frees the deflate state after a failed write too; the flag keeps deflateEnd off a stream whose
  // init failed or was not reached.
  ~PngStream() {
    if (deflating_) deflateEnd(&zlib_);
  }
  PngStream(const PngStream&) = delete;
  PngStream& operator=(const PngStream&) = delete;

  bool Start(std::uint32_t width, std::uint32_t height, unsigned channels) {
    static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    Put32(header, width);
    Put32(header, height);
    // 8 bits a channel, RGB (2) or RGBA (6), deflate, no interlace.
    header.insert(header.end(), {8, static_cast<std::uint8_t>(channels == 4 ? 6 : 2), 0, 0, 0});
    if (!file_.Write(kSignature, sizeof kSignature) || !Chunk("IHDR", header.data(), header.size())) return false;
    deflating_ = deflateInit(&zlib_, Z_DEFAULT_COMPRESSION) == Z_OK;
    return deflating_;
  }

  // One row of pixel bytes, after its filter type byte (0: none).
  bool Row(const std::uint8_t* bytes, std::size_t size) {
    static const std::uint8_t kNoFilter = 0;
    return Deflate(&kNoFilter, 1, Z_NO_FLUSH) && Deflate(bytes, size, Z_NO_FLUSH);
  }

  bool Finish() { return Deflate(nullptr, 0, Z_FINISH) && Chunk("IEND", nullptr, 0); }

 private:
  static constexpr std::size_t kChunkBytes = std::size_t{64} << 10;

  static void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.insert(out.end(), {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                           static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
  }

  bool Chunk(const char* type, const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> head;
    Put32(head, static_cast<std::uint32_t>(size));
    head.insert(head.end(), type, type + 4);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    // Skipped for an empty chunk such as IEND: crc32 given a null buffer returns its initial
    // value, which would lose the CRC of the type.
    if (size > 0) crc = crc32(crc, data, static_cast<uInt>(size));
    std::vector<std::uint8_t> tail;
    Put32(tail, static_cast<std::uint32_t>(crc));
    return file_.Write(head.data(), head.size()) && (size == 0 || file_.Write(data, size)) &&
           file_.Write(tail.data(), tail.size());
  }

  bool Deflate(const std::uint8_t* bytes, std::size_t size, int flush) {
    zlib_.next_in = const_cast<Bytef*>(bytes);
    zlib_.avail_in = static_cast<uInt>(size);
    for (;;) {
      // Output continues after the bytes earlier calls left, so short rows share one IDAT chunk.
      zlib_.next_out = out_.data() + pending_;
      zlib_.avail_out = static_cast<uInt>(out_.size() - pending_);
      const int result = deflate(&zlib_, flush);
      if (result == Z_STREAM_ERROR) return false;
      pending_ = out_.size() - zlib_.avail_out;
      // A full buffer must go out before deflate can continue; finishing also sends a partial one,
      // as no later call would.
      if (pending_ == out_.size() || (flush == Z_FINISH && pending_ > 0)) {
        if (!Chunk("IDAT", out_.data(), pending_)) return false;
        pending_ = 0;
      }
      // Without Z_FINISH, spare output room shows that deflate has no more to give yet. An exactly
      // filled buffer forces another turn, whose possible Z_BUF_ERROR is harmless.
      if (flush == Z_FINISH ? result == Z_STREAM_END : zlib_.avail_in == 0 && zlib_.avail_out != 0) return true;
    }
  }

  File& file_;
  z_stream zlib_{};
  bool deflating_ = false;
  std::array<std::uint8_t, kChunkBytes> out_{};
  std::size_t pending_ = 0;
};

// True when every pixel of `rows` is opaque: a first pass over the rows.
bool Opaque(PictureRows& rows, std::vector<std::uint8_t>& row) {
  for (std::uint32_t y = 0; y < rows.Height(); ++y) {
    rows.Row(y, row.data());
    // Alpha is the fourth byte of each pixel: 3, 7, 11 and so on.
    for (std::size_t x = 3; x < row.size(); x += 4) {
      if (row[x] != 0xFF) return false;
    }
  }
  return true;
}

// The rows as one picture, three channels when every alpha is 255.
Picture Gather(PictureRows& rows) {
  std::vector<std::uint8_t> row(std::size_t{rows.Width()} * 4);
  return PictureOf(rows, Opaque(rows, row) ? 3 : 4);
}

}  // namespace

bool WritePngRows(PictureRows& rows, File& file) {
  std::vector<std::uint8_t> row(std::size_t{rows.Width()} * 4);
  const unsigned channels = Opaque(rows, row) ? 3 : 4;
  bool written = true;
  {
    const auto png = std::make_unique<PngStream>(file);
    written = png->Start(rows.Width(), rows.Height(), channels);
    for (std::uint32_t y = 0; written && y < rows.Height(); ++y) {
      rows.Row(y, row.data());
      if (channels == 3) {
        // Packs RGBA to RGB in place, left to right, so no unread byte is overwritten: pixel 2
        // moves from bytes 8-10 to 6-8.
        for (std::size_t x = 0; x < rows.Width(); ++x) {
          for (std::size_t c = 0; c < 3; ++c) row[x * 3 + c] = row[x * 4 + c];
        }
      }
      written = png->Row(row.data(), std::size_t{rows.Width()} * channels);
    }
    written = written && png->Finish();
  }
  // Closed on its own line so that a failed write cannot short-circuit the close.
  const bool closed = file.Close();
  return written && closed;
}

std::string DrawRowsOnTerminal(PictureRows& rows, std::uint32_t step, const std::optional<Rgb>& background) {
  return DrawOnTerminal(Gather(rows), step, background);
}

}  // namespace kiss::preview
