#include "mvt/fichier_mvt.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <istream>
#include <optional>
#include <streambuf>
#include <string>
#include <thread>

#include "mvt/acces_bloque.h"
#include "mvt/format_mvt.h"
#include "mvt/lecture_mvt.h"
#include "support/erreurs.h"
#include "support/fic_seq.h"
#include "support/reglages.h"
#include "support/run_error.h"

namespace regen {

// Read again only when the settings file changes, whose date is looked at
// once a second at most: a run appends a record per row.
bool fichierMvtSynchrone() {
  struct Lu {
    std::string fichier;
    std::filesystem::file_time_type date{};
    bool valeur = false;
    std::optional<std::chrono::steady_clock::time_point> vu;
  };
  static Lu lu;
  const std::string& fichier = reglages().fichierIni;
  const auto instant = std::chrono::steady_clock::now();
  if (lu.vu && fichier == lu.fichier && instant - *lu.vu < std::chrono::seconds(1)) {
    return lu.valeur;
  }
  lu.vu = instant;
  std::error_code ec;
  const auto date = fichier.empty() ? std::filesystem::file_time_type{}
                                    : std::filesystem::last_write_time(fichier, ec);
  if (fichier != lu.fichier || date != lu.date || fichier.empty()) {
    lu.valeur = !fichier.empty() && getProfilEntier("DATABASE", kCleSynchroneMvt, 0, fichier) != 0;
    lu.fichier = fichier;
    lu.date = std::filesystem::last_write_time(fichier, ec);
  }
  return lu.valeur;
}

files::LockedFile ouvreFichierMvt(std::string_view chemin) {
  files::LockedFile fichier;
  int essais = 0;
  bool ouvert = false;
  bool annule = false;
  files::LockOutcome issue = files::LockOutcome::Failed;
  while (!ouvert && !annule) {
    issue = fichier.open(chemin);
    if (issue == files::LockOutcome::Locked) {
      ouvert = true;
    } else if (issue == files::LockOutcome::Busy && essais < kEssaisVerrouMvt) {
      ++essais;
      std::this_thread::sleep_for(kPauseVerrouMvt);
    } else {
      annule = !demandeReessai(chemin);
    }
  }
  if (annule) {
    errVide(errCourante);
    errCourante.numero = numeroErreurOuverture(issue, fichier.lastError());
    errCourante.source = "mvtOuvreFichier";
    errCourante.description = texteErreurOuverture(chemin, issue, fichier.lastError());
    errPropage(action::kLeve);
  }
  return fichier;
}

namespace {

struct EtatFichierMvt {
  // Where this process's last append ended, in the file it went to: the
  // records before it are known whole.
  std::string chemin;
  std::int64_t finVerifiee = -1;
  // The last bytes of that append: a file emptied and written again since
  // no longer has them there, and is read from its start.
  std::string derniersOctets;
  std::vector<CoupureMvt> coupures;
};

constexpr std::size_t kOctetsTemoins = 64;

EtatFichierMvt& etat() {
  static EtatFichierMvt e;
  return e;
}

// Reads the file through its locked descriptor, a block at a time.
class LectureVerrouillee : public std::streambuf {
 public:
  LectureVerrouillee(files::LockedFile& fichier, std::int64_t depuis)
      : fichier_(fichier), position_(depuis) {}

 protected:
  int_type underflow() override {
    if (gptr() == egptr()) {
      if (!fichier_.readAt(position_, kBloc, bloc_)) return traits_type::eof();
      position_ += static_cast<std::int64_t>(bloc_.size());
      setg(bloc_.data(), bloc_.data(), bloc_.data() + bloc_.size());
    }
    return gptr() == egptr() ? traits_type::eof() : traits_type::to_int_type(*gptr());
  }

 private:
  static constexpr std::size_t kBloc = std::size_t{64} * 1024;
  files::LockedFile& fichier_;
  std::int64_t position_;
  std::string bloc_;
};

// Reads records from memory, for the search of whole records inside the
// bytes of a record that runs past the end of the file.
class LectureMemoire : public std::streambuf {
 public:
  LectureMemoire(char* debut, char* fin) { setg(debut, debut, fin); }
};

// Why the bytes of a record that runs past the end of the file are not the
// start of one record cut by a write: whole records start further in (a
// damaged record followed by others), or the search for them would read the
// bytes over and over, and nothing could be proved. Empty when they are a
// cut record.
std::string pasUneCoupure(std::string& queue) {
  const std::size_t budget = 16 * queue.size() + (std::size_t{1} << 20);
  std::size_t lus = 0;
  for (std::size_t i = 1; i + formatmvt::kTailleMinimale <= queue.size(); ++i) {
    if (queue[i] != formatmvt::kGenre ||
        static_cast<std::uint8_t>(queue[i + 1]) != formatmvt::kVersion) {
      continue;
    }
    LectureMemoire memoire(queue.data() + i, queue.data() + queue.size());
    std::istream in(&memoire);
    LecteurMvt lecteur(in);
    try {
      if (lecteur.suivant()) {
        return "l'enregistrement dépasse la fin du fichier, mais des enregistrements entiers le "
               "suivent";
      }
    } catch (const RunError&) {  // not a record there
    }
    lus += static_cast<std::size_t>(lecteur.position());
    if (lus > budget) {
      return "l'enregistrement dépasse la fin du fichier, et ses octets ne se laissent pas lire "
             "comme un seul enregistrement";
    }
  }
  return {};
}

// What the file holds from `depuis` (a record's start) to its end: whole
// records, whole records then the start of one the file ends inside, or a
// record that cannot be read.
struct Examen {
  enum class Issue { Entier, Coupe, Endommage } issue = Issue::Entier;
  std::int64_t debut = 0;  // of the record cut short or damaged
  std::string raison;
};

Examen examine(files::LockedFile& fichier, std::int64_t depuis, std::int64_t fin) {
  LectureVerrouillee lecture(fichier, depuis);
  std::istream in(&lecture);
  LecteurMvt lecteur(in, static_cast<std::uint64_t>(depuis));
  Examen examen;
  examen.debut = depuis;
  try {
    while (lecteur.suivant()) examen.debut = static_cast<std::int64_t>(lecteur.position());
    return examen;
  } catch (const RunError& e) {
    if (e.numero() != errnum::kFinDeFichier && e.numero() != errnum::kMessage) throw;
    examen.issue =
        e.numero() == errnum::kFinDeFichier ? Examen::Issue::Coupe : Examen::Issue::Endommage;
    examen.raison = e.description();
  }
  if (examen.issue == Examen::Issue::Endommage) return examen;
  // A write stopped by a kill leaves the start of one record: bytes longer
  // than any write, or holding whole records, are damage further back.
  const std::int64_t queue = fin - examen.debut;
  if (queue > kOctetsCoupureMax) {
    examen.issue = Examen::Issue::Endommage;
    examen.raison = "l'enregistrement dépasse la fin du fichier de " + std::to_string(queue) +
                    " octets, plus qu'une écriture";
    return examen;
  }
  std::string octets;
  if (!fichier.readAt(examen.debut, static_cast<std::size_t>(queue), octets) ||
      static_cast<std::int64_t>(octets.size()) != queue) {
    raiseError(errnum::kErreurAcces,
               "Lecture impossible de " + fichier.path() + " à l'octet " +
                   std::to_string(examen.debut) + " (" + std::strerror(fichier.lastError()) + ")",
               "mvtEcritFichier");
  }
  examen.raison = pasUneCoupure(octets);
  if (!examen.raison.empty()) examen.issue = Examen::Issue::Endommage;
  return examen;
}

[[noreturn]] void refuseFichierEndommage(const std::string& chemin, const Examen& examen) {
  const std::string debut = std::to_string(examen.debut);
  raiseError(errnum::kMessage,
             "Fichier des mouvements " + chemin + " endommagé à l'enregistrement de l'octet " +
                 debut + " : rien n'y est ajouté ni retiré (" + examen.raison +
                 ").\r\nPour le voir : lecteur_mvt --depuis " + debut + " " + chemin,
             "mvtEcritFichier");
}

// Removes a record cut short by a writer that was killed, from the bytes
// appended since this process last checked; answers the file's end after it.
// Refuses to append after a record that cannot be read: the readers of the
// file would stop there and never see what follows.
std::int64_t retireCoupure(files::LockedFile& fichier, std::int64_t fin) {
  EtatFichierMvt& e = etat();
  // Nothing appended since this process's last append, the common case of a
  // run: no read. A file emptied and written again to that very length is
  // the one case this misses.
  if (e.chemin == fichier.path() && e.finVerifiee == fin) return fin;
  std::string temoins;
  const auto nbTemoins = static_cast<std::int64_t>(e.derniersOctets.size());
  const bool connu = e.chemin == fichier.path() && e.finVerifiee >= nbTemoins &&
                     e.finVerifiee <= fin &&
                     fichier.readAt(e.finVerifiee - nbTemoins, e.derniersOctets.size(), temoins) &&
                     temoins == e.derniersOctets;
  const Examen examen = examine(fichier, connu ? e.finVerifiee : 0, fin);
  if (examen.issue == Examen::Issue::Entier) return fin;
  if (examen.issue == Examen::Issue::Endommage) refuseFichierEndommage(fichier.path(), examen);
  const std::int64_t coupure = examen.debut;
  if (!fichier.truncate(coupure)) {
    raiseError(errnum::kErreurES,
               "Enregistrement incomplet à la fin de " + fichier.path() + " (octet " +
                   std::to_string(coupure) + ") impossible à retirer (" +
                   std::strerror(fichier.lastError()) + ")",
               "mvtEcritFichier");
  }
  CoupureMvt c{fichier.path(), static_cast<std::uint64_t>(coupure),
               static_cast<std::uint64_t>(fin - coupure)};
  if (journal) {
    journal->add("Enregistrement incomplet retiré de la fin de " + c.chemin + " : " +
                 std::to_string(c.octets) + " octet(s) à partir de l'octet " +
                 std::to_string(c.debut) + " (écriture interrompue)");
  }
  e.coupures.push_back(std::move(c));
  return coupure;
}

}  // namespace

const std::vector<CoupureMvt>& coupuresMvt() { return etat().coupures; }

void ajouteEnregistrementMvt(files::LockedFile& fichier, std::string_view enregistrement) {
  std::int64_t fin = fichier.size();
  if (fin >= 0) fin = retireCoupure(fichier, fin);
  std::size_t ecrits = 0;
  const bool ok = fin >= 0 && fichier.writeAt(enregistrement, fin, ecrits) &&
                  (!fichierMvtSynchrone() || fichier.sync());
  if (!ok) {
    const int erreur = fichier.lastError();
    std::string description =
        "Écriture impossible dans " + fichier.path() + " (" + std::strerror(erreur) + ")";
    if (ecrits > 0 && !fichier.truncate(fin)) {
      description += "\r\nL'enregistrement partiel n'a pas pu être retiré";
    }
    raiseError(erreur == ENOSPC || erreur == EDQUOT ? errnum::kDisquePlein : errnum::kErreurES,
               description, "mvtEcritFichier");
  }
  EtatFichierMvt& e = etat();
  e.chemin = fichier.path();
  e.finVerifiee = fin + static_cast<std::int64_t>(enregistrement.size());
  e.derniersOctets = enregistrement.substr(enregistrement.size() -
                                           std::min(enregistrement.size(), kOctetsTemoins));
}

}  // namespace regen
