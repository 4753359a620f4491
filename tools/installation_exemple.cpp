// installation_exemple: writes a complete sample installation of the product
// into a folder, so that the program can be tried on it: settings, volume
// registry, one volume with movementable and plain tables holding a chosen
// number of rows (in an SQLite file, or in a database of a MariaDB server),
// the query builder's dictionary and saved selections of several file
// versions. Prints the command line of a run.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "installation/installation.h"
#include "installation/selection_ecriture.h"
#include "platform/fichiers.h"
#include "platform/texte.h"
#include "support/run_error.h"

namespace regen {
namespace {

using installation::FichierSel;
using installation::LigneConditionSel;
using installation::OptionsInstallation;
using installation::TableInstallation;

// CTC gets this many rows, and ART gets half of it plus one.
constexpr int kLignesParDefaut = 1000;
// The own identifier range of the sample volume; the rows above it stand for
// rows that came from other servers.
constexpr double kIdtMax = 999999;
// Lies above kIdtMax, so these identifiers fall outside the volume's own range. Every fifth CTC
// row (i % 5 == 4) gets this value plus i; for example, i = 4 gives 2000005.
constexpr double kPremierIdAutreServeur = 2000001;

// Printed to standard output for --help, and to standard error before exit status 2.
void usage(std::ostream& out) {
  out << "Usage : installation_exemple DOSSIER [--lignes N] [--pwd MOT_DE_PASSE]\n"
         "                            [--mariadb FICHIER [--mariadb-base NOM]]\n"
         "  Ecrit dans DOSSIER (vide ou absent) une installation d'exemple : ovan.ini,\n"
         "  registre des volumes, volume VOLUME1 avec les tables CTC et PSP\n"
         "  (mouvementables) et ART (non mouvementable), N lignes dans CTC (" +
             std::to_string(kLignesParDefaut) +
             " par defaut),\n"
             "  et les selections TOUS, PARIS et SENIORS. La base du volume est un fichier\n"
             "  SQLite, ou avec --mariadb une base d'un serveur MariaDB.\n"
             "\n"
             "  --lignes N             lignes de CTC, de 0 a 10000000\n"
             "  --pwd MOT_DE_PASSE     mot de passe de l'utilisateur ADMIN (tire au hasard\n"
             "                         sinon)\n"
             "  --mariadb FICHIER      le serveur MariaDB, decrit par un fichier de lignes\n"
             "                         NOM='valeur' (celui qu'ecrit tools/mariadb-test-server.sh) "
             ":\n"
             "                         REGEN_MARIADB_SOCKET, ou REGEN_MARIADB_HOST et\n"
             "                         REGEN_MARIADB_PORT ; REGEN_MARIADB_USER,\n"
             "                         REGEN_MARIADB_PASSWORD, REGEN_MARIADB_DATABASE. Les\n"
             "                         variables d'environnement de ces noms completent le\n"
             "                         fichier (/dev/null : les variables seules). Les tables\n"
             "                         sont creees dans REGEN_MARIADB_DATABASE, ou elles ne\n"
             "                         doivent pas exister.\n"
             "  --mariadb-base NOM     cree la base NOM (lettres, chiffres, _) sur le serveur et\n"
             "                         y met les tables ; elle est gardee\n"
             "  -h, --help             cette aide\n"
             "  Le mot de passe du serveur n'est jamais pris sur la ligne de commande ; le\n"
             "  registre le garde sous sa forme brouillee.\n";
}

// The server of --mariadb, checked before anything is written.
std::optional<installation::ServeurMariaDb> serveurDemande(const std::string& fichier,
                                                           const std::string& base,
                                                           std::string& erreur) {
  installation::ServeurMariaDb s = installation::litServeurMariaDb(fichier);
  if (!base.empty()) {
    // A base given on the command line replaces the file's database and asks for it to be created.
    s.base = base;
    s.creeBase = true;
  }
  // The tables must stay on the server after the run.
  s.supprimeALaFin = false;
  // Only the first missing item is reported; an empty error means the server is returned.
  if (s.socket.empty() && s.hote.empty()) {
    erreur = "ni REGEN_MARIADB_SOCKET ni REGEN_MARIADB_HOST dans " + fichier;
  } else if (s.utilisateur.empty()) {
    erreur = "pas de REGEN_MARIADB_USER dans " + fichier;
  } else if (s.base.empty()) {
    erreur = "pas de REGEN_MARIADB_DATABASE dans " + fichier + " ni de --mariadb-base";
  }
  return erreur.empty() ? std::optional(s) : std::nullopt;
}

// A password for the sample user, unless one is given: no installation
// ships with a password known in advance.
std::string motDePasseAuHasard() {
  std::ifstream alea("/dev/urandom", std::ios::binary);
  // Uses 31 characters, with no i, l, o, 0 or 1; each random byte is taken modulo 31.
  const std::string lettres = "abcdefghjkmnpqrstuvwxyz23456789";
  std::string mot;
  for (int i = 0; i < 12; ++i) {
    const int c = alea.get();
    // If /dev/urandom cannot be read, get returns a negative value and the position i is used
    // instead, so the word still has 12 characters.
    mot += lettres[static_cast<std::size_t>(c < 0 ? i : c) % lettres.size()];
  }
  return mot;
}

// Single quotes are doubled, so O'Neil becomes 'O''Neil'.
std::string texteSql(std::string_view t) { return "'" + text::replaceAll(t, "'", "''") + "'"; }

// The rows of CTC: a mix of names, towns, ages, balances, categories and
// dates, some columns null, a share of identifiers from other servers.
std::vector<std::string> lignesCtc(int n) {
  // The apostrophe and the accented letters exercise the quoting and the Windows-1252 text.
  const char* noms[] = {"Dupont", "Martin", "Lefèvre", "O'Neil", "Müller", "Bernard", "Garçon"};
  const char* villes[] = {"Paris", "Lyon", "Marseille", "Besançon", "Lille"};
  std::vector<std::string> lignes;
  for (int i = 0; i < n; ++i) {
    const double id = i % 5 == 4 ? kPremierIdAutreServeur + i : 1 + i;
    const int jour = 1 + i % 28, mois = 1 + i % 12;
    char date[32];
    // Day 1 to 28 is valid in every month. Example: i = 13 gives '2023-02-14 10:13:00' (year 2010
    // + 13 % 15, month 1 + 13 % 12).
    std::snprintf(date, sizeof date, "'20%02d-%02d-%02d 10:%02d:00'", 10 + i % 15, mois, jour,
                  i % 60);
    // Columns follow the CTC table order. Ville is NULL when i % 11 == 10, age runs from 18 to 87,
    // and the balance (i % 2000) * 1.25 - 300 runs from -300 to 2198.75. Categorie is 0 to 3, or
    // NULL when i % 9 == 8.
    lignes.push_back(text::formatNumber(id) + ", " + texteSql(noms[i % 7]) + ", " +
                     (i % 11 == 10 ? "NULL" : texteSql(villes[i % 5])) + ", " +
                     std::to_string(18 + i % 70) + ", " +
                     text::formatNumber((i % 2000) * 1.25 - 300) + ", " +
                     (i % 9 == 8 ? "NULL" : std::to_string(i % 4)) + ", " + date);
  }
  return lignes;
}

std::vector<std::string> lignesArt(int n) {
  std::vector<std::string> lignes;
  // Clamping to zero keeps a negative n from turning into a huge size_t.
  lignes.reserve(static_cast<std::size_t>(std::max(n, 0)));
  for (int i = 0; i < n; ++i) {
    // The price (i % 500) * 0.1 + 1 runs from 1 to 50.9.
    lignes.push_back(text::formatNumber(1 + i) + ", " + texteSql("Article n°" + std::to_string(i)) +
                     ", " + text::formatNumber((i % 500) * 0.1 + 1));
  }
  return lignes;
}

void ecritSelections(const installation::Installation& inst) {
  const std::string dossier = inst.dossierParam() + "/";
  // With no conditions, no questions and finConditions false, TOUS is only the header line.
  FichierSel tous;
  tous.libelle = "Toutes les lignes";
  tous.version = 5;
  installation::ecritSel(dossier + "TOUS.Sel", tous);

  FichierSel paris;
  paris.libelle = "Contacts de Paris";
  paris.version = 3;
  // The fields are in member order: liaison, connecteur, alias, champ, operateur, flags, question,
  // valeur1, valeur2.
  paris.conditions = {LigneConditionSel{"", "", "CTC", "Ville", "0", 0, "", "Paris", ""}};
  installation::ecritSel(dossier + "PARIS.Sel", paris);

  // Version 1: no condition flags; "strictement supérieur à" is code 4.
  FichierSel seniors;
  seniors.libelle = "Contacts de plus de 60 ans";
  seniors.version = 1;
  // At version 1 the flags are not written. The sixth field is the blank question, so the row is
  // not asked.
  seniors.conditions = {LigneConditionSel{"", "", "CTC", "Age", "4", 0, "", "60", ""}};
  installation::ecritSel(dossier + "SENIORS.Sel", seniors);
}

// A failed installation leaves the folder as it was found: nothing half
// written that would keep the next attempt out.
class NettoyageSiEchec {
 public:
  // cree tells whether the folder was absent. On failure, a created folder is removed whole, while
  // a folder that already existed is only emptied.
  NettoyageSiEchec(std::filesystem::path dossier, bool cree)
      : dossier_(std::move(dossier)), cree_(cree) {}
  ~NettoyageSiEchec() {
    // The error_code overloads keep the destructor from throwing; a failed directory_iterator
    // yields no entries.
    std::error_code ec;
    if (!reussi_ && cree_) {
      std::filesystem::remove_all(dossier_, ec);
    } else if (!reussi_) {
      for (const auto& entree : std::filesystem::directory_iterator(dossier_, ec)) {
        std::filesystem::remove_all(entree.path(), ec);
      }
    }
  }
  // Not copyable, so only one object can clean the folder.
  NettoyageSiEchec(const NettoyageSiEchec&) = delete;
  NettoyageSiEchec& operator=(const NettoyageSiEchec&) = delete;
  // Must be the last step of a successful run; until then, leaving the scope undoes the folder.
  void reussi() { reussi_ = true; }

 private:
  std::filesystem::path dossier_;
  bool cree_;
  bool reussi_ = false;
};

// The volume's base as a person reads it, without the server's password.
std::string baseLisible(const installation::Installation& inst) {
  const auto& serveur = inst.options().mariadb;
  std::string texte;
  if (!serveur) {
    texte = inst.baseVolume();
  } else {
    // The socket takes precedence over the host, and the port is appended only when set.
    texte = "MariaDB " + serveur->base + " sur " +
            (serveur->socket.empty()
                 ? serveur->hote + (serveur->port.empty() ? "" : ":" + serveur->port)
                 : serveur->socket) +
            " (utilisateur " + serveur->utilisateur + ")";
  }
  return texte;
}

// The regenerator built beside this program (the build tree's, or an
// installed one in the same folder), so that the command shown runs as it is
// printed; its bare name when there is none.
std::string programmeConstruit() {
  const std::filesystem::path ici = files::executableFolder();
  std::string programme = "regenerator";
  // Candidates are tried in this order. The check on programme keeps the first one that exists as
  // a regular file, and canonical sets ec for a missing path.
  for (const std::filesystem::path& p : {ici / "../src/regenerator", ici / "regenerator"}) {
    std::error_code ec;
    const std::filesystem::path vrai = std::filesystem::canonical(p, ec);
    if (!ec && programme == "regenerator" && std::filesystem::is_regular_file(vrai, ec)) {
      programme = vrai.string();
    }
  }
  return programme;
}

int lance(int argc, char** argv) {
  std::string dossier;
  int lignes = kLignesParDefaut;
  std::string motPasse;
  std::string fichierMariaDb;
  std::string baseMariaDb;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // A value option given as the last argument falls through to the usage error, because it
    // starts with "-".
    if ((a == "--lignes" || a == "--pwd" || a == "--mariadb" || a == "--mariadb-base") &&
        i + 1 < argc) {
      const std::string valeur = argv[++i];
      if (a == "--pwd") {
        motPasse = valeur;
      } else if (a == "--mariadb") {
        fichierMariaDb = valeur;
      } else if (a == "--mariadb-base") {
        baseMariaDb = valeur;
      } else {
        const auto n = text::parseNumber(valeur, '.');
        // Range is checked before the cast so that the cast cannot overflow. A fractional value
        // such as 12.5 fails the equality with its int cast.
        if (!n || *n < 0 || *n > 10000000 || *n != static_cast<int>(*n)) {
          std::cerr << "installation_exemple: --lignes attend un entier de 0 a 10000000\n";
          return 2;
        }
        lignes = static_cast<int>(*n);
      }
    } else if (a == "--help" || a == "-h") {
      usage(std::cout);
      return 0;
    } else if (dossier.empty() && !a.starts_with("-")) {
      dossier = std::string(a);
    } else {
      usage(std::cerr);
      return 2;
    }
  }
  if (dossier.empty()) {
    usage(std::cerr);
    return 2;
  }
  if (!baseMariaDb.empty() && fichierMariaDb.empty()) {
    std::cerr << "installation_exemple: --mariadb-base demande --mariadb FICHIER\n";
    return 2;
  }
  std::optional<installation::ServeurMariaDb> serveur;
  // The server is checked before any folder is created, so a bad --mariadb file leaves the disk
  // untouched.
  if (!fichierMariaDb.empty()) {
    std::string erreur;
    serveur = serveurDemande(fichierMariaDb, baseMariaDb, erreur);
    if (!serveur) {
      std::cerr << "installation_exemple: --mariadb : " << erreur << "\n";
      return 2;
    }
  }
  const std::filesystem::path racine = std::filesystem::absolute(dossier);
  std::error_code ec;
  if (std::filesystem::exists(racine) && !std::filesystem::is_empty(racine, ec)) {
    std::cerr << "installation_exemple: " << racine.string()
              << " n'est pas vide ; choisissez un dossier vide ou absent\n";
    return 1;
  }
  // Existence is captured before create_directories. Any exception from here until reussi()
  // unwinds through the destructor and undoes the folder.
  NettoyageSiEchec nettoyage(racine, !std::filesystem::exists(racine));
  std::filesystem::create_directories(racine);
  // The password is drawn only once the folder is accepted.
  if (motPasse.empty()) motPasse = motDePasseAuHasard();

  OptionsInstallation o;
  o.utilisateurs = {{1, "ADMIN", motPasse, {1}, 1}};
  o.idtMin = 1;
  o.idtMax = kIdtMax;
  o.mariadb = serveur;
  // The last member of each table says whether it is movementable: CTC is, ART is not.
  o.tables = {
      installation::tablePsp({"1, 'Prospect un'", "2, 'Prospect deux'"}),
      TableInstallation{"CTC",
                        {{"IdCtc", "DOUBLE"},
                         {"Nom", "VARCHAR(40)"},
                         {"Ville", "VARCHAR(30)"},
                         {"Age", "INTEGER"},
                         {"Solde", "DOUBLE"},
                         {"Categorie", "SMALLINT"},
                         {"DtCreation", "DATETIME"}},
                        lignesCtc(lignes),
                        true},
      TableInstallation{"ART",
                        {{"IdArt", "DOUBLE"}, {"Libelle", "VARCHAR(40)"}, {"Prix", "DOUBLE"}},
                        lignesArt(lignes / 2 + 1),
                        false},
  };
  const installation::Installation inst(racine.string(), o);
  ecritSelections(inst);
  // Set after the selections are written; the printing below does not undo anything.
  nettoyage.reussi();

  std::cout << "Installation d'exemple ecrite dans " << inst.racine() << "\n"
            << "  programme (REGENERATOR_HOME) : " << inst.dossierProgramme() << "\n"
            << "  volume VOLUME1, base " << baseLisible(inst) << "\n"
            << "  tables CTC (" << lignes << " lignes, mouvementable), PSP (mouvementable), ART ("
            << lignes / 2 + 1 << " lignes)\n"
            << "Pour lancer une regeneration depuis ce dossier :\n"
            << "  cd " << inst.racine() << " && REGENERATOR_HOME=" << inst.dossierProgramme() << " "
            << programmeConstruit();
  for (const std::string& a : inst.ligneDeCommande("CTC;ART", "TOUS")) {
    // Each argument is single-quoted for a POSIX shell, with an inner quote written as '\''. For
    // example, a'b is printed as 'a'\''b'.
    std::cout << " '" << text::replaceAll(a, "'", "'\\''") << "'";
  }
  std::cout << "\n";
  return 0;
}

}  // namespace
}  // namespace regen

int main(int argc, char** argv) {
  // Starts at 1, so an exception caught below exits with status 1.
  int statut = 1;
  try {
    statut = regen::lance(argc, argv);
  } catch (const regen::RunError& e) {
    std::cerr << "installation_exemple: " << e.description() << "\n";
  } catch (const std::exception& e) {
    std::cerr << "installation_exemple: " << e.what() << "\n";
  }
  return statut;
}
