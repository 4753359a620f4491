// A small but complete installation of the product in a folder: the settings
// file "ovan.ini", the volume registry (VLM, VLMDET, Utl, VlmUtl), one volume
// with its parameter folders, its main base (PSP, MVTS_OVAN and the tables
// asked for), its virtual base, and the program's folder with
// "OvTblMvt.Des". Every file is written in the product's formats
// (Windows-1252, CR LF); the bases are reached through the provider registry
// only. Shared by the sample installation command and the tests' fixture.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/valeur.h"

namespace regen::installation {

// The settings section of the run.
inline constexpr std::string_view kSection = "OVAN-CONTACT";

struct UtilisateurInstallation {
  double id = 1;
  std::string nom;
  std::optional<std::string> motPasse;  // nothing: a null MotPasse
  std::vector<double> volumes;          // the volumes it is declared on (VlmUtl)
  std::int16_t niveau = 1;
};

struct ColonneInstallation {
  std::string nom;
  std::string type;  // as CREATE TABLE writes it: "DOUBLE", "VARCHAR(30)"...
};

// A table of the volume's main base, also declared in the query builder
// dictionary (one field entry per column, selection flag 4, alias = name).
struct TableInstallation {
  std::string nom;
  std::vector<ColonneInstallation> colonnes;  // the first one is the row identifier
  std::vector<std::string> lignes;            // each the SQL values of one INSERT
  bool mouvementable = false;                 // listed under the movement module in "OvTblMvt.Des"
};

// The prospect table every volume of module 1 has.
TableInstallation tablePsp(std::vector<std::string> lignes = {});

struct OptionsInstallation {
  std::string volume = "VOLUME1";
  double idVlm = 1;
  std::vector<UtilisateurInstallation> utilisateurs{{1, "ADMIN", "secret", {1}, 1}};
  std::vector<TableInstallation> tables{tablePsp()};
  bool mouvementsActifs = true;
  std::string moduleMvt = "PROSPECT";
  double idtMin = 1;
  double idtMax = 9999999999.0;
};

class Installation {
 public:
  // Creates the installation in `racine`, an existing folder.
  Installation(std::string racine, OptionsInstallation options);

  const OptionsInstallation& options() const { return options_; }
  // The start-up folder of a run: "ovan.ini" and the registry "vlm.Mdb".
  const std::string& racine() const { return racine_; }
  // The program's folder (REGENERATOR_HOME): "OvTblMvt.Des", the journal.
  std::string dossierProgramme() const;
  std::string fichierIni() const;
  std::string registre() const;
  // The volume's folder ("volume" + its identifier), its parameter folders
  // of modules 1 and 2 (the first also holds the selections) and its bases.
  std::string dossierVolume() const;
  std::string dossierParam() const;
  std::string dossierAgents() const;
  std::string baseVolume() const;
  std::string baseVirtuelle() const;
  // The journal's content ("" before any run).
  std::string journal() const;

  // Runs statements, in order, on one of the installation's bases.
  void execute(const std::string& base, std::initializer_list<std::string_view> sql) const;
  // The first column of the first row (null when there is none).
  db::Valeur valeur(const std::string& base, std::string_view sql) const;
  void ecritIni(std::string_view section, std::string_view cle, std::string_view valeur) const;

  // The command line of a run on the volume as its first user, `tbls` and
  // `sel` as given, followed by `autres`.
  std::vector<std::string> ligneDeCommande(std::string_view tbls, std::string_view sel = "S",
                                           std::vector<std::string> autres = {}) const;
  // The environment of a run: the program's folder, the C locale.
  std::vector<std::pair<std::string, std::string>> environnement() const;

  // Points the settings of this process at the installation, as the start-up
  // steps of a run in its folder would, with message boxes silenced.
  void appliqueReglages() const;

 private:
  void creeRegistre() const;
  void creeVolume() const;
  void creeFichiersParametres() const;

  std::string racine_;
  OptionsInstallation options_;
};

// Reads and writes a whole file as bytes; raises 61441 when it cannot write.
std::string litFichier(const std::string& chemin);
void ecritFichier(const std::string& chemin, const std::string& contenu);

}  // namespace regen::installation
