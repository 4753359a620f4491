// The identifier files of a module's parameter folder (module idt): "Idt.Prm",
// the range of row identifiers of this server, read by the add-movement
// generation, and "IdtT.Prm", the counter file shared by every program of the
// installation, whose header is checked here under its exclusive lock
// (format_compteurs.h). Process-wide state, set by idtInit each time a
// module's parameter folder becomes current.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/verrou.h"

namespace regen {

inline constexpr std::string_view kFichierPlage = "Idt.Prm";
inline constexpr std::string_view kFichierCompteurs = "IdtT.Prm";
inline constexpr double kIdtMinDefaut = 1;
inline constexpr double kIdtMaxDefaut = 9999999999.0;

// The counter file is retried this long, in steps of kPauseVerrouIdt, before
// the user is asked.
inline constexpr std::chrono::milliseconds kAttenteVerrouIdt{2000};
inline constexpr std::chrono::milliseconds kPauseVerrouIdt{100};

struct EtatIdt {
  double idtMin = kIdtMinDefaut;
  double idtMax = kIdtMaxDefaut;
  std::string chemin;           // the counter file, absolute; "" before idtInit
  std::int32_t posPremier = 0;  // one-based position of the first counter record, 0 unknown
  files::LockedFile fichier;    // open between idtOuvre and idtFerme
  bool lectureSeule = false;    // a trial: the counter file is checked, never created or written
};

const EtatIdt& etatIdt();

// Resets the state, reads the range of `repertoire`, sets the counter file's
// path and checks its version (idtVerifVersion).
void idtInit(std::string_view repertoire);

// The range of "Idt.Prm" of the folder: its first two lines as numbers, a
// line that is missing, not a number or 0 giving 1 and 9,999,999,999.
void idtLitPlage(std::string_view repertoire, double& idtMin, double& idtMax);

// Opens the counter file for reading and writing (created when missing)
// under its exclusive lock. A locked file is retried every 100 ms for 2 s,
// then the user is asked Retry/Cancel: Retry waits 2 s more, Cancel raises
// error 1. A missing folder raises at once. True when open.
bool idtOuvre();

// Opens the counter file, writes the version into an empty file or checks
// it (error 1 "Version <v> différent de 1 sur <path>"), and closes it. In
// read-only mode a missing or empty file is left as it is, since the run
// that would write it writes nothing.
void idtVerifVersion();

// Read-only mode, for a trial that must leave the counter file as it found it.
void idtLectureSeule(bool lectureSeule);

// Closes the counter file when it is open.
void idtFerme();

}  // namespace regen
