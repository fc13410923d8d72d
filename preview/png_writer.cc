#include "preview/png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "formats/png_signature.h"
#include "preview/picture_as_rows.h"

namespace kiss::preview {
namespace {

constexpr std::uint8_t kColorTypeRgb = 2;
constexpr std::uint8_t kColorTypePalette = 3;
constexpr std::uint8_t kColorTypeRgba = 6;
constexpr std::uint8_t kFilterNone = 0;
// PNG's largest width or height.
constexpr std::uint32_t kMaxSide = 0x7FFFFFFF;
// zlib's level 4 (lazy matching, short hash chains), but taking matches up
// to the longest deflate allows: a cell's rows repeat in long runs, which
// level 4's own limit of 16 bytes a match cut into pieces. Measured on a
// 1280 x 1280 cell and a 40-cell doll: a third smaller than level 4 or 6 on
// the cell (as small as level 9), on the doll between levels 5 and 6, at
// about level 4's speed.
constexpr int kCompressionLevel = 4;
constexpr int kGoodLength = 4;
constexpr int kMaxLazy = 8;
constexpr int kNiceLength = 258;
constexpr int kMaxChain = 32;
// The most compressed bytes an IDAT chunk holds.
constexpr std::size_t kChunkBytes = std::size_t{64} << 10;

void PutBigEndian(std::uint32_t value, std::uint8_t* out) {
  out[0] = static_cast<std::uint8_t>(value >> 24);
  out[1] = static_cast<std::uint8_t>(value >> 16);
  out[2] = static_cast<std::uint8_t>(value >> 8);
  out[3] = static_cast<std::uint8_t>(value);
}

// Writes chunks to a file, remembering whether every write succeeded.
class ChunkWriter {
 public:
  explicit ChunkWriter(File& file) : file_(file) {}

  bool ok() const { return ok_; }

  void Bytes(const void* data, std::size_t size) {
    if (ok_ && !file_.Write(data, size)) ok_ = false;
  }

  // One chunk: its length, type, `data` and the CRC of type and data.
  // `size` is at most kChunkBytes.
  void Chunk(const char (&type)[5], const std::uint8_t* data, std::size_t size) {
    std::uint8_t head[8];
    PutBigEndian(static_cast<std::uint32_t>(size), head);
    std::memcpy(head + 4, type, 4);
    uLong crc = crc32(0, head + 4, 4);
    if (size > 0) crc = crc32(crc, data, static_cast<uInt>(size));
    std::uint8_t tail[4];
    PutBigEndian(static_cast<std::uint32_t>(crc), tail);
    Bytes(head, sizeof head);
    if (size > 0) Bytes(data, size);
    Bytes(tail, sizeof tail);
  }

 private:
  File& file_;
  bool ok_ = true;
};

// The distinct RGBA values of a picture up to 256 of them, each with its
// palette index: an open-addressed table with room to spare, so that a
// search ends at an empty slot after a probe or two. A slot holds the
// colour in its upper half and the index + 1 in its lower, so that one load
// tells a match, and 0 an empty slot.
class ColorTable {
 public:
  static constexpr std::size_t kMaxColors = 256;

  // The index of `key` (four RGBA bytes as one word), added when it is new;
  // -1 when it is new and the table already holds kMaxColors.
  int IndexOf(std::uint32_t key) {
    // Most colours are found in their first slot: that much is inlined.
    const std::uint64_t entry = slots_[Hash(key)];
    if (static_cast<std::uint32_t>(entry >> 32) == key && entry != 0) return static_cast<int>(entry & 0xFFFF) - 1;
    return Search(key);
  }

  // The colours by index, those that are not opaque first, so that the
  // transparency chunk can stop at the last of them: the table then holds
  // them at these indices.
  std::vector<Rgba8> TranslucentFirst() {
    std::stable_partition(colors_.begin(), colors_.end(), [](std::uint32_t key) { return Alpha(key) != 255; });
    slots_.fill(0);
    const std::vector<std::uint32_t> colors = std::move(colors_);
    colors_.clear();
    std::vector<Rgba8> list(colors.size());
    for (std::size_t i = 0; i < colors.size(); ++i) {
      IndexOf(colors[i]);
      std::memcpy(list[i].data(), &colors[i], 4);
    }
    return list;
  }

 private:
  static constexpr std::size_t kSlots = 1024;

  // Kept out of line, so that IndexOf stays small enough to be inlined.
#if defined(__GNUC__)
  [[gnu::noinline]]
#endif
  int Search(std::uint32_t key) {
    std::size_t slot = Hash(key);
    for (;; slot = (slot + 1) & (kSlots - 1)) {
      const std::uint64_t entry = slots_[slot];
      if (static_cast<std::uint32_t>(entry >> 32) == key && entry != 0) return static_cast<int>(entry & 0xFFFF) - 1;
      if (entry == 0) break;
    }
    if (colors_.size() == kMaxColors) return -1;
    slots_[slot] = std::uint64_t{key} << 32 | (colors_.size() + 1);
    colors_.push_back(key);
    return static_cast<int>(colors_.size()) - 1;
  }
  static std::size_t Hash(std::uint32_t key) { return (key * 0x9E3779B1u) >> 22; }
  static std::uint8_t Alpha(std::uint32_t key) {
    std::uint8_t rgba[4];
    std::memcpy(rgba, &key, 4);
    return rgba[3];
  }

  std::array<std::uint64_t, kSlots> slots_{};
  std::vector<std::uint32_t> colors_;
};

// The four bytes of an RGBA pixel as one word.
std::uint32_t Key(const std::uint8_t* rgba) {
  std::uint32_t key;
  std::memcpy(&key, rgba, 4);
  return key;
}

// What the first pass learns of the colours.
struct Survey {
  bool fitsPalette = true;  // at most ColorTable::kMaxColors distinct values
  bool opaque = true;       // every alpha 255
};

Survey SurveyColors(PictureRows& rows, std::vector<std::uint8_t>& rgba, ColorTable& table) {
  Survey survey;
  const std::size_t width = rows.Width();
  for (std::uint32_t y = 0; y < rows.Height(); ++y) {
    rows.Row(y, rgba.data());
    const std::uint8_t* pixel = rgba.data();
    const std::uint8_t* const end = pixel + 4 * width;
    // Runs of one colour are the rule in a drawing: each run is looked up
    // (and its alpha looked at) once.
    std::uint32_t last = ~Key(pixel);
    for (; pixel != end && survey.fitsPalette; pixel += 4) {
      const std::uint32_t key = Key(pixel);
      if (key == last) continue;
      last = key;
      if (pixel[3] != 255) survey.opaque = false;
      if (table.IndexOf(key) < 0) survey.fitsPalette = false;
    }
    // Past 256 colours, only whether every pixel is opaque still counts.
    for (; pixel != end && survey.opaque; pixel += 4) {
      if (pixel[3] != 255) survey.opaque = false;
    }
    if (!survey.fitsPalette && !survey.opaque) break;
  }
  return survey;
}

// Compresses the filtered rows into IDAT chunks as they come.
class ImageData {
 public:
  explicit ImageData(ChunkWriter& writer) : writer_(writer), out_(kChunkBytes) {}
  ~ImageData() {
    if (started_) deflateEnd(&stream_);
  }
  ImageData(const ImageData&) = delete;
  ImageData& operator=(const ImageData&) = delete;

  bool Start() {
    started_ = deflateInit(&stream_, kCompressionLevel) == Z_OK;
    if (!started_ || deflateTune(&stream_, kGoodLength, kMaxLazy, kNiceLength, kMaxChain) != Z_OK) return false;
    stream_.next_out = out_.data();
    stream_.avail_out = static_cast<uInt>(out_.size());
    return true;
  }

  // Compresses `size` bytes; false when compression or a write failed.
  bool Add(const std::uint8_t* data, std::size_t size) {
    // zlib counts its input in an unsigned int.
    constexpr std::size_t kPiece = std::size_t{1} << 30;
    for (; size > kPiece; data += kPiece, size -= kPiece) {
      if (!Deflate(data, kPiece, Z_NO_FLUSH)) return false;
    }
    return Deflate(data, size, Z_NO_FLUSH);
  }
  // Ends the stream and writes what is left of it.
  bool Finish() { return Deflate(nullptr, 0, Z_FINISH); }

 private:
  bool Deflate(const std::uint8_t* data, std::size_t size, int flush) {
    stream_.next_in = const_cast<Bytef*>(data);
    stream_.avail_in = static_cast<uInt>(size);
    for (;;) {
      const int result = deflate(&stream_, flush);
      if (result == Z_STREAM_ERROR) return false;
      const bool full = stream_.avail_out == 0;
      if ((full || result == Z_STREAM_END) && !WriteChunk()) return false;
      if (result == Z_STREAM_END) return true;
      // Room left over means all the input was taken.
      if (!full && flush == Z_NO_FLUSH) return true;
      if (!full && result == Z_BUF_ERROR) return false;
    }
  }

  // Writes the compressed bytes waiting, if any, as one chunk.
  bool WriteChunk() {
    const std::size_t size = out_.size() - stream_.avail_out;
    if (size > 0) writer_.Chunk("IDAT", out_.data(), size);
    stream_.next_out = out_.data();
    stream_.avail_out = static_cast<uInt>(out_.size());
    return writer_.ok();
  }

  ChunkWriter& writer_;
  std::vector<std::uint8_t> out_;
  z_stream stream_{};
  bool started_ = false;
};

void WriteHeader(ChunkWriter& writer, std::uint32_t width, std::uint32_t height, std::uint8_t colorType) {
  writer.Bytes(kPngSignature.data(), kPngSignature.size());
  std::uint8_t header[13] = {};
  PutBigEndian(width, header);
  PutBigEndian(height, header + 4);
  header[8] = 8;  // bits a sample
  header[9] = colorType;
  // Compression, filter method and interlacing: 0, 0 and none.
  writer.Chunk("IHDR", header, sizeof header);
}

// The palette of `colors` (at most 256), and the alpha of each up to the
// last that is not opaque.
void WritePalette(ChunkWriter& writer, std::span<const Rgba8> colors) {
  std::array<std::uint8_t, 3 * ColorTable::kMaxColors> palette;
  std::array<std::uint8_t, ColorTable::kMaxColors> alphas;
  std::size_t translucent = 0;
  for (std::size_t i = 0; i < colors.size(); ++i) {
    std::memcpy(&palette[3 * i], colors[i].data(), 3);
    alphas[i] = colors[i][3];
    if (alphas[i] != 255) translucent = i + 1;
  }
  writer.Chunk("PLTE", palette.data(), 3 * colors.size());
  if (translucent > 0) writer.Chunk("tRNS", alphas.data(), translucent);
}

// The rows as palette indices, each after filter byte 0: on drawings the
// indices compressed best as they are. `fill(y, indices)` gives row `y`.
template <typename Fill>
bool WriteIndexRows(std::uint32_t width, std::uint32_t height, ImageData& data, Fill fill) {
  std::vector<std::uint8_t> line(1 + std::size_t{width});
  line[0] = kFilterNone;
  for (std::uint32_t y = 0; y < height; ++y) {
    fill(y, line.data() + 1);
    if (!data.Add(line.data(), line.size())) return false;
  }
  return true;
}

// Row `y` of `rows` as indices into `table`, which holds all its colours.
void LookUpRow(PictureRows& rows, std::uint32_t y, std::vector<std::uint8_t>& rgba, ColorTable& table,
               std::uint8_t* indices) {
  rows.Row(y, rgba.data());
  const std::uint8_t* pixel = rgba.data();
  std::uint32_t last = ~Key(pixel);
  std::uint8_t lastIndex = 0;
  for (std::size_t x = 0; x < rows.Width(); ++x, pixel += 4) {
    const std::uint32_t key = Key(pixel);
    if (key != last) {
      last = key;
      lastIndex = static_cast<std::uint8_t>(table.IndexOf(key));
    }
    indices[x] = lastIndex;
  }
}

// The rows as RGB or RGBA samples, each after filter byte 0 too: with
// matches as long as deflate allows, drawings compressed better so than with
// the difference from the row above (by a seventh on a doll of 258 colours,
// by two fifths on an opaque cell), and faster. RGB, where every pixel is
// opaque, compressed a tenth to a quarter smaller than RGBA, and faster.
bool WriteSampleRows(PictureRows& rows, std::vector<std::uint8_t>& rgba, bool opaque, ImageData& data) {
  const std::size_t width = rows.Width();
  const std::size_t channels = opaque ? 3 : 4;
  std::vector<std::uint8_t> line(1 + width * channels);
  line[0] = kFilterNone;
  for (std::uint32_t y = 0; y < rows.Height(); ++y) {
    if (opaque) {
      rows.Row(y, rgba.data());
      for (std::size_t x = 0; x < width; ++x) std::memcpy(&line[1 + 3 * x], &rgba[4 * x], 3);
    } else {
      rows.Row(y, line.data() + 1);
    }
    if (!data.Add(line.data(), line.size())) return false;
  }
  return true;
}

bool Encode(PictureRows& rows, ChunkWriter& writer) {
  const std::uint32_t width = rows.Width();
  const std::uint32_t height = rows.Height();
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return false;
  ImageData data(writer);
  const std::span<const Rgba8> listed = rows.Colors();
  if (!listed.empty() && listed.size() <= ColorTable::kMaxColors) {
    // The drawing's own indices, in one pass.
    WriteHeader(writer, width, height, kColorTypePalette);
    WritePalette(writer, listed);
    if (!data.Start() ||
        !WriteIndexRows(width, height, data, [&](std::uint32_t y, std::uint8_t* line) { rows.IndexRow(y, line); })) {
      return false;
    }
  } else {
    std::vector<std::uint8_t> rgba(std::size_t{width} * 4);
    ColorTable table;
    const Survey survey = SurveyColors(rows, rgba, table);
    if (survey.fitsPalette) {
      WriteHeader(writer, width, height, kColorTypePalette);
      WritePalette(writer, table.TranslucentFirst());
      if (!data.Start() || !WriteIndexRows(width, height, data, [&](std::uint32_t y, std::uint8_t* line) {
            LookUpRow(rows, y, rgba, table, line);
          })) {
        return false;
      }
    } else {
      WriteHeader(writer, width, height, survey.opaque ? kColorTypeRgb : kColorTypeRgba);
      if (!data.Start() || !WriteSampleRows(rows, rgba, survey.opaque, data)) return false;
    }
  }
  if (!data.Finish()) return false;
  writer.Chunk("IEND", nullptr, 0);
  return writer.ok();
}

}  // namespace

bool WritePng(PictureRows& rows, File& file) {
  ChunkWriter writer(file);
  const bool encoded = Encode(rows, writer);
  const bool closed = file.Close();
  return encoded && closed;
}

bool WritePng(const Picture& picture, File& file) {
  PictureAsRows rows(picture);
  return WritePng(rows, file);
}

}  // namespace kiss::preview
