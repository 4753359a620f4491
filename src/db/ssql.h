// SQL text by dialect: the per-dialect literals of an open base and the SSQL
// generators that write the pieces of SQL differing between the five dialects,
// plus FormateSSQL, which rewrites a statement written in the house style
// (Access-like: names in "[" "]", "DELETE *", CVDATE) for the base's dialect.
// DataBase derives from SsqlDialecte and answers the protected hooks from its
// table descriptions; the generators never reach a connection.
//
// Safety contract of every generator: a name is quoted with the closing quote
// character doubled inside it, a text literal has its single quotes doubled,
// and a number is written in the general numeric form or refused, so that no
// value can change what a statement does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/valeur.h"

namespace regen::db {

// Dialect codes (DataBase::typ).
namespace dialecte {
inline constexpr std::int32_t kInconnu = -1;
inline constexpr std::int32_t kAccess = 0;
inline constexpr std::int32_t kSqlServer = 1;
inline constexpr std::int32_t kOracle = 2;
inline constexpr std::int32_t kMySql = 3;
inline constexpr std::int32_t kMobile = 4;
}  // namespace dialecte

// Option bits of FormateSSQL (the low four bits of ExecuteSQL's and
// OpenRecordSet's options).
namespace optssql {
inline constexpr std::int32_t kNoms = 1;              // rewrite bracketed names
inline constexpr std::int32_t kDelete = 2;            // "DELETE *" to the dialect's DELETE
inline constexpr std::int32_t kCvdate = 4;            // rewrite CVDATE calls
inline constexpr std::int32_t kSansProprietaire = 8;  // Oracle: do not qualify by owner
}  // namespace optssql

// Flags of SSQLDate.
namespace optdate {
inline constexpr std::uint8_t kHeure = 1;  // 1 or 2: the value carries a time
inline constexpr std::uint8_t kHeure2 = 2;
inline constexpr std::uint8_t kExpression = 4;       // the value is already an SQL expression
inline constexpr std::uint8_t kCastDateTime = 8;     // SQL Server expression: CAST AS DATETIME
inline constexpr std::uint8_t kCastFloat = 16;       // SQL Server expression: CAST AS FLOAT
inline constexpr std::uint8_t kFonctionAccess = 64;  // " Date( y,m,d)"
}  // namespace optdate

// Condition flags read by SSQLISNull and SSQLForComp.
namespace optcond {
inline constexpr std::int32_t kFormeAccess = 2;       // IsNull(e) rather than e IS NULL
inline constexpr std::int32_t kNegation = 0x2000;     // NOT: the value is present
inline constexpr std::int32_t kTexte = 0x80000;       // a text field: '' counts as null
inline constexpr std::int32_t kNumerique = 0x100000;  // a numeric field: 0 counts as null
}  // namespace optcond

// Direction of SSQLFormateDate.
enum class SensDate { VersTexte, VersDate };

// Separator of the values of a list (condition flag 0x4000000).
inline constexpr std::string_view kSepListe = ";";

// One condition of the query builder, as SSQLForComp writes it.
struct Comparaison {
  std::int32_t operateur = 0;   // code of the operator table (tblOperateurs)
  std::string alias;            // table alias qualifying the field ("" for none)
  std::string champ;            // field name
  std::int32_t typeChamp = -1;  // ADO type of the field, -1 unknown
  std::string valeur1;          // compared values as the selection holds them
  std::string valeur2;          // upper bound of the two-value operators
  std::int32_t flags = 0;       // condition flags
  // The values are SQL expressions (e.g. the current date) written as they are.
  bool valeurExpression = false;
};

// Option bits of SSQLJoin.
namespace optjoin {
// The caller writes the tables itself (JOIN syntax): only the ON condition is
// answered.
inline constexpr std::int32_t kConditionSeule = 0x10;
// Outer link: every row of the first alias is kept, the second may be missing.
inline constexpr std::int32_t kExterne = 0x20;
// No JOIN keyword: new tables are listed after ", " and the link is answered
// as a WHERE condition (always so on Oracle).
inline constexpr std::int32_t kSansJoin = 0x8000;
// Each equality also holds when both sides are null (or '' for texts, 0 for
// numbers).
inline constexpr std::int32_t kNulsEgaux = 0x40000;
// The first / second alias stands on the optional side of an outer join
// written earlier. Oracle puts "(+)" on the second alias's side when it is
// optional; a link from an optional first alias reads the same in both forms.
inline constexpr std::int32_t kAlias1Externe = 0x10000000;
inline constexpr std::int32_t kAlias2Externe = 0x20000000;
}  // namespace optjoin

// One link between two aliases, as SSQLJoin writes it. A blank alias stands
// for its table. The field lists are comma-separated and paired in order.
struct LienJointure {
  std::string table1, alias1, champs1;
  std::string table2, alias2, champs2;
  std::int32_t options = 0;  // optjoin bits
};

class SsqlDialecte {
 public:
  virtual ~SsqlDialecte() = default;

  // Until appliqueDialecte runs, the values of a fresh base (typ 0, Access).
  std::int32_t typ = 0;  // dialect code
  std::int32_t modeDesc = 3;
  std::int32_t optionsDialecte = 2;
  std::string carDebNom = "[";
  std::string carFinNom = "]";
  std::string sVrai = "-1";
  std::string sDelete = "DELETE *";
  std::string opConcat = " & ";
  std::string sAs = " AS ";
  std::string opAny = "= ANY";
  std::string sepNom = ".";
  std::string tblBidon;
  std::string fmtDate;  // "YYYY-MM-DD" once a MySQL base is open, "" elsewhere
  // MySQL: the session reads a backslash inside a string as an escape, so
  // FormateSSQL doubles it; false where the session has NO_BACKSLASH_ESCAPES
  // (the connection tells).
  bool antislashEchappe = true;

  // Sets the literals, modeDesc and optionsDialecte from typ (fmtDate is left
  // to the MySQL date probe).
  void appliqueDialecte();

  // Quoted, qualified name of a table, or its comma-separated field list
  // qualified by the table. `brut` asks the table alone as a table-direct open
  // wants it. An Oracle table without `proprietaire` takes its described owner.
  std::string nomSSQL(std::string_view table, std::string_view champs = "", bool brut = false,
                      std::string_view proprietaire = "") const;
  // A source (table or parenthesised sub-query) with its alias.
  std::string SSQLAlias(std::string_view source, std::string_view alias) const;
  // An expression with its alias.
  std::string aliasFld(std::string_view expression, std::string_view alias) const;

  std::string SSQLISNull(std::string_view expression, std::int32_t flags) const;
  // Null-or-empty test of a described field (the empty value by its type).
  std::string SSQLIsEmptyForFld(std::string_view table, std::string_view champ,
                                std::int32_t flags) const;
  std::string SSQLTradConcat_(const std::vector<std::string>& expressions) const;
  // A concatenation written with the house operator "&", for the dialect.
  std::string SSQLTradConcat(std::string_view expression) const;

  // A date literal (Date, number of days, or text) or expression (flag 4).
  std::string SSQLDate(const Valeur& valeur, std::uint8_t flags) const;
  std::string SSQLCouranteDate() const;
  std::string SSQLFormateDate(std::string_view expression, std::string_view format,
                              SensDate sens) const;

  std::string SSQLToPasNULL(std::string_view expression, std::int32_t typeDestination,
                            std::int32_t typeSource) const;
  std::string SSQLCOUNTTrue(std::string_view expression) const;
  std::string SSQLToCOUNT(std::string_view expression) const;
  std::string SSQLToRound(std::string_view expression, std::int32_t chiffres) const;
  std::string SSQLToIIF(std::string_view condition, std::string_view siVrai,
                        std::string_view siFaux) const;
  std::string SSQLSample(std::string_view champs, std::string_view from, std::string_view where,
                         std::string_view orderBy, std::int16_t nb) const;

  // " FROM t WHERE f = value" (leading blank), and the statements built on it.
  std::string FROMWHERE(std::string_view table, std::string_view champ, const Valeur& valeur) const;
  std::string SSQLForModify(std::string_view table, std::string_view champ,
                            const Valeur& valeur) const;
  // The row whose identifier fields (in identifier order) hold `valeurs`.
  std::string SSQLForModifyWId(std::string_view table, const std::vector<Valeur>& valeurs) const;
  std::string SSQLForAllTbl(std::string_view table) const;
  // Literal of a value for a field of ADO type `typeChamp` (-1: by the value).
  std::string SSQLVal(const Valeur& valeur, std::int32_t typeChamp) const;

  // One WHERE condition for an operator of tblOperateurs (error 9 for
  // another code). Values are rendered by the field's type (SSQLVal: a
  // numeric field takes numbers only, error 13 otherwise; dates through
  // SSQLDate; texts as literals); an empty value of "égal à"/"différent de"
  // is a null test (SSQLISNull, '' counting as null for texts). With flag
  // 0x4000000 `valeur1` is a list separated by kSepListe, each value compared
  // with the operator's list symbol and joined by its connector; an operator
  // that takes one value refuses a list (61441 "le paramêtre multi valeur
  // n'est pas accepté par l'opérateur " + label). "commence par", "contient"
  // and their negations are LIKE patterns ("v%", "%v%") on a text literal that
  // match the value as typed (its pattern characters escaped). A Boolean
  // compares by truth ("<> 0" for true, "= 0" for false), so that any true
  // stored (-1 or 1) is selected.
  std::string SSQLForComp(const Comparaison& comparaison) const;
  // The same comparison on an SQL expression (a computed field) written as it
  // stands in place of the qualified field.
  std::string SSQLForComp(const Comparaison& comparaison, std::string_view expression) const;

  // FROM text with joins. `from` is the FROM text so far and `aliasPresents`
  // the ";"-separated list of its aliases (";" when empty); both are updated.
  // The result is the link condition that the caller must still write: after
  // " ON " with kConditionSeule, in the WHERE clause without JOIN syntax (and
  // when both aliases were already there); "" when the JOIN text written into
  // `from` holds it. Errors: 1 "SSQLJoin::sFrom est vide cas " + case when
  // one alias is said present but `from` is empty; 61441 for field lists of
  // different lengths, and for an outer link without JOIN syntax outside
  // Oracle (it cannot be written there).
  std::string SSQLJoin(const LienJointure& lien, std::string& from,
                       std::string& aliasPresents) const;

  std::string reservedWord() const;

  // What the query builder reads of the table descriptions: the ADO type of
  // a field (-1 unknown) and the identifier fields of a table (none unknown).
  std::int32_t typeChampDecrit(std::string_view table, std::string_view champ) const {
    return typeChampTable(table, champ);
  }
  std::vector<std::string> identifiantDecrit(std::string_view table) const {
    return identifiantTable(table);
  }

  // Rewrites a house-style statement for the dialect; `options` are the
  // optssql bits.
  void FormateSSQL(std::string& sql, std::int32_t& options) const;

 protected:
  // What the generators need of the table descriptions; "unknown" by default.
  virtual std::string proprietaireTable(std::string_view /*table*/) const { return {}; }
  virtual std::int32_t typeChampTable(std::string_view /*table*/,
                                      std::string_view /*champ*/) const {
    return -1;
  }
  virtual std::vector<std::string> identifiantTable(std::string_view /*table*/) const { return {}; }
  // Every described table that has an owner, as (table, owner) pairs.
  virtual std::vector<std::pair<std::string, std::string>> tablesAvecProprietaire() const {
    return {};
  }

 private:
  // One name (table, field or alias) quoted for the dialect.
  std::string quoteNom(std::string_view nom) const;
  // "field = literal", or "field IS NULL" for a null value.
  std::string egalite(std::string_view table, std::string_view champ, const Valeur& valeur) const;
  // A compared value of a condition, by the field's type.
  std::string valeurComparee(const Comparaison& c, std::string_view valeur) const;
  // The link condition of SSQLJoin: one equality per pair of fields.
  std::string conditionJointure(const LienJointure& lien) const;
};

// The table named by the FROM clause of a statement (a record set's source);
// the statement itself when it has no FROM.
std::string tblDeRs(std::string_view source);

}  // namespace regen::db
