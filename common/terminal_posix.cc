/*
 * Takes the width from the terminal driver's window size.
 */
#include "common/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace kiss {

int StandardOutputTerminalColumns() {
  if (!::isatty(STDOUT_FILENO)) return 0;
  winsize size{};
  // The call can succeed yet report zero columns.
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

}  // namespace kiss
