// quim: writes the colour tables of up to 10 BMP pictures as one palette file.
#include <string_view>
#include <vector>

#include "common/console.h"
#include "palconv/dialogue.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const int status = kiss::palconv::RunPaletteConverter(args);
  kiss::FlushOutput();
  return status;
}
