// mkdoll: makes a KiSS doll (palette, cells, configuration, preview) from
// drawing layers.
#include "common/program_main.h"
#include "mkdoll/mkdoll.h"

int main(int argc, char** argv) { return kiss::RunProgramMain("mkdoll", argc, argv, kiss::mkdoll::Main); }
