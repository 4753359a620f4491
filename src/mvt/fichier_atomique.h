// A file replaced whole or not at all, for the checkpoint and the report:
// a reader, or a run killed halfway, never finds it half written.
#pragma once

#include <string>
#include <string_view>

namespace regen {

// Writes `contenu` to a temporary file beside `chemin`, syncs it, renames it
// to `chemin` and syncs the folder. Raises 61441 "<quoi> <chemin> : écriture
// impossible (<cause>)" on failure, leaving no temporary file behind.
void ecritFichierAtomique(const std::string& chemin, std::string_view contenu,
                          std::string_view quoi);

}  // namespace regen
