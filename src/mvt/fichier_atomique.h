// A file replaced whole or not at all, for the checkpoint and the report:
// a reader, or a run killed halfway, never finds it half written.
#pragma once

#include <string>
#include <string_view>

namespace regen {

// Writes `contenu` to a temporary file beside `chemin` and renames it to
// `chemin`; with `synchrone`, the file is synced before the rename and the
// folder after it, so that a power cut leaves the old file or the new one.
// Raises 61441 "<quoi> <chemin> : écriture impossible (<cause>)" on failure,
// leaving no temporary file behind.
void ecritFichierAtomique(const std::string& chemin, std::string_view contenu,
                          std::string_view quoi, bool synchrone = true);

}  // namespace regen
