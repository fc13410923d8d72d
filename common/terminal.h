// What the host says about the terminal standard output goes to.
#ifndef KISS_COMMON_TERMINAL_H_
#define KISS_COMMON_TERMINAL_H_

namespace kiss {

// Returns the width in columns of the terminal that standard output is, or 0
// when standard output is not a terminal. A terminal that does not tell its
// width counts as 80 columns wide.
int StandardOutputTerminalColumns();

}  // namespace kiss

#endif  // KISS_COMMON_TERMINAL_H_
