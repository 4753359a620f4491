#include "db/providers/sqlite/connexion.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <filesystem>

#include "db/providers/sqlite/collation.h"
#include "db/providers/sqlite/curseur.h"
#include "db/providers/sqlite/erreur.h"
#include "db/types_moteurs.h"
#include "platform/texte.h"
#include "support/progression.h"

namespace regen::db::sqlite {

namespace {

// Journal modes and synchronous levels that keep every commit through a crash
// of the process; MEMORY and OFF could leave a damaged base behind.
constexpr std::array<std::string_view, 4> kModesJournal{"WAL", "DELETE", "TRUNCATE", "PERSIST"};
constexpr std::array<std::string_view, 3> kNiveauxSynchrones{"NORMAL", "FULL", "EXTRA"};

template <std::size_t N>
bool parmi(std::string_view valeur, const std::array<std::string_view, N>& permis) {
  return std::find(permis.begin(), permis.end(), valeur) != permis.end();
}

std::string nomCite(std::string_view nom) {
  return "\"" + text::replaceAll(nom, "\"", "\"\"") + "\"";
}

std::string colonneTexte(sqlite3_stmt* instruction, int i) {
  const auto* octets = reinterpret_cast<const char*>(sqlite3_column_text(instruction, i));
  return octets != nullptr ? std::string(octets) : std::string();
}

bool horsAscii(std::string_view s) {
  return std::any_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

bool blancOuPointVirgule(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == ';';
}

}  // namespace

Lien::~Lien() { sqlite3_close_v2(db); }

void Finalise::operator()(sqlite3_stmt* instruction) const { sqlite3_finalize(instruction); }

ConnexionSqlite::ConnexionSqlite() : erreurs_(std::make_shared<std::vector<ErreurProvider>>()) {}

Lien& ConnexionSqlite::lien() {
  if (!lien_) leve(*erreurs_, errnum::kObjetFerme, 0, "La connexion à la base est fermée");
  return *lien_;
}

void ConnexionSqlite::ouvre(const ParamsConnexion& p) {
  ferme();
  const std::string journal = text::upper(text::trim(p.journalSqlite));
  const std::string synchrone = text::upper(text::trim(p.synchroneSqlite));
  if (!parmi(journal, kModesJournal))
    leve(*erreurs_, errnum::kArgumentInvalide, 0,
         "Mode de journal SQLite non pris en charge : " + p.journalSqlite);
  if (!parmi(synchrone, kNiveauxSynchrones))
    leve(*erreurs_, errnum::kArgumentInvalide, 0,
         "Niveau de synchronisation SQLite non pris en charge : " + p.synchroneSqlite);
  if (p.base.empty()) leve(*erreurs_, errnum::kBaseIntrouvable, 0, "Aucune base indiquée");
  // A relative name gets "./" so that SQLite never reads it as ":memory:" or
  // as a "file:" URI: the name is a file name and nothing else.
  const std::string chemin = p.base.starts_with('/') ? p.base : "./" + p.base;
  std::error_code ec;
  if (!p.creer && !std::filesystem::is_regular_file(chemin, ec))
    leve(*erreurs_, errnum::kBaseIntrouvable, 0, "Fichier de base introuvable : " + p.base);

  sqlite3* db = nullptr;
  const int drapeaux =
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (p.creer ? SQLITE_OPEN_CREATE : 0);
  const int rc = sqlite3_open_v2(chemin.c_str(), &db, drapeaux, nullptr);
  auto nouveau = std::make_shared<Lien>(db, erreurs_);
  verifie(db, rc, *erreurs_);
  sqlite3_extended_result_codes(db, 1);
  nouveau->style.dateCourte = p.dateCourte;
  nouveau->style.sepDecimal = p.sepDecimal;
  verifie(db, enregistreFonctions(db, nouveau->style), *erreurs_);
  verifie(db, enregistreComparaisons(db), *erreurs_);
  lien_ = std::move(nouveau);
  try {
    delaiCommande(p.delaiCommande);
    journal_ = journal;
    synchrone_ = synchrone;
    appliqueModes();
  } catch (...) {
    lien_.reset();
    throw;
  }
}

Instruction ConnexionSqlite::prepareInterne(std::string_view sql,
                                            const std::vector<std::string>& parametres) {
  sqlite3* db = lien().db;
  sqlite3_stmt* brut = nullptr;
  const char* reste = nullptr;
  verifie(db, sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &brut, &reste),
          *erreurs_);
  Instruction instruction(brut);
  if (!instruction) leve(*erreurs_, errnum::kInstructionVide, 0, "Instruction SQL vide");

  // What follows the statement may only be blanks, ";" and comments: a second
  // statement is refused before anything runs.
  std::string_view suite(reste, static_cast<std::size_t>(sql.data() + sql.size() - reste));
  bool seule = true;
  while (seule && !suite.empty()) {
    while (!suite.empty() && blancOuPointVirgule(suite.front())) suite.remove_prefix(1);
    if (!suite.empty()) {
      sqlite3_stmt* autre = nullptr;
      const char* apres = nullptr;
      const int rc =
          sqlite3_prepare_v2(db, suite.data(), static_cast<int>(suite.size()), &autre, &apres);
      seule = rc == SQLITE_OK && autre == nullptr;
      sqlite3_finalize(autre);
      suite = seule ? std::string_view() : suite;
    }
  }
  if (!seule)
    leve(*erreurs_, errnum::kSuiteApresInstruction, 0,
         "Caractères trouvés après la fin de l'instruction SQL");

  for (std::size_t i = 0; i < parametres.size(); ++i) {
    verifie(db,
            sqlite3_bind_text(instruction.get(), static_cast<int>(i + 1), parametres[i].data(),
                              static_cast<int>(parametres[i].size()), SQLITE_TRANSIENT),
            *erreurs_);
  }
  return instruction;
}

Instruction ConnexionSqlite::prepareMaison(std::string_view sql) {
  bool aJour = false;
  const CatalogueNoms noms = [&](std::string_view cle) {
    if (!aJour) {
      // This connection or another one may have changed the names since
      // they were read.
      std::string signature = signatureSchemas();
      if (signature != signatureNoms_) chargeNoms(std::move(signature));
      aJour = true;
    }
    const auto trouve = noms_.find(cle);
    return trouve != noms_.end() ? trouve->second : std::vector<NomConnu>();
  };
  return prepareInterne(reecrit(sql, noms), {});
}

std::string ConnexionSqlite::signatureSchemas() {
  std::string signature;
  for (const std::string& schema : schemas(true)) {
    Instruction version = prepareInterne("PRAGMA " + nomCite(schema) + ".schema_version", {});
    verifie(lien_->db, sqlite3_step(version.get()), *erreurs_);
    signature += schema + "=" + colonneTexte(version.get(), 0) + ";";
  }
  return signature;
}

std::vector<std::string> ConnexionSqlite::schemas(bool avecTemp) {
  std::vector<std::string> resultat;
  Instruction liste = prepareInterne("SELECT name FROM pragma_database_list ORDER BY seq", {});
  while (verifie(lien_->db, sqlite3_step(liste.get()), *erreurs_) == SQLITE_ROW) {
    std::string nom = colonneTexte(liste.get(), 0);
    if (avecTemp || nom != "temp") resultat.push_back(std::move(nom));
  }
  return resultat;
}

void ConnexionSqlite::chargeNoms(std::string signature) {
  noms_.clear();
  signatureNoms_.clear();
  for (const std::string& schema : schemas(true)) {
    std::vector<std::string> tables;
    {
      Instruction objets = prepareInterne("SELECT name, type FROM " + nomCite(schema) +
                                              ".sqlite_master WHERE type IN ('table', 'view', "
                                              "'index')",
                                          {});
      while (verifie(lien_->db, sqlite3_step(objets.get()), *erreurs_) == SQLITE_ROW) {
        std::string nom = colonneTexte(objets.get(), 0);
        if (horsAscii(nom)) noms_[text::upper(nom)].push_back(NomConnu{nom, ""});
        if (colonneTexte(objets.get(), 1) != "index") tables.push_back(std::move(nom));
      }
    }
    for (const std::string& table : tables) {
      sqlite3_stmt* brut = nullptr;
      const std::string sql = "SELECT name FROM pragma_table_info(?1, ?2)";
      // A view that no longer compiles has no fields to give; it does not
      // keep the other names from being read.
      if (sqlite3_prepare_v2(lien_->db, sql.c_str(), -1, &brut, nullptr) != SQLITE_OK) continue;
      Instruction colonnes(brut);
      sqlite3_bind_text(brut, 1, table.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(brut, 2, schema.c_str(), -1, SQLITE_TRANSIENT);
      while (sqlite3_step(brut) == SQLITE_ROW) {
        const std::string nom = colonneTexte(brut, 0);
        if (horsAscii(nom)) noms_[text::upper(nom)].push_back(NomConnu{nom, text::upper(table)});
      }
    }
  }
  signatureNoms_ = std::move(signature);
}

namespace {

// Values are bound as the house SQL writes them: a date as its ISO text
// "YYYY-MM-DD HH:MM:SS".
class InstructionPrepareeSqlite final : public InstructionPreparee {
 public:
  InstructionPrepareeSqlite(std::shared_ptr<Lien> lien, Instruction instruction)
      : lien_(std::move(lien)), instruction_(std::move(instruction)) {}

  std::int64_t execute(const std::vector<Valeur>& parametres) override {
    sqlite3_stmt* st = instruction_.get();
    std::vector<ErreurProvider>& erreurs = *lien_->erreurs;
    // A failed run leaves the statement to be reset before the next one.
    struct Remise {
      sqlite3_stmt* st;
      ~Remise() {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
      }
    } remise{st};
    if (static_cast<int>(parametres.size()) != sqlite3_bind_parameter_count(st)) {
      leve(erreurs, errnum::kArgumentInvalide, 0,
           "Nombre de paramètres incorrect pour l'instruction préparée");
    }
    for (std::size_t i = 0; i < parametres.size(); ++i) lie(static_cast<int>(i + 1), parametres[i]);
    sqlite3* db = lien_->db;
    const sqlite3_int64 avant = sqlite3_total_changes64(db);
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW) rc = sqlite3_step(st);
    verifie(db, rc, erreurs);
    return sqlite3_total_changes64(db) != avant ? sqlite3_changes64(db) : 0;
  }

 private:
  void lie(int i, const Valeur& v) {
    sqlite3_stmt* st = instruction_.get();
    int rc = SQLITE_OK;
    if (v.estNull()) {
      rc = sqlite3_bind_null(st, i);
    } else if (v.estEntier()) {
      rc = sqlite3_bind_int64(st, i, v.enEntier());
    } else if (v.estReel()) {
      rc = sqlite3_bind_double(st, i, v.enDouble());
    } else if (v.estBinaire()) {
      const std::string& octets = std::get<Binaire>(v.brut()).octets;
      rc = sqlite3_bind_blob64(st, i, octets.data(), octets.size(), SQLITE_TRANSIENT);
    } else {
      // A date always with its time, midnight included: the one stored form
      // that the house SQL's dates (CVDATE, NOW...) compare with.
      const std::string texte = v.estDate() ? texteIso(v.enDate()) : v.enTexte();
      rc = sqlite3_bind_text64(st, i, texte.data(), texte.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    verifie(lien_->db, rc, *lien_->erreurs);
  }

  std::shared_ptr<Lien> lien_;
  Instruction instruction_;
};

}  // namespace

std::unique_ptr<InstructionPreparee> ConnexionSqlite::prepare(std::string_view sql) {
  lien();
  return std::make_unique<InstructionPrepareeSqlite>(lien_, prepareMaison(sql));
}

void ConnexionSqlite::executeInterne(std::string_view sql) {
  Instruction instruction = prepareInterne(sql, {});
  int rc = SQLITE_ROW;
  while (rc == SQLITE_ROW) rc = sqlite3_step(instruction.get());
  verifie(lien_->db, rc, *erreurs_);
}

void ConnexionSqlite::appliqueModes() {
  for (const std::string& schema : schemas(false)) {
    executeInterne("PRAGMA " + nomCite(schema) + ".journal_mode=" + journal_);
    executeInterne("PRAGMA " + nomCite(schema) + ".synchronous=" + synchrone_);
  }
}

std::int64_t ConnexionSqlite::execute(std::string_view sql) {
  Instruction instruction = prepareMaison(sql);
  sqlite3* db = lien_->db;
  const sqlite3_int64 avant = sqlite3_total_changes64(db);
  int rc = SQLITE_ROW;
  while (rc == SQLITE_ROW) rc = sqlite3_step(instruction.get());
  verifie(db, rc, *erreurs_);
  if (text::equalsNoCase(text::left(text::trimLeft(sqlite3_sql(instruction.get())), 6), "ATTACH")) {
    appliqueModes();
  }
  // sqlite3_changes keeps the count of the last INSERT, UPDATE or DELETE: it
  // only belongs to this statement when the statement changed rows.
  return sqlite3_total_changes64(db) != avant ? sqlite3_changes64(db) : 0;
}

std::unique_ptr<Curseur> ConnexionSqlite::lit(std::string_view sql) {
  Instruction instruction = prepareMaison(sql);
  return std::make_unique<CurseurSqlite>(lien_, std::move(instruction));
}

void ConnexionSqlite::debutTransaction() {
  // IMMEDIATE takes the write lock now (waiting for it as long as the command
  // time-out allows) rather than failing at the first write of the
  // transaction when another connection wrote in between.
  executeInterne("BEGIN IMMEDIATE");
}

void ConnexionSqlite::valideTransaction() { executeInterne("COMMIT"); }

void ConnexionSqlite::annuleTransaction() { executeInterne("ROLLBACK"); }

void ConnexionSqlite::delaiCommande(std::int32_t secondes) {
  // No limit is the longest wait SQLite knows (about 24 days); the database
  // layer bounds it. A lock is waited for in short steps, so that an
  // interrupt ends the wait at once (the statement then fails as locked).
  const int millisecondes =
      secondes <= 0 || secondes > INT_MAX / 1000 ? INT_MAX : static_cast<int>(secondes) * 1000;
  constexpr int kPas = 50;
  // After a second, the wait is told: the user sees why the run stands still.
  constexpr int kEssaisAvantDeLeDire = 20;
  const auto attend = [](void* lien, int essais) -> int {
    const Lien& l = *static_cast<const Lien*>(lien);
    const std::int64_t attendu = static_cast<std::int64_t>(essais) * kPas;
    const bool encore = attendu < l.attenteMaxMs && !attenteInterrompue();
    if (encore && essais >= kEssaisAvantDeLeDire && essais % 10 == 0) {
      const char* fichier = sqlite3_db_filename(l.db, "main");
      signaleAttente(std::string("le verrou de la base ") + (fichier != nullptr ? fichier : ""),
                     std::chrono::milliseconds(attendu));
    }
    if (encore) sqlite3_sleep(kPas);
    return encore ? 1 : 0;
  };
  if (lien_) {
    lien_->attenteMaxMs = millisecondes;
    verifie(lien_->db, sqlite3_busy_handler(lien_->db, attend, lien_.get()), *erreurs_);
  }
}

// The first base that has the table, as tables() lets the main base's
// tables hide those of the attached ones.
std::string ConnexionSqlite::fichierDeTable(std::string_view table) {
  std::vector<std::pair<std::string, std::string>> bases;
  {
    Instruction liste = prepareInterne(
        "SELECT name, file FROM pragma_database_list WHERE name <> 'temp' ORDER BY seq", {});
    while (verifie(lien_->db, sqlite3_step(liste.get()), *erreurs_) == SQLITE_ROW) {
      bases.emplace_back(colonneTexte(liste.get(), 0), colonneTexte(liste.get(), 1));
    }
  }
  for (const auto& [schema, fichier] : bases) {
    Instruction existe = prepareInterne("SELECT 1 FROM " + nomCite(schema) +
                                            ".sqlite_master WHERE type = 'table'"
                                            " AND name = ?1 COLLATE NOCASE",
                                        {std::string(table)});
    if (verifie(lien_->db, sqlite3_step(existe.get()), *erreurs_) == SQLITE_ROW) return fichier;
  }
  return {};
}

std::vector<InfoTable> ConnexionSqlite::tables() {
  const std::vector<std::string> bases = schemas(false);
  // The tables of an attached base are reached by their plain names, as the
  // linked tables of an Access base, unless a table of the base hides them.
  std::vector<InfoTable> resultat;
  for (std::size_t k = 0; k < bases.size(); ++k) {
    Instruction instruction =
        prepareInterne("SELECT name, type FROM " + nomCite(bases[k]) +
                           ".sqlite_master WHERE type IN ('table', 'view')"
                           " AND name NOT LIKE 'sqlite!_%' ESCAPE '!' ORDER BY name",
                       {});
    while (verifie(lien_->db, sqlite3_step(instruction.get()), *erreurs_) == SQLITE_ROW) {
      std::string nom = colonneTexte(instruction.get(), 0);
      const bool cache = std::any_of(resultat.begin(), resultat.end(), [&](const InfoTable& t) {
        return text::equalsNoCase(t.nom, nom);
      });
      const std::string type = k > 0                                          ? "LINK"
                               : colonneTexte(instruction.get(), 1) == "view" ? "VIEW"
                                                                              : "TABLE";
      if (!cache) resultat.push_back(InfoTable{std::move(nom), type, ""});
    }
  }
  return resultat;
}

std::string ConnexionSqlite::schemaDe(std::string_view table, std::string& nomExact) {
  // SQLite's NOCASE folds ASCII only: the names are compared here, the exact
  // spelling first when a base holds several spellings.
  std::string trouve;
  const std::vector<std::string> bases = schemas(true);
  for (std::size_t k = 0; k < bases.size() && trouve.empty(); ++k) {
    Instruction instruction = prepareInterne(
        "SELECT name FROM " + nomCite(bases[k]) + ".sqlite_master WHERE type IN ('table', 'view')",
        {});
    std::string nomTrouve;
    while (verifie(lien_->db, sqlite3_step(instruction.get()), *erreurs_) == SQLITE_ROW) {
      std::string nom = colonneTexte(instruction.get(), 0);
      if (nom == table || (nomTrouve.empty() && text::equalsNoCase(nom, table)))
        nomTrouve = std::move(nom);
    }
    if (!nomTrouve.empty()) {
      nomExact = std::move(nomTrouve);
      trouve = bases[k];
    }
  }
  if (trouve.empty())
    leve(*erreurs_, errnum::kTableIntrouvable, 0,
         "Table ou requête introuvable : " + std::string(table));
  return trouve;
}

std::vector<InfoChamp> ConnexionSqlite::colonnes(std::string_view table) {
  std::string nom;
  const std::string schema = schemaDe(table, nom);
  bool autoIncrement = false;
  {
    Instruction source = prepareInterne(
        "SELECT sql FROM " + nomCite(schema) + ".sqlite_master WHERE name = ?1", {nom});
    if (verifie(lien_->db, sqlite3_step(source.get()), *erreurs_) == SQLITE_ROW)
      autoIncrement =
          text::findNoCase(colonneTexte(source.get(), 0), "AUTOINCREMENT") != std::string::npos;
  }
  std::vector<InfoChamp> champs;
  std::vector<std::size_t> cles;
  bool cleEntiere = false;
  Instruction instruction = prepareInterne(
      "SELECT name, type, \"notnull\", pk, hidden FROM pragma_table_xinfo(?1, ?2) ORDER BY cid",
      {nom, schema});
  while (verifie(lien_->db, sqlite3_step(instruction.get()), *erreurs_) == SQLITE_ROW) {
    // Hidden columns of virtual tables are not fields.
    if (sqlite3_column_int(instruction.get(), 4) != 1) {
      const std::string type = colonneTexte(instruction.get(), 1);
      champs.push_back(champDeclareSqlite(colonneTexte(instruction.get(), 0), type));
      champs.back().nullable = sqlite3_column_int(instruction.get(), 2) == 0;
      if (sqlite3_column_int(instruction.get(), 3) > 0) {
        cles.push_back(champs.size() - 1);
        cleEntiere = text::upper(text::trim(type)) == "INTEGER";
      }
    }
  }
  // A single INTEGER PRIMARY KEY is the row's own number: never null, and a
  // counter when declared AUTOINCREMENT.
  if (cles.size() == 1 && cleEntiere) {
    champs[cles[0]].nullable = false;
    champs[cles[0]].autoIncrement = champs[cles[0]].autoIncrement || autoIncrement;
  }
  return champs;
}

std::vector<InfoIndex> ConnexionSqlite::index(std::string_view table) {
  std::string nom;
  const std::string schema = schemaDe(table, nom);
  std::vector<InfoIndex> resultat;
  bool primaireListe = false;
  {
    Instruction liste = prepareInterne(
        "SELECT name, \"unique\", origin FROM pragma_index_list(?1, ?2) ORDER BY seq",
        {nom, schema});
    while (verifie(lien_->db, sqlite3_step(liste.get()), *erreurs_) == SQLITE_ROW) {
      InfoIndex idx;
      idx.nom = colonneTexte(liste.get(), 0);
      idx.table = nom;
      idx.unique = sqlite3_column_int(liste.get(), 1) != 0;
      idx.primaire = colonneTexte(liste.get(), 2) == "pk";
      resultat.push_back(std::move(idx));
    }
  }
  for (InfoIndex& idx : resultat) {
    Instruction info = prepareInterne(
        "SELECT name, desc FROM pragma_index_xinfo(?1, ?2) WHERE key = 1 ORDER BY seqno",
        {idx.nom, schema});
    while (verifie(lien_->db, sqlite3_step(info.get()), *erreurs_) == SQLITE_ROW) {
      // An expression of an index on expressions has no field name.
      if (sqlite3_column_type(info.get(), 0) != SQLITE_NULL) {
        idx.champs.push_back(colonneTexte(info.get(), 0));
        idx.descendants.push_back(sqlite3_column_int(info.get(), 1) != 0);
      }
    }
    if (idx.primaire) {
      // The primary index reads as in an Access base, whatever SQLite called it.
      idx.nom = "PrimaryKey";
      primaireListe = true;
    }
  }
  if (!primaireListe) {
    // A table keyed by an INTEGER PRIMARY KEY (the row's own number) has no
    // index of its own for the key.
    InfoIndex cle{"PrimaryKey", nom, true, true, {}};
    Instruction colonnes = prepareInterne(
        "SELECT name FROM pragma_table_xinfo(?1, ?2) WHERE pk > 0 ORDER BY pk", {nom, schema});
    while (verifie(lien_->db, sqlite3_step(colonnes.get()), *erreurs_) == SQLITE_ROW)
      cle.champs.push_back(colonneTexte(colonnes.get(), 0));
    if (!cle.champs.empty()) resultat.push_back(std::move(cle));
  }
  std::stable_sort(resultat.begin(), resultat.end(), [](const InfoIndex& a, const InfoIndex& b) {
    return a.primaire != b.primaire ? a.primaire : text::compareNoCase(a.nom, b.nom) < 0;
  });
  return resultat;
}

std::vector<std::string> ConnexionSqlite::cleLigne(std::string_view table) {
  std::string nom;
  const std::string schema = schemaDe(table, nom);
  {
    Instruction source = prepareInterne(
        "SELECT type, sql FROM " + nomCite(schema) + ".sqlite_master WHERE name = ?1", {nom});
    const bool trouve = verifie(lien_->db, sqlite3_step(source.get()), *erreurs_) == SQLITE_ROW;
    if (!trouve || colonneTexte(source.get(), 0) != "table" ||
        text::upper(colonneTexte(source.get(), 1)).starts_with("CREATE VIRTUAL")) {
      return {};
    }
  }
  std::vector<std::string> noms;
  std::vector<std::string> cle;  // in the key's order
  bool cleEntiere = false;
  {
    Instruction colonnes = prepareInterne(
        "SELECT name, type, pk FROM pragma_table_xinfo(?1, ?2) ORDER BY pk, cid", {nom, schema});
    while (verifie(lien_->db, sqlite3_step(colonnes.get()), *erreurs_) == SQLITE_ROW) {
      noms.push_back(colonneTexte(colonnes.get(), 0));
      if (sqlite3_column_int(colonnes.get(), 2) > 0) {
        cle.push_back(noms.back());
        cleEntiere = text::upper(text::trim(colonneTexte(colonnes.get(), 1))) == "INTEGER";
      }
    }
  }
  // The index of the primary key: a WITHOUT ROWID table is that index, whose
  // columns never include the rowid (-1); none for an INTEGER PRIMARY KEY.
  bool indexCle = false;
  bool avecRowid = true;
  {
    Instruction liste = prepareInterne(
        "SELECT name FROM pragma_index_list(?1, ?2) WHERE origin = 'pk'", {nom, schema});
    if (verifie(lien_->db, sqlite3_step(liste.get()), *erreurs_) == SQLITE_ROW) {
      indexCle = true;
      Instruction info =
          prepareInterne("SELECT COUNT(*) FROM pragma_index_xinfo(?1, ?2) WHERE cid = -1",
                         {colonneTexte(liste.get(), 0), schema});
      verifie(lien_->db, sqlite3_step(info.get()), *erreurs_);
      avecRowid = sqlite3_column_int(info.get(), 0) > 0;
    }
  }
  // Its key columns are declared NOT NULL by SQLite itself.
  if (!avecRowid) return cle;
  for (const std::string_view rowid : {"rowid", "_rowid_", "oid"}) {
    const bool pris = std::any_of(noms.begin(), noms.end(), [&](const std::string& n) {
      return text::equalsNoCase(n, rowid);
    });
    if (!pris) return {std::string(rowid)};
  }
  if (cle.size() == 1 && cleEntiere && !indexCle) return cle;
  return {};
}

}  // namespace regen::db::sqlite
