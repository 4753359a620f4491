// The movement file as the writers of an installation share it: every record
// is appended under an exclusive lock held for that record alone; a record
// that a killed writer left cut short is removed by the next append. Owned by
// the movement module.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/verrou.h"

namespace regen {

// Busy openings are retried this many times, this long apart, in one call.
inline constexpr int kEssaisVerrouMvt = 50;
inline constexpr std::chrono::milliseconds kPauseVerrouMvt{100};

// Opens and locks the file (created when missing). A file locked by another
// writer is retried; once the retries are used up, or on any other failure,
// the user is asked Retry/Cancel (demandeReessai). Retry opens again without
// restoring the retries; Cancel raises the error of the opening through
// errCourante (70 for a locked file).
files::LockedFile ouvreFichierMvt(std::string_view chemin);

// Key of section "DATABASE" of the settings: 1 puts every record on the disk
// before it is counted written (and so before its MVTS_OVAN row), so that
// after a power cut the file never lacks a movement of the table. 0, the
// default, leaves that to the system: a crash of the program loses nothing,
// a power cut may lose the last records.
inline constexpr std::string_view kCleSynchroneMvt = "Fichier mouvements synchrone";
// The value of that key in the settings of the run.
bool fichierMvtSynchrone();

// The most bytes a record cut short by a killed writer may leave: a kill cuts
// one write (a record, or a chunk of `lot`), and only its last record is
// left incomplete. A record running past the end of the file by more than
// any row's record is damage.
inline constexpr std::int64_t kOctetsCoupureMax = std::int64_t{64} * 1024 * 1024;

// Appends the record at the end of the locked file with one write, synced
// when the settings ask for it; when the write falls short, the file is cut
// back to its former length and an error is raised (61 disk full, 57
// otherwise). A write of several pages that a SIGKILL stopped leaves a record
// cut short at the end of the file, which would spoil every record appended
// after it: before appending, the bytes that appeared since this process's
// last append are read (the whole file at the first append), and a record
// they end inside is removed and told in the journal, provided that it is
// the start of one record and no more (no whole record follows it). Any
// other damage — a record that does not read, or one running past the end
// over whole records — raises 61441 naming the file and the offset of that
// record, and nothing is written or removed: the readers of the file would
// stop there and never see what follows.
void ajouteEnregistrementMvt(files::LockedFile& fichier, std::string_view enregistrement);

// A record cut short that was removed from the end of a movement file.
struct CoupureMvt {
  std::string chemin;
  std::uint64_t debut = 0;   // offset of its first byte
  std::uint64_t octets = 0;  // bytes removed
};

// The cut records removed since the process began, in order.
const std::vector<CoupureMvt>& coupuresMvt();

}  // namespace regen
