// How a run ends on the console control events that end programs: Ctrl-C,
// Ctrl-Break and the console closing remove the run's hidden files first;
// Ctrl-C and Ctrl-Break then end the program as the system's own handler
// does, and the other events are left to that handler.
#include <windows.h>

#include "common/host_file.h"
#include "common/program_main.h"

namespace kiss {
namespace {

BOOL WINAPI RemoveHiddenFilesAndEnd(DWORD event) {
  RemoveHiddenFilesNow();
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) ::ExitProcess(STATUS_CONTROL_C_EXIT);
  return FALSE;
}

}  // namespace

// A program started with Ctrl-C ignored is not called for it at all.
void HandleEndingSignals() { ::SetConsoleCtrlHandler(RemoveHiddenFilesAndEnd, TRUE); }

}  // namespace kiss
