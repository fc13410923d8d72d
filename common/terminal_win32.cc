/*
 * Measures the console's visible window, not its screen buffer.
 */
#include <windows.h>

#include "common/terminal.h"

namespace kiss {

int StandardOutputTerminalColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &info)) return 0;
  // Both edges are inclusive: 0 to 79 gives 80.
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? columns : 80;
}

}  // namespace kiss
