/*
 * Translates SQLite result codes into the numbers callers test, and raises failures. verifie lets
 * success codes through; on a failure it takes the message from the handle, or the code's generic
 * text when there is no handle, and hands it to leve with the number numeroErreur chooses. leve
 * makes that error the only entry of the connection's list before raising it. numeroErreur tests
 * the exact constraint codes first, then the primary code, and sorts SQLITE_ERROR by its message.
 */
#include "db/providers/sqlite/erreur.h"

#include <sqlite3.h>

#include "support/run_error.h"

namespace regen::db::sqlite {

namespace {

// A case-sensitive substring test against SQLite's English messages.
bool contient(std::string_view message, std::string_view quoi) {
  return message.find(quoi) != std::string_view::npos;
}

// SQLite reports most faults of a statement as SQLITE_ERROR; its messages
// (stable from one version to the next) tell the usual ones apart.
std::int32_t numeroErreurSql(std::string_view message) {
  // A message matching none of the patterns stays a generic provider failure.
  std::int32_t numero = errnum::kEchecProvider;
  if (contient(message, "no such table")) {
    numero = errnum::kTableIntrouvable;
  } else if (contient(message, "no such column")) {
    numero = errnum::kNomInconnu;
  } else if (contient(message, "no such function")) {
    numero = errnum::kFonctionInconnue;
  } else if (contient(message, "syntax error") || contient(message, "incomplete input") ||
             contient(message, "unrecognized token")) {
    numero = errnum::kSyntaxe;
  } else if (message.starts_with("table ") && contient(message, "already exists")) {
    numero = errnum::kTableExiste;
  } else if (message.starts_with("index ") && contient(message, "already exists")) {
    numero = errnum::kIndexExiste;
  }
  return numero;
}

}  // namespace

std::int32_t numeroErreur(int codeEtendu, std::string_view message) {
  std::int32_t numero = errnum::kEchecProvider;
  switch (codeEtendu) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
      numero = errnum::kDoublon;
      break;
    case SQLITE_CONSTRAINT_NOTNULL:
      numero = errnum::kNullInterdit;
      break;
    case SQLITE_CONSTRAINT_FOREIGNKEY:
      numero = errnum::kLienRequis;
      break;
    default:
      // The low byte of an extended code is its primary code, so constraint kinds not matched
      // above (CHECK, for instance) and every BUSY or IOERR variant land here.
      switch (codeEtendu & 0xff) {
        case SQLITE_CONSTRAINT:
          numero = errnum::kRegleValidation;
          break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
          numero = errnum::kVerrou;
          break;
        case SQLITE_READONLY:
          numero = errnum::kLectureSeule;
          break;
        case SQLITE_CANTOPEN:
          numero = errnum::kFichierBloque;
          break;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
          numero = errnum::kFormatBase;
          break;
        case SQLITE_FULL:
          numero = errnum::kDisquePleinBase;
          break;
        case SQLITE_IOERR:
          numero = errnum::kErreurDisque;
          break;
        case SQLITE_NOMEM:
          numero = errnum::kMemoire;
          break;
        case SQLITE_MISMATCH:
          numero = errnum::kTypeIncompatible;
          break;
        case SQLITE_TOOBIG:
          numero = errnum::kTexteTropLong;
          break;
        case SQLITE_ERROR:
          numero = numeroErreurSql(message);
          break;
        default:
          break;
      }
  }
  return numero;
}

void leve(std::vector<ErreurProvider>& erreurs, std::int32_t numero, int natif,
          std::string description) {
  // Cleared first, so the list holds only this failure and never errors left from an earlier one.
  erreurs.clear();
  erreurs.push_back(ErreurProvider{numero, natif, "", kSource, description});
  // The error is recorded before raising, since control does not come back.
  raiseError(numero, std::move(description), kSource);
}

int verifie(sqlite3* db, int rc, std::vector<ErreurProvider>& erreurs) {
  // SQLITE_ROW and SQLITE_DONE are normal results of stepping a statement, not failures.
  if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) {
    // Without a handle, as when opening fails, sqlite3_errmsg cannot be asked, so the code's
    // generic text is used.
    const std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    leve(erreurs, numeroErreur(rc, message), rc, message);
  }
  return rc;
}

}  // namespace regen::db::sqlite
