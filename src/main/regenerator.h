// The run: Main decodes the command line, prepares the settings, opens the
// journal, checks the parameters and walks the steps of a run, ending the
// journal with "TERMINE OK" or "ECHOUE".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace regen {

// Exit statuses of the run (the journal's last line tells the same).
inline constexpr int kSortieOk = 0;
inline constexpr int kSortieEchec = 1;
inline constexpr int kSortieUsage = 2;
// TERMINE OK, but the movement file does not carry every value as it was: a
// value carried changed (journal lines "Valeur changée"), or tables that got
// no record because OvTblMvt.Des was not found.
inline constexpr int kSortieChangee = 3;
// The user abandoned (Ctrl-C, SIGTERM): the shell's status of an interrupt.
inline constexpr int kSortieAbandon = 130;

// One run with the command line as one text; returns the exit status. A
// password given apart from the command line replaces its `pwd`.
int Main(std::string_view ligneCommande, std::optional<std::string> motDePasse = std::nullopt);

// The process entry: --help or -h anywhere, --version, otherwise Main of the
// arguments joined by blanks (quoted where their values need it). The
// password comes from `pwd` (hidden from ps once read), from standard input
// with "pwd=-", or from REGENERATOR_PWD when `pwd` is absent.
int mainProgramme(int argc, char** argv);

}  // namespace regen
