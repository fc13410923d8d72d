// The one entry shape of every program in the suite: main() hands its
// arguments to RunProgramMain with the program's own entry, which does the
// work and returns the exit status.
#ifndef KISS_COMMON_PROGRAM_MAIN_H_
#define KISS_COMMON_PROGRAM_MAIN_H_

#include <span>
#include <string_view>

namespace kiss {

// The status of every run that does not succeed: the value -1 as an exit
// status.
inline constexpr int kExitFailure = 255;

// A program's entry: the arguments after the program name; returns the exit
// status.
using ProgramEntry = int (*)(std::span<const std::string_view> args);

// Runs `entry` over argv[1..argc-1], makes standard output visible, and
// returns the status for main() to return. `programName` is the name the
// program reports itself by in the few messages that are not its own.
int RunProgramMain(const char* programName, int argc, char** argv, ProgramEntry entry);

// Makes the signals (on Windows, the console control events) that end a
// program remove the run's hidden files first (RemoveHiddenFilesNow) and
// then end it as they would have; a signal the program was started to
// ignore stays ignored. RunProgramMain calls it first.
void HandleEndingSignals();

}  // namespace kiss

#endif  // KISS_COMMON_PROGRAM_MAIN_H_
