// tesh: reports on the cell and palette files that match a wildcard pattern.
#include <string>
#include <vector>

#include "common/program_main.h"
#include "inspect/inspector.h"

int main(int argc, char** argv) {
  return kiss::RunProgramMain("tesh", argc, argv, [](std::span<const std::string_view> args) {
    return kiss::inspect::RunInspector(std::vector<std::string>(args.begin(), args.end()));
  });
}
