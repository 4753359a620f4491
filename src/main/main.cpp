// Entry point of regenerator: hands the command line to Main.
#include "main/regenerator.h"

int main(int argc, char** argv) { return regen::mainProgramme(argc, argv); }
