// tesh: reports on the cell and palette files that match a wildcard pattern.
#include <string>
#include <vector>

#include "common/console.h"
#include "inspect/inspector.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const int status = kiss::inspect::RunInspector(args);
  kiss::FlushOutput();
  return status;
}
