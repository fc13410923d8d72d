// zarn: converts a 16- or 256-colour BMP picture into a KiSS cell file.
#include <string_view>
#include <vector>

#include "cellconv/conversion.h"
#include "common/console.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const int status = kiss::cellconv::RunProgram(args);
  kiss::FlushOutput();
  return status;
}
