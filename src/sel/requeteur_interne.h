// What the files of the query builder share and nobody else uses: lookups in
// the alias list of a query and the house-style quoting of its names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sel/requeteur.h"

namespace regen::requeteur {

// Position of the alias (name compared without regard to case), -1 when absent.
int indexAlias(const std::vector<AliasRequete>& alias, std::string_view nom);
// Position of the main alias, or 0 when none is marked; -1 for an empty list.
int indexPrincipal(const std::vector<AliasRequete>& alias);
// Adds the alias of a table unless present; an alias of that name standing
// for another table raises 61441.
void ajouteAliasTable(std::vector<AliasRequete>& alias, std::string_view nom,
                      std::string_view table);
// "[" + name + "]", a "]" inside doubled.
std::string crochets(std::string_view nom);
// "[alias].[field]" of a dictionary field.
std::string champQualifie(int champ);

}  // namespace regen::requeteur
