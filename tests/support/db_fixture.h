// Test support of the database layer: a fresh base in a temporary folder,
// reached only through the provider registry (creeConnexion). Tests ask the
// fixture for connections and never name the provider themselves, so that
// the same tests can later run against every provider.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "db/provider.h"
#include "support/process.h"

namespace regen::db {
// Prints a value in failure messages: its kind and its text.
void PrintTo(const Valeur& v, std::ostream* os);
}  // namespace regen::db

namespace regen::testing {

// A fresh empty base of a provider and the parameters that reach it.
class BaseDeTest {
 public:
  explicit BaseDeTest(std::string provider = "sqlite");

  const std::string& provider() const { return provider_; }
  // The base's file (file bases), named with the Access extension so that a
  // description holding only this path resolves to the Access dialect.
  const std::string& fichier() const { return fichier_; }
  const DossierTemp& dossier() const { return dossier_; }
  // Parameters that open the existing base (`creer` is not set).
  db::ParamsConnexion params() const;
  // A new connection, open on the base.
  std::unique_ptr<db::Connexion> connecte() const;

 private:
  DossierTemp dossier_;
  std::string provider_;
  std::string fichier_;
};

// Every row of a query on `c`, read to the end.
std::vector<std::vector<db::Valeur>> lignesDe(db::Connexion& c, std::string_view sql);

// A test on a fresh base with one open connection `cnx`.
class DbTest : public ::testing::Test {
 protected:
  BaseDeTest base;
  std::unique_ptr<db::Connexion> cnx = base.connecte();

  // Runs the statements in order on `cnx`.
  void executeTout(std::initializer_list<std::string_view> instructions);
  // Every row of a query, read to the end.
  std::vector<std::vector<db::Valeur>> lignes(std::string_view sql);
  // The first column of the first row (null when there is no row).
  db::Valeur valeurDe(std::string_view sql);
};

}  // namespace regen::testing
