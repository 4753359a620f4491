// The targets of the database layer's conformance suite (tests/db/conformance):
// one context object per way of reaching a base (SQLite, MariaDB, and ODBC
// through the SQLite and the MariaDB drivers). A context says how to make a
// fresh base and the description string that opens it through ouvreDb, its
// dialect, and what differs on it (Particularites, each difference with its
// reason). The suite is written once against DataBase and runs on every
// target; a target whose driver or server is missing fails under CI
// (CI=true) and is skipped elsewhere.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"
#include "db/valeur.h"

namespace regen::testing {

// One difference of a target: whether it holds there, and why.
struct Ecart {
  bool present = false;
  std::string raison;
  explicit operator bool() const { return present; }
};

// What differs between targets. The defaults are those of the SQLite provider.
struct Particularites {
  // The house SQL functions (NOW, CVDATE, Cdate, IsNull, "DELETE *", ...) are
  // not understood by the base.
  Ecart sansSqlMaison;
  // DDL commits on its own: a table created inside a transaction that is
  // rolled back stays.
  Ecart ddlHorsTransaction;
  // The ADO type the catalog reads back for a field created as a wide
  // varchar (202), and for a double of length 15 (the identifier form).
  std::int32_t typeCatalogueTexte = db::ado::adVarWChar;
  std::int32_t typeCatalogueIdentifiant = db::ado::adDouble;
  std::string raisonTypesCatalogue;
  // The catalog gives table names in lower case, whatever case created them.
  Ecart nomsCatalogueMinuscules;
  // The name a primary index has once read back from the base; empty when
  // it keeps the name it was created with.
  std::string nomClePrimaire;
  std::string raisonNomClePrimaire;
};

// A fresh base of a target for one test. Server targets share one database
// between every test that runs at the same time: the tables of a test carry
// its token, and while the base lives no other conformance test uses the
// server (the dictionary tables are shared). The destructor drops the
// tables and the dictionary rows that hold the token.
class BaseConformance {
 public:
  virtual ~BaseConformance() = default;
  // The description string for ouvreDb with dialect code -1.
  const std::string& description() const { return description_; }
  // The description of a base of the same target that does not exist.
  const std::string& descriptionAbsente() const { return descriptionAbsente_; }
  // A token unique to this base, in capitals, for table names.
  const std::string& jeton() const { return jeton_; }

 protected:
  std::string description_;
  std::string descriptionAbsente_;
  std::string jeton_;
};

class Cible {
 public:
  virtual ~Cible() = default;
  virtual std::string nom() const = 0;
  virtual std::int32_t dialecte() const = 0;
  virtual const Particularites& particularites() const = 0;
  // Why the target cannot be used here; empty when it can.
  virtual std::string absence() const = 0;
  virtual std::unique_ptr<BaseConformance> nouvelleBase() const = 0;
};

// Every target, in a fixed order.
const std::vector<const Cible*>& cibles();
void PrintTo(const Cible* c, std::ostream* os);

// A value as the targets can agree on it: "NULL", a number in the general
// numeric form, a date as texteIso writes it (also from an ISO text), or the text.
std::string normalise(const db::Valeur& v);

// A conformance test on a fresh base of its target, with helpers that go
// through DataBase only. Every base opened by the helpers is closed at the end.
class ConformanceTest : public ::testing::TestWithParam<const Cible*> {
 protected:
  void SetUp() override;
  void TearDown() override;

  const Cible& cible() const { return *GetParam(); }
  const Particularites& ecarts() const { return cible().particularites(); }
  const BaseConformance& base() const { return *base_; }
  // The table name `nom` made unique to this test ("CLI" becomes "CLI_<token>").
  std::string t(std::string_view nom) const;

  // The base through the registry of open bases (ouvreDb, dialect -1).
  std::shared_ptr<db::DataBase> ouvre();
  // Closes the base through the registry (fermeDb) and opens it again.
  std::shared_ptr<db::DataBase> rouvre(std::shared_ptr<db::DataBase>& db);
  // Another DataBase on the same base, with its own connection, outside the registry.
  std::unique_ptr<db::DataBase> autreConnexion();

  // Every row of a statement (forward-only, options 15), values normalised.
  std::vector<std::vector<std::string>> lignes(db::DataBase& db, std::string_view sql,
                                               std::int32_t options = 15);
  // The first column of the first row, normalised; "NULL" without a row.
  std::string valeur(db::DataBase& db, std::string_view sql, std::int32_t options = 15);
  std::int64_t compte(db::DataBase& db, std::string_view table);

 private:
  std::unique_ptr<BaseConformance> base_;
  std::vector<std::shared_ptr<db::DataBase>> ouvertes_;
};

// The conformance tests of `suite` run on every target, named after it.
#define REGEN_CONFORMANCE(suite)                                                           \
  INSTANTIATE_TEST_SUITE_P(Cibles, suite, ::testing::ValuesIn(::regen::testing::cibles()), \
                           [](const auto& essai) { return essai.param->nom(); })

}  // namespace regen::testing
