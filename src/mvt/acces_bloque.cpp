/*
 * Handles a shared file that stays locked or will not open: it asks the user whether to retry and,
 * on Cancel, gives the error number and message to raise.
 */
#include "mvt/acces_bloque.h"

#include <cerrno>
#include <cstring>

#include "support/erreurs.h"

namespace regen {

bool demandeReessai(std::string_view chemin) {
  // The answer is true only for the Retry reply; any other reply counts as Cancel.
  const int r = msgBox("accès bloqué pour " + std::string(chemin),
                       style::kReessayerAnnule | style::kExclamation, "Reéssayer ?");
  return r == reponse::kReessayer;
}

std::int32_t numeroErreurOuverture(files::LockOutcome issue, int erreurSysteme) {
  std::int32_t numero = errnum::kErreurAcces;
  // Busy is tested first, so a file locked by another program gets the refused number whatever
  // errno holds.
  if (issue == files::LockOutcome::Busy || erreurSysteme == EACCES || erreurSysteme == EPERM) {
    numero = errnum::kPermissionRefusee;
  } else if (erreurSysteme == ENOENT || erreurSysteme == ENOTDIR) {
    numero = errnum::kCheminIntrouvable;
  }
  return numero;
}

std::string texteErreurOuverture(std::string_view chemin, files::LockOutcome issue,
                                 int erreurSysteme) {
  std::string texte = "accès bloqué pour " + std::string(chemin);
  // Only a Failed outcome adds the system's reason; a Busy file gets the bare message.
  if (issue == files::LockOutcome::Failed)
    texte += " (" + std::string(std::strerror(erreurSysteme)) + ")";
  return texte;
}

}  // namespace regen
