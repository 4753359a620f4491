/*
 * Keeps one process-wide list of the open DataBase objects, so that callers opening the same base
 * share one object and its connection. ouvreDb resolves a description and then either takes the
 * already-registered base with the same nomComplet, or registers the new one and opens it. fermeDb
 * and libereDb unregister a base and close it. trouveDb, nbBasesOuvertes and baseOuverte read the
 * list by index counted from 1. Every function works on the single vector returned by
 * basesOuvertes.
 */
#include "db/bases_ouvertes.h"

#include <utility>
#include <vector>

#include "platform/texte.h"
#include "support/erreurs.h"

namespace regen::db {

namespace {

// The vector is a function-local static, so it is built on its first use by any caller.
std::vector<std::shared_ptr<DataBase>>& basesOuvertes() {
  static std::vector<std::shared_ptr<DataBase>> bases;
  return bases;
}

void retire(const DataBase* base) {
  auto& bases = basesOuvertes();
  const int i = trouveDb("", base);
  // trouveDb counts from 1, hence i - 1. A result of 0 means the base was never registered, and
  // nothing is erased.
  if (i > 0) bases.erase(bases.begin() + (i - 1));
}

}  // namespace

bool ouvreDb(std::shared_ptr<DataBase>& db, std::string_view description, std::int32_t typ,
             std::int32_t argOuvre) {
  // Only a base created here is reset when opening fails. A base supplied by the caller stays in
  // db, closed.
  const bool cree = !db;
  if (cree) {
    db = std::make_shared<DataBase>();
    db->typ = typ;
    db->nom(description);
    db->AvecMvt(true);
    db->resolve(true);
  }
  bool ok = true;
  const int i = trouveDb(db->nomComplet);
  if (i > 0) {
    // The caller's base is dropped in favour of the registered one, so every caller with the same
    // identity ends up with one shared connection.
    db = basesOuvertes()[static_cast<std::size_t>(i - 1)];
  } else {
    // The base is registered before Ouvre runs, so a failed open has to unregister it again
    // through retire.
    basesOuvertes().push_back(db);
    try {
      db->Ouvre(argOuvre);
    } catch (const RunError& e) {
      errCapte(e);
      // The base held by another program is the one being opened.
      if (errCourante.numero == errnum::kVerrou) {
        errCourante.description =
            "Base verrouillée : " + db->nomSeul() + "\r\n" + errCourante.description;
      }
      retire(db.get());
      db->ferme();
      if (cree) db.reset();
      ok = false;
    }
  }
  return ok;
}

void fermeDb(std::shared_ptr<DataBase>& db, const DataBase* garder) {
  if (db && db.get() != garder) {
    retire(db.get());
    db->ferme();
  }
  db.reset();
}

void libereDb(std::shared_ptr<DataBase>& db) {
  if (db && (db->etat & etatdb::kVirtuelle) != 0) {
    retire(db.get());
    db->ferme();
  }
  db.reset();
}

int trouveDb(std::string_view cle, const DataBase* base) {
  const auto& bases = basesOuvertes();
  int trouve = 0;
  // The loop stops at the first match, so when two entries match, the lower index wins.
  for (std::size_t i = 0; i < bases.size() && trouve == 0; ++i) {
    const bool egal =
        base != nullptr ? bases[i].get() == base : text::equalsNoCase(bases[i]->nomComplet, cle);
    if (egal) trouve = static_cast<int>(i) + 1;
  }
  return trouve;
}

void majListesTbl() {
  // The loop walks a copy of the list, so it is not disturbed if the registry changes while a base
  // updates its table list.
  for (const auto& db : std::vector<std::shared_ptr<DataBase>>(basesOuvertes())) {
    if ((db->etat & etatdb::kDescChangee) != 0 && (db->etat & etatdb::kVirtuelle) == 0) {
      db->updateListeTbl();
    }
  }
}

int nbBasesOuvertes() { return static_cast<int>(basesOuvertes().size()); }

std::shared_ptr<DataBase> baseOuverte(int i) {
  const auto& bases = basesOuvertes();
  // Index 0, negative indexes and indexes past the size all give nullptr.
  return i >= 1 && i <= static_cast<int>(bases.size()) ? bases[static_cast<std::size_t>(i - 1)]
                                                       : nullptr;
}

}  // namespace regen::db
