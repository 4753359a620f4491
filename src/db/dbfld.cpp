/*
 * Turns field descriptions into SQL: it maps normalised ADO types to each dialect's column types,
 * quotes names for the dialect and builds the column definitions used by the table DDL.
 * DbFld::Init normalises the type first, so a stored field only carries the forms normaliseTyp
 * returns, and typeSQL then picks the dialect's mapping. The setters keep the length only where
 * the type holds one, clamped to 16 bits. Changes to the kSauves bits of `info` mark the field for
 * saving, and the required flag is written straight to the kFldOvan row when the table's base
 * keeps a dictionary.
 */
#include "db/dbfld.h"

#include <algorithm>
#include <string>

#include "db/database.h"
#include "db/dbtbl.h"
#include "db/provider.h"
#include "platform/texte.h"
#include "support/run_error.h"

namespace regen::db {

namespace {

// Wide varchars of 2000 characters or more are long texts.
constexpr std::int32_t kLgTexteLong = 2000;

// Clamps a length into the range of the 16-bit field: 40000 gives 32767 and -5 gives 0.
std::int16_t longueur16(std::int32_t lg) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(lg, 0, 32767));
}

// Builds the message in the dialect's own wording and raises it as errnum::kMessage, so the type
// functions below need no return after their default case. Access, Mobile and any unknown dialect
// get the Jet message.
[[noreturn]] void typeNonGere(std::int32_t dialecte, std::int32_t typ, std::string_view nom) {
  const std::string code = std::to_string(typ);
  std::string message;
  switch (dialecte) {
    case dialecte::kSqlServer:
      message =
          "(CreeFldSQLS::) Type " + code + " non géré pour créér le champ " + std::string(nom);
      break;
    case dialecte::kMySql:
      message = "(CreeFldMySQL::) ne gère pas le type " + code;
      break;
    case dialecte::kOracle:
      message = "(CreeFldORA::) Type " + code + " non géré pour créér le champ " + std::string(nom);
      break;
    default:
      message = "(CreeFldJet::) Type " + code + " non géré pour créér le champ " + std::string(nom);
      break;
  }
  raiseError(errnum::kMessage, message, "DbFld");
}

std::string longueurTexte(std::int32_t lg) { return std::to_string(lg); }

// Access and Mobile bases are SQLite files: Jet type names, which the SQLite
// provider reads back as the same ADO types.
std::string typeJet(std::int32_t typ, std::int32_t lg, std::string_view nom) {
  // The length goes into CHAR and VARCHAR exactly as given, with no limit applied.
  switch (typ) {
    case ado::adSmallInt:
      return " SMALLINT";
    case ado::adInteger:
      return " INT";
    case ado::adSingle:
      return " SINGLE";
    case ado::adDouble:
    case ado::adVarNumeric:
      return " DOUBLE";
    case ado::adCurrency:
      return " CURRENCY";
    case ado::adDate:
    case ado::adDBDate:
    case ado::adDBTimeStamp:
      return " DATETIME";
    case ado::adBoolean:
      return " BIT";
    case ado::adTinyInt:
    case ado::adUnsignedTinyInt:
      return " BYTE";
    case ado::adNumeric:
      return " DECIMAL";
    case ado::adChar:
    case ado::adWChar:
      return " CHAR(" + longueurTexte(lg) + ")";
    case ado::adVarChar:
    case ado::adVarWChar:
      return " VARCHAR(" + longueurTexte(lg) + ")";
    case ado::adLongVarChar:
    case ado::adLongVarWChar:
      return " LONGTEXT";
    case ado::adBinary:
    case ado::adVarBinary:
    case ado::adLongVarBinary:
      return " LONGBINARY";
    default:
      typeNonGere(dialecte::kAccess, typ, nom);
  }
}

// adDBDate and adBinary are not listed and raise an error. normaliseTyp turns both into other
// types, so a stored field never carries them.
std::string typeSqlServer(std::int32_t typ, std::int32_t lg, std::string_view nom) {
  switch (typ) {
    case ado::adSmallInt:
      return " SMALLINT";
    case ado::adInteger:
      return " INT";
    case ado::adSingle:
      return " REAL";
    case ado::adDouble:
    case ado::adVarNumeric:
      return " FLOAT";
    case ado::adCurrency:
      return " MONEY";
    case ado::adDate:
    case ado::adDBTimeStamp:
      return " DATETIME";
    case ado::adBoolean:
      // The NOT NULL and default are part of the returned type text, so every boolean column on
      // SQL Server is created non-null with 0.
      return " BIT NOT NULL DEFAULT 0";
    case ado::adTinyInt:
    case ado::adUnsignedTinyInt:
      return " TINYINT";
    case ado::adVarBinary:
    case ado::adLongVarBinary:
      return " VARBINARY(max)";
    case ado::adChar:
    case ado::adWChar:
    case ado::adVarWChar:
      return " NVARCHAR(" + longueurTexte(lg) + ")";
    // A narrow adVarChar becomes NTEXT here, while the wide types with a length become
    // NVARCHAR(lg).
    case ado::adVarChar:
    case ado::adLongVarChar:
    case ado::adLongVarWChar:
      return " NTEXT";
    default:
      typeNonGere(dialecte::kSqlServer, typ, nom);
  }
}

// Wide varchars are created as fixed CHAR(lg), and long texts as MEDIUMTEXT.
std::string typeMySql(std::int32_t typ, std::int32_t lg, std::string_view nom) {
  switch (typ) {
    case ado::adSmallInt:
      return " SMALLINT";
    case ado::adInteger:
    case ado::adNumeric:
      return " INT";
    case ado::adSingle:
      return " FLOAT";
    case ado::adDouble:
      // A double of length 15 is the identifier form that DbFld::typToIdt(3) produces, so it is
      // created as an exact DECIMAL(15,0). Any other double length gives DOUBLE.
      return lg == 15 ? " DECIMAL(15,0)" : " DOUBLE";
    case ado::adCurrency:
    case ado::adVarNumeric:
      return " DOUBLE";
    case ado::adDate:
    case ado::adDBTimeStamp:
      return " DATETIME";
    case ado::adBoolean:
      return " NUMERIC(1)";
    case ado::adTinyInt:
    case ado::adUnsignedTinyInt:
      return " TINYINT UNSIGNED";
    case ado::adBinary:
    case ado::adLongVarBinary:
      return " LONGBLOB";
    // adVarBinary is not in the MySQL list and raises an error.
    case ado::adChar:
    case ado::adWChar:
    case ado::adVarWChar:
      return " CHAR(" + longueurTexte(lg) + ")";
    case ado::adVarChar:
    case ado::adLongVarChar:
    case ado::adLongVarWChar:
      return " MEDIUMTEXT";
    default:
      typeNonGere(dialecte::kMySql, typ, nom);
  }
}

std::string typeOracle(std::int32_t typ, std::int32_t lg, std::string_view nom) {
  // Built before the switch for the text cases. A length of 4000 or more, or below 1, becomes
  // 4000, so lg 60 gives VARCHAR2(60) and lg 0 or 5000 gives VARCHAR2(4000). Long texts share this
  // VARCHAR2 form.
  std::string varchar2 = " VARCHAR2(" + longueurTexte(lg >= 4000 || lg < 1 ? 4000 : lg) + ")";
  switch (typ) {
    case ado::adSmallInt:
      return " NUMBER(5,0)";
    case ado::adInteger:
    case ado::adNumeric:
      return " NUMBER(10,0)";
    case ado::adSingle:
      return " FLOAT";
    case ado::adDouble:
    case ado::adCurrency:
    case ado::adVarNumeric:
      return " NUMBER";
    case ado::adDate:
    case ado::adDBTimeStamp:
      return " DATE";
    case ado::adBoolean:
      return " NUMBER(1,0) DEFAULT 0";
    case ado::adTinyInt:
    case ado::adUnsignedTinyInt:
      return " NUMBER(3,0)";
    case ado::adBinary:
    case ado::adLongVarBinary:
      return " BLOB";
    case ado::adChar:
    case ado::adWChar:
      return " CHAR(" + longueurTexte(lg) + ")";
    case ado::adVarWChar:
    case ado::adVarChar:
    case ado::adLongVarChar:
    case ado::adLongVarWChar:
      return varchar2;
    default:
      typeNonGere(dialecte::kOracle, typ, nom);
  }
}

}  // namespace

// Folds equivalent types onto one stored form. For example, adVarChar with lg 255 becomes
// adVarWChar, while with lg 4000 it becomes adLongVarWChar because 4000 reaches kLgTexteLong.
// Types not listed pass through unchanged.
std::int32_t normaliseTyp(std::int32_t typ, std::int32_t lg) {
  switch (typ) {
    case ado::adTinyInt:
      return ado::adUnsignedTinyInt;
    case ado::adBinary:
      return ado::adLongVarBinary;
    case ado::adChar:
    case ado::adWChar:
      return ado::adWChar;
    case ado::adDBDate:
    case ado::adDBTimeStamp:
      return ado::adDate;
    case ado::adVarNumeric:
      return ado::adDouble;
    case ado::adVarChar:
    case ado::adVarWChar:
      // The narrow and wide varchars share the same threshold, so only the length decides between
      // a short text and a long text.
      return lg < kLgTexteLong ? ado::adVarWChar : ado::adLongVarWChar;
    case ado::adLongVarChar:
      return ado::adLongVarWChar;
    default:
      return typ;
  }
}

bool typAvecLongueur(std::int32_t typ) {
  return typ == ado::adDouble || typ == ado::adWChar || typ == ado::adVarWChar;
}

// adDouble qualifies in every dialect. adNumeric and adVarNumeric qualify only on Oracle, and
// adNumeric also qualifies on MySQL when lg is 15. The type is tested as given, not normalised.
std::int32_t isIdtSD(std::int32_t dialecte, std::int32_t typ, std::int32_t lg) {
  const bool convient =
      typ == ado::adDouble ||
      (dialecte == dialecte::kOracle && (typ == ado::adNumeric || typ == ado::adVarNumeric)) ||
      (dialecte == dialecte::kMySql && typ == ado::adNumeric && lg == 15);
  return convient ? infofld::kIdtPossible : 0;
}

// Square brackets are the default for every dialect other than Oracle and MySQL.
std::string nomDDL(std::int32_t dialecte, std::string_view nom) {
  std::string debut = "[";
  std::string fin = "]";
  if (dialecte == dialecte::kOracle) {
    debut = fin = "\"";
  } else if (dialecte == dialecte::kMySql) {
    debut = fin = "`";
  }
  // Only the closing character is doubled: "a]b" gives "[a]]b]" and, on MySQL, "x`y" gives
  // "`x``y`".
  return debut + text::replaceAll(nom, fin, fin + fin) + fin;
}

// The raw length goes to the type setter after normalisation, so adVarChar with lg 3000 is stored
// as adLongVarWChar with length 0. `flags` replaces `info` as a whole rather than adding to it.
void DbFld::Init(DbTbl* table, std::string_view nom, std::int32_t typ, std::int32_t lg, int no,
                 std::int32_t flags) {
  table_ = table;
  this->nom(nom);
  // Normalising before the setter means typAvecLongueur sees the stored type, not the type the
  // caller passed in.
  this->typ(normaliseTyp(typ, lg), lg);
  no_ = static_cast<std::int16_t>(no);
  info = flags;
  // The counter state is derived from the flags only here. Later changes to `info` do not update
  // estCpt_.
  estCpt_ = (flags & infofld::kCompteur) != 0;
}

// Names are kept trimmed and lower case, so "  Code " is stored as "code". The table and index
// lookups also compare without case.
void DbFld::nom(std::string_view nom) { nom_ = text::lower(text::trim(nom)); }

void DbFld::typ(std::int32_t typ, std::int32_t lg) {
  typ_ = typ;
  lg_ = typAvecLongueur(typ) ? longueur16(lg) : 0;
}

void DbFld::Lg(std::int32_t lg) { lg_ = longueur16(lg); }

// Returning on an unchanged value avoids a dictionary write.
void DbFld::Obg(bool obg) {
  if (obg == obg_) {
    return;
  }
  obg_ = obg;
  // A free description (no table), or a table whose base keeps no dictionary, only changes the
  // value in memory.
  if (table_ == nullptr || !table_->ecritDico()) {
    return;
  }
  // The row is found by table and field name. The kLignes option makes ExecuteSQL answer the
  // number of rows it changed.
  const std::int64_t lignes = table_->db()->ExecuteSQL(
      "UPDATE [" + std::string(kFldOvan) + "]" + " SET [OBLIGATOIRE]=" + (obg ? "-1" : "0") +
          " WHERE  [TABLE]=" + litteral(table_->nom()) + " AND [NOM]=" + litteral(nom_),
      15 | optexec::kLignes);
  // A field without its row gets the whole row.
  if (lignes == 0) {
    table_->SauveFld(*this);
  }
}

// The input width by type: fixed widths for numbers, dates, booleans and bytes, 0 for long text,
// and the stored length for the other types. For example, an adWChar of length 12 answers 12.
std::int32_t DbFld::LgSais() const {
  switch (typ_) {
    case ado::adSmallInt:
      return 5;
    case ado::adInteger:
    case ado::adSingle:
    case ado::adDouble:
    case ado::adCurrency:
      return 15;
    case ado::adDate:
      return 10;
    case ado::adBoolean:
      return 1;
    case ado::adUnsignedTinyInt:
      return 3;
    // Long texts have no input limit, shown as 0.
    case ado::adLongVarWChar:
      return 0;
    default:
      return lg_;
  }
}

// The display width differs from LgSais only for numbers: 6 for smallint and 25 for the wider
// numeric types, against 5 and 15 for input.
std::int32_t DbFld::LgAffMax() const {
  switch (typ_) {
    case ado::adSmallInt:
      return 6;
    case ado::adInteger:
    case ado::adSingle:
    case ado::adDouble:
    case ado::adCurrency:
      return 25;
    case ado::adDate:
      return 10;
    case ado::adBoolean:
      return 1;
    case ado::adUnsignedTinyInt:
      return 3;
    case ado::adLongVarWChar:
      return 0;
    default:
      return lg_;
  }
}

// In a view, a fixed-width text is presented as a varchar of the same length.
std::int32_t DbFld::typPourVue() const { return typ_ == ado::adWChar ? ado::adVarWChar : typ_; }

// The length is set directly, bypassing typAvecLongueur. A length of 15 is what makes typeMySql
// emit DECIMAL(15,0) and isIdtSD accept MySQL numerics.
void DbFld::typToIdt(std::int32_t valeur) {
  if (valeur == 3) {
    typ_ = ado::adDouble;
    lg_ = 15;
  }
}

// For example, with info 0x1 and aMettre 0x2, info becomes 0x3; the changed bit is in kSauves, so
// kChange is added and 0x80 is answered.
std::int32_t DbFld::infoChange(std::int32_t aMettre, std::int32_t aOter) {
  const std::int32_t avant = info;
  info = (info | aMettre) & ~aOter;
  std::int32_t marque = 0;
  // Only an actual change of a kSauves bit counts: setting a bit that is already set marks
  // nothing.
  if (((avant ^ info) & infofld::kSauves) != 0) {
    info |= infofld::kChange;
    marque = infofld::kChange;
  }
  // kRevoitIdt is not part of kSauves, so toggling it alone does not mark the field, but on field
  // 0 it recomputes the table's identifier with a reset.
  if (((avant ^ info) & infofld::kRevoitIdt) != 0 && no_ == 0 && table_ != nullptr) {
    table_->initIdts(true);
  }
  return marque;
}

// Access, Mobile and any unknown dialect take the Jet mapping.
std::string typeSQL(std::int32_t dialecte, std::int32_t typ, std::int32_t lg,
                    std::string_view nomChamp) {
  switch (dialecte) {
    case dialecte::kSqlServer:
      return typeSqlServer(typ, lg, nomChamp);
    case dialecte::kOracle:
      return typeOracle(typ, lg, nomChamp);
    case dialecte::kMySql:
      return typeMySql(typ, lg, nomChamp);
    default:
      return typeJet(typ, lg, nomChamp);
  }
}

// The DDL uses the name upper-cased, while the lower-case description name goes to typeSQL only
// for its error message.
std::string definitionChamp(std::int32_t dialecte, const DbFld& fld) {
  std::string def =
      nomDDL(dialecte, text::upper(fld.nom())) + typeSQL(dialecte, fld.typ(), fld.Lg(), fld.nom());
  // Identifier fields are those whose kIdentifiant bit was set by DbTbl::initIdts. That bit is set
  // only for fields of a primary identifier.
  if ((dialecte == dialecte::kSqlServer || dialecte == dialecte::kOracle) && fld.estIdentifiant()) {
    def += " NOT NULL";
  }
  return def;
}

}  // namespace regen::db
