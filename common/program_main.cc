#include "common/program_main.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "common/console.h"
#include "common/dir_search.h"

namespace kiss {
namespace {

// Names the program in the lines written to standard error, the one channel
// left when standard output or memory has failed.
const char* reportingName = "kiss";

// Memory set aside at the start and given back when an allocation fails,
// so that the exception that reports the failure can itself be made: with
// the heap used up, throwing std::bad_alloc would otherwise end in
// std::terminate.
constexpr std::size_t kReserveBytes = std::size_t{64} << 10;
void* reserve = nullptr;

void GiveBackReserve() {
  std::free(reserve);
  reserve = nullptr;
  std::set_new_handler(nullptr);
  throw std::bad_alloc();
}

void ReportOutputFailure(int error) {
  std::fprintf(stderr, "%s: standard output: %s\n", reportingName, std::strerror(error));
}

}  // namespace

int RunProgramMain(const char* programName, int argc, char** argv, ProgramEntry entry) {
  reportingName = programName;
  HandleEndingSignals();
  // A write past the file-size limit then fails with EFBIG, as a full disk
  // fails, and the program's own error paths report it and clean up.
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  SetOutputFailureHandler(ReportOutputFailure);
  // Without even the reserve there is no memory to run in.
  reserve = std::malloc(kReserveBytes);
  if (reserve == nullptr) {
    std::fprintf(stderr, "%s: out of memory\n", programName);
    return kExitFailure;
  }
  std::set_new_handler(GiveBackReserve);
  int status = kExitFailure;
  const KeptDirectoryListings listings;
  try {
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    status = entry(args);
  } catch (const std::bad_alloc&) {
    // Unwinding has run every destructor: half-written replacements are
    // gone, and what was printed so far is still in the stream's buffer.
    FlushOutput();
    std::fprintf(stderr, "%s: out of memory\n", programName);
    return kExitFailure;
  }
  if (!FlushOutput() || OutputFailed()) return kExitFailure;
  return status;
}

}  // namespace kiss
