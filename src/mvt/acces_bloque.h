// What the writers of the installation's shared files (the movement file,
// the counter file) do when a file stays locked or cannot be opened: the
// Retry/Cancel question and the error raised on Cancel. Owned by the
// movement module.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/verrou.h"

namespace regen {

// Asks "accès bloqué pour " + path with the title "Reéssayer ?"; true for
// Retry. With no terminal, or in silent mode, the default answer Cancel stands.
bool demandeReessai(std::string_view chemin);

// The error number of a failed opening: 70 for a file locked by another
// program or refused, 76 for a missing folder, 75 otherwise.
std::int32_t numeroErreurOuverture(files::LockOutcome issue, int erreurSysteme);

// "accès bloqué pour " + path, with the system's reason when the opening failed.
std::string texteErreurOuverture(std::string_view chemin, files::LockOutcome issue,
                                 int erreurSysteme);

}  // namespace regen
