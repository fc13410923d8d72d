#include "preview/terminal_drawing.h"

#include <optional>

#include "common/console.h"

namespace kiss::preview {
namespace {

constexpr char kUpperHalf[] = "\xE2\x96\x80";  // U+2580
constexpr char kLowerHalf[] = "\xE2\x96\x84";  // U+2584
constexpr char kEndOfLine[] = "\x1b[0m\n";

// A pixel's colour, or nothing when it is transparent; below the last row,
// `beyond`.
std::optional<Rgb> PixelAt(const Picture& picture, std::uint32_t x, std::uint32_t y, const std::optional<Rgb>& beyond) {
  if (y >= picture.height) return beyond;
  const std::uint8_t* pixel = &picture.pixels[(std::size_t{y} * picture.width + x) * picture.channels];
  if (picture.channels == 4 && pixel[3] == 0) return std::nullopt;
  return Rgb{pixel[0], pixel[1], pixel[2]};
}

// The colours in effect, to give an escape only where one changes.
class Pen {
 public:
  void Foreground(const std::optional<Rgb>& color, std::string& out) { Set(color, foreground_, 38, out); }
  void Background(const std::optional<Rgb>& color, std::string& out) { Set(color, background_, 48, out); }

 private:
  static void Set(const std::optional<Rgb>& color, std::optional<Rgb>& current, int code, std::string& out) {
    if (color == current) return;
    current = color;
    if (color) {
      out += Format("\x1b[%d;2;%u;%u;%um", code, (*color)[0], (*color)[1], (*color)[2]);
    } else {
      out += Format("\x1b[%dm", code + 1);
    }
  }
  std::optional<Rgb> foreground_;
  std::optional<Rgb> background_;
};

}  // namespace

std::uint32_t SamplingStep(std::uint32_t width, int columns) {
  if (columns <= 0 || width <= static_cast<std::uint32_t>(columns)) return 1;
  const auto c = static_cast<std::uint32_t>(columns);
  // Every k-th column of 0 .. width-1 makes ceil(width / k) columns.
  return (width + c - 1) / c;
}

std::string DrawOnTerminal(const Picture& picture, std::uint32_t step, const std::optional<Rgb>& background) {
  std::string out;
  for (std::uint32_t y = 0; y < picture.height; y += 2 * step) {
    Pen pen;
    for (std::uint32_t x = 0; x < picture.width; x += step) {
      const std::optional<Rgb> upper = PixelAt(picture, x, y, background);
      const std::optional<Rgb> lower = PixelAt(picture, x, y + step, background);
      if (upper) {
        pen.Foreground(upper, out);
        pen.Background(lower, out);
        out += kUpperHalf;
      } else if (lower) {
        pen.Foreground(lower, out);
        pen.Background(std::nullopt, out);
        out += kLowerHalf;
      } else {
        pen.Background(std::nullopt, out);
        out += ' ';
      }
    }
    out += kEndOfLine;
  }
  return out;
}

}  // namespace kiss::preview
