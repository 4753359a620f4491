// The user module: who runs the program, checked against the users table
// "Utl" of the volume registry, and the user's level on the opened volume
// ("VlmUtl"). The current user's name and password live in the session record
// that the connection layer reads (db/session_utilisateur.h); the identifier
// and the level live here. Process-wide, one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace regen::db {
class DataBase;
}

namespace regen {

// The registry base that holds "Utl" and "VlmUtl": given by the volume
// registry once it is open, nullptr when it closes. Not kept alive here.
void utlBaseRegistre(const std::shared_ptr<db::DataBase>& base);

// Logs the user in: true when "Utl" has a row of that name whose password is
// exactly the one given (a null password is empty). A blank name fails
// without reading anything; any failure leaves nobody logged in.
bool utlLogin(std::string_view nom, std::string_view motPasse);
// Makes the user of that identifier current; -1 with no name given looks the
// current name up. Without a registry base, the name and password given are
// taken as they are.
void utlCharge(double identifiant, std::string_view nom, std::string_view motPasse);
// Reads the user's level on the volume; raises 61453 "Utilisateur non
// référencé pour ce volume" when the user is not declared on it.
void utlDroitsVolume(double utilisateur, double volume);

std::string utlNom();
// 0 when nobody is identified.
double utlId();
std::int16_t utlNiveau();
// Forgets the current user (end of a run, tests).
void utlOublie();

}  // namespace regen
