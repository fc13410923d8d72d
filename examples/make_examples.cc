// Draws the example doll of the suite and writes it as BMP pictures.
//
// Usage: make_examples OUTPUT_DIRECTORY
//        make_examples --layers OUTPUT_DIRECTORY
//
// The doll is four 16-colour pictures of one canvas size and one colour table,
// meant to become one palette and four cells:
//   body.bmp   the doll itself (skin, hair, face, underwear, shoes)
//   shirt.bmp  a short-sleeved shirt
//   skirt.bmp  a pleated skirt
//   hat.bmp    a straw hat, stored with the 12-byte OS/2 info header
// and one 256-colour picture with a colour table of its own:
//   ribbon.bmp a wavy ribbon in a colour gradient
//
// Every picture is filled with its background index first, so the bottom-left
// pixel (the first one stored) holds the background: index 3 in the 16-colour
// pictures and index 250 in the ribbon. The palette converter's background
// test therefore reports /C3 and /C250, and neither index is 0, so the
// exchange with index 0 really happens in the palettes and cells. Each garment
// is drawn where it sits on the body, so the boxes that the cell converter
// crops also tell where the clothes go.
//
// All shapes are drawn here in code; the files are written with the BMP
// builder (kiss_bmp_builder), the one BMP writer of the project.
//
// With --layers the doll is written instead as an artist's drawing layers
// for mkdoll: body.png, shirt.png, skirt.png and hat.png, RGBA pictures of the
// same canvas whose background is transparent, with a faint halo (alpha
// 90, below one half) around each shape that no cell keeps.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/host_file.h"
#include "preview/png_writer.h"
#include "tests/support/bmp_builder.h"

namespace {

using kiss::testing::BmpPicture;
using kiss::testing::Rgb;

constexpr int kDollWidth = 80;
constexpr int kDollHeight = 128;
constexpr std::uint8_t kDollBackground = 3;

constexpr int kRibbonWidth = 96;
constexpr int kRibbonHeight = 40;
constexpr std::uint8_t kRibbonBackground = 250;

// Colour indexes of the doll's palette.
enum DollColor : std::uint8_t {
  kOutline = 0,
  kSkin = 1,
  kHair = 2,
  kSky = kDollBackground,
  kWhite = 4,
  kShirtRed = 5,
  kShirtDark = 6,
  kSkirtBlue = 7,
  kSkirtDark = 8,
  kStraw = 9,
  kStrawDark = 10,
  kBand = 11,
  kCheek = 12,
  kEyes = 13,
  kShoe = 14,
  kSkinShade = 15,
};

// The doll's colour table, indexed by DollColor, as {red, green, blue}.
const std::vector<Rgb> kDollPalette = {
    {0x30, 0x20, 0x28},  // outline
    {0xF8, 0xD8, 0xC0},  // skin
    {0x80, 0x48, 0x20},  // hair
    {0xA8, 0xD8, 0xF0},  // sky: the background
    {0xFF, 0xFF, 0xFF},  // white
    {0xE0, 0x30, 0x38},  // shirt
    {0xA0, 0x18, 0x20},  // shirt, shaded
    {0x38, 0x58, 0xC8},  // skirt
    {0x20, 0x30, 0x80},  // skirt, pleats
    {0xF0, 0xD8, 0x70},  // straw
    {0xC0, 0xA0, 0x40},  // straw, shaded
    {0x40, 0xA0, 0x50},  // hat band
    {0xF8, 0xA0, 0xA8},  // cheeks
    {0x20, 0x30, 0x60},  // eyes
    {0x58, 0x30, 0x18},  // shoes
    {0xE0, 0xB8, 0xA0},  // skin, shaded
};

// A picture being drawn: one colour index per pixel, top row first, the layout
// the BMP builder takes. Drawing outside the canvas is clipped.
class Canvas {
 public:
  Canvas(int width, int height, std::uint8_t background)
      : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, background) {}

  void Set(int x, int y, std::uint8_t color) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<std::size_t>(y) * width_ + x] = color;
  }

  // Fills the rectangle with corners (x0, y0) and (x1, y1), both inclusive.
  void Rect(int x0, int y0, int x1, int y1, std::uint8_t color) {
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) Set(x, y, color);
    }
  }

  // Fills the ellipse around (cx, cy) with radii rx and ry.
  void Ellipse(double cx, double cy, double rx, double ry, std::uint8_t color) {
    for (int y = static_cast<int>(cy - ry); y <= static_cast<int>(cy + ry) + 1; ++y) {
      for (int x = static_cast<int>(cx - rx); x <= static_cast<int>(cx + rx) + 1; ++x) {
        const double dx = (x - cx) / rx;
        const double dy = (y - cy) / ry;
        if (dx * dx + dy * dy <= 1.0) Set(x, y, color);
      }
    }
  }

  // An ellipse with an outline one pixel wide.
  void OutlinedEllipse(double cx, double cy, double rx, double ry, std::uint8_t color) {
    Ellipse(cx, cy, rx + 1, ry + 1, kOutline);
    Ellipse(cx, cy, rx, ry, color);
  }

  // A rectangle with an outline one pixel wide around it.
  void OutlinedRect(int x0, int y0, int x1, int y1, std::uint8_t color) {
    Rect(x0 - 1, y0 - 1, x1 + 1, y1 + 1, kOutline);
    Rect(x0, y0, x1, y1, color);
  }

  // Fills the trapezoid whose top edge runs from top_x0 to top_x1 on row y0
  // and whose bottom edge runs from bottom_x0 to bottom_x1 on row y1.
  void Trapezoid(int y0, int y1, double top_x0, double top_x1, double bottom_x0, double bottom_x1, std::uint8_t color) {
    for (int y = y0; y <= y1; ++y) {
      const double t = y1 == y0 ? 0.0 : double(y - y0) / (y1 - y0);
      const int x0 = static_cast<int>(std::lround(top_x0 + t * (bottom_x0 - top_x0)));
      const int x1 = static_cast<int>(std::lround(top_x1 + t * (bottom_x1 - top_x1)));
      for (int x = x0; x <= x1; ++x) Set(x, y, color);
    }
  }

  const std::vector<std::uint8_t>& pixels() const { return pixels_; }

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> pixels_;
};

// The doll's proportions, shared by the body and the clothes so that every
// garment lies where the body is.
constexpr double kHeadX = 40.0, kHeadY = 22.0;
constexpr int kTorsoTop = 38, kWaist = 66, kHips = 78;
constexpr int kLegBottom = 118;

Canvas DrawBody() {
  Canvas c(kDollWidth, kDollHeight, kDollBackground);
  // Hair behind the head, falling to the shoulders.
  c.OutlinedEllipse(kHeadX, kHeadY + 2, 15, 17, kHair);
  // Arms, hanging slightly away from the torso.
  c.Trapezoid(kTorsoTop + 1, 84, 19, 25, 13, 19, kOutline);
  c.Trapezoid(kTorsoTop + 2, 83, 20, 24, 14, 18, kSkin);
  c.Trapezoid(kTorsoTop + 1, 84, 55, 61, 61, 67, kOutline);
  c.Trapezoid(kTorsoTop + 2, 83, 56, 60, 62, 66, kSkin);
  c.OutlinedEllipse(16, 86, 3, 3, kSkin);  // hands
  c.OutlinedEllipse(64, 86, 3, 3, kSkin);
  // Legs and shoes.
  c.OutlinedRect(31, kHips - 4, 38, kLegBottom, kSkin);
  c.OutlinedRect(42, kHips - 4, 49, kLegBottom, kSkin);
  c.Rect(37, kHips, 38, kLegBottom, kSkinShade);
  c.Rect(48, kHips, 49, kLegBottom, kSkinShade);
  c.OutlinedEllipse(33, kLegBottom + 4, 6, 3, kShoe);
  c.OutlinedEllipse(47, kLegBottom + 4, 6, 3, kShoe);
  // Torso, with a little waist, and the underwear.
  c.Trapezoid(kTorsoTop - 1, kHips + 1, 25, 55, 28, 52, kOutline);
  c.Trapezoid(kTorsoTop, kHips, 26, 54, 29, 51, kSkin);
  c.Trapezoid(kWaist + 4, kHips, 29, 51, 29, 51, kWhite);
  // Neck and head.
  c.OutlinedRect(37, 34, 43, kTorsoTop + 2, kSkin);
  c.OutlinedEllipse(kHeadX, kHeadY, 11, 13, kSkin);
  // Fringe, eyes, cheeks and mouth.
  c.Ellipse(kHeadX, kHeadY - 10, 11, 5, kHair);
  c.Rect(34, 21, 36, 24, kEyes);
  c.Rect(44, 21, 46, 24, kEyes);
  c.Set(35, 21, kWhite);
  c.Set(45, 21, kWhite);
  c.Ellipse(32, 28, 2, 1.5, kCheek);
  c.Ellipse(48, 28, 2, 1.5, kCheek);
  c.Rect(38, 30, 42, 30, kShirtDark);
  return c;
}

Canvas DrawShirt() {
  Canvas c(kDollWidth, kDollHeight, kDollBackground);
  // Short sleeves, then the body of the shirt over them.
  c.Trapezoid(kTorsoTop - 1, 54, 18, 27, 14, 23, kOutline);
  c.Trapezoid(kTorsoTop, 53, 19, 27, 15, 22, kShirtRed);
  c.Trapezoid(kTorsoTop - 1, 54, 53, 62, 57, 66, kOutline);
  c.Trapezoid(kTorsoTop, 53, 53, 61, 58, 65, kShirtRed);
  c.Trapezoid(kTorsoTop - 2, kWaist + 3, 24, 56, 27, 53, kOutline);
  c.Trapezoid(kTorsoTop - 1, kWaist + 2, 25, 55, 28, 52, kShirtRed);
  // Collar and buttons.
  c.Trapezoid(kTorsoTop - 1, kTorsoTop + 4, 34, 46, 38, 42, kWhite);
  for (int y = kTorsoTop + 8; y < kWaist; y += 7) c.Rect(39, y, 40, y + 1, kWhite);
  // A shaded fold on each side.
  c.Rect(29, kTorsoTop + 10, 29, kWaist, kShirtDark);
  c.Rect(51, kTorsoTop + 10, 51, kWaist, kShirtDark);
  return c;
}

Canvas DrawSkirt() {
  Canvas c(kDollWidth, kDollHeight, kDollBackground);
  c.Trapezoid(kWaist - 1, 97, 27, 53, 17, 63, kOutline);
  c.Trapezoid(kWaist, 96, 28, 52, 18, 62, kSkirtBlue);
  // Waistband and pleats fanning out from it.
  c.Rect(28, kWaist, 52, kWaist + 2, kSkirtDark);
  for (int i = 0; i < 6; ++i) {
    const double top = 31.0 + i * 4.0;
    const double bottom = 22.0 + i * 7.5;
    c.Trapezoid(kWaist + 3, 96, top, top, bottom, bottom, kSkirtDark);
  }
  return c;
}

Canvas DrawHat() {
  Canvas c(kDollWidth, kDollHeight, kDollBackground);
  // The brim, the crown above it and a band between them.
  c.OutlinedEllipse(kHeadX, 15, 21, 4, kStraw);
  c.Ellipse(kHeadX, 16, 19, 2, kStrawDark);
  c.OutlinedEllipse(kHeadX, 9, 11, 6, kStraw);
  c.Rect(29, 11, 51, 13, kBand);
  c.Ellipse(52, 12, 3, 2.5, kShirtRed);  // a flower on the band
  c.Set(52, 12, kWhite);
  return c;
}

// The ribbon's colour table: a background grey at kRibbonBackground, a
// rainbow gradient in 16..239 and dark shades of it in 240..249.
std::vector<Rgb> RibbonPalette() {
  std::vector<Rgb> palette(256, Rgb{0, 0, 0});
  for (int i = 16; i < 240; ++i) {
    // Hue runs once round the colour circle over the gradient.
    const double h = (i - 16) / 224.0 * 6.0;
    const int sector = static_cast<int>(h) % 6;
    const double f = h - std::floor(h);
    const auto v = [](double x) { return static_cast<std::uint8_t>(std::lround(40 + 215 * x)); };
    const std::uint8_t hi = v(1.0), lo = v(0.0), up = v(f), down = v(1.0 - f);
    const Rgb rgb[6] = {{hi, up, lo}, {down, hi, lo}, {lo, hi, up}, {lo, down, hi}, {up, lo, hi}, {hi, lo, down}};
    palette[static_cast<std::size_t>(i)] = rgb[sector];
  }
  for (int i = 240; i < 250; ++i) {
    const std::uint8_t g = static_cast<std::uint8_t>(20 + (i - 240) * 8);
    palette[static_cast<std::size_t>(i)] = Rgb{g, g, g};
  }
  palette[kRibbonBackground] = Rgb{0xE8, 0xE8, 0xE0};
  return palette;
}

Canvas DrawRibbon() {
  Canvas c(kRibbonWidth, kRibbonHeight, kRibbonBackground);
  // A band 12 pixels thick following one period of a sine wave, coloured by
  // its column, with a dark edge above and below.
  const double kPi = 3.14159265358979323846;
  for (int x = 4; x < kRibbonWidth - 4; ++x) {
    const double middle = kRibbonHeight / 2.0 + 9.0 * std::sin((x - 4) * 2.0 * kPi / (kRibbonWidth - 8));
    const int top = static_cast<int>(std::lround(middle - 6));
    const auto gradient = static_cast<std::uint8_t>(16 + (x - 4) * 223 / (kRibbonWidth - 9));
    c.Set(x, top - 1, 240);
    for (int y = top; y < top + 12; ++y) c.Set(x, y, gradient);
    c.Set(x, top + 12, 244);
  }
  return c;
}

bool WritePicture(const std::string& directory, const std::string& name, const BmpPicture& bmp) {
  const std::string path = directory + "/" + name;
  const std::vector<std::uint8_t> bytes = kiss::testing::BuildBmp(bmp);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "make_examples: cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("%s\n", path.c_str());
  return true;
}

BmpPicture DollPicture(const Canvas& canvas) {
  BmpPicture bmp = kiss::testing::MakeBmp4(kDollWidth, kDollHeight, canvas.pixels());
  bmp.palette = kDollPalette;
  return bmp;
}

// The doll's picture `canvas` as a drawing layer: the background
// transparent, a halo of alpha 90 on the background next to the shape.
bool WriteLayer(const std::string& directory, const std::string& name, const Canvas& canvas) {
  kiss::preview::Picture picture;
  picture.width = kDollWidth;
  picture.height = kDollHeight;
  picture.channels = 4;
  const std::vector<std::uint8_t>& pixels = canvas.pixels();
  const auto shape = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < kDollWidth && y < kDollHeight &&
           pixels[static_cast<std::size_t>(y) * kDollWidth + x] != kDollBackground;
  };
  for (int y = 0; y < kDollHeight; ++y) {
    for (int x = 0; x < kDollWidth; ++x) {
      const std::uint8_t index = pixels[static_cast<std::size_t>(y) * kDollWidth + x];
      const Rgb& rgb = kDollPalette[index];
      std::uint8_t alpha = 255;
      if (index == kDollBackground) {
        alpha = shape(x - 1, y) || shape(x + 1, y) || shape(x, y - 1) || shape(x, y + 1) ? 90 : 0;
      }
      picture.pixels.insert(picture.pixels.end(), {rgb[0], rgb[1], rgb[2], alpha});
    }
  }
  const std::string path = directory + "/" + name;
  const std::unique_ptr<kiss::File> file = kiss::File::OpenHostPath(path, kiss::File::Mode::kCreate);
  if (file == nullptr || !kiss::preview::WritePng(picture, *file)) {
    std::fprintf(stderr, "make_examples: cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("%s\n", path.c_str());
  return true;
}

// The four doll pictures as drawing layers in `layers`.
bool WriteLayers(const std::string& layers) {
  bool ok = WriteLayer(layers, "body.png", DrawBody());
  ok = WriteLayer(layers, "shirt.png", DrawShirt()) && ok;
  ok = WriteLayer(layers, "skirt.png", DrawSkirt()) && ok;
  return WriteLayer(layers, "hat.png", DrawHat()) && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 3 && std::string(argv[1]) == "--layers")) {
    std::fprintf(stderr, "usage: make_examples [--layers] OUTPUT_DIRECTORY\n");
    return 2;
  }
  const std::string dir = argv[1];
  if (argc == 3 && dir == "--layers") return WriteLayers(argv[2]) ? 0 : 1;

  BmpPicture hat = DollPicture(DrawHat());
  hat.header = BmpPicture::Header::kOs2_12;

  BmpPicture ribbon = kiss::testing::MakeBmp8(kRibbonWidth, kRibbonHeight, DrawRibbon().pixels());
  ribbon.palette = RibbonPalette();

  bool ok = WritePicture(dir, "body.bmp", DollPicture(DrawBody()));
  ok = WritePicture(dir, "shirt.bmp", DollPicture(DrawShirt())) && ok;
  ok = WritePicture(dir, "skirt.bmp", DollPicture(DrawSkirt())) && ok;
  ok = WritePicture(dir, "hat.bmp", hat) && ok;
  ok = WritePicture(dir, "ribbon.bmp", ribbon) && ok;
  return ok ? 0 : 1;
}
