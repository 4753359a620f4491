/*
 * Tests the user layer against a registry base holding Utl and VlmUtl rows: login by name and
 * password, loading a user by identifier or by the current name, and reading a user's level on a
 * volume. SetUp creates the rows and then hands the registry to utlBaseRegistre, and TearDown
 * detaches it before closing the base. The checks read both the utl accessors and the shared
 * session from db::sessionUtilisateur, so they pin how the two are kept in step.
 */
#include "mvt/utilisateur.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/bases_ouvertes.h"
#include "db/database.h"
#include "db/session_utilisateur.h"
#include "support/db_fixture.h"
#include "support/erreur_levee.h"
#include "support/erreurs.h"
#include "support/run_error.h"

namespace regen {
namespace {

using regen::testing::erreurDe;

// A registry base with its users and their declarations on volumes.
class UtilisateurTest : public ::testing::Test {
 protected:
  // Errors and any remembered user are cleared first. The rows cover a name with trailing spaces,
  // a name holding a quote, an accented password, a NULL password and a 13-digit volume
  // identifier.
  void SetUp() override {
    errReinitialise();
    utlOublie();
    ASSERT_TRUE(db::ouvreDb(registre, base.fichier(), -1)) << errCourante.description;
    for (const char* sql : {
             "CREATE TABLE Utl (IdUtl DOUBLE, Nom VARCHAR(20), MotPasse VARCHAR(20))",
             "CREATE TABLE VlmUtl (IdUtl DOUBLE, IdVlm DOUBLE, Niveau SMALLINT)",
             "INSERT INTO Utl VALUES (1, 'Dupont', 'Secret')",
             "INSERT INTO Utl VALUES (2, 'Martin  ', 'Azerty')",
             "INSERT INTO Utl VALUES (3, 'O''Brien', 'Trèfle')",
             "INSERT INTO Utl VALUES (4, 'Sansmdp', NULL)",
             "INSERT INTO VlmUtl VALUES (1, 10, 5)",
             "INSERT INTO VlmUtl VALUES (1, 1234567890123, 7)",
             "INSERT INTO VlmUtl VALUES (3, 11, 2)",
         }) {
      registre->ExecuteSQL(sql, 15);
    }
    // The registry is handed over only after its rows exist, so that lookups see them.
    utlBaseRegistre(registre);
  }
  void TearDown() override {
    // Detaching before closing leaves the user layer with no pointer to a closed base.
    utlBaseRegistre(nullptr);
    utlOublie();
    db::fermeDb(registre);
  }

  testing::BaseDeTest base;
  std::shared_ptr<db::DataBase> registre;
};

// Passwords compare exactly, so case or a trailing space fails. A NULL password accepts only the
// empty one. Names holding SQL text fail, so the name is matched as a literal. Every rejected case
// expects id 0, an empty name and password, and not connected.
TEST_F(UtilisateurTest, Login) {
  struct Cas {
    std::string nom, motPasse;
    bool accepte;
    double id;  // the current user after the attempt
  };
  const std::vector<Cas> cas = {
      {"Dupont", "Secret", true, 1},      {"Dupont", "secret", false, 0},
      {"Dupont", "Secret ", false, 0},    {"Dupont", "", false, 0},
      {"Inconnu", "Secret", false, 0},    {"O'Brien", "Trèfle", true, 3},
      {"O'Brien", "Trefle", false, 0},    {"Sansmdp", "", true, 4},
      {"Sansmdp", "x", false, 0},         {"x' OR '1'='1", "Secret", false, 0},
      {"Dupont' --", "Secret", false, 0},
  };
  for (const Cas& c : cas) {
    // Someone else is logged in before each attempt.
    ASSERT_TRUE(utlLogin("Martin  ", "Azerty"));
    ASSERT_EQ(utlId(), 2);

    EXPECT_EQ(utlLogin(c.nom, c.motPasse), c.accepte) << c.nom << "/" << c.motPasse;
    EXPECT_EQ(utlId(), c.id) << c.nom;
    const db::SessionUtilisateur& s = db::sessionUtilisateur();
    EXPECT_EQ(s.connecte, c.accepte) << c.nom;
    EXPECT_EQ(utlNom(), c.accepte ? c.nom : "") << c.nom;
    EXPECT_EQ(s.motDePasse, c.accepte ? c.motPasse : "") << c.nom;
  }
}

// With no registry, blank or all-space names just return false, while a real name raises 61440, so
// the registry is needed only once the name is non-blank.
TEST_F(UtilisateurTest, BlankNameFailsWithoutReadingTheRegistry) {
  utlBaseRegistre(nullptr);
  for (const char* nom : {"", "   "}) {
    EXPECT_FALSE(utlLogin(nom, "")) << "[" << nom << "]";
  }
  const auto e = erreurDe([] { utlLogin("Dupont", "Secret"); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->numero(), 61440);
}

// Without a registry, utlCharge keeps the given name and password and leaves id 0. After the
// registry is attached, -1 with an empty name resolves the kept "Dupont" to id 1 and replaces the
// typed password with the stored one.
TEST_F(UtilisateurTest, ChargeBeforeAndAfterTheRegistryOpens) {
  utlBaseRegistre(nullptr);
  utlCharge(-1, "Dupont", "tapé");
  EXPECT_EQ(utlNom(), "Dupont");
  EXPECT_EQ(db::sessionUtilisateur().motDePasse, "tapé");
  EXPECT_EQ(utlId(), 0);

  // Once the registry is open, -1 without a name looks the current name up.
  utlBaseRegistre(registre);
  utlCharge(-1, "", "");
  EXPECT_EQ(utlId(), 1);
  EXPECT_EQ(utlNom(), "Dupont");
  EXPECT_EQ(db::sessionUtilisateur().motDePasse, "Secret");
}

// When an id is given, the passed name and password are not used; the stored ones come back. Id 99
// has no row, so the id stays 99 with an empty name and password. Id 2 gives "Martin" without its
// stored trailing spaces.
TEST_F(UtilisateurTest, ChargeByIdentifier) {
  struct Cas {
    double id;
    std::string nom, motPasse;
    double idApres;
  };
  const std::vector<Cas> cas = {
      {3, "O'Brien", "Trèfle", 3},
      {4, "Sansmdp", "", 4},
      {99, "", "", 99},
      {2, "Martin", "Azerty", 2},
  };
  for (const Cas& c : cas) {
    utlCharge(c.id, "ignoré", "ignoré");
    EXPECT_EQ(utlId(), c.idApres) << c.id;
    EXPECT_EQ(utlNom(), c.nom) << c.id;
    EXPECT_EQ(db::sessionUtilisateur().motDePasse, c.motPasse) << c.id;
  }

  // The current user again: nothing is read.
  registre->ExecuteSQL("UPDATE Utl SET Nom='Autre' WHERE IdUtl=2", 15);
  utlCharge(2, "", "");
  EXPECT_EQ(utlNom(), "Martin");
}

// Looking up by the current name must still match when the name holds a quote.
TEST_F(UtilisateurTest, ChargeLooksUpANameHoldingAQuote) {
  ASSERT_TRUE(utlLogin("O'Brien", "Trèfle"));
  utlCharge(-1, "", "");
  EXPECT_EQ(utlId(), 3);
  EXPECT_EQ(utlNom(), "O'Brien");
}

// A declared pair sets utlNiveau and clears the preset error to 0. An undeclared pair raises 61453
// with the fixed message and leaves no recordset open on the registry. The 13-digit volume shows
// that matching works on a double beyond the 32-bit range.
TEST_F(UtilisateurTest, RightsOnAVolume) {
  struct Cas {
    double utilisateur, volume;
    std::int16_t niveau;  // -1: not declared
  };
  const std::vector<Cas> cas = {
      {1, 10, 5}, {1, 1234567890123, 7}, {3, 11, 2}, {1, 11, -1}, {2, 10, -1},
  };
  for (const Cas& c : cas) {
    // The error is preset so that a success must be seen to reset it.
    errCourante = ErrRec{1, "", "ancienne", ""};
    const auto e = erreurDe([&] { utlDroitsVolume(c.utilisateur, c.volume); });
    if (c.niveau >= 0) {
      EXPECT_FALSE(e) << c.utilisateur << "/" << c.volume;
      EXPECT_EQ(utlNiveau(), c.niveau);
      EXPECT_EQ(errCourante.numero, 0);
    } else {
      ASSERT_TRUE(e) << c.utilisateur << "/" << c.volume;
      EXPECT_EQ(e->numero(), 61453);
      EXPECT_EQ(e->description(), "Utilisateur non référencé pour ce volume");
      EXPECT_EQ(registre->nbRecordsets(), 0);
    }
  }
}

}  // namespace
}  // namespace regen
