/*
 * Parses and keeps index descriptions and produces their DDL for each dialect. DbIdx::Init splits
 * a ";" field list into names with a sort sense, can check each name against the owning table, and
 * reports a missing one through errCourante. SFld writes the list back in a form that Init reads
 * again. On SQLite (Access and Mobile) index names are prefixed with the table name when written
 * to the base and stripped when read back. ddlCreeIndex turns a primary index into a constraint
 * except on SQLite, where DbTbl declares the key inside CREATE TABLE.
 */
#include "db/dbidx.h"

#include <string>

#include "db/dbfld.h"
#include "db/dbtbl.h"
#include "db/ssql.h"
#include "platform/texte.h"
#include "support/erreurs.h"

namespace regen::db {

namespace {

// Separates the table from the index in the name an index has in an SQLite file.
constexpr std::string_view kSepIdxSqlite = ".";

// Access and Mobile bases are both held in SQLite files here, so they share the SQLite rules for
// index names and keys.
bool estSqlite(std::int32_t dialecte) {
  return dialecte == dialecte::kAccess || dialecte == dialecte::kMobile;
}

}  // namespace

// Index names are kept upper case and trimmed, and field names lower case. Calling Init again
// replaces the field list.
bool DbIdx::Init(DbTbl* table, std::string_view nom, std::string_view champs, bool primary,
                 bool unique, std::int32_t flags) {
  table_ = table;
  nom_ = text::upper(text::trim(nom));
  unique_ = unique;
  // A primary flag without unique is dropped: Init(..., true, false) gives a plain non-unique
  // index.
  primary_ = primary && unique;
  champs_.clear();
  const std::string liste = text::upper(text::trim(champs));
  std::size_t debut = 0;
  bool ok = true;
  // The loop runs while debut <= size, so the last segment is read even when empty, and find's
  // npos is clamped to the size. For example, "A;-B; ;+C" gives a ascending, b descending and c
  // ascending, with the blank segment skipped.
  while (ok && debut <= liste.size()) {
    const std::size_t fin = std::min(liste.find(';', debut), liste.size());
    std::string element = text::trim(std::string_view(liste).substr(debut, fin - debut));
    debut = fin + 1;
    Champ champ;
    // Only the first character is read as a sign. A lone "-" leaves an empty name, which is
    // skipped.
    if (!element.empty() && (element[0] == '-' || element[0] == '+')) {
      champ.sens = element[0] == '-' ? kDecroissant : kCroissant;
      element = text::trim(std::string_view(element).substr(1));
    }
    champ.nom = text::lower(element);
    // Duplicate names are not checked for: "a;a" keeps both entries.
    if (champ.nom.empty()) {
      continue;
    }
    // Without kVerifieChamps no name is checked at all. With it, a null table makes every field
    // count as absent.
    const bool absent =
        (flags & optidx::kVerifieChamps) != 0 && (table == nullptr || !table->ExisteFld(champ.nom));
    if (!absent) {
      champs_.push_back(std::move(champ));
    } else if ((flags & optidx::kSauteAbsent) == 0) {
      errVide(errCourante);
      errCourante.numero = errnum::kChampAbsent;
      errCourante.source = "DbIdx";
      errCourante.description = "Le champ " + champ.nom + " n'existe pas";
      ok = false;
    }
  }
  return ok;
}

// Answers an empty name for any position outside 0 to NbFld()-1.
std::string DbIdx::NomFld(int i) const {
  return i >= 0 && i < NbFld() ? champs_[static_cast<std::size_t>(i)].nom : std::string();
}

int DbIdx::SensFld(int i) const {
  return i >= 0 && i < NbFld() ? champs_[static_cast<std::size_t>(i)].sens : 0;
}

// Ascending fields are written without "+", which Init reads back as ascending, so Init(SFld())
// rebuilds the same list.
std::string DbIdx::SFld() const {
  std::string s;
  for (const Champ& c : champs_) {
    if (!s.empty()) {
      s += ";";
    }
    s += (c.sens == kDecroissant ? "-" : "") + c.nom;
  }
  return s;
}

// The search name is trimmed and compared without case, and the first match wins.
int DbIdx::trouveFld(std::string_view nom) const {
  const std::string cherche = text::trim(nom);
  int trouve = -1;
  for (int i = 0; i < NbFld() && trouve < 0; ++i) {
    if (text::equalsNoCase(champs_[static_cast<std::size_t>(i)].nom, cherche)) {
      trouve = i;
    }
  }
  return trouve;
}

// On SQLite the table and index names are joined by "." as given: table "CLIENT" and index "NOM"
// give "CLIENT.NOM". Other dialects use the index name alone.
std::string nomIdxPhysique(std::int32_t dialecte, std::string_view table, std::string_view nom) {
  return estSqlite(dialecte) ? std::string(table) + std::string(kSepIdxSqlite) + std::string(nom)
                             : std::string(nom);
}

// With table "CLIENT", "client.NOM" gives "NOM", because the prefix is compared without case. A
// name that is only the prefix, or that has another prefix, is returned whole.
std::string nomIdxDescription(std::int32_t dialecte, std::string_view table,
                              std::string_view nomPhysique) {
  const std::string prefixe = std::string(table) + std::string(kSepIdxSqlite);
  // The strict ">" leaves a name equal to the prefix alone untouched, so the result is never
  // empty.
  const bool prefixee = estSqlite(dialecte) && text::length(nomPhysique) > text::length(prefixe) &&
                        text::equalsNoCase(text::left(nomPhysique, text::length(prefixe)), prefixe);
  return prefixee ? text::mid(nomPhysique, text::length(prefixe)) : std::string(nomPhysique);
}

// Column names are upper-cased for the DDL. The sense of each field adds DESC only where the
// statement allows it.
std::string ddlCreeIndex(std::int32_t dialecte, std::string_view table,
                         std::string_view proprietaire, const DbIdx& idx) {
  // On SQLite a primary index falls to the CREATE INDEX branch, and since it is also unique this
  // gives a unique index.
  const bool primaire = idx.Primary() && !estSqlite(dialecte);
  std::string colonnes;
  for (int i = 0; i < idx.NbFld(); ++i) {
    if (i > 0) {
      colonnes += ", ";
    }
    colonnes += nomDDL(dialecte, text::upper(idx.NomFld(i)));
    // A primary key constraint takes no sense on Oracle.
    if (idx.SensFld(i) == kDecroissant && !(primaire && dialecte == dialecte::kOracle)) {
      colonnes += " DESC";
    }
  }
  const std::string nomTable = nomTableDDL(dialecte, table, proprietaire);
  std::string nomIndex = nomDDL(dialecte, nomIdxPhysique(dialecte, table, idx.nom()));
  // On Oracle a plain index name is qualified by its owner. The primary-key constraint below uses
  // the bare index name.
  if (dialecte == dialecte::kOracle && !proprietaire.empty()) {
    nomIndex = nomDDL(dialecte, proprietaire) + "." + nomIndex;
  }
  std::string sql;
  // MySQL takes an unnamed primary key. SQL Server and Oracle name the constraint after the
  // description's index name, not the physical name.
  if (primaire && dialecte == dialecte::kMySql) {
    sql = "ALTER TABLE " + nomTable + " ADD PRIMARY KEY (" + colonnes + ")";
  } else if (primaire) {
    sql = "ALTER TABLE " + nomTable + " ADD CONSTRAINT " + nomDDL(dialecte, idx.nom()) +
          " PRIMARY KEY (" + colonnes + ")";
  } else {
    sql = std::string("CREATE ") + (idx.Unique() ? "UNIQUE " : "") + "INDEX " + nomIndex + " ON " +
          nomTable + " (" + colonnes + ")";
  }
  return sql;
}

}  // namespace regen::db
