#include "mvt/fichier_mvt.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "mvt/acces_bloque.h"
#include "support/erreurs.h"
#include "support/reglages.h"
#include "support/run_error.h"

namespace regen {

// Read again only when the settings file changes: a run appends a record per
// row.
bool fichierMvtSynchrone() {
  struct Lu {
    std::string fichier;
    std::filesystem::file_time_type date{};
    bool valeur = false;
  };
  static Lu lu;
  const std::string& fichier = reglages().fichierIni;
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

void ajouteEnregistrementMvt(files::LockedFile& fichier, std::string_view enregistrement) {
  const std::int64_t fin = fichier.size();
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
}

}  // namespace regen
