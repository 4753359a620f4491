// Test support: a complete installation of the product (the installation
// library, installation/installation.h) in a temporary folder removed at the
// end of the test, and the runs of a program in it.
#pragma once

#include <string>
#include <vector>

#include "installation/installation.h"
#include "platform/texte.h"
#include "support/process.h"

namespace regen::testing {

using installation::ColonneInstallation;
using installation::OptionsInstallation;
using installation::TableInstallation;
using installation::tablePsp;
using installation::UtilisateurInstallation;

// The folder is made before the installation that fills it.
struct DossierInstallation {
  DossierTemp dossier;
};

class Installation : private DossierInstallation, public installation::Installation {
 public:
  explicit Installation(OptionsInstallation options = {})
      : installation::Installation(dossier.chemin(), std::move(options)) {}

  // Runs a program from the start-up folder with the installation's
  // environment.
  ResultatProcessus lance(const std::string& programme,
                          const std::vector<std::string>& args) const {
    return lanceProgramme(programme, args, environnement(), racine());
  }
};

// The journal's lines in UTF-8, without line ends.
inline std::vector<std::string> lignesJournal(const installation::Installation& inst) {
  std::vector<std::string> lignes;
  const std::string j = text::fromCp1252(inst.journal());
  std::size_t debut = 0;
  while (debut < j.size()) {
    const std::size_t fin = j.find("\r\n", debut);
    lignes.push_back(j.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut));
    debut = fin == std::string::npos ? j.size() : fin + 2;
  }
  return lignes;
}

}  // namespace regen::testing
