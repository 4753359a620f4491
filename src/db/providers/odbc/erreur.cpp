/*
 * Turns ODBC diagnostics into this program's error numbers and raises them with passwords masked.
 * verifie reads every diagnostic record of a failed handle through SQLGetDiagRec, masks each
 * message through the shared Diagnostic, numbers it with numeroErreur, stores the whole list in
 * the Diagnostic and raises the first record. leve does the same for an error the provider finds
 * itself. numeroErreur tries duplicate keys first, then other integrity faults, then a fixed
 * SQLSTATE table.
 */
#include "db/providers/odbc/erreur.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <array>
#include <type_traits>

#include "platform/texte.h"
#include "support/run_error.h"

namespace regen::db::odbc {

namespace {

// The header spells these types as plain integers and void*; this check keeps its declarations
// matching the ODBC headers.
static_assert(std::is_same_v<SQLRETURN, std::int16_t> &&
              std::is_same_v<SQLSMALLINT, std::int16_t> && std::is_same_v<SQLHANDLE, void*>);

constexpr std::string_view kMasque = "****";

struct EtatConnu {
  std::string_view etat;
  std::int32_t numero;
};

// SQLSTATEs that mean the same fault in every driver.
constexpr std::array kEtatsConnus{
    EtatConnu{"42S01", errnum::kTableExiste},     EtatConnu{"42S02", errnum::kTableIntrouvable},
    EtatConnu{"42S11", errnum::kIndexExiste},     EtatConnu{"42S22", errnum::kNomInconnu},
    EtatConnu{"42000", errnum::kErreursCommande}, EtatConnu{"22001", errnum::kTexteTropLong},
    EtatConnu{"40001", errnum::kVerrou},          EtatConnu{"HYT00", errnum::kDelaiDepasse},
    EtatConnu{"HYT01", errnum::kDelaiDepasse},    EtatConnu{"28000", errnum::kAuthentification},
};

bool contient(std::string_view texte, std::string_view quoi) {
  return texte.find(quoi) != std::string_view::npos;
}

// A duplicate key, as each server says it: SQL Server 2627 (key) and 2601
// (unique index), Oracle ORA-00001, MariaDB/MySQL 1062 (and 1586 for a
// partitioned table), and the SQLite driver's constraint code 19 with
// SQLite's message, old and new.
bool estDoublon(std::string_view etat, std::int32_t natif, std::string_view message) {
  // Class 23 SQLSTATEs are integrity violations, and the server native codes only count within
  // that class. SQLite's code 19 is judged by its message alone, and "23505" counts for any
  // driver.
  const bool integrite = etat.starts_with("23");
  const bool serveur = integrite && (natif == 2627 || natif == 2601 || natif == 1062 ||
                                     natif == 1586 || contient(message, "ORA-00001"));
  const bool sqlite =
      natif == 19 && (contient(message, "UNIQUE constraint") ||
                      contient(message, "is not unique") || contient(message, "must be unique"));
  return serveur || sqlite || etat == "23505";
}

// What may stand on either side of a whole value in a driver's message.
bool estBord(char c) {
  return std::string_view(" \t\r\n'\"`;=,:()[]{}<>").find(c) != std::string_view::npos;
}

// The value of every PWD= or Password= pair (a driver repeating the
// connection string), up to its ";" or past its braces, becomes the mask.
std::string masqueValeursMotDePasse(std::string_view message) {
  std::string resultat;
  std::size_t i = 0;
  while (i < message.size()) {
    std::size_t longueurCle = 0;
    for (const std::string_view cle : {std::string_view("password="), std::string_view("pwd=")}) {
      // A key counts only at the start of a word, so "oldpwd=" is left as written. The match
      // ignores case, and "password=" is tried before "pwd=".
      const bool debutMot = i == 0 || estBord(message[i - 1]);
      if (longueurCle == 0 && debutMot && message.size() - i >= cle.size() &&
          text::equalsNoCase(message.substr(i, cle.size()), cle)) {
        longueurCle = cle.size();
      }
    }
    if (longueurCle == 0) {
      resultat += message[i++];
    } else {
      resultat.append(message.substr(i, longueurCle));
      i += longueurCle;
      // A braced value ends at a single "}"; "}}" is an escaped brace inside it, so the walk steps
      // over both. Example: "PWD={a}}b};x" becomes "PWD=****;x".
      if (i < message.size() && message[i] == '{') {
        ++i;
        while (i < message.size() &&
               !(message[i] == '}' && (i + 1 == message.size() || message[i + 1] != '}'))) {
          i += message[i] == '}' ? 2 : 1;
        }
        // Steps past the closing brace; an unclosed brace masks the rest of the message.
        if (i < message.size()) ++i;
      } else {
        while (i < message.size() && message[i] != ';') ++i;
      }
      // The mask is written even for an empty value, so "PWD=;" becomes "PWD=****;".
      resultat.append(kMasque);
    }
  }
  return resultat;
}

// The driver writes null-terminated text, so the copy ends at the first zero byte.
std::string texte(const SQLCHAR* octets) { return reinterpret_cast<const char*>(octets); }

}  // namespace

std::int32_t numeroErreur(std::string_view etat, std::int32_t natif, std::string_view message) {
  // A record matching none of the cases below stays a plain provider failure.
  std::int32_t numero = errnum::kEchecProvider;
  // A duplicate key is also a class-23 state, so it is tested before the general integrity
  // violation.
  if (estDoublon(etat, natif, message)) {
    numero = errnum::kDoublon;
  } else if (etat.starts_with("23") || (natif == 19 && contient(message, "constraint"))) {
    numero = errnum::kViolationIntegrite;
  } else {
    for (const EtatConnu& connu : kEtatsConnus) {
      // Only an exact SQLSTATE match changes the number.
      if (connu.etat == etat) numero = connu.numero;
    }
  }
  return numero;
}

std::string Diagnostic::masque(std::string_view message) const {
  std::string resultat = masqueValeursMotDePasse(message);
  // The longer first: a password braced holds the password itself.
  std::vector<std::string> parLongueur = secrets;
  std::sort(parLongueur.begin(), parLongueur.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& secret : parLongueur) {
    // Secrets are replaced in a text whose PWD= and Password= values are already masked.
    resultat = text::replaceWholeToken(resultat, secret, kMasque);
  }
  return resultat;
}

void leve(Diagnostic& d, std::int32_t numero, std::string description, std::string etat) {
  description = d.masque(description);
  // Clearing the list keeps the previous failure's records from standing beside this one.
  d.erreurs.clear();
  d.erreurs.push_back(ErreurProvider{numero, 0, std::move(etat), kSource, description});
  raiseError(numero, std::move(description), kSource);
}

std::int16_t verifie(std::int16_t rc, std::int16_t typePoignee, void* poignee, Diagnostic& d,
                     std::span<const std::string_view> toleres) {
  if (rc == SQL_ERROR || rc == SQL_INVALID_HANDLE) {
    std::vector<ErreurProvider> erreurs;
    SQLSMALLINT i = 1;
    // No record can be read from a null handle or after SQL_INVALID_HANDLE, so the loop is skipped
    // and a generic message is raised below.
    bool encore = poignee != SQL_NULL_HANDLE && rc == SQL_ERROR;
    while (encore) {
      std::array<SQLCHAR, SQL_SQLSTATE_SIZE + 1> etat{};
      std::array<SQLCHAR, 2048> message{};
      SQLINTEGER natif = 0;
      SQLSMALLINT longueur = 0;
      // Records are numbered from 1, and the loop stops at the first call that does not succeed. A
      // message longer than the 2048-byte buffer comes back cut.
      const SQLRETURN lu = SQLGetDiagRec(typePoignee, poignee, i++, etat.data(), &natif,
                                         message.data(), message.size(), &longueur);
      encore = SQL_SUCCEEDED(lu);
      if (encore) {
        const std::string sqlstate = texte(etat.data());
        const std::string description = d.masque(texte(message.data()));
        erreurs.push_back(ErreurProvider{numeroErreur(sqlstate, natif, description), natif,
                                         sqlstate, kSource, description});
      }
    }
    // Only the first record's SQLSTATE decides tolerance; a failure without records is never
    // tolerated.
    const bool tolere = !erreurs.empty() && std::find(toleres.begin(), toleres.end(),
                                                      erreurs.front().etat) != toleres.end();
    if (!tolere) {
      if (erreurs.empty()) {
        // leve does not return, so front() below always finds a record.
        leve(d, errnum::kEchecProvider,
             rc == SQL_INVALID_HANDLE ? "Poignée ODBC invalide" : "Échec de l'appel ODBC");
      }
      d.erreurs = std::move(erreurs);
      const ErreurProvider& premiere = d.erreurs.front();
      raiseError(premiere.numero, premiere.description, kSource);
    }
  }
  // SQL_SUCCESS, SQL_SUCCESS_WITH_INFO, SQL_NO_DATA and tolerated failures all come back to the
  // caller unchanged.
  return rc;
}

}  // namespace regen::db::odbc
