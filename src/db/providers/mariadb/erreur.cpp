/*
 * Maps the server's and the client library's error codes to the numbers callers test, and raises
 * failures. verifie reads the code, SQL state and message from the prepared statement when one is
 * given, else from the connection handle, and passes them to leve. leve masks the password in the
 * message, makes this failure the only entry of the connection's error list, then raises it as a
 * RunError whose source is kSource.
 */
#include "db/providers/mariadb/erreur.h"

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

#include "platform/texte.h"
#include "support/run_error.h"

namespace regen::db::mariadb {

// A code not listed here, 0 included, keeps the generic kEchecProvider.
std::int32_t numeroErreur(unsigned int natif) {
  std::int32_t numero = errnum::kEchecProvider;
  switch (natif) {
    case ER_DUP_ENTRY:
    case ER_DUP_ENTRY_WITH_KEY_NAME:
    case ER_DUP_KEY:
      numero = errnum::kDoublon;
      break;
    case ER_NO_SUCH_TABLE:
    case ER_BAD_TABLE_ERROR:
      numero = errnum::kTableIntrouvable;
      break;
    case ER_BAD_FIELD_ERROR:
      numero = errnum::kNomInconnu;
      break;
    case ER_SP_DOES_NOT_EXIST:
    case ER_FUNC_INEXISTENT_NAME_COLLISION:
      numero = errnum::kFonctionInconnue;
      break;
    case ER_PARSE_ERROR:
      numero = errnum::kSyntaxe;
      break;
    case ER_EMPTY_QUERY:
      numero = errnum::kInstructionVide;
      break;
    case ER_TABLE_EXISTS_ERROR:
      numero = errnum::kTableExiste;
      break;
    case ER_DUP_KEYNAME:
      numero = errnum::kIndexExiste;
      break;
    case ER_BAD_NULL_ERROR:
    case ER_NO_DEFAULT_FOR_FIELD:
      numero = errnum::kNullInterdit;
      break;
    case ER_NO_REFERENCED_ROW:
    case ER_ROW_IS_REFERENCED:
    case ER_NO_REFERENCED_ROW_2:
    case ER_ROW_IS_REFERENCED_2:
      numero = errnum::kLienRequis;
      break;
    case ER_LOCK_WAIT_TIMEOUT:
    case ER_LOCK_DEADLOCK:
      numero = errnum::kVerrou;
      break;
    case ER_STATEMENT_TIMEOUT:
      numero = errnum::kDelaiDepasse;
      break;
    case ER_ACCESS_DENIED_ERROR:
    case ER_ACCESS_DENIED_NO_PASSWORD_ERROR:
      numero = errnum::kCompteRefuse;
      break;
    case ER_DBACCESS_DENIED_ERROR:
    case ER_TABLEACCESS_DENIED_ERROR:
      numero = errnum::kAccesRefuse;
      break;
    case ER_BAD_DB_ERROR:
      numero = errnum::kBaseIntrouvable;
      break;
    case ER_DATA_TOO_LONG:
      numero = errnum::kTexteTropLong;
      break;
    case ER_WARN_DATA_OUT_OF_RANGE:
      numero = errnum::kDepassementChamp;
      break;
    case ER_TRUNCATED_WRONG_VALUE_FOR_FIELD:
      numero = errnum::kTypeIncompatible;
      break;
    // Unlike the cases above, this code comes from the client library (errmsg.h) rather than from
    // the server.
    case CR_OUT_OF_MEMORY:
      numero = errnum::kMemoire;
      break;
    default:
      break;
  }
  return numero;
}

void leve(const Lien& lien, std::int32_t numero, unsigned int natif, std::string etat,
          std::string description) {
  // The password is given to the client library alone; the server may still
  // quote it where a caller wrote it (a statement, a user name, a socket
  // path). It is masked there as a whole token only: inside a word, a short
  // password would garble the message and give itself away.
  description = text::replaceWholeToken(description, lien.motDePasse, "****");
  // The list is cleared first, so after a failure it holds that failure alone.
  lien.erreurs->clear();
  lien.erreurs->push_back(ErreurProvider{numero, static_cast<std::int32_t>(natif), std::move(etat),
                                         kSource, description});
  // The raised description is the masked one, the same text the list keeps.
  raiseError(numero, std::move(description), kSource);
}

void verifie(bool echec, Origine origine, const Lien& lien) {
  if (echec) {
    unsigned int natif = 0;
    std::string etat;
    std::string message;
    // The statement's own error is read first: the statement handle, not the connection handle,
    // holds the error of a failed statement call.
    if (origine.instruction != nullptr) {
      natif = mysql_stmt_errno(origine.instruction);
      etat = mysql_stmt_sqlstate(origine.instruction);
      message = mysql_stmt_error(origine.instruction);
    } else if (origine.db != nullptr) {
      natif = mysql_errno(origine.db);
      etat = mysql_sqlstate(origine.db);
      message = mysql_error(origine.db);
    }
    // With neither handle given, natif stays 0, so the message reads "Échec du client MariaDB (0)"
    // and the number is kEchecProvider.
    if (message.empty()) message = "Échec du client MariaDB (" + std::to_string(natif) + ")";
    leve(lien, numeroErreur(natif), natif, std::move(etat), std::move(message));
  }
}

}  // namespace regen::db::mariadb
