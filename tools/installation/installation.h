// A small but complete installation of the product in a folder: the settings
// file "ovan.ini", the volume registry (VLM, VLMDET, Utl, VlmUtl), one volume
// with its parameter folders, its main base (PSP, MVTS_OVAN and the tables
// asked for) as an SQLite file beside its virtual base or as a database of a
// MariaDB server, and the program's folder with "OvTblMvt.Des". Every file is
// written in the product's formats (Windows-1252, CR LF); the bases are
// reached through the provider registry only. Shared by the sample
// installation command and the tests' fixture.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/valeur.h"

namespace regen::db {
class Connexion;
}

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
  // Without it the first column may repeat or be null, as in a table that
  // another tool filled.
  bool clePrimaire = true;
};

// The prospect table every volume of module 1 has.
TableInstallation tablePsp(std::vector<std::string> lignes = {});

// A MariaDB server that holds the volume's main base.
struct ServeurMariaDb {
  std::string socket;  // a unix socket; when empty, hote and port
  std::string hote = "127.0.0.1";
  std::string port;  // empty: the client's default
  std::string utilisateur;
  std::string motDePasse;
  std::string base;  // the database of the volume's tables
  // The installation makes the database, which must not exist yet; with
  // `supprimeALaFin` it drops it when it is destroyed (tests), else keeps it.
  bool creeBase = false;
  bool supprimeALaFin = false;
};

// A server's parameters from a file of NAME='value' lines, such as
// tools/mariadb-test-server.sh writes (REGEN_MARIADB_SOCKET, _HOST, _PORT,
// _USER, _PASSWORD, _DATABASE); a name the file lacks is taken from the
// process's environment. `fichier` empty: the environment alone. Raises 61441
// when the file cannot be read.
ServeurMariaDb litServeurMariaDb(const std::string& fichier);

// A database name of letters, digits and "_" that no other process or call
// uses: `prefixe` followed by a token.
std::string nomBaseUnique(std::string_view prefixe);

struct OptionsInstallation {
  std::string volume = "VOLUME1";
  double idVlm = 1;
  std::vector<UtilisateurInstallation> utilisateurs{{1, "ADMIN", "secret", {1}, 1}};
  std::vector<TableInstallation> tables{tablePsp()};
  bool mouvementsActifs = true;
  std::string moduleMvt = "PROSPECT";
  double idtMin = 1;
  double idtMax = 9999999999.0;
  // The volume's main base on this server instead of an SQLite file.
  std::optional<ServeurMariaDb> mariadb;
  // The path of an ODBC driver library: the registry names the volume's main
  // base (the SQLite file, or the database of `mariadb`) by a description
  // that opens it through unixODBC with this driver.
  std::string piloteOdbc;
};

class Installation {
 public:
  // Creates the installation in `racine`, an existing folder.
  Installation(std::string racine, OptionsInstallation options);
  ~Installation();
  Installation(const Installation&) = delete;
  Installation& operator=(const Installation&) = delete;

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
  // The main base: the SQLite file's path, or on MariaDB or through ODBC the
  // description string of the registry (its password scrambled).
  std::string baseVolume() const;
  std::string baseVirtuelle() const;
  // The journal's content ("" before any run).
  std::string journal() const;

  // Runs statements, in order, on one of the installation's bases (a path,
  // or baseVolume() on MariaDB). No house SQL: each in the base's own dialect.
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
  void creeVolume();
  void creeFichiersParametres() const;
  void creeTables(db::Connexion& cnx) const;
  std::unique_ptr<db::Connexion> connecte(const std::string& base, bool creer) const;
  std::string fichierVolume() const;

  class BaseServeurCreee;

  std::string racine_;
  OptionsInstallation options_;
  std::unique_ptr<BaseServeurCreee> baseCreee_;
};

// Reads and writes a whole file as bytes; raises 61441 when it cannot write.
std::string litFichier(const std::string& chemin);
void ecritFichier(const std::string& chemin, const std::string& contenu);

}  // namespace regen::installation
