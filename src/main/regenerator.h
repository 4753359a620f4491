// The run: Main decodes the command line, prepares the settings, opens the
// journal, checks the parameters and walks the steps of a run, ending the
// journal with "TERMINE OK" or "ECHOUE".
#pragma once

#include <string_view>

namespace regen {

// Exit statuses of the run (the journal's last line tells the same).
inline constexpr int kSortieOk = 0;
inline constexpr int kSortieEchec = 1;
inline constexpr int kSortieUsage = 2;

// One run with the command line as one text; returns the exit status.
int Main(std::string_view ligneCommande);

// The process entry: --help, -h and --version, otherwise Main of the
// arguments joined by blanks (quoted where they hold blanks).
int mainProgramme(int argc, char** argv);

}  // namespace regen
