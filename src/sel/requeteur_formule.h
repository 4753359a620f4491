// Where the query builder gets the SQL text of a computed field: the formula
// held by the query's column N (computed field -N), translated by the formula
// language for the base's dialect. This is the builder's single meeting point
// with the formula language; until that language is linked here, every
// computed field stops the build with a clear message.
#pragma once

#include "sel/requeteur.h"

namespace regen {

// SQL text of computed field `numero` (N of -N) of the query. Raises 61441
// when the query has no column N or that column holds no formula, and 61441
// "Champ calculé <N> : la traduction des formules en SQL n'est pas
// disponible" for every formula today.
std::string sqlChampCalcule(const db::SsqlDialecte& base, const Requete& requete, int numero);

}  // namespace regen
