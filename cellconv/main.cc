// zarn: converts a 16- or 256-colour BMP picture into a KiSS cell file.
#include "cellconv/conversion.h"
#include "common/program_main.h"

int main(int argc, char** argv) { return kiss::RunProgramMain("zarn", argc, argv, kiss::cellconv::Main); }
