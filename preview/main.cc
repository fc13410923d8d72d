// celtopng: draws KiSS cells through their palettes into a PNG file or onto
// the terminal.
#include "common/program_main.h"
#include "preview/celtopng.h"

int main(int argc, char** argv) { return kiss::RunProgramMain("celtopng", argc, argv, kiss::preview::Main); }
