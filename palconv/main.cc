// quim: writes the colour tables of up to 10 BMP pictures as one palette file.
#include "common/program_main.h"
#include "palconv/dialogue.h"

int main(int argc, char** argv) { return kiss::RunProgramMain("quim", argc, argv, kiss::palconv::Main); }
