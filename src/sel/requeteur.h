// The query builder: turns a query description (aliases of tables, select
// columns, the condition rows of a selection, sort entries and joins) into the
// text of one SELECT statement for the dialect of a base. Tables and fields
// come from the query builder dictionary (dictionnaire.h), links between
// aliases from its links, the comparison texts and dialect pieces from the
// SSQL generators (db/ssql.h). The caller owns the description; construitSQL
// completes it (aliases, joins, column expressions and names) as it writes.
//
// Numbers in the description follow the dictionary: a positive field number
// is a dictionary entry, -N is computed field N (whose formula is held by
// column N of the query), 0 is no field. Select columns and condition rows are
// numbered from 1 in messages and references (-N in a sort entry).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sel/selection.h"

namespace regen::db {
class SsqlDialecte;
}

namespace regen {

// Options of construitSQL.
namespace optreq {
inline constexpr std::int32_t kSansGroupBy = 4;  // no GROUP BY unless a column asks for it
// Column conversion modes: 0x80 names every column ("expr AS name"); 0x100
// converts it to text and 0x200 replaces its nulls by its type's empty
// value (SSQLToPasNULL), both named.
inline constexpr std::int32_t kConvNommee = 0x80;
inline constexpr std::int32_t kConvTexte = 0x100;
inline constexpr std::int32_t kConvValeur = 0x200;
inline constexpr std::int32_t kConversion = 0x380;
inline constexpr std::int32_t kImbrique = 0x4000;         // nested query: columns named by nomCol
inline constexpr std::int32_t kSansJoin = 0x8000;         // links written as WHERE conditions
inline constexpr std::int32_t kTriSelectionne = 0x10000;  // sort on selected columns only
inline constexpr std::int32_t kRegroupe = 0x1000000;      // a grouped, counted or maximum column
}  // namespace optreq

// Role of a select column: genre & kMasque; the bits above are marks.
namespace genre {
inline constexpr std::int32_t kMasque = static_cast<std::int32_t>(0x8FFFFFFFu);
inline constexpr std::int32_t kGroupe = 1;
inline constexpr std::int32_t kSomme = 2;
inline constexpr std::int32_t kCompte = 3;
inline constexpr std::int32_t kMin = 4;
inline constexpr std::int32_t kMax = 5;
// With kSansGroupBy, a column carrying this mark asks for GROUP BY over the
// columns that do not carry it.
inline constexpr std::int32_t kMesure = 0x10000000;
}  // namespace genre

// Flags of a join.
namespace flagsjoint {
inline constexpr std::int32_t kExterne = 1;    // outer: the second alias may be missing
inline constexpr std::int32_t kInversee = 4;   // given from its second alias, stored swapped
inline constexpr std::int32_t kNulsEgaux = 8;  // both sides null also match
}  // namespace flagsjoint

// Names of the nested queries.
inline constexpr std::string_view kAliasMain = "MAIN";
inline constexpr std::string_view kAliasGroupe = "GROUPE";

// Setting of section "Requéteur": the longest chain of links that the long
// link search follows, and its default.
inline constexpr std::string_view kCleLiaisonLongue =
    "récursivité maximale en recherche de laison longue";
inline constexpr std::int32_t kLiaisonLongueParDefaut = 10;

struct AliasRequete {
  std::int16_t options = 0;    // bit 0: an alias absent from the dictionary is an error
  std::int16_t principal = 0;  // -1 on the main alias
  std::int16_t ordre = 0;      // 100 on the main alias
  std::string nomAlias;
  std::string source;  // the table, or the SQL text of a sub-query
  bool sousRequete = false;
};

struct ColSelect {
  std::int16_t champ = 0;
  std::int32_t genre = 0;
  // The SQL text of the column, stored back by construitSQL; given by the
  // caller for a column without field (e.g. "[T].*").
  std::string expression;
  std::string nomCol;   // name in the result; "fld" + position when blank
  std::string groupe;   // alias of the nested query the column belongs to
  std::string formule;  // a computed column's formula (computed field -position)
};

struct TriSelect {
  std::int16_t champ = 0;  // -N: the N-th select column
  std::string sens;        // "DESC" for a descending key
};

struct Jointure {
  std::string alias1, champ1, alias2, champ2;  // field lists comma-separated
  std::int32_t flags = 0;                      // flagsjoint bits
};

struct Requete {
  std::vector<AliasRequete> alias;
  std::vector<ColSelect> colonnes;
  std::vector<SelCond> conditions;
  std::vector<TriSelect> tris;
  std::vector<Jointure> jointures;
  // Named in the message of a condition that cannot be written.
  std::string nomSelection;
};

// Index of the alias in the list, adding it when absent with the table of its
// first dictionary field as source; it becomes the main alias. Raises 61440
// "l'alias <nom> n'existe pas dans le requéteur" when the dictionary has no
// field of that alias.
int ajouteAlias(std::vector<AliasRequete>& alias, std::string_view nom);
int nbAlias(const std::vector<AliasRequete>& alias);

// Adds a join to the tree of joins. A join whose two aliases are both in the
// list already is refused (false); one whose second alias is in the list and
// first is not is stored swapped with kInversee toggled, so that the new alias
// is always the second (an outer join then leaves that new alias optional).
// `dejaLie` tells whether the second alias given was in the list already.
bool ajouteJointure(std::string_view alias1, std::string_view champ1, std::string_view alias2,
                    std::string_view champ2, std::vector<Jointure>& jointures, bool& dejaLie,
                    std::int32_t flags);

// The text of one table reference in FROM (house style).
std::string refTable(const AliasRequete& alias);

// Adds to the alias list the alias of every select column, sort entry and
// condition row that writes a condition, as a table alias of its table.
void completeAlias(Requete& requete);

// Links every alias to the main one with the dictionary's links: a direct
// link, or the shortest chain of links not longer than the setting
// kCleLiaisonLongue (the aliases on the way join the query). Raises 61441
// "Impossible de lier la table <table>" when there is none.
void lieAlias(Requete& requete);

// Orders the joins from the main alias outward, each join's first alias
// being reached before it; an inner join met from its second alias is turned
// round. Raises 61441 with "Alias <nom> introuvable !!!", "Alias <nom> déjà à
// droite", "Impossible d'interchanger une jointure externe" or "Les alias
// <noms> sont sans jointures !".
void ordonneJointures(Requete& requete);

// The FROM text of the ordered joins, and in `wherePart1` the conditions that
// the FROM text cannot hold (links written as conditions, alias
// restrictions), as groups joined by ") AND (". Raises 61441 "Pas de
// jointures" for several aliases without join, "Mauvais tri" for a join that
// reaches no written alias or an outer join met from its second alias, and
// "Alias <nom> déjà à droite" for a join between two written aliases.
std::string clauseFrom(const db::SsqlDialecte& base, Requete& requete, std::int32_t options,
                       std::string& wherePart1);

// The deepest nesting of parentheses that a selection may write: 64. The
// product's selections nest a few levels; the bound keeps a hand-edited line
// of "(" from exhausting the stack of the recursive reader, and stays far
// below the expression depth that the bases accept (1000 on SQLite).
inline constexpr std::size_t kProfondeurParenthesesMax = 64;
// The levels the program may add around a selection's rows (the group that
// makes the whole selection one, and the one the identifier ranges close),
// which the builder reads beyond the selection's own 64.
inline constexpr std::size_t kNiveauxAjoutesMax = 2;

// The rows as construitSQL gives them to clauseWhere: when the second row
// carries a connector, "(" ends the first row's liaison, so that the whole
// selection is one group.
std::vector<SelCond> lignesWhere(const std::vector<SelCond>& conditions);

// The WHERE text of the condition rows, without the keyword; `requete` gives
// the computed fields and the selection's name. Raises 61441 "Paramêtre non
// compris <texte> ligne <n>", "Pas de liaison entre les lignes <n-1> et <n>",
// "Parenthèse fermante sans parenthèse ouvrante ligne <n>", "Plus de 64
// niveaux de parenthèses ligne <n>" (beyond 64 + kNiveauxAjoutesMax levels
// read; each after "Sélection <nom> : " when the selection has a name), or,
// for a condition that cannot be written (a value that is not of its field's
// type...), a message naming the selection, the row and the field. A row of
// parentheses that reads no connector, and a group that adds nothing, leave
// the next row its own connector; a row that would follow a condition
// without one is refused even when an empty group stands between them.
// Groups still open after the last row end there.
std::string clauseWhere(const db::SsqlDialecte& base, const std::vector<SelCond>& lignes,
                        const Requete& requete);

// Reads the rows as clauseWhere does without writing their conditions, and
// raises what it raises for their parentheses and connectors; the rows are
// a selection's own, so more than 64 levels are refused.
void verifieLiaisons(const std::vector<SelCond>& lignes);

// Whether row `ligne` (from 0) of `conditions`, read as construitSQL reads
// them, is joined by its own connector to a single item holding every
// condition of the rows above it, so that an "Et" there applies to all of
// them. Raises as verifieLiaisons.
bool lieToutCeQuiPrecede(const std::vector<SelCond>& conditions, std::size_t ligne);

// The SELECT statement of the description for the base's dialect. `motCle` is
// "SELECT" or a text that contains "DISTINCT". On failure the error is left
// in errCourante (with its place) and the result is empty.
std::string construitSQL(const db::SsqlDialecte& base, std::string_view motCle, Requete& requete,
                         std::int32_t options);

}  // namespace regen
