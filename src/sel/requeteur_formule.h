// Where the query builder gets the SQL text of a computed field: the formula
// held by the query's column N (computed field -N), analysed and translated
// by the formula language for the base's dialect, its FLD, FLDN and FLDT
// naming the query's own columns. This is the builder's single meeting point
// with the formula language.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "fml/contexte_fml.h"
#include "sel/requeteur.h"

namespace regen {

// The measures of a query that a formula may compute with: its select columns
// of a dictionary field (a computed column or one without field is none). A
// reference names a column, in this order of precedence: by its position
// (a whole number from 1), by its name in the result (nomCol, or "fld" and its
// position when blank), by "alias.field", then by its field name alone;
// names are compared without regard to case and the first column that
// answers wins. The query and the base must outlive the object.
class ColonnesRequete : public ColonnesFml {
 public:
  ColonnesRequete(const db::SsqlDialecte& base, const Requete& requete)
      : base_(base), requete_(requete) {}

  std::optional<ColonneFml> colonne(std::string_view reference) const override;

 private:
  const db::SsqlDialecte& base_;
  const Requete& requete_;
};

// SQL text of computed field `numero` (N of -N) of the query. Raises 61441
// "Champ calculé <N> : ..." when the query has no column N, when that column
// holds no formula, and with the formula language's message when the formula
// cannot be analysed or translated (a function without SQL form, a field
// that is not among the measures...). A formula's texts reach the SQL only
// as literals.
std::string sqlChampCalcule(const db::SsqlDialecte& base, const Requete& requete, int numero);

}  // namespace regen
