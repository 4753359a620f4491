/*
 * Builds a small, complete installation of the product in a folder, and optionally on a MariaDB
 * server. The constructor checks the options, creates the folders and points the settings file at
 * the registry. It then fills the registry base, creates the volume's main base and its tables,
 * and writes the parameter and dictionary files, in that order. Bases are opened through
 * `connecte`: the volume's main base goes to the server when one is configured, and every other
 * base goes to an SQLite file. A database made on the server is owned by `BaseServeurCreee`, which
 * drops it on destruction unless told to keep it, and it is told so only after every step of
 * construction has succeeded.
 */
#include "installation/installation.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>

#include "db/brouillage.h"
#include "db/provider.h"
#include "db/ssql.h"
#include "mvt/format_compteurs.h"
#include "platform/profil_ini.h"
#include "platform/texte.h"
#include "support/cparams.h"
#include "support/reglages.h"
#include "support/run_error.h"

namespace regen::installation {

namespace {

// Used when the options leave `moduleMvt` empty.
constexpr std::string_view kModuleMvtDefaut = "PROSPECT";
// Rows of one INSERT while a table is filled: a large sample is written in
// seconds, even through a server.
constexpr std::size_t kLignesParInsertion = 500;
// VLMDET.Type of a MySQL or MariaDB base.
constexpr int kTypeMySql = 9;

// Makes an SQL string literal by doubling embedded apostrophes, so O'Neil becomes 'O''Neil'.
std::string sqlTexte(std::string_view texte) {
  return "'" + text::replaceAll(texte, "'", "''") + "'";
}

// A text file of the product: Windows-1252, every line ended by CR LF.
void ecritTexte(const std::string& chemin, const std::vector<std::string>& lignes) {
  // Lines are joined first and converted to Windows-1252 in one call, so an empty vector writes an
  // empty file and the last line also ends with CR LF.
  std::string contenu;
  for (const std::string& l : lignes) contenu += l + "\r\n";
  ecritFichier(chemin, text::toCp1252(contenu));
}

// A name in the quotes of the base's own SQL.
std::string cite(std::string_view nom, bool mysql) {
  // On MySQL a name is put in backquotes, and any backquote inside it is doubled.
  return mysql ? "`" + text::replaceAll(nom, "`", "``") + "`" : "[" + std::string(nom) + "]";
}

// Only the first column gets PRIMARY KEY, and only when `clePrimaire` is set. For the default PSP
// table on SQLite this gives CREATE TABLE [PSP] ([idCtc] DOUBLE PRIMARY KEY, [Nom] VARCHAR(50)).
std::string creeTable(const TableInstallation& t, bool mysql) {
  std::string sql = "CREATE TABLE " + cite(t.nom, mysql) + " (";
  for (std::size_t i = 0; i < t.colonnes.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += cite(t.colonnes[i].nom, mysql) + " " + t.colonnes[i].type;
    if (i == 0 && t.clePrimaire) sql += " PRIMARY KEY";
  }
  return sql + ")";
}

// With `avecBase` false no database is named, which lets CREATE DATABASE and DROP DATABASE run
// while the database does not exist. A socket takes precedence over host and port, and the port is
// sent only when it is given.
db::ParamsConnexion paramsServeur(const ServeurMariaDb& s, bool avecBase) {
  db::ParamsConnexion p;
  p.dialecte = db::dialecte::kMySql;
  p.base = avecBase ? s.base : "";
  p.utilisateur = s.utilisateur;
  p.motDePasse = s.motDePasse;
  if (!s.socket.empty()) {
    p.motsCles.emplace_back("Socket", s.socket);
  } else {
    p.motsCles.emplace_back("Server", s.hote);
    if (!s.port.empty()) p.motsCles.emplace_back("Port", s.port);
  }
  p.delaiConnexion = 10;
  p.delaiCommande = 0;
  return p;
}

std::unique_ptr<db::Connexion> connecteServeur(const ServeurMariaDb& s, bool avecBase) {
  auto connexion = db::creeConnexion("mariadb");
  connexion->ouvre(paramsServeur(s, avecBase));
  return connexion;
}

// The description of the server base as the product stores it: the password
// in its scrambled form, never in clear. With an ODBC driver, the base is
// reached through unixODBC and its dialect named by the product's key.
std::string descriptionServeur(const ServeurMariaDb& s, const std::string& piloteOdbc) {
  // Applies the same socket-or-host choice as `paramsServeur`, so a run opening the registry's
  // description reaches the same server that the installation filled.
  cparams d;
  d.initSep(";", "=", "'", "", false);
  if (piloteOdbc.empty()) {
    d.add("Provider", "MySQLProv");
  } else {
    d.add("Driver", piloteOdbc);
  }
  if (!s.socket.empty()) {
    d.add("Socket", s.socket);
  } else {
    d.add("Server", s.hote);
    if (!s.port.empty()) d.add("Port", s.port);
  }
  // FOUND_ROWS: an UPDATE counts the rows it matched, as the other engines do.
  if (!piloteOdbc.empty()) d.add("Option", "2");
  d.add("Database", s.base);
  d.add("Uid", s.utilisateur);
  d.add("Ovan pwd", db::brouille(s.motDePasse));
  if (!piloteOdbc.empty()) d.add("Ovan Provider", std::to_string(db::dialecte::kMySql));
  return d.chaine();
}

// Names the SQLite file through the ODBC driver with the Access dialect key, the dialect that
// `connecte` uses when it opens the same file directly.
std::string descriptionFichierOdbc(const std::string& fichier, const std::string& piloteOdbc) {
  cparams d;
  d.initSep(";", "=", "'", "", false);
  d.add("Driver", piloteOdbc);
  d.add("Database", fichier);
  d.add("Ovan Provider", std::to_string(db::dialecte::kAccess));
  return d.chaine();
}

// Accepts 1 to 64 ASCII letters, digits or underscores, so "test-1" fails on its '-'. The loop
// runs to the end, but one bad character keeps the result false. The name is later spliced into
// CREATE DATABASE and DROP DATABASE.
bool nomDeBaseValide(std::string_view nom) {
  bool valide = !nom.empty() && nom.size() <= 64;
  for (const char c : nom) {
    valide = valide && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_');
  }
  return valide;
}

// An unset variable gives an empty string, the same as a variable set to "".
std::string valeurEnv(const char* nom) {
  const char* v = std::getenv(nom);
  return v != nullptr ? v : "";
}

}  // namespace

// A database that the installation made on the server: dropped when the
// installation is destroyed, unless it is to be kept; always dropped when
// the installation fails half-way.
class Installation::BaseServeurCreee {
 public:
  // Keeps its own copy of the server parameters, so the destructor can reconnect without the
  // installation's options.
  explicit BaseServeurCreee(ServeurMariaDb serveur) : serveur_(std::move(serveur)) {}
  // Connects without naming a database, since that database is the one being dropped. A `RunError`
  // is reported on standard error instead of escaping the destructor.
  ~BaseServeurCreee() {
    if (!garde_) {
      try {
        connecteServeur(serveur_, false)
            ->execute("DROP DATABASE IF EXISTS " + cite(serveur_.base, true));
      } catch (const RunError& e) {
        std::cerr << "the database " << serveur_.base << " was not dropped: " << e.description()
                  << "\n";
      }
    }
  }
  BaseServeurCreee(const BaseServeurCreee&) = delete;
  BaseServeurCreee& operator=(const BaseServeurCreee&) = delete;
  // `garde(true)` keeps the database; the constructor calls it only as its last step.
  void garde(bool oui) { garde_ = oui; }

 private:
  ServeurMariaDb serveur_;
  // Starts false, so if any step of the constructor throws after the database was created,
  // destroying `baseCreee_` drops that database.
  bool garde_ = false;
};

ServeurMariaDb litServeurMariaDb(const std::string& fichier) {
  std::map<std::string, std::string> lus;
  if (!fichier.empty()) {
    std::ifstream in(fichier);
    if (!in) raiseError(errnum::kMessage, "cannot read " + fichier);
    std::string ligne;
    while (std::getline(in, ligne)) {
      // Removes a trailing CR, so files with CR LF line ends parse the same as LF ones.
      if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
      if (ligne.starts_with("export ")) ligne.erase(0, 7);
      const std::size_t egal = ligne.find('=');
      // A line is skipped if it has no '=' or starts with '#' after any "export " has been
      // removed. The key is the untrimmed text before the first '='.
      if (egal != std::string::npos && !ligne.starts_with("#")) {
        std::string v = ligne.substr(egal + 1);
        // One pair of matching outer quotes is removed, so REGEN_MARIADB_PORT='3306' gives 3306.
        // Nothing inside the quotes is unescaped, and a later line for the same name replaces an
        // earlier one.
        if (v.size() >= 2 && (v.front() == '\'' || v.front() == '"') && v.back() == v.front()) {
          v = v.substr(1, v.size() - 2);
        }
        lus[ligne.substr(0, egal)] = v;
      }
    }
  }
  // A name present in the file wins even when its value is empty; only an absent name falls back
  // to the environment.
  const auto lis = [&lus](const char* nom) {
    const auto trouve = lus.find(nom);
    return trouve != lus.end() ? trouve->second : valeurEnv(nom);
  };
  ServeurMariaDb s;
  s.socket = lis("REGEN_MARIADB_SOCKET");
  if (const std::string hote = lis("REGEN_MARIADB_HOST"); !hote.empty()) s.hote = hote;
  s.port = lis("REGEN_MARIADB_PORT");
  s.utilisateur = lis("REGEN_MARIADB_USER");
  s.motDePasse = lis("REGEN_MARIADB_PASSWORD");
  s.base = lis("REGEN_MARIADB_DATABASE");
  return s;
}

// Appends three base-36 numbers separated by '_': the process id, a per-process counter and a
// random value below 36^4. The counter is atomic, so concurrent calls within one process differ.
// The result contains only characters that `nomDeBaseValide` accepts, provided the prefix does
// too.
std::string nomBaseUnique(std::string_view prefixe) {
  static std::atomic<unsigned> compteur{0};
  static std::mt19937_64 alea(std::random_device{}());
  constexpr std::string_view kChiffres = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string nom(prefixe);
  const auto ajoute = [&nom, kChiffres](std::uint64_t n) {
    // Digits are appended least significant first. A pid of 1000 is 27*36+28, so it is written
    // "sr".
    do {
      nom += kChiffres[n % kChiffres.size()];
      n /= kChiffres.size();
    } while (n > 0);
  };
  ajoute(static_cast<std::uint64_t>(getpid()));
  nom += '_';
  ajoute(compteur++);
  nom += '_';
  ajoute(alea() % (36ull * 36 * 36 * 36));
  return nom;
}

// The fourth value sets `mouvementable`, so PSP is listed under the movement module, and
// `clePrimaire` keeps its default of true.
TableInstallation tablePsp(std::vector<std::string> lignes) {
  return TableInstallation{
      "PSP", {{"idCtc", "DOUBLE"}, {"Nom", "VARCHAR(50)"}}, std::move(lignes), true};
}

Installation::Installation(std::string racine, OptionsInstallation options)
    : racine_(std::move(racine)), options_(std::move(options)) {
  if (options_.moduleMvt.empty()) options_.moduleMvt = kModuleMvtDefaut;
  // The name is checked before anything touches the disk or the server.
  if (options_.mariadb && !nomDeBaseValide(options_.mariadb->base)) {
    raiseError(errnum::kMessage,
               "the MariaDB database's name must be 1 to 64 letters, digits or "
               "_: '" +
                   options_.mariadb->base + "'");
  }
  // The parameter and agents folders lie inside the volume's folder, and `create_directories`
  // creates that folder along the way.
  std::filesystem::create_directories(dossierProgramme());
  std::filesystem::create_directories(dossierParam());
  std::filesystem::create_directories(dossierAgents());
  ecritIni(kSection, "BaseVlm", registre());
  ecritIni(kSection, "TypeBaseVlm", "0");
  // Must stay before `creeFichiersParametres`; the order decides what exists if a step throws. The
  // registry only records `baseVolume()` as a string, so it does not need the volume to exist yet.
  creeRegistre();
  creeVolume();
  creeFichiersParametres();
  // `baseCreee_` is set only in the MariaDB branch of `creeVolume`, so `mariadb` is present
  // whenever it is dereferenced here.
  if (baseCreee_) baseCreee_->garde(!options_.mariadb->supprimeALaFin);
}

// Defined here because `BaseServeurCreee` is incomplete in the header, and `std::unique_ptr` needs
// the complete type to destroy it.
Installation::~Installation() = default;

std::string Installation::dossierProgramme() const { return racine_ + "/programme"; }
std::string Installation::fichierIni() const { return racine_ + "/ovan.ini"; }
std::string Installation::registre() const { return racine_ + "/vlm.Mdb"; }
std::string Installation::dossierVolume() const {
  return racine_ + "/volume" + text::formatNumber(options_.idVlm);
}
std::string Installation::dossierParam() const { return dossierVolume() + "/prospects"; }
std::string Installation::dossierAgents() const { return dossierVolume() + "/agents"; }
// Precedence is the server description first, then the ODBC description of the file, then the
// plain file path. `connecte` compares against this same string to recognise the main base.
std::string Installation::baseVolume() const {
  std::string base = fichierVolume();
  if (options_.mariadb) {
    base = descriptionServeur(*options_.mariadb, options_.piloteOdbc);
  } else if (!options_.piloteOdbc.empty()) {
    base = descriptionFichierOdbc(fichierVolume(), options_.piloteOdbc);
  }
  return base;
}
std::string Installation::fichierVolume() const { return dossierVolume() + "/prospects.mdb"; }
std::string Installation::baseVirtuelle() const { return dossierParam() + "/BVIRTUEL.MDB"; }
// A missing journal file reads as an empty string.
std::string Installation::journal() const {
  return litFichier(dossierProgramme() + "/Regenerator.jrn");
}

// The main base is recognised only by equality with `baseVolume()`, so callers must pass that
// value rather than the file path. On SQLite, a description string is mapped back to the file.
// `creer` is used only for SQLite files.
std::unique_ptr<db::Connexion> Installation::connecte(const std::string& base, bool creer) const {
  std::unique_ptr<db::Connexion> connexion;
  if (options_.mariadb && base == baseVolume()) {
    connexion = connecteServeur(*options_.mariadb, true);
  } else {
    db::ParamsConnexion p;
    p.dialecte = db::dialecte::kAccess;
    p.base = base == baseVolume() ? fichierVolume() : base;
    p.creer = creer;
    connexion = db::creeConnexion("sqlite");
    connexion->ouvre(p);
  }
  return connexion;
}

void Installation::execute(const std::string& base,
                           std::initializer_list<std::string_view> sql) const {
  auto connexion = connecte(base, false);
  for (const std::string_view instruction : sql) connexion->execute(instruction);
}

db::Valeur Installation::valeur(const std::string& base, std::string_view sql) const {
  auto connexion = connecte(base, false);
  auto curseur = connexion->lit(sql);
  // Only the first column of the first row is read; an empty result gives a default-constructed
  // `Valeur`.
  return curseur->suivant() ? curseur->valeur(0) : db::Valeur();
}

void Installation::ecritIni(std::string_view section, std::string_view cle,
                            std::string_view valeur) const {
  if (!profile::write(fichierIni(), section, cle, valeur)) {
    raiseError(errnum::kMessage, "cannot write " + fichierIni());
  }
}

// The registry is always an SQLite file, created here with its four tables.
void Installation::creeRegistre() const {
  auto cnx = connecte(registre(), true);
  for (const char* sql : {"CREATE TABLE VLM (IdVlm DOUBLE, Nom VARCHAR(50))",
                          "CREATE TABLE VLMDET (IdVlmDet DOUBLE, Module SMALLINT, Groupe SMALLINT, "
                          "Nom VARCHAR(255), Type SMALLINT)",
                          "CREATE TABLE Utl (IdUtl DOUBLE, Nom VARCHAR(20), MotPasse VARCHAR(20))",
                          "CREATE TABLE VlmUtl (IdUtl DOUBLE, IdVlm DOUBLE, Niveau SMALLINT)"}) {
    cnx->execute(sql);
  }
  const std::string id = text::formatNumber(options_.idVlm);
  cnx->execute("INSERT INTO VLM VALUES (" + id + ", " + sqlTexte(options_.volume) + ")");
  // The three VLMDET rows are keyed by (module, groupe): (0,1) is the parameter folder, (0,0) is
  // the main base with type 9 on MariaDB, and (1,1) is the agents folder. On MariaDB or ODBC the
  // stored name is the description string, so a run opens what the registry records.
  const struct {
    int module, groupe;
    std::string nom;
    int type;
  } details[] = {{0, 1, dossierParam(), 0},
                 {0, 0, baseVolume(), options_.mariadb ? kTypeMySql : 0},
                 {1, 1, dossierAgents(), 0}};
  for (const auto& d : details) {
    cnx->execute("INSERT INTO VLMDET VALUES (" + id + ", " + std::to_string(d.module) + ", " +
                 std::to_string(d.groupe) + ", " + sqlTexte(d.nom) + ", " + std::to_string(d.type) +
                 ")");
  }
  // A user without a password gets SQL NULL in MotPasse. One VlmUtl row is written per listed
  // volume, and a user with no volumes gets none.
  for (const UtilisateurInstallation& u : options_.utilisateurs) {
    cnx->execute("INSERT INTO Utl VALUES (" + text::formatNumber(u.id) + ", " + sqlTexte(u.nom) +
                 ", " + (u.motPasse ? sqlTexte(*u.motPasse) : "NULL") + ")");
    for (const double v : u.volumes) {
      cnx->execute("INSERT INTO VlmUtl VALUES (" + text::formatNumber(u.id) + ", " +
                   text::formatNumber(v) + ", " + std::to_string(u.niveau) + ")");
    }
  }
}

// Both branches create MVTS_OVAN, with TEXT columns on SQLite and VARCHAR columns on MariaDB. Only
// the SQLite branch makes the virtual base, which it does by opening that file with `creer` and
// closing it empty.
void Installation::creeVolume() {
  if (!options_.mariadb) {
    auto cnx = connecte(baseVolume(), true);
    cnx->execute(
        "CREATE TABLE MVTS_OVAN (NOMTBL TEXT(8), IDDOUBLE DOUBLE, DT DATETIME, OP TEXT(1), "
        "UNIQUE (NOMTBL, IDDOUBLE, OP))");
    creeTables(*cnx);
    connecte(baseVirtuelle(), true)->ferme();
  } else {
    const ServeurMariaDb& serveur = *options_.mariadb;
    // CREATE DATABASE has no IF NOT EXISTS, so an existing database makes the installation fail.
    // Without `creeBase`, the database must already exist.
    if (serveur.creeBase) {
      connecteServeur(serveur, false)
          ->execute("CREATE DATABASE " + cite(serveur.base, true) +
                    " CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci");
      // Ownership is taken immediately, so a failure while creating the tables drops the new
      // database.
      baseCreee_ = std::make_unique<BaseServeurCreee>(serveur);
    }
    auto cnx = connecte(baseVolume(), false);
    cnx->execute(
        "CREATE TABLE MVTS_OVAN (NOMTBL VARCHAR(8), IDDOUBLE DOUBLE, DT DATETIME, OP VARCHAR(1), "
        "UNIQUE (NOMTBL, IDDOUBLE, OP))");
    creeTables(*cnx);
  }
}

// Rows are sent verbatim in batches inside one transaction per table. For example, 1,200 rows
// become three INSERTs of 500, 500 and 200 rows. A table with no rows still gets an empty
// transaction.
void Installation::creeTables(db::Connexion& cnx) const {
  const bool mysql = options_.mariadb.has_value();
  for (const TableInstallation& t : options_.tables) {
    cnx.execute(creeTable(t, mysql));
    cnx.debutTransaction();
    for (std::size_t debut = 0; debut < t.lignes.size(); debut += kLignesParInsertion) {
      std::string sql = "INSERT INTO " + cite(t.nom, mysql) + " VALUES ";
      const std::size_t fin = std::min(t.lignes.size(), debut + kLignesParInsertion);
      for (std::size_t i = debut; i < fin; ++i) {
        sql += (i > debut ? ", (" : "(") + t.lignes[i] + ")";
      }
      cnx.execute(sql);
    }
    cnx.valideTransaction();
  }
}

void Installation::creeFichiersParametres() const {
  const std::string& param = dossierParam();
  // With the defaults this line reads 0,1,"Ovan.Mvt","","PROSPECT".
  ecritTexte(param + "/MVT.PRM", {std::string("0,") + (options_.mouvementsActifs ? "1" : "0") +
                                  ",\"Ovan.Mvt\",\"\",\"" + options_.moduleMvt + "\""});
  ecritTexte(param + "/Idt.Prm",
             {text::formatNumber(options_.idtMin), text::formatNumber(options_.idtMax)});
  // The header is `kTailleEntete` zero bytes, with the version stored little-endian in the first
  // two bytes.
  std::string entete(formatcompteurs::kTailleEntete, '\0');
  const std::int16_t version = formatcompteurs::kVersion;
  entete[0] = static_cast<char>(version & 0xFF);
  entete[1] = static_cast<char>((version >> 8) & 0xFF);
  ecritFichier(param + "/IdtT.Prm", entete);

  std::vector<std::string> champs;
  std::vector<std::string> descriptif = {"'Tables mouvementables", "[" + options_.moduleMvt + "]"};
  for (const TableInstallation& t : options_.tables) {
    for (const ColonneInstallation& c : t.colonnes) {
      // One tab-separated entry is written per column of every table, with the table name also
      // used as its alias.
      champs.push_back(t.nom + "\t" + t.nom + "\t" + c.nom + "\t" + t.nom + "\t" + c.nom + "\t4\t");
    }
    if (t.mouvementable) descriptif.push_back(t.nom);
  }
  ecritTexte(param + "/OVFLDS.Dct", champs);
  ecritTexte(param + "/OVTBLS.Dct", {"'Liens entre alias"});
  ecritTexte(dossierProgramme() + "/OvTblMvt.Des", descriptif);
}

std::vector<std::string> Installation::ligneDeCommande(std::string_view tbls, std::string_view sel,
                                                       std::vector<std::string> autres) const {
  // `at(0)` throws `std::out_of_range` when the options list no users. A null password becomes an
  // empty `pwd=`.
  const UtilisateurInstallation& u = options_.utilisateurs.at(0);
  std::vector<std::string> args = {"volume=" + options_.volume,
                                   "tbls=" + std::string(tbls),
                                   "ini=ovan.ini," + std::string(kSection),
                                   "modul=1",
                                   "utl=" + u.nom,
                                   "pwd=" + u.motPasse.value_or(""),
                                   "sel=" + std::string(sel)};
  args.insert(args.end(), autres.begin(), autres.end());
  return args;
}

std::vector<std::pair<std::string, std::string>> Installation::environnement() const {
  return {{"REGENERATOR_HOME", dossierProgramme()}, {"LC_ALL", "C"}};
}

void Installation::appliqueReglages() const {
  Reglages& r = reglages();
  r.cheminAppli = dossierProgramme();
  r.repInitial = racine();
  r.repRessource = racine();
  r.fichierIni = fichierIni();
  r.sectionIni = kSection;
  r.fichierIniProduit = fichierIni();
  r.sectionIniProduit = kSection;
  r.modeSilence = 7;
}

// Reads in binary so CR LF and Windows-1252 bytes come back unchanged. A file that cannot be
// opened gives an empty string.
std::string litFichier(const std::string& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Truncates any existing file. Write failures are detected at the flush and raised as an error.
void ecritFichier(const std::string& chemin, const std::string& contenu) {
  std::ofstream f(chemin, std::ios::binary | std::ios::trunc);
  f << contenu;
  if (!f.flush()) raiseError(errnum::kMessage, "cannot write " + chemin);
}

}  // namespace regen::installation
