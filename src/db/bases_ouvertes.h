// The registry of open bases: every caller that opens the same base (same
// identity key nomComplet, compared without regard to case) shares one
// DataBase and its connection. Process-wide; a base stays open until fermeDb
// (or libereDb for the virtual base) removes it. "Nothing" is nullptr.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "db/database.h"

namespace regen::db {

// With `db` nullptr, a base is created from the description and dialect code
// (-1: worked out) and resolved, errors propagating. An open base of the same
// identity replaces it; otherwise it is registered and opened. On a failure
// to open, the base is unregistered, `db` (when created here) becomes nullptr
// and the result is false (the error is in errCourante).
bool ouvreDb(std::shared_ptr<DataBase>& db, std::string_view description, std::int32_t typ,
             std::int32_t argOuvre = 0);
// Closes the base and unregisters it, unless it is `garder`; `db` becomes nullptr.
void fermeDb(std::shared_ptr<DataBase>& db, const DataBase* garder = nullptr);
// Closes and unregisters the virtual base (etat 0x100); other bases stay
// open for later callers. `db` becomes nullptr in every case.
void libereDb(std::shared_ptr<DataBase>& db);
// Index from 1 of the base itself when given, else of the first base whose
// nomComplet equals the key without regard to case; 0 when none.
int trouveDb(std::string_view cle, const DataBase* base = nullptr);
// Saves the changed table descriptions of every open base except the virtual one.
void majListesTbl();

int nbBasesOuvertes();
// The registered base at index i (from 1).
std::shared_ptr<DataBase> baseOuverte(int i);

}  // namespace regen::db
