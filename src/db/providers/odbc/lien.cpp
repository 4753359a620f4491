#include "db/providers/odbc/lien.h"

#include <sqlext.h>

#include <algorithm>
#include <array>
#include <climits>
#include <string_view>

namespace regen::db::odbc {

namespace {

// SQLSTATEs of an attribute the driver does not support: the time-outs are
// then the driver's own.
constexpr std::array<std::string_view, 4> kOptionAbsente{"HYC00", "HY092", "HY024", "IM001"};

// ODBC takes an integer attribute in the pointer argument itself.
SQLPOINTER entier(std::int32_t valeur) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the value is never dereferenced
  return reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(std::max(valeur, 0)));
}

}  // namespace

Lien::Lien(std::shared_ptr<Diagnostic> diagnostic) : diagnostic_(std::move(diagnostic)) {}

// Freeing cannot be reported from a destructor: the return codes are left.
// A transaction still open is rolled back, as a closed connection would.
Lien::~Lien() {
  if (connecte_) {
    SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
    SQLDisconnect(dbc_);
  }
  if (dbc_ != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
  if (env_ != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

void Lien::connecte(std::string_view chaine, std::int32_t delaiConnexion, bool typesDuMoteur) {
  Diagnostic& d = *diagnostic_;
  verifie(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_), SQL_HANDLE_ENV, SQL_NULL_HANDLE,
          d);
  verifie(SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
          SQL_HANDLE_ENV, env_, d);
  verifie(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_), SQL_HANDLE_ENV, env_, d);
  verifie(SQLSetConnectAttr(dbc_, SQL_ATTR_LOGIN_TIMEOUT, entier(delaiConnexion), 0),
          SQL_HANDLE_DBC, dbc_, d, kOptionAbsente);
  if (chaine.size() > static_cast<std::size_t>(SHRT_MAX))
    leve(d, errnum::kArgumentInvalide, "Chaîne de connexion ODBC trop longue");
  // No completed connection string is asked back: it would hold the password.
  std::string texte(chaine);
  verifie(SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(texte.data()),
                           static_cast<SQLSMALLINT>(texte.size()), nullptr, 0, nullptr,
                           SQL_DRIVER_NOPROMPT),
          SQL_HANDLE_DBC, dbc_, d);
  connecte_ = true;
  // The time-out of the requests other than statements, set once connected
  // where every driver takes it.
  verifie(SQLSetConnectAttr(dbc_, SQL_ATTR_CONNECTION_TIMEOUT, entier(delaiConnexion), 0),
          SQL_HANDLE_DBC, dbc_, d, kOptionAbsente);
  if (!typesDuMoteur) return;
  std::array<SQLCHAR, 64> nom{};
  verifie(
      SQLGetInfo(dbc_, SQL_DBMS_NAME, nom.data(), static_cast<SQLSMALLINT>(nom.size()), nullptr),
      SQL_HANDLE_DBC, dbc_, d);
  const std::string_view moteur(reinterpret_cast<const char*>(nom.data()));
  if (moteur == "SQLite") {
    moteur_ = Moteur::sqlite;
  } else if (moteur.find("MariaDB") != std::string_view::npos ||
             moteur.find("MySQL") != std::string_view::npos) {
    moteur_ = Moteur::mariadb;
  }
}

void LibereInstruction::operator()(SQLHSTMT instruction) const {
  SQLFreeHandle(SQL_HANDLE_STMT, instruction);
}

Instruction nouvelleInstruction(Lien& lien, std::int32_t delaiCommande) {
  SQLHSTMT brut = SQL_NULL_HSTMT;
  verifie(SQLAllocHandle(SQL_HANDLE_STMT, lien.dbc(), &brut), SQL_HANDLE_DBC, lien.dbc(),
          lien.diagnostic());
  Instruction instruction(brut);
  verifie(SQLSetStmtAttr(brut, SQL_ATTR_QUERY_TIMEOUT, entier(delaiCommande), 0), SQL_HANDLE_STMT,
          brut, lien.diagnostic(), kOptionAbsente);
  return instruction;
}

}  // namespace regen::db::odbc
