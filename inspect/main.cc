// tesh: reports on the cell and palette files that match a wildcard pattern.
#include "common/program_main.h"
#include "inspect/inspector.h"

int main(int argc, char** argv) { return kiss::RunProgramMain("tesh", argc, argv, kiss::inspect::Main); }
