#include "preview/terminal_drawing.h"

#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "preview/picture_as_rows.h"

namespace kiss::preview {
namespace {

constexpr char kUpperHalf[] = "\xE2\x96\x80";  // U+2580
constexpr char kLowerHalf[] = "\xE2\x96\x84";  // U+2584
constexpr char kEndOfLine[] = "\x1b[0m\n";
// The longest a column can take: both colours set ("\x1b[38;2;255;255;255m"
// and its background twin) and a half block.
constexpr std::size_t kColorEscapeBytes = 19;
constexpr std::size_t kMaxColumnBytes = 2 * kColorEscapeBytes + 3;

// A pixel's colour, or nothing when it is transparent.
std::optional<Rgb> ColorOf(const std::uint8_t* rgba) {
  if (rgba[3] == 0) return std::nullopt;
  return Rgb{rgba[0], rgba[1], rgba[2]};
}

// One line of text built in a buffer made once, long enough for any line.
class Line {
 public:
  explicit Line(std::size_t capacity) : bytes_(new char[capacity]) {}

  void Clear() { end_ = bytes_.get(); }
  void Add(const char* text, std::size_t size) {
    std::memcpy(end_, text, size);
    end_ += size;
  }
  void Add(char c) { *end_++ = c; }
  void AddNumber(unsigned value) {
    if (value >= 100) Add(static_cast<char>('0' + value / 100));
    if (value >= 10) Add(static_cast<char>('0' + value / 10 % 10));
    Add(static_cast<char>('0' + value % 10));
  }
  const char* data() const { return bytes_.get(); }
  std::size_t size() const { return static_cast<std::size_t>(end_ - bytes_.get()); }

 private:
  std::unique_ptr<char[]> bytes_;
  char* end_ = bytes_.get();
};

// The colours in effect on a line, to give an escape only where one changes.
class Pen {
 public:
  void Foreground(const std::optional<Rgb>& color, Line& line) { Set(color, foreground_, '3', line); }
  void Background(const std::optional<Rgb>& color, Line& line) { Set(color, background_, '4', line); }

 private:
  // `code` is the first digit of the escape: 3 for the foreground, 4 for the
  // background.
  static void Set(const std::optional<Rgb>& color, std::optional<Rgb>& current, char code, Line& line) {
    if (color == current) return;
    current = color;
    line.Add("\x1b[", 2);
    line.Add(code);
    if (color) {
      line.Add("8;2;", 4);
      line.AddNumber((*color)[0]);
      line.Add(';');
      line.AddNumber((*color)[1]);
      line.Add(';');
      line.AddNumber((*color)[2]);
    } else {
      line.Add('9');
    }
    line.Add('m');
  }
  std::optional<Rgb> foreground_;
  std::optional<Rgb> background_;
};

// Draws every `step`-th pixel of the rows `upper` and `lower` (null below
// the last row) into `line`.
void DrawLine(const std::uint8_t* upperRow, const std::uint8_t* lowerRow, std::uint32_t width, std::uint32_t step,
              const std::optional<Rgb>& background, Line& line) {
  line.Clear();
  Pen pen;
  for (std::uint32_t x = 0; x < width; x += step) {
    const std::optional<Rgb> upper = ColorOf(&upperRow[std::size_t{x} * 4]);
    const std::optional<Rgb> lower = lowerRow != nullptr ? ColorOf(&lowerRow[std::size_t{x} * 4]) : background;
    if (upper) {
      pen.Foreground(upper, line);
      pen.Background(lower, line);
      line.Add(kUpperHalf, 3);
    } else if (lower) {
      pen.Foreground(lower, line);
      pen.Background(std::nullopt, line);
      line.Add(kLowerHalf, 3);
    } else {
      pen.Background(std::nullopt, line);
      line.Add(' ');
    }
    if (width - x <= step) break;  // x + step would pass the width, or wrap
  }
  line.Add(kEndOfLine, sizeof kEndOfLine - 1);
}

}  // namespace

std::uint32_t SamplingStep(std::uint32_t width, int columns) {
  if (columns <= 0 || width <= static_cast<std::uint32_t>(columns)) return 1;
  const auto c = static_cast<std::uint32_t>(columns);
  // Every k-th column of 0 .. width-1 makes ceil(width / k) columns.
  return (width + c - 1) / c;
}

bool DrawOnTerminal(PictureRows& rows, std::uint32_t step, const std::optional<Rgb>& background, File& out) {
  const std::uint32_t width = rows.Width();
  const std::uint32_t height = rows.Height();
  // Everything the drawing needs is made before its first line is written,
  // so that nothing but a write can stop it halfway.
  const std::uint64_t columns = step == 0 ? 0 : (std::uint64_t{width} + step - 1) / step;
  const std::uint64_t lineBytes = columns * kMaxColumnBytes + sizeof kEndOfLine;
  if (step == 0 || lineBytes > std::numeric_limits<std::size_t>::max() / 2) {
    out.Close();
    return false;
  }
  Line line(static_cast<std::size_t>(lineBytes));
  std::vector<std::uint8_t> upper(std::size_t{width} * 4);
  std::vector<std::uint8_t> lower(upper.size());
  bool written = true;
  for (std::uint64_t y = 0; y < height && written; y += std::uint64_t{2} * step) {
    rows.Row(static_cast<std::uint32_t>(y), upper.data());
    const bool hasLower = y + step < height;
    if (hasLower) rows.Row(static_cast<std::uint32_t>(y + step), lower.data());
    DrawLine(upper.data(), hasLower ? lower.data() : nullptr, width, step, background, line);
    written = out.Write(line.data(), line.size());
  }
  const bool closed = out.Close();
  return written && closed;
}

std::string DrawOnTerminal(const Picture& picture, std::uint32_t step, const std::optional<Rgb>& background) {
  PictureAsRows rows(picture);
  const std::unique_ptr<File> out = File::InMemory();
  DrawOnTerminal(rows, step, background, *out);
  const auto bytes = out->MemoryBytes();
  return {bytes.begin(), bytes.end()};
}

}  // namespace kiss::preview
