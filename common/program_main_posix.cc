// How a run ends on the signals that end programs: SIGINT, SIGTERM and
// SIGHUP remove the run's hidden files first, then end it by the same
// signal, as it would have ended without a handler.
#include <signal.h>

#include <iterator>

#include "common/host_file.h"
#include "common/program_main.h"

namespace kiss {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveHiddenFilesAndEnd(int signalNumber) {
  RemoveHiddenFilesNow();
  // The signal is blocked while its handler runs; raised again with the
  // default action, it ends the program as soon as the handler returns.
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

}  // namespace

void HandleEndingSignals() {
  struct sigaction action {};
  action.sa_handler = RemoveHiddenFilesAndEnd;
  sigemptyset(&action.sa_mask);
  for (const int number : kEndingSignals) sigaddset(&action.sa_mask, number);
  for (const int number : kEndingSignals) {
    struct sigaction previous {};
    sigaction(number, nullptr, &previous);
    // A signal the program was started to ignore (as under nohup) stays
    // ignored.
    if (previous.sa_handler != SIG_IGN) sigaction(number, &action, nullptr);
  }
}

}  // namespace kiss
