/*
 * Manages a DataBase from its textual description to an open connection. nom(description) decodes
 * the description into params_. resolve then works out the dialect, the account, the password, the
 * base's name and its identity key nomComplet, and removes entries it consumes. connecte builds
 * the provider's connection parameters from the resolved entries and the DATABASE section of the
 * settings, then swaps in the new connection. ExecuteSQL formats a statement and runs it,
 * optionally prepared and cached, and can trap errors into errMaj. Transactions nest through
 * savepoints counted by niveauTrans_. nom(options) renders the description back in several forms.
 */
#include "db/database.h"

#include <cstdio>
#include <filesystem>
#include <utility>

#include "db/brouillage.h"
#include "db/dbfld.h"
#include "db/dbtbl.h"
#include "db/recordset.h"
#include "db/session_utilisateur.h"
#include "platform/texte.h"
#include "support/reglages.h"

namespace regen::db {

// Holds the last update error for the whole process. executePiege fills it when kErreurMaj is
// asked, and traduitErrOnUpdate fills it from the provider's errors.
ErrRec errMaj;

namespace {

constexpr std::string_view kSection = "DATABASE";
constexpr std::string_view kCleDelaiConnexion = "ConnectionTimeout (en seconde)";
constexpr std::string_view kCleDelaiCommande = "CommandTimeout (en seconde)";
constexpr std::string_view kCleMaxLocks = "Jet OLEDB:Max Locks Per File";
constexpr std::string_view kCleCompteAdmin = "Compte administrateur";
constexpr std::string_view kCleMotDePasseAdmin = "Mot de passe administrateur";

constexpr std::string_view kOvanProvider = "Ovan Provider";
constexpr std::string_view kOvanId = "Ovan ID";
constexpr std::string_view kOvanPwdClair = "Ovan PWD";
constexpr std::string_view kOvanPwdBrouille = "Ovan pwd";

constexpr std::int32_t kDelaiConnexionDefaut = 15;
constexpr std::int32_t kDelaiCommandeDefaut = 30;
constexpr std::int32_t kMaxLocksDefaut = 12000;

// The index of the named entry (exact name, case included), 0 when absent.
// Positional entries never match, whatever their value.
int indiceNomme(const cparams& p, std::string_view nom) {
  int trouve = 0;
  // The first nbPos entries are positional, so the search starts just after them.
  for (int i = p.nbPos() + 1; i <= p.nb() && trouve == 0; ++i) {
    if (p.id(i) == nom) trouve = i;
  }
  return trouve;
}

// Reading an entry does not change the list; only Str's delete flag does.
std::string lis(const cparams& p, int i) {
  int k = i;
  // The index is copied, so whatever Str does to its index argument stays local to this call.
  return const_cast<cparams&>(p).Str(k);
}

std::optional<std::string> valeurNommee(const cparams& p, std::string_view nom) {
  const int i = indiceNomme(p, nom);
  if (i == 0) return std::nullopt;
  return lis(p, i);
}

std::optional<std::string> retireNomme(cparams& p, std::string_view nom) {
  int i = indiceNomme(p, nom);
  if (i == 0) return std::nullopt;
  // The flag removes the entry while its value is returned, so an entry consumed by resolve does
  // not reach the provider twice.
  return p.Str(i, true);
}

// Sets the description's separators: ";" between entries, "=" between a name and its value, and
// "'" as the quote.
void initSepDescription(cparams& p) { p.initSep(";", "=", "'", "", false); }

// The index of the named entry, its name compared without regard to case (the
// keywords of an ODBC connection string), 0 when absent.
int indiceNommeSansCasse(const cparams& p, std::string_view nom) {
  int trouve = 0;
  for (int i = p.nbPos() + 1; i <= p.nb() && trouve == 0; ++i) {
    if (text::equalsNoCase(p.id(i), nom)) trouve = i;
  }
  return trouve;
}

// A description that names an ODBC driver or data source.
bool descriptionOdbc(const cparams& p) {
  return indiceNommeSansCasse(p, "Driver") != 0 || indiceNommeSansCasse(p, "DSN") != 0;
}

bool estBaseFichier(std::int32_t typ) {
  // Only Access and Mobile are file bases. They alone have their names made absolute, and their
  // command time-out kept bounded.
  return typ == dialecte::kAccess || typ == dialecte::kMobile;
}

// A file base named relative to the start-up folder, made absolute and
// lexically normal, so that two spellings of one file name one base.
std::string absolu(std::string_view chemin) {
  std::filesystem::path p{std::string(chemin)};
  if (!p.is_absolute()) {
    const std::string& initial = reglages().repInitial;
    const std::filesystem::path base =
        initial.empty() ? std::filesystem::current_path() : std::filesystem::path(initial);
    // A relative name is resolved against the start-up folder, or the current folder when none is
    // set. lexically_normal then removes "." and "..", so "sub/../base.mdb" and "base.mdb" give
    // the same nomComplet.
    p = base / p;
  }
  return p.lexically_normal().string();
}

std::int32_t reglageEntier(std::string_view cle, std::int32_t defaut) {
  const std::string& fichier = reglages().fichierIni;
  // Without a settings file, every setting takes its default.
  return fichier.empty() ? defaut : getProfilEntier(kSection, cle, defaut, fichier);
}

std::string reglageTexte(std::string_view cle, std::string_view defaut) {
  const std::string& fichier = reglages().fichierIni;
  return fichier.empty() ? std::string(defaut) : getProfil(kSection, cle, defaut, fichier);
}

// A negative setting falls back to the default, while 0 is kept and means no limit.
std::int32_t delaiValide(std::int32_t lu, std::int32_t defaut) { return lu < 0 ? defaut : lu; }

// The longest wait for a lock or a silent server: the command time-out of
// the settings, or its default when that says no limit. A statement may run
// without limit; waiting on another program may not.
std::int32_t attenteBornee(std::int32_t delaiCommande) {
  return delaiCommande > 0 ? delaiCommande : kDelaiCommandeDefaut;
}

// The time-out told to the provider. A file base's only limit is its lock
// wait, which stays bounded.
std::int32_t delaiProvider(std::int32_t typ, std::int32_t secondes, std::int32_t reglage) {
  // Only a file base turns "no limit" into a bounded wait. For example, an Access base asked for 0
  // seconds with setting 0 gets 30, while an SQL Server base asked for 0 gets 0.
  return estBaseFichier(typ) && secondes <= 0 ? attenteBornee(reglage) : secondes;
}

bool ressembleMotDePasse(std::string_view nom) {
  return text::equalsNoCase(nom, "pwd") || text::equalsNoCase(nom, "password") ||
         text::equalsNoCase(nom, kOvanPwdClair);
}

std::string litteralSql(std::string_view texte) {
  std::string litteral = "'";
  // Quotes inside the text are doubled: O'Brien becomes 'O''Brien'.
  litteral += text::replaceAll(texte, "'", "''");
  litteral += '\'';
  return litteral;
}

}  // namespace

std::string nomProvider(std::int32_t typ) {
  std::string nom;
  switch (typ) {
    case dialecte::kInconnu:
      break;
    case dialecte::kAccess:
      nom = "Microsoft.Jet.OLEDB.4.0";
      break;
    case dialecte::kSqlServer:
      nom = "sqloledb";
      break;
    case dialecte::kOracle:
      nom = "OraOLEDB.Oracle";
      break;
    case dialecte::kMySql:
      nom = "MySQLProv";
      break;
    case dialecte::kMobile:
      nom = "Microsoft.SQLSERVER.MOBILE.OLEDB.3.0";
      break;
    default:
      raiseError(errnum::kNonImplemente, "Provider inconnu pour ce typDb " + std::to_string(typ),
                 "DataBase");
  }
  return nom;
}

const std::vector<InfoTable>& Catalogue::tables() {
  // The table list is fetched once and kept. Columns and indexes are asked of the connection on
  // every call.
  if (!tables_) tables_ = connexion_->tables();
  return *tables_;
}

std::vector<InfoChamp> Catalogue::colonnes(std::string_view table) const {
  return connexion_->colonnes(table);
}

std::vector<InfoIndex> Catalogue::index(std::string_view table) const {
  return connexion_->index(table);
}

// The separators must be set before any decode or add on params_.
DataBase::DataBase() { initSepDescription(params_); }

// Closing here means a destroyed base also closes its recordsets and its connection.
DataBase::~DataBase() { ferme(); }

void DataBase::nom(std::string_view description) {
  cparams p;
  initSepDescription(p);
  // The description is decoded into a fresh list, so entries from an earlier description never
  // survive.
  p.decode(description);
  params_ = std::move(p);
}

bool DataBase::resolve(bool propage) {
  bool ok = true;
  try {
    uid_.clear();

    if (typ == dialecte::kInconnu) {
      if (const auto code = valeurNommee(params_, kOvanProvider)) {
        const auto n = text::parseNumber(*code);
        // The stored code counts only when it is a whole number within kAccess to kMobile.
        // Otherwise typ stays unknown, and the base name's extension decides below.
        if (n && *n >= dialecte::kAccess && *n <= dialecte::kMobile && *n == static_cast<int>(*n)) {
          typ = static_cast<std::int32_t>(*n);
        }
      } else if (const auto provider = valeurNommee(params_, "Provider")) {
        // A Provider name is matched, without regard to case, against the names of kAccess to
        // kMySql only.
        for (std::int32_t d = dialecte::kAccess; d <= dialecte::kMySql && typ == dialecte::kInconnu;
             ++d) {
          if (text::equalsNoCase(*provider, nomProvider(d))) typ = d;
        }
      }
    }
    // The stored dialect code is always removed, whether or not it was used, so it never reaches
    // the provider.
    retireNomme(params_, kOvanProvider);

    if (indiceNomme(params_, kOvanId) == 0) {
      // A user given as Uid or User Id is taken and removed, so the account lives only under "Ovan
      // ID". Without one, the connected session's user is used, then the administrator account
      // from the settings when the dialect is known.
      auto utilisateur = retireNomme(params_, "Uid");
      if (!utilisateur) utilisateur = retireNomme(params_, "User Id");
      if (!utilisateur) {
        const SessionUtilisateur& session = sessionUtilisateur();
        if (session.connecte) {
          utilisateur = session.nom;
        } else if (typ >= 1) {
          utilisateur = reglageTexte(kCleCompteAdmin, "");
        } else {
          utilisateur = "";
        }
      }
      params_.add(kOvanId, *utilisateur);
    }
    uid_ = valeurNommee(params_, kOvanId).value_or("");

    if (indiceNomme(params_, kOvanPwdClair) == 0) {
      std::optional<std::string> motDePasse;
      // The scrambled form is tried first. debrouille raises 61440 when it is unreadable, and that
      // error propagates like any other.
      if (const auto brouille = retireNomme(params_, kOvanPwdBrouille)) {
        motDePasse = debrouille(*brouille);
      }
      if (!motDePasse) motDePasse = retireNomme(params_, "Pwd");
      if (!motDePasse) motDePasse = retireNomme(params_, "Password");
      if (!motDePasse) {
        const SessionUtilisateur& session = sessionUtilisateur();
        if (session.connecte) {
          motDePasse = session.motDePasse;
        } else if (typ >= 1) {
          motDePasse = debrouille(reglageTexte(kCleMotDePasseAdmin, ""));
        } else {
          motDePasse = "";
        }
      }
      // The password is kept in clear under "Ovan PWD". Only nom(options) in its stockable form
      // scrambles it again.
      params_.add(kOvanPwdClair, *motDePasse);
    }

    nomBase_.clear();
    nomComplet.clear();
    bool positionnel = false;
    if (params_.nbPos() > 0) {
      int i = 1;
      // The first positional entry is taken as the name and removed. A named entry under the
      // dialect's keyword, found below, overrides it.
      nomBase_ = params_.Str(i, true);
      positionnel = true;
    }

    bool chercheNom = true;
    cleServeur.clear();
    switch (typ) {
      case dialecte::kSqlServer:
        cleNom = "Initial Catalog";
        cleServeur = "Data Source";
        break;
      case dialecte::kOracle:
        cleNom = "Data Source";
        // An Oracle description may name its base under Server instead. With neither keyword, only
        // a positional name can serve.
        if (indiceNomme(params_, "Data Source") == 0) {
          if (indiceNomme(params_, "Server") != 0) {
            cleNom = "Server";
          } else {
            chercheNom = false;
          }
        }
        break;
      case dialecte::kMySql:
        cleNom = "Database";
        break;
      default:
        cleNom = "Data Source";
        break;
    }
    if (chercheNom) {
      if (const auto v = valeurNommee(params_, cleNom)) {
        nomBase_ = *v;
      } else if (nomBase_.empty() && descriptionOdbc(params_)) {
        // An ODBC description names its base with the driver's own keyword.
        if (const int i = indiceNommeSansCasse(params_, "Database"); i != 0) {
          // The keyword is kept as the description spells it, so a later add under cleNom writes
          // to the same entry.
          cleNom = params_.id(i);
          nomBase_ = lis(params_, i);
        }
      }
    }
    if (nomBase_.empty()) raiseError(errnum::kGeneral, "Nom Introuvable", "DataBase");

    if (typ == dialecte::kInconnu) {
      const auto point = nomBase_.rfind('.');
      std::string extension = point == std::string::npos ? "" : nomBase_.substr(point + 1);
      // A dot that belongs to a folder name does not give an extension. With "C:\a.b\base", the
      // text after the dot contains "\", so there is no extension and the error is raised.
      if (extension.find('\\') != std::string::npos || extension.find('/') != std::string::npos) {
        extension.clear();
      }
      if (!text::equalsNoCase(extension, "MDB")) {
        raiseError(errnum::kGeneral, "Typ non Résolu", "DataBase");
      }
      typ = dialecte::kAccess;
      cleNom = "Data Source";
    }

    // A positional name is written back under the resolved keyword, so the provider's keywords
    // carry the base's name.
    if (positionnel) params_.add(cleNom, nomBase_);
    // nomComplet is the key trouveDb compares, so two spellings of one file share a base while
    // server bases compare by name.
    nomComplet = estBaseFichier(typ) ? absolu(nomBase_) : nomBase_;

    serveur_.clear();
    if (!cleServeur.empty()) {
      if (const auto v = valeurNommee(params_, cleServeur)) serveur_ = *v;
    }
  } catch (const RunError& e) {
    // With propage the error reaches the caller. Otherwise it goes to errCourante and the result
    // is false.
    if (propage) throw;
    errCapte(e);
    ok = false;
  }
  return ok;
}

cparams DataBase::copieSansCompte(bool accesAbsolu) const {
  cparams copie = params_;
  // The account entries are removed because connecte passes them separately, and ConnectionString
  // must not show them.
  retireNomme(copie, kOvanId);
  retireNomme(copie, kOvanPwdClair);
  if (accesAbsolu && estBaseFichier(typ)) {
    if (const auto v = valeurNommee(copie, cleNom)) copie.add(cleNom, absolu(*v));
  }
  return copie;
}

std::string DataBase::valeurParam(std::string_view cle) const {
  return valeurNommee(params_, cle).value_or("");
}

std::string DataBase::providerChoisi() const {
  std::string nom;
  // A description naming an ODBC driver or DSN goes to the ODBC provider, whatever the dialect.
  if (descriptionOdbc(params_)) {
    nom = "odbc";
  } else {
    switch (typ) {
      case dialecte::kAccess:
      case dialecte::kMobile:
        nom = "sqlite";
        break;
      case dialecte::kMySql:
        nom = "mariadb";
        break;
      case dialecte::kSqlServer:
      case dialecte::kOracle:
        nom = "odbc";
        break;
      case dialecte::kInconnu:
        raiseError(errnum::kGeneral, "Typ non Résolu", "DataBase");
      default:
        raiseError(errnum::kNonImplemente, "Provider inconnu pour ce typDb " + std::to_string(typ),
                   "DataBase");
    }
  }
  return nom;
}

void DataBase::connecte() {
  sepNom = ".";
  sAs = " AS ";
  appliqueDialecte();

  const std::string utilisateur = valeurParam(kOvanId);

  ParamsConnexion pc;
  pc.dialecte = typ;
  pc.base = estBaseFichier(typ) ? absolu(nomBase_) : nomBase_;
  pc.utilisateur = utilisateur;
  pc.motDePasse = valeurParam(kOvanPwdClair);
  // Every named entry except the account goes to the provider as a keyword. Positional entries
  // were already consumed by resolve.
  const cparams copie = copieSansCompte(true);
  for (int i = copie.nbPos() + 1; i <= copie.nb(); ++i) {
    pc.motsCles.emplace_back(copie.id(i), lis(copie, i));
  }
  delaiConnexion_ =
      delaiValide(reglageEntier(kCleDelaiConnexion, kDelaiConnexionDefaut), kDelaiConnexionDefaut);
  delaiCommandeReglage_ =
      delaiValide(reglageEntier(kCleDelaiCommande, kDelaiCommandeDefaut), kDelaiCommandeDefaut);
  pc.delaiConnexion = delaiConnexion_;
  // The settings' command time-out goes to the provider, except that a file base's "no limit"
  // becomes a bounded wait.
  pc.delaiCommande = delaiProvider(typ, delaiCommandeReglage_, delaiCommandeReglage_);
  pc.delaiAttente = attenteBornee(delaiCommandeReglage_);
  if (estBaseFichier(typ)) {
    pc.journalSqlite = reglageTexte(kCleJournalSqlite, "WAL");
    pc.synchroneSqlite = reglageTexte(kCleSynchroneSqlite, "NORMAL");
  }
  pc.dateCourte = reglages().dateCourte;
  pc.sepDecimal = reglages().sepDecimal.empty() ? "." : reglages().sepDecimal;

  auto connexion = creeConnexion(providerChoisi());
  // The new connection is fully opened before anything of the old state is touched. If ouvre
  // raises, the previous connection, recordsets and catalogue all stay as they were.
  connexion->ouvre(pc);
  antislashEchappe = true;
  if (typ == dialecte::kMySql) {
    // String literals are written for the way this session reads a backslash.
    auto mode = connexion->lit("SELECT @@SESSION.sql_mode");
    antislashEchappe =
        !(mode->suivant() &&
          text::findNoCase(mode->valeur(0).enTexte(), "NO_BACKSLASH_ESCAPES") != std::string::npos);
  }

  // A copy of the list is walked, so closing a recordset can change recordsets_ without disturbing
  // the loop. The recordsets, the catalogue and the prepared statements all belong to the
  // connection being replaced.
  for (Recordset* rs : std::vector<Recordset*>(recordsets_)) rs->Close();
  catalogue.reset();
  oubliePreparees();
  if (connexion_) connexion_->ferme();
  connexion_ = std::move(connexion);
  // The provider has just been given the setting's time-out, so connexionAvecDelai does not repeat
  // it.
  delaiApplique_ = delaiCommandeReglage_;
  cursorLocation_ =
      (typ == dialecte::kSqlServer || typ == dialecte::kMySql) ? kCurseurClient : kCurseurServeur;
  uid_ = utilisateur;
}

void DataBase::nouveauCatalogue() {
  catalogue = connexion_ ? std::make_unique<Catalogue>(*connexion_) : nullptr;
}

// The order matters: connect, apply the dialect's session settings, then build the catalogue that
// chargeListeTbl reads. The MySQL date probe comes last, because it uses ExisteTbl and AddTbl.
bool DataBase::Ouvre(std::int32_t /*inutilise*/) {
  connecte();
  if (typ == dialecte::kAccess) maxLocks_ = reglageEntier(kCleMaxLocks, kMaxLocksDefaut);
  if (typ == dialecte::kOracle) ExecuteSQL("ALTER SESSION SET NLS_SORT=BINARY", optexec::kCourant);
  nouveauCatalogue();
  chargeListeTbl();
  if (typ == dialecte::kMySql) sondeDateMySql();
  return true;
}

void DataBase::sondeDateMySql() {
  constexpr std::string_view kTableSonde = "TEST_DT";
  // A table left under the old probe name is dropped, and a failure to drop it is tolerated.
  if (ExisteTbl("$TESTDT$", true)) {
    ExecuteSQL("DROP TABLE [$TESTDT$]", optexec::kErreurTolere | optexec::kCourant);
  }
  if (!ExisteTbl(kTableSonde, true)) {
    auto sonde = std::make_unique<DbTbl>();
    sonde->Init(nullptr, kTableSonde);
    sonde->AddFld("DT", ado::adDate, 8);
    sonde->AddIdx("DT", "DT", true, true);
    try {
      AddTbl(std::move(sonde));
    } catch (const RunError&) {
      // Another program opening the same base may have made it in between.
      if (catalogue) catalogue->rafraichit();
      // The error is raised again only when the probe table still does not exist after the
      // catalogue is refreshed.
      if (!ExisteTbl(kTableSonde, true)) throw;
    }
  }
  // The table stays for the product's other programs, but no query decides
  // the form: a MySQL server reads an ISO date literal whatever its settings,
  // and a day-first one as NULL, which no date condition may compare with.
  fmtDate = "YYYY-MM-DD";
}

// Unlike Ouvre, the table list is not reloaded and the MySQL probe does not run again, so fmtDate
// and listeTbl keep their values.
void DataBase::reouvre() {
  connecte();
  if (typ == dialecte::kAccess) maxLocks_ = reglageEntier(kCleMaxLocks, kMaxLocksDefaut);
  if (typ == dialecte::kOracle) ExecuteSQL("ALTER SESSION SET NLS_SORT=BINARY", optexec::kCourant);
  nouveauCatalogue();
}

void DataBase::ferme() {
  for (Recordset* rs : std::vector<Recordset*>(recordsets_)) rs->Close();
  catalogue.reset();
  oubliePreparees();
  if (connexion_) {
    try {
      // Close errors are swallowed: the base must end up closed even when the provider fails to
      // close cleanly.
      connexion_->ferme();
    } catch (const RunError&) {
      // The connection is dropped whatever the provider says about closing it.
    }
    connexion_.reset();
  }
  // The transaction level goes back to 0, since an open transaction does not outlive its
  // connection.
  niveauTrans_ = 0;
  videListeTbl();
}

void DataBase::fermeMomently() {
  for (Recordset* rs : std::vector<Recordset*>(recordsets_)) rs->Close();
  catalogue.reset();
  oubliePreparees();
  // The connection is released without calling its ferme, and the table list is kept, so reouvre
  // can reconnect without reloading it.
  connexion_.reset();
  niveauTrans_ = 0;
}

Connexion& DataBase::connexionOuverte() const { return connexionAvecDelai(delaiCommandeReglage_); }

Connexion& DataBase::connexionAvecDelai(std::int32_t secondes) const {
  if (!connexion_ || !connexion_->estOuverte()) {
    raiseError(errnum::kConnexionFermee, "La connexion à la base " + nomBase_ + " est fermée",
               "DataBase");
  }
  // delaiApplique_ remembers the last value sent to the provider, so statements with the same
  // time-out do not ask the provider again.
  if (delaiApplique_ != secondes) {
    connexion_->delaiCommande(delaiProvider(typ, secondes, delaiCommandeReglage_));
    delaiApplique_ = secondes;
  }
  return *connexion_;
}

namespace {

// A SELECT ... INTO creates a table the catalog has not seen yet.
bool creeTable(std::string_view sql) {
  // Both words must appear. An INSERT INTO ... SELECT also matches, which only costs one refresh
  // of the catalogue.
  return text::findNoCase(sql, " INTO ") != std::string::npos &&
         text::findNoCase(sql, "SELECT ") != std::string::npos;
}

// Prepared statements kept per connection at most: past that the cache is
// emptied, a statement built with values in its text being the caller's fault.
constexpr std::size_t kPrepareesMax = 64;

// Runs `instruction` (which answers the rows affected) as ExecuteSQL runs a
// statement: a failure is trapped as the options ask, or raised.
template <typename F>
std::int64_t executePiege(std::int32_t options, F&& instruction) {
  // An error is trapped only when kErreurMaj or kErreurTolere is asked. Without either, it
  // propagates to the caller.
  const bool piege = (options & (optexec::kErreurMaj | optexec::kErreurTolere)) != 0;
  if (piege) errEfface();
  std::int64_t resultat = 0;
  try {
    const std::int64_t lignes = instruction();
    // The row count is returned only with kLignes. Otherwise success answers 0, and a trapped
    // failure answers kEchec.
    if ((options & optexec::kLignes) != 0) resultat = lignes;
  } catch (const RunError& e) {
    if (!piege) throw;
    errCapte(e);
    errBase = errCourante;
    if ((options & optexec::kErreurMaj) != 0) errMaj = errCourante;
    resultat = optexec::kEchec;
  }
  return resultat;
}

}  // namespace

std::int64_t DataBase::ExecuteSQL(std::string_view sql, std::int32_t options) {
  std::string texte(sql);
  std::int32_t optionsFormat = options;
  // FormateSSQL is given a copy of the options, so the options tested below stay as the caller
  // passed them.
  FormateSSQL(texte, optionsFormat);
  // Statements run without a limit; the time-out of the settings is put back
  // before any other statement.
  Connexion& connexion = connexionAvecDelai(0);
  return executePiege(options, [&] {
    const std::int64_t lignes = connexion.execute(texte);
    if ((options & optexec::kSansRafraichir) == 0 && catalogue && creeTable(texte)) {
      catalogue->rafraichit();
    }
    return lignes;
  });
}

std::int64_t DataBase::ExecuteSQL(std::string_view sql, const std::vector<Valeur>& parametres,
                                  std::int32_t options) {
  Connexion& connexion = connexionAvecDelai(0);
  // The options are part of the key, because they change how FormateSSQL rewrites the text: the
  // same SQL under two option sets makes two prepared statements.
  const std::string cle = std::to_string(options) + '\n' + std::string(sql);
  auto it = preparees_.find(cle);
  std::string texte;
  if (it == preparees_.end()) {
    // The text is formatted only when the statement is not cached yet. A cached one reuses its
    // prepared form.
    texte = sql;
    std::int32_t optionsFormat = options;
    FormateSSQL(texte, optionsFormat);
  }
  return executePiege(options, [&] {
    if (it == preparees_.end()) {
      // Preparing happens inside executePiege, so a failure to prepare is trapped like a failure
      // to run. Whether the statement creates a table is decided once and stored with it.
      Preparee p{connexion.prepare(texte), creeTable(texte)};
      // When the cache is full it is emptied as a whole rather than trimmed: the 65th distinct
      // statement starts a new cache.
      if (preparees_.size() >= kPrepareesMax) preparees_.clear();
      it = preparees_.emplace(cle, std::move(p)).first;
    }
    const std::int64_t lignes = it->second.instruction->execute(parametres);
    if ((options & optexec::kSansRafraichir) == 0 && catalogue && it->second.rafraichitCatalogue) {
      catalogue->rafraichit();
    }
    return lignes;
  });
}

bool DataBase::BeginTrans() {
  // The error number is cleared first, so after a true result errCourante holds no leftover error.
  errCourante.numero = 0;
  bool ok = true;
  try {
    Connexion& connexion = connexionOuverte();
    if (niveauTrans_ == 0) {
      connexion.debutTransaction();
    } else {
      // The first level is the provider's own transaction. Each deeper level sets a savepoint
      // named after the new level, so level 2 sets REGEN_NIVEAU_2.
      connexion.execute(instructionPointReprise("SAVEPOINT", niveauTrans_ + 1));
    }
    // The level rises only when starting the transaction or setting the savepoint succeeded.
    ++niveauTrans_;
  } catch (const RunError& e) {
    errCapteLoc(errCourante, e, "BeginTrans");
    ok = false;
  }
  return ok;
}

// Nested levels are savepoints inside the provider's one transaction.
std::string DataBase::instructionPointReprise(std::string_view ordre, int niveau) const {
  const std::string nom = "REGEN_NIVEAU_" + std::to_string(niveau);
  std::string sql;
  if (typ == dialecte::kSqlServer) {
    // SQL Server and Oracle have no statement for RELEASE, so that order answers an empty text
    // there.
    if (ordre == "SAVEPOINT") sql = "SAVE TRANSACTION " + nom;
    if (ordre == "ROLLBACK") sql = "ROLLBACK TRANSACTION " + nom;
  } else if (typ == dialecte::kOracle) {
    if (ordre == "SAVEPOINT") sql = "SAVEPOINT " + nom;
    if (ordre == "ROLLBACK") sql = "ROLLBACK TO SAVEPOINT " + nom;
  } else {
    if (ordre == "SAVEPOINT") sql = "SAVEPOINT " + nom;
    if (ordre == "ROLLBACK") sql = "ROLLBACK TO SAVEPOINT " + nom;
    if (ordre == "RELEASE") sql = "RELEASE SAVEPOINT " + nom;
  }
  return sql;
}

void DataBase::CommitTrans() {
  errCourante.numero = 0;
  try {
    Connexion& connexion = connexionOuverte();
    if (niveauTrans_ > 1) {
      const std::string sql = instructionPointReprise("RELEASE", niveauTrans_);
      // An empty RELEASE is skipped: on SQL Server and Oracle, committing a nested level runs no
      // statement at all.
      if (!sql.empty()) connexion.execute(sql);
    } else {
      connexion.valideTransaction();
    }
  } catch (const RunError& e) {
    errCapteLoc(errCourante, e, "CommitTrans");
  }
  // The level drops even when committing failed, so BeginTrans and CommitTrans stay paired.
  if (niveauTrans_ > 0) --niveauTrans_;
}

void DataBase::RollBack(std::int32_t options) {
  errCourante.numero = 0;
  try {
    Connexion& connexion = connexionOuverte();
    if (niveauTrans_ > 1) {
      // An inner level is undone back to its own savepoint, and that savepoint is then released
      // where the dialect allows it.
      connexion.execute(instructionPointReprise("ROLLBACK", niveauTrans_));
      const std::string liberation = instructionPointReprise("RELEASE", niveauTrans_);
      if (!liberation.empty()) connexion.execute(liberation);
    } else {
      connexion.annuleTransaction();
    }
  } catch (const RunError& e) {
    errCapteLoc(errCourante, e, "RollBackTrans");
  }
  if (niveauTrans_ > 0) --niveauTrans_;
  // With bit 4, the table list and the catalogue are rebuilt from the base after the rollback.
  if ((options & 4) != 0 && connexion_) {
    videListeTbl();
    nouveauCatalogue();
    chargeListeTbl();
  }
}

bool DataBase::traduitErrOnUpdate(const Recordset* rs, std::string_view table) {
  // A recordset on another connection cannot have caused this connection's errors, so errMaj is
  // left as it is.
  if (rs != nullptr && rs->connexion() != connexion_.get()) return true;
  if (connexion_ && !connexion_->erreurs().empty()) {
    const ErreurProvider& e = connexion_->erreurs().front();
    errMaj.numero = e.numero;
    errMaj.source = e.source;
    errMaj.description = e.description;
  }
  // On SQL Server, an integrity violation that names the table's identity index is reported as a
  // duplicate. The table comes from the argument, or else from the recordset's source.
  if (typ == dialecte::kSqlServer && errMaj.numero == errnum::kViolationIntegrite) {
    std::string nomTable(table);
    if (nomTable.empty() && rs != nullptr) nomTable = tblDeRs(rs->Source());
    const DbTbl* description = nomTable.empty() ? nullptr : trouveTbl(nomTable);
    const DbIdx* idx = description == nullptr ? nullptr : description->idxIdt();
    if (idx != nullptr && text::findNoCase(errMaj.description, idx->nom()) != std::string::npos) {
      errMaj.numero = errnum::kDoublon;
    }
  }
  if (typ == dialecte::kOracle && errMaj.description.rfind("ORA-00001", 0) == 0) {
    errMaj.numero = errnum::kDoublon;
  }
  // The answer is true on every path. The outcome is read from errMaj.
  return true;
}

bool DataBase::PrivilegeOK(std::string_view privilege) {
  bool ok = true;
  // Only Oracle is checked. Every other dialect answers true.
  if (typ == dialecte::kOracle) {
    std::int32_t options = optexec::kCourant;
    // The privilege is looked for first through a role granted with its admin option, and then as
    // a direct grant. Both values go in as quoted literals.
    auto rs = OpenRecordSet(
        "SELECT * FROM ROLE_SYS_PRIVS,USER_ROLE_PRIVS" + std::string(" WHERE ROLE = GRANTED_ROLE") +
            " AND USERNAME = " + litteralSql(uid_) + " AND PRIVILEGE=" + litteralSql(privilege) +
            " AND ROLE_SYS_PRIVS.ADMIN_OPTION<>'NO'",
        modeouv::kAvantSeul, options);
    ok = rs && !rs->Eof();
    rsFerme(rs);
    if (!ok) {
      options = optexec::kCourant;
      rs = OpenRecordSet("SELECT * FROM USER_SYS_PRIVS" + std::string(" WHERE USERNAME = ") +
                             litteralSql(uid_) + " AND PRIVILEGE=" + litteralSql(privilege),
                         modeouv::kAvantSeul, options);
      ok = rs && !rs->Eof();
      rsFerme(rs);
    }
  }
  return ok;
}

std::string DataBase::Pwd() const { return valeurParam(kOvanPwdClair); }

std::string DataBase::Provider() const {
  const auto provider = valeurNommee(params_, "Provider");
  return provider ? *provider : nomProvider(typ);
}

std::string DataBase::ConnectionString() const {
  cparams copie = copieSansCompte(true);
  // The loop walks backwards, so removing an entry never shifts the index of an entry still to be
  // visited.
  for (int i = copie.nb(); i > copie.nbPos(); --i) {
    if (ressembleMotDePasse(copie.id(i))) {
      int k = i;
      copie.Str(k, true);
    }
  }
  // A Provider entry is put first when the description has none and the dialect is known, followed
  // by the remaining named entries.
  if (indiceNomme(copie, "Provider") == 0 && typ != dialecte::kInconnu) {
    cparams avecProvider;
    initSepDescription(avecProvider);
    avecProvider.add("Provider", nomProvider(typ));
    for (int i = copie.nbPos() + 1; i <= copie.nb(); ++i) {
      avecProvider.add(copie.id(i), lis(copie, i));
    }
    copie = std::move(avecProvider);
  }
  return copie.chaine();
}

std::string DataBase::VERSION() const { return "5"; }

std::int32_t DataBase::cursorLocation() const {
  std::int32_t emplacement = cursorLocation_;
  if (!connexion_ || !connexion_->estOuverte()) {
    // While no connection is open, the dialect's default is answered instead of a setting made
    // with the setter.
    emplacement =
        (typ == dialecte::kSqlServer || typ == dialecte::kMySql) ? kCurseurClient : kCurseurServeur;
  }
  return emplacement;
}

void DataBase::cursorLocation(std::int32_t emplacement) { cursorLocation_ = emplacement; }

std::string DataBase::nom(std::int32_t options) const {
  std::string resultat;
  if ((options & optnom::kNomBase) != 0) {
    resultat = nomBase_;
  } else if ((options & optnom::kChaine) != 0 && (options & optnom::kConnexion) != 0) {
    cparams copie = copieSansCompte((options & optnom::kAbsolu) != 0);
    if ((options & optnom::kAvecProvider) != 0) {
      cparams avecProvider;
      initSepDescription(avecProvider);
      avecProvider.add("Provider", nomProvider(typ));
      for (int i = 1; i <= copie.nb(); ++i) {
        if (i <= copie.nbPos()) {
          avecProvider.add(std::to_string(i), lis(copie, i));
        } else if (copie.id(i) != "Provider") {
          avecProvider.add(copie.id(i), lis(copie, i));
        }
      }
      copie = std::move(avecProvider);
    }
    resultat = copie.chaine();
  } else if ((options & optnom::kChaine) != 0 && (options & optnom::kStockable) == 0) {
    const cparams copie = copieSansCompte(false);
    cparams complet;
    initSepDescription(complet);
    complet.add("Provider", Provider());
    for (int i = 1; i <= copie.nb(); ++i) {
      if (i <= copie.nbPos()) {
        complet.add(std::to_string(i), lis(copie, i));
      } else if (copie.id(i) != "Provider") {
        complet.add(copie.id(i), lis(copie, i));
      }
    }
    if (!uid_.empty()) complet.add("User ID", uid_);
    const std::string motDePasse = Pwd();
    if (!motDePasse.empty()) complet.add("Password", motDePasse);
    resultat = complet.chaine();
  } else {
    // The stockable form removes the clear password and adds the dialect code, the user and the
    // scrambled password, which are the entries resolve reads back when it runs on this text.
    cparams stockable = params_;
    const std::string motDePasse = Pwd();
    retireNomme(stockable, kOvanPwdClair);
    stockable.add(kOvanProvider, std::to_string(typ));
    stockable.add(kOvanId, uid_);
    stockable.add(kOvanPwdBrouille, brouille(motDePasse));
    resultat = stockable.chaine();
  }
  return resultat;
}

std::string DataBase::proprietaireTable(std::string_view table) const {
  const DbTbl* t = trouveTbl(table);
  return t == nullptr ? std::string() : t->owner();
}

std::int32_t DataBase::typeChampTable(std::string_view table, std::string_view champ) const {
  const DbTbl* t = trouveTbl(table);
  const DbFld* f = t == nullptr ? nullptr : t->ListeFld(champ);
  // An unknown table or field answers -1.
  return f == nullptr ? -1 : f->typ();
}

std::vector<std::string> DataBase::identifiantTable(std::string_view table) const {
  const DbTbl* t = trouveTbl(table);
  return t == nullptr ? std::vector<std::string>() : t->idtNoms();
}

std::vector<std::pair<std::string, std::string>> DataBase::tablesAvecProprietaire() const {
  std::vector<std::pair<std::string, std::string>> liste;
  for (const auto& t : listeTbl) {
    if (t && !t->owner().empty()) liste.emplace_back(t->nom(), t->owner());
  }
  return liste;
}

}  // namespace regen::db
