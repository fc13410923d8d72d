#include "common/program_main.h"

#include <vector>

#include "common/console.h"

namespace kiss {

int RunProgramMain(const char* programName, int argc, char** argv, ProgramEntry entry) {
  (void)programName;
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const int status = entry(args);
  FlushOutput();
  return status;
}

}  // namespace kiss
