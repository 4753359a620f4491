/*
 * Runs statements and reads the catalog of a base through ODBC. ouvre builds the connection
 * string, opens the main link and reads the driver's limit of concurrent statements and its
 * identifier quote. lienLibre hands each statement a link: the main one while it has room, else an
 * extra link opened from the kept string. Every link shares one Diagnostic, which collects errors
 * and secrets. Transactions switch autocommit on the main link only. The catalog methods read
 * SQLTables, SQLColumns, SQLStatistics and SQLPrimaryKeys results through CurseurOdbc.
 */
#include "db/providers/odbc/connexion.h"

#include <sqlext.h>

#include <algorithm>
#include <array>
#include <climits>
#include <map>

#include "db/providers/odbc/chaine_connexion.h"
#include "db/providers/odbc/curseur.h"
#include "platform/texte.h"
#include "support/run_error.h"

namespace regen::db::odbc {

namespace {

// A driver that lacks the function or the attribute answers one of these.
constexpr std::array<std::string_view, 3> kFonctionAbsente{"IM001", "HYC00", "HY092"};

// Columns of the catalog functions' results, counted from 0.
namespace col {
// Positions in the results of SQLTables, SQLColumns, SQLStatistics and SQLPrimaryKeys, one line
// each in that order.
inline constexpr std::size_t kCatalogue = 0, kSchema = 1, kTable = 2, kTypeTable = 3;
inline constexpr std::size_t kNomColonne = 3, kTypeSql = 4, kNomType = 5, kTaille = 6,
                             kDecimales = 8, kNullable = 10;
inline constexpr std::size_t kNonUnique = 3, kNomIndex = 5, kTypeIndex = 6, kRangIndex = 7,
                             kColonneIndex = 8;
inline constexpr std::size_t kColonneCle = 3, kRangCle = 4, kNomCle = 5;
}  // namespace col

// An optional argument of a catalog function: null when empty.
SQLCHAR* argument(std::string& texte) {
  // An empty text becomes a null argument, which leaves that part of the search out rather than
  // searching for an empty name.
  return texte.empty() ? nullptr : reinterpret_cast<SQLCHAR*>(texte.data());
}

SQLSMALLINT longueur(const std::string& texte) {
  // The length argument is a SQLSMALLINT, so a longer text is passed with a length of SHRT_MAX.
  return static_cast<SQLSMALLINT>(std::min<std::size_t>(texte.size(), SHRT_MAX));
}

// A text of blanks and ";" only, or an empty one, counts as an empty statement.
bool estVide(std::string_view sql) {
  return std::all_of(sql.begin(), sql.end(), [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == ';';
  });
}

// Catalog values are compared and stored as text.
std::string texteDe(const Curseur& c, std::size_t colonne) { return c.valeur(colonne).enTexte(); }

}  // namespace

// The diagnostic is shared with every link made by nouveauLien.
ConnexionOdbc::ConnexionOdbc(OptionsOdbc options)
    : options_(options), diagnostic_(std::make_shared<Diagnostic>()) {}

Lien& ConnexionOdbc::principal() {
  // Raises kObjetFerme before the first ouvre and after ferme.
  if (!principal_) leve(*diagnostic_, errnum::kObjetFerme, "La connexion à la base est fermée");
  return *principal_;
}

// Each link, main or extra, gets the same connection time-out and options_.typesDuMoteur.
std::shared_ptr<Lien> ConnexionOdbc::nouveauLien(std::string_view chaine) {
  auto lien = std::make_shared<Lien>(diagnostic_);
  lien->connecte(chaine, delaiConnexion_, options_.typesDuMoteur);
  return lien;
}

void ConnexionOdbc::ouvre(const ParamsConnexion& p) {
  // Closing first means a failure below leaves the connection closed, not on the previous base.
  ferme();
  ChaineConnexion chaine;
  try {
    chaine = chaineConnexion(p);
  } catch (const RunError& e) {
    // An invalid keyword or value is raised again through the connection's diagnostic.
    leve(*diagnostic_, e.numero(), e.description());
  }
  // The secrets are set before connecting, so even the driver's messages about the connection
  // attempt are masked.
  diagnostic_->secrets = chaine.secrets;
  // A negative delay becomes 0.
  delaiConnexion_ = std::max(p.delaiConnexion, 0);
  delaiCommande_ = std::max(p.delaiCommande, 0);
  auto lien = nouveauLien(chaine.texte);

  Diagnostic& d = *diagnostic_;
  // An answer of 0 means the driver sets no limit; instructionsMax_ is then 0 and lienLibre always
  // gives the main link.
  SQLUSMALLINT activites = 0;
  verifie(
      SQLGetInfo(lien->dbc(), SQL_MAX_CONCURRENT_ACTIVITIES, &activites, sizeof activites, nullptr),
      SQL_HANDLE_DBC, lien->dbc(), d);
  // Zeroed so the answer is always terminated; a driver that cannot quote answers a blank, which
  // the trim below makes empty.
  std::array<SQLCHAR, 8> guillemet{};
  verifie(SQLGetInfo(lien->dbc(), SQL_IDENTIFIER_QUOTE_CHAR, guillemet.data(),
                     static_cast<SQLSMALLINT>(guillemet.size()), nullptr),
          SQL_HANDLE_DBC, lien->dbc(), d);
  // A positive option overrides the driver's answer.
  instructionsMax_ = options_.instructionsParConnexion > 0 ? options_.instructionsParConnexion
                                                           : static_cast<std::int32_t>(activites);
  guillemet_ = text::trim(reinterpret_cast<const char*>(guillemet.data()));
  // The string and the link are kept only once both queries succeeded; the string is kept to open
  // extra links.
  chaine_ = std::move(chaine.texte);
  principal_ = std::move(lien);
}

// Links that live cursors or prepared statements still hold stay open through their shared
// pointers.
void ConnexionOdbc::ferme() {
  principal_.reset();
  annexes_.clear();
  chaine_.clear();
  enTransaction_ = false;
}

std::shared_ptr<Lien> ConnexionOdbc::lienLibre() {
  // Raises when the connection is closed.
  principal();
  std::shared_ptr<Lien> libre;
  // Example: with a limit of 1 and one reading open on the main link, the next statement goes to
  // an extra link.
  if (instructionsMax_ <= 0 || principal_->lecturesActives < instructionsMax_) {
    libre = principal_;
  } else {
    // An extra link would run the statement outside the open transaction, so it is refused
    // instead.
    if (enTransaction_)
      leve(*diagnostic_, errnum::kEchecProvider,
           "Une lecture en cours occupe la connexion : aucune autre instruction ne peut "
           "s'exécuter dans la transaction");
    for (const std::shared_ptr<Lien>& annexe : annexes_) {
      // The first extra link with room is taken.
      if (!libre && annexe->lecturesActives < instructionsMax_) libre = annexe;
    }
    if (!libre) {
      // A new extra link is kept for reuse until ferme.
      libre = nouveauLien(chaine_);
      annexes_.push_back(libre);
    }
  }
  return libre;
}

ConnexionOdbc::Execution ConnexionOdbc::lance(std::string_view sql) {
  Diagnostic& d = *diagnostic_;
  // Checked before a link is taken, so a refused statement never opens an extra link.
  if (estVide(sql)) leve(d, errnum::kInstructionVide, "Instruction SQL vide");
  // The length is passed as a SQLINTEGER.
  if (sql.size() > static_cast<std::size_t>(INT_MAX))
    leve(d, errnum::kArgumentInvalide, "Instruction SQL trop longue");
  std::shared_ptr<Lien> lien = lienLibre();
  Instruction instruction = nouvelleInstruction(*lien, delaiCommande_);
  // Copied because SQLExecDirect takes a non-const pointer.
  std::string texte(sql);
  const SQLRETURN rc =
      verifie(SQLExecDirect(instruction.get(), reinterpret_cast<SQLCHAR*>(texte.data()),
                            static_cast<SQLINTEGER>(texte.size())),
              SQL_HANDLE_STMT, instruction.get(), d);
  // The link travels with its statement handle, so whoever holds the result keeps that link open.
  return Execution{std::move(lien), std::move(instruction), rc};
}

std::int64_t ConnexionOdbc::execute(std::string_view sql) {
  const Execution e = lance(sql);
  SQLHSTMT stmt = e.instruction.get();
  Diagnostic& d = *diagnostic_;
  // The count is the statement's own; the results that follow (a batch, a
  // trigger) are still gone through, so that a failure among them is raised.
  std::int64_t lignes = 0;
  // SQL_NO_DATA from the execution means no row was affected, so the count stays 0.
  if (e.rc != SQL_NO_DATA) {
    SQLLEN n = 0;
    verifie(SQLRowCount(stmt, &n), SQL_HANDLE_STMT, stmt, d);
    // An unknown count, which the driver reports as -1, reads as 0.
    lignes = std::max<std::int64_t>(n, 0);
  }
  // Each further result goes through verifie until SQL_NO_DATA, so a failure in any of them is
  // raised.
  while (verifie(SQLMoreResults(stmt), SQL_HANDLE_STMT, stmt, d) != SQL_NO_DATA) {
  }
  return lignes;
}

std::unique_ptr<Curseur> ConnexionOdbc::lit(std::string_view sql) {
  Execution e = lance(sql);
  // The cursor holds the link for as long as the rows are read.
  return std::make_unique<CurseurOdbc>(std::move(e.lien), std::move(e.instruction));
}

namespace {

// The values of one run, held where the bindings point until it ends.
struct ParametresOdbc {
  // One slot per parameter, sized once and never resized, so the addresses given to
  // SQLBindParameter stay valid through execution.
  std::vector<std::string> octets;
  std::vector<SQLBIGINT> entiers;
  std::vector<double> reels;
  std::vector<SQL_TIMESTAMP_STRUCT> dates;
  std::vector<SQLLEN> indicateurs;

  explicit ParametresOdbc(std::size_t n)
      : octets(n), entiers(n), reels(n), dates(n, SQL_TIMESTAMP_STRUCT{}), indicateurs(n) {}

  void lie(SQLHSTMT st, std::size_t i, const Valeur& v, Diagnostic& d) {
    const auto numero = static_cast<SQLUSMALLINT>(i + 1);
    SQLSMALLINT typeC = SQL_C_CHAR;
    SQLSMALLINT typeSql = SQL_VARCHAR;
    // A null is bound as a one-character VARCHAR with no buffer and the SQL_NULL_DATA indicator.
    SQLULEN taille = 1;
    SQLSMALLINT decimales = 0;
    SQLPOINTER tampon = nullptr;
    SQLLEN longueur = 0;
    if (v.estNull()) {
      indicateurs[i] = SQL_NULL_DATA;
    } else if (v.estEntier()) {
      entiers[i] = v.enEntier();
      typeC = SQL_C_SBIGINT;
      typeSql = SQL_BIGINT;
      // 19 digits hold any BIGINT; 15 below is the precision given for a double.
      taille = 19;
      tampon = &entiers[i];
    } else if (v.estReel()) {
      reels[i] = v.enDouble();
      typeC = SQL_C_DOUBLE;
      typeSql = SQL_DOUBLE;
      taille = 15;
      tampon = &reels[i];
    } else if (v.estDate()) {
      // The fraction field stays at the zero it was built with, so no sub-second part is sent.
      const PartiesDate p = partiesDe(v.enDate());
      SQL_TIMESTAMP_STRUCT& t = dates[i];
      t.year = static_cast<SQLSMALLINT>(p.annee);
      t.month = static_cast<SQLUSMALLINT>(p.mois);
      t.day = static_cast<SQLUSMALLINT>(p.jour);
      t.hour = static_cast<SQLUSMALLINT>(p.heure);
      t.minute = static_cast<SQLUSMALLINT>(p.minute);
      t.second = static_cast<SQLUSMALLINT>(p.seconde);
      typeC = SQL_C_TYPE_TIMESTAMP;
      typeSql = SQL_TYPE_TIMESTAMP;
      taille = 19;
      tampon = &t;
    } else {
      const bool binaire = v.estBinaire();
      octets[i] = binaire ? std::get<Binaire>(v.brut()).octets : v.enTexte();
      typeC = binaire ? SQL_C_BINARY : SQL_C_CHAR;
      typeSql = binaire ? SQL_VARBINARY : SQL_VARCHAR;
      // The column size is at least 1, so an empty text still gets a valid size while its length
      // is 0.
      taille = std::max<SQLULEN>(octets[i].size(), 1);
      tampon = octets[i].data();
      longueur = static_cast<SQLLEN>(octets[i].size());
      indicateurs[i] = longueur;
    }
    if (!v.estNull() && !v.estTexte() && !v.estBinaire()) indicateurs[i] = 0;
    // ODBC numbers parameters from 1.
    verifie(SQLBindParameter(st, numero, SQL_PARAM_INPUT, typeC, typeSql, taille, decimales, tampon,
                             longueur, &indicateurs[i]),
            SQL_HANDLE_STMT, st, d);
  }
};

}  // namespace

// Prepared on each connection it comes to run on: the connection that takes
// a statement can change while a reading occupies another.
class InstructionPrepareeOdbc final : public InstructionPreparee {
 public:
  InstructionPrepareeOdbc(ConnexionOdbc& connexion, std::string sql)
      : connexion_(connexion), sql_(std::move(sql)) {}

  // Prepares on the link lienLibre gives, or reuses that link's handle; then it updates the
  // time-out, binds, executes, takes the count and drains every result.
  std::int64_t execute(const std::vector<Valeur>& parametres) override {
    Diagnostic& d = *connexion_.diagnostic_;
    Poignee& p = preparee(connexion_.lienLibre());
    SQLHSTMT st = p.instruction.get();
    // The connection's current delay is read at each run, so a change through delaiCommande
    // reaches handles prepared earlier.
    const std::int32_t delai = std::max(connexion_.delaiCommande_, 0);
    // The attribute is set only when it differs from what this handle was last given.
    if (p.delai != delai) {
      // ODBC takes an integer attribute in the pointer argument itself.
      verifie(SQLSetStmtAttr(st, SQL_ATTR_QUERY_TIMEOUT,
                             // NOLINTNEXTLINE(performance-no-int-to-ptr): never dereferenced
                             reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(delai)), 0),
              SQL_HANDLE_STMT, st, d, kFonctionAbsente);
      p.delai = delai;
    }
    // The number of markers was read by SQLNumParams when the handle was prepared.
    if (static_cast<std::size_t>(p.marqueurs) != parametres.size())
      leve(d, errnum::kArgumentInvalide,
           "Nombre de paramètres incorrect pour l'instruction préparée");
    // Whatever happens, the statement is left closed and unbound for the next run.
    struct Remise {
      SQLHSTMT st;
      ~Remise() {
        SQLFreeStmt(st, SQL_CLOSE);
        SQLFreeStmt(st, SQL_RESET_PARAMS);
      }
    } remise{st};
    // Declared after remise, so the bound values live until execution and draining are over.
    ParametresOdbc valeurs(parametres.size());
    for (std::size_t i = 0; i < parametres.size(); ++i) valeurs.lie(st, i, parametres[i], d);
    const SQLRETURN rc = verifie(SQLExecute(st), SQL_HANDLE_STMT, st, d);
    std::int64_t lignes = 0;
    if (rc != SQL_NO_DATA) {
      SQLLEN n = 0;
      verifie(SQLRowCount(st, &n), SQL_HANDLE_STMT, st, d);
      lignes = std::max<std::int64_t>(n, 0);
    }
    while (verifie(SQLMoreResults(st), SQL_HANDLE_STMT, st, d) != SQL_NO_DATA) {
    }
    return lignes;
  }

 private:
  // The statement handle goes before its connection.
  struct Poignee {
    std::shared_ptr<Lien> lien;
    Instruction instruction;
    SQLSMALLINT marqueurs = 0;  // the statement's "?" markers
    std::int32_t delai = 0;     // the time-out the handle has
  };

  // One handle per link, found by link identity; the first run on a new link prepares the text
  // there.
  Poignee& preparee(const std::shared_ptr<Lien>& lien) {
    for (Poignee& p : poignees_) {
      if (p.lien == lien) return p;
    }
    Diagnostic& d = *connexion_.diagnostic_;
    const std::int32_t delai = std::max(connexion_.delaiCommande_, 0);
    Instruction instruction = nouvelleInstruction(*lien, delai);
    SQLHSTMT st = instruction.get();
    verifie(SQLPrepare(st, reinterpret_cast<SQLCHAR*>(sql_.data()),
                       static_cast<SQLINTEGER>(sql_.size())),
            SQL_HANDLE_STMT, st, d);
    SQLSMALLINT marqueurs = 0;
    verifie(SQLNumParams(st, &marqueurs), SQL_HANDLE_STMT, st, d);
    // The handle holds its link, so the link stays open while this prepared statement lives; the
    // ConnexionOdbc it refers to must outlive it.
    poignees_.push_back(Poignee{lien, std::move(instruction), marqueurs, delai});
    return poignees_.back();
  }

  ConnexionOdbc& connexion_;
  std::string sql_;
  std::vector<Poignee> poignees_;
};

// Nothing is prepared here: the connection and the text are checked, and the driver prepares at
// the first run on each link.
std::unique_ptr<InstructionPreparee> ConnexionOdbc::prepare(std::string_view sql) {
  Diagnostic& d = *diagnostic_;
  principal();
  if (estVide(sql)) leve(d, errnum::kInstructionVide, "Instruction SQL vide");
  if (sql.size() > static_cast<std::size_t>(INT_MAX))
    leve(d, errnum::kArgumentInvalide, "Instruction SQL trop longue");
  return std::make_unique<InstructionPrepareeOdbc>(*this, std::string(sql));
}

// A transaction lives on the main link only; lienLibre keeps statements there while one is open.
void ConnexionOdbc::debutTransaction() {
  Lien& lien = principal();
  if (enTransaction_)
    leve(*diagnostic_, errnum::kEchecProvider, "Une transaction est déjà ouverte");
  // ODBC takes the integer value in the pointer argument.
  verifie(SQLSetConnectAttr(lien.dbc(), SQL_ATTR_AUTOCOMMIT,
                            reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER),
          SQL_HANDLE_DBC, lien.dbc(), *diagnostic_);
  enTransaction_ = true;
}

void ConnexionOdbc::termineTransaction(SQLSMALLINT fin) {
  Lien& lien = principal();
  if (!enTransaction_) leve(*diagnostic_, errnum::kEchecProvider, "Aucune transaction ouverte");
  // Cleared before ending, so even a failed end leaves no transaction recorded as open.
  enTransaction_ = false;
  Diagnostic& d = *diagnostic_;
  const auto autocommit = [&] {
    verifie(SQLSetConnectAttr(lien.dbc(), SQL_ATTR_AUTOCOMMIT,
                              reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), SQL_IS_UINTEGER),
            SQL_HANDLE_DBC, lien.dbc(), d);
  };
  try {
    verifie(SQLEndTran(SQL_HANDLE_DBC, lien.dbc(), fin), SQL_HANDLE_DBC, lien.dbc(), d);
  } catch (const RunError&) {
    // A connection left without autocommit would keep every later statement
    // uncommitted: the transaction is rolled back and autocommit restored;
    // when even that fails the connection is closed. The error raised is
    // the first one.
    const std::vector<ErreurProvider> erreurs = d.erreurs;
    try {
      verifie(SQLEndTran(SQL_HANDLE_DBC, lien.dbc(), SQL_ROLLBACK), SQL_HANDLE_DBC, lien.dbc(), d);
      autocommit();
    } catch (const RunError&) {
      // After ferme every later call raises kObjetFerme instead of running without autocommit.
      ferme();
    }
    // The first failure's errors are put back, and the first error is raised again.
    d.erreurs = erreurs;
    throw;
  }
  // Autocommit is turned back on only after a successful end; the failure path restores it above.
  autocommit();
}

void ConnexionOdbc::valideTransaction() { termineTransaction(SQL_COMMIT); }

void ConnexionOdbc::annuleTransaction() { termineTransaction(SQL_ROLLBACK); }

// Takes effect for statement handles made afterwards and, at their next run, for prepared ones.
void ConnexionOdbc::delaiCommande(std::int32_t secondes) { delaiCommande_ = std::max(secondes, 0); }

std::vector<ConnexionOdbc::NomTable> ConnexionOdbc::listeTables(std::string_view motif) {
  std::shared_ptr<Lien> lien = lienLibre();
  // Without a catalog some drivers (MariaDB's) list every database of the
  // server: only the base's own tables are its tables.
  std::array<SQLCHAR, 512> courant{};
  SQLINTEGER longueurCourant = 0;
  // kFonctionAbsente is passed so that a driver lacking the attribute does not fail the listing;
  // the buffer then stays zeroed, the catalog text is empty and SQLTables is given no catalog.
  verifie(SQLGetConnectAttr(lien->dbc(), SQL_ATTR_CURRENT_CATALOG, courant.data(),
                            static_cast<SQLINTEGER>(courant.size()), &longueurCourant),
          SQL_HANDLE_DBC, lien->dbc(), *diagnostic_, kFonctionAbsente);
  std::string catalogue(reinterpret_cast<const char*>(courant.data()));
  Instruction instruction = nouvelleInstruction(*lien, delaiCommande_);
  std::string nom(motif);
  // Schema and table type are null, so every schema and every type is listed.
  verifie(SQLTables(instruction.get(), argument(catalogue), longueur(catalogue), nullptr, 0,
                    argument(nom), longueur(nom), nullptr, 0),
          SQL_HANDLE_STMT, instruction.get(), *diagnostic_);
  // The cursor takes the handle and the link, and releases them when it leaves scope.
  CurseurOdbc curseur(std::move(lien), std::move(instruction));
  std::vector<NomTable> resultat;
  while (curseur.suivant()) {
    resultat.push_back(NomTable{texteDe(curseur, col::kCatalogue), texteDe(curseur, col::kSchema),
                                texteDe(curseur, col::kTable), texteDe(curseur, col::kTypeTable)});
  }
  return resultat;
}

std::vector<InfoTable> ConnexionOdbc::tables() {
  std::vector<InfoTable> resultat;
  // An empty pattern becomes a null argument, so every table of the catalog is listed.
  for (NomTable& t : listeTables("")) {
    resultat.push_back(InfoTable{std::move(t.nom), std::move(t.type), std::move(t.schema)});
  }
  return resultat;
}

ConnexionOdbc::NomTable ConnexionOdbc::trouveTable(std::string_view table) {
  // The name is also a search pattern ("_" matches any character): only an
  // exact match counts.
  std::vector<NomTable> candidats = listeTables(table);
  // The first pass takes an exact, case-sensitive match only.
  auto trouve = std::find_if(candidats.begin(), candidats.end(),
                             [&](const NomTable& t) { return t.nom == table; });
  if (trouve == candidats.end()) {
    // The second pass lists every table and matches ignoring case, on the name or on
    // "schema.name": "dbo.Clients" finds table Clients of schema dbo. The first match in the
    // driver's order wins.
    candidats = listeTables("");
    trouve = std::find_if(candidats.begin(), candidats.end(), [&](const NomTable& t) {
      return text::equalsNoCase(t.nom, table) ||
             (!t.schema.empty() && text::equalsNoCase(t.schema + "." + t.nom, table));
    });
  }
  if (trouve == candidats.end())
    leve(*diagnostic_, errnum::kTableIntrouvable,
         "Table ou requête introuvable : " + std::string(table));
  return *trouve;
}

std::string ConnexionOdbc::nomCite(const NomTable& t) const {
  const auto cite = [&](std::string_view nom) {
    // A quote inside a name is doubled: with '"', the name a"b is written "a""b".
    return guillemet_ + text::replaceAll(nom, guillemet_, guillemet_ + guillemet_) + guillemet_;
  };
  return t.schema.empty() ? cite(t.nom) : cite(t.schema) + "." + cite(t.nom);
}

std::vector<InfoChamp> ConnexionOdbc::colonnes(std::string_view table) {
  NomTable t = trouveTable(table);
  // The catalog does not tell counters: an empty sample of the table does.
  const std::vector<InfoChamp> echantillon =
      lit("SELECT * FROM " + nomCite(t) + " WHERE 1=0")->champs();

  std::shared_ptr<Lien> lien = lienLibre();
  // The engine reported by the link decides how type names are read by champSql.
  const Moteur moteur = lien->moteur();
  Instruction instruction = nouvelleInstruction(*lien, delaiCommande_);
  verifie(SQLColumns(instruction.get(), argument(t.catalogue), longueur(t.catalogue),
                     argument(t.schema), longueur(t.schema), argument(t.nom), longueur(t.nom),
                     nullptr, 0),
          SQL_HANDLE_STMT, instruction.get(), *diagnostic_);
  CurseurOdbc curseur(std::move(lien), std::move(instruction));
  std::vector<InfoChamp> champs;
  while (curseur.suivant()) {
    // The name is also a pattern, so rows of other tables can come back; only the table's own rows
    // are kept.
    if (texteDe(curseur, col::kTable) == t.nom && texteDe(curseur, col::kSchema) == t.schema) {
      TypeSql type;
      type.type = static_cast<SQLSMALLINT>(curseur.valeur(col::kTypeSql).enEntier());
      type.nomType = texteDe(curseur, col::kNomType);
      type.taille =
          static_cast<SQLULEN>(std::max<std::int64_t>(curseur.valeur(col::kTaille).enEntier(), 0));
      type.decimales = static_cast<SQLSMALLINT>(curseur.valeur(col::kDecimales).enEntier());
      // A server names an unsigned type "int unsigned"; SQLite's names are
      // declarations, "UNSIGNED BIG INT" among them.
      const std::size_t nonSigne = text::findNoCase(type.nomType, "unsigned");
      type.nonSigne = nonSigne != std::string::npos;
      // Example: "int unsigned" becomes "int" with nonSigne set; under SQLite "UNSIGNED BIG INT"
      // keeps its whole name.
      if (type.nonSigne && moteur != Moteur::sqlite)
        type.nomType = text::trim(type.nomType.substr(0, nonSigne));
      InfoChamp champ = champSql(texteDe(curseur, col::kNomColonne), type, moteur);
      const Valeur& nullable = curseur.valeur(col::kNullable);
      // Only SQL_NO_NULLS makes a field non-nullable; a null or unknown answer counts as nullable.
      champ.nullable = nullable.estNull() || nullable.enEntier() != SQL_NO_NULLS;
      for (const InfoChamp& vu : echantillon) {
        // The sample can only add the counter flag, never clear one champSql set.
        if (vu.nom == champ.nom) champ.autoIncrement = champ.autoIncrement || vu.autoIncrement;
      }
      champs.push_back(std::move(champ));
    }
  }
  return champs;
}

std::vector<InfoIndex> ConnexionOdbc::index(std::string_view table) {
  NomTable t = trouveTable(table);
  Diagnostic& d = *diagnostic_;
  std::vector<InfoIndex> resultat;
  {
    std::shared_ptr<Lien> lien = lienLibre();
    Instruction instruction = nouvelleInstruction(*lien, delaiCommande_);
    verifie(SQLStatistics(instruction.get(), argument(t.catalogue), longueur(t.catalogue),
                          argument(t.schema), longueur(t.schema), argument(t.nom), longueur(t.nom),
                          SQL_INDEX_ALL, SQL_QUICK),
            SQL_HANDLE_STMT, instruction.get(), d);
    CurseurOdbc curseur(std::move(lien), std::move(instruction));
    std::map<std::string, std::map<std::int64_t, std::string>> colonnesParIndex;
    while (curseur.suivant()) {
      const std::string nom = texteDe(curseur, col::kNomIndex);
      // SQL_TABLE_STAT rows describe the table, not an index, and rows without an index name are
      // skipped too.
      if (curseur.valeur(col::kTypeIndex).enEntier() != SQL_TABLE_STAT && !nom.empty()) {
        auto idx = std::find_if(resultat.begin(), resultat.end(),
                                [&](const InfoIndex& i) { return i.nom == nom; });
        if (idx == resultat.end()) {
          // A new index starts neither primary nor with fields; it is unique when the row's
          // NON_UNIQUE is false.
          resultat.push_back(InfoIndex{
              nom, t.nom, false, curseur.valeur(col::kNonUnique).enEntier() == SQL_FALSE, {}});
        }
        // Keyed by position, so the fields come out in index order whatever the row order; a
        // repeated position keeps the last field.
        colonnesParIndex[nom][curseur.valeur(col::kRangIndex).enEntier()] =
            texteDe(curseur, col::kColonneIndex);
      }
    }
    for (InfoIndex& idx : resultat) {
      for (auto& [rang, colonne] : colonnesParIndex[idx.nom]) idx.champs.push_back(colonne);
    }
  }

  std::string nomCle;
  std::map<std::int64_t, std::string> colonnesCle;
  {
    std::shared_ptr<Lien> lien = lienLibre();
    Instruction instruction = nouvelleInstruction(*lien, delaiCommande_);
    const SQLRETURN rc = verifie(
        SQLPrimaryKeys(instruction.get(), argument(t.catalogue), longueur(t.catalogue),
                       argument(t.schema), longueur(t.schema), argument(t.nom), longueur(t.nom)),
        SQL_HANDLE_STMT, instruction.get(), d, kFonctionAbsente);
    // A driver without SQLPrimaryKeys answers one of kFonctionAbsente, so no rows are read and the
    // key stays empty.
    if (SQL_SUCCEEDED(rc)) {
      CurseurOdbc curseur(std::move(lien), std::move(instruction));
      while (curseur.suivant()) {
        // Every row of the key carries its name; the last row's name is kept.
        nomCle = texteDe(curseur, col::kNomCle);
        colonnesCle[curseur.valeur(col::kRangCle).enEntier()] = texteDe(curseur, col::kColonneCle);
      }
    }
  }
  std::vector<std::string> cle;
  cle.reserve(colonnesCle.size());
  for (auto& [rang, colonne] : colonnesCle) cle.push_back(colonne);

  // The primary index is the one the key names, else the unique index on
  // the key's fields, in any order (a driver may give the key's fields in
  // the table's order: the index's own order is kept); a key without index
  // of its own (a row number) reads as the Access engine names it.
  if (!cle.empty()) {
    // Fields compare as upper-cased, sorted sets: a key on (ID, Code) matches an index on (code,
    // id).
    const auto enMajuscules = [](std::vector<std::string> noms) {
      for (std::string& nom : noms) nom = text::upper(nom);
      std::sort(noms.begin(), noms.end());
      return noms;
    };
    const std::vector<std::string> champsCle = enMajuscules(cle);
    // An index named like the key is preferred over one matched by fields.
    auto primaire = std::find_if(resultat.begin(), resultat.end(), [&](const InfoIndex& i) {
      return !nomCle.empty() && text::equalsNoCase(i.nom, nomCle);
    });
    if (primaire == resultat.end()) {
      primaire = std::find_if(resultat.begin(), resultat.end(), [&](const InfoIndex& i) {
        return i.unique && enMajuscules(i.champs) == champsCle;
      });
    }
    if (primaire == resultat.end()) {
      // Without a matching index, a synthetic one is added with the key's fields in key order,
      // named "PrimaryKey" when the driver gives no key name.
      resultat.push_back(InfoIndex{nomCle.empty() ? "PrimaryKey" : nomCle, t.nom, true, true, cle});
    } else {
      primaire->primaire = true;
      primaire->unique = true;
    }
  }
  // The primary index comes first, then names ignoring case; the sort is stable, so names equal
  // but for case keep the driver's order.
  std::stable_sort(resultat.begin(), resultat.end(), [](const InfoIndex& a, const InfoIndex& b) {
    return a.primaire != b.primaire ? a.primaire : text::compareNoCase(a.nom, b.nom) < 0;
  });
  return resultat;
}

}  // namespace regen::db::odbc
