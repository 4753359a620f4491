/*
 * Checks that a formula translated to SQL gives, on a SQLite base, the value the evaluator
 * computes over the same row. The Parite fixture fills table T, serves as the column map through
 * which translation resolves FLD references, and loads a row into a LigneDeTest for the evaluator.
 * Each formula is analysed twice: with the evaluator's table plus the row functions, and with the
 * SQL table of the Access dialect. The SQL form is put in a SELECT on one id, rewritten by
 * FormateSSQL and run, and its value is compared by kind. A second test runs the Mobile dialect's
 * date parts on the same base.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "db/provider.h"
#include "db/ssql.h"
#include "fml/conversions.h"
#include "fml/fml.h"
#include "outils_fml.h"
#include "support/db_fixture.h"
#include "support/dialecte_essai.h"

namespace regen::testing {
namespace {

// A base holding the rows that formulas are evaluated over, and the columns
// of a query over it with the alias T.
class Parite : public DbTest, public ColonnesFml {
 protected:
  void SetUp() override {
    // Day-first reading matters: CDATE("05/03/2021") must be the 5th of March on both sides for
    // DAY(...) + 1 to be 6.
    reglages().dateCourte = "dd/MM/yyyy";
    reglages().sepDecimal = ",";
    // Row 3 holds an empty name and a zero amount, and vide is NULL in every row, so FLDN, FLDT,
    // ISNULL and CONCAT meet both nulls and empty texts.
    executeTout({
        "CREATE TABLE T (id INTEGER, montant DOUBLE, nom VARCHAR(40), dt DATETIME, vide "
        "VARCHAR(10))",
        "INSERT INTO T VALUES (1, 12.5, 'Dupont', '2021-03-05 00:00:00', NULL)",
        "INSERT INTO T VALUES (2, -3, 'O''Brien', '2020-12-31 23:30:00', NULL)",
        "INSERT INTO T VALUES (3, 0, '', '1999-01-01 00:00:00', NULL)",
    });
  }
  void TearDown() override { errVide(errFml()); }

  // An unknown reference, id among them, gives nothing, which makes the analysis of FLD on that
  // reference fail.
  std::optional<ColonneFml> colonne(std::string_view reference) const override {
    static const std::map<std::string, ColonneFml, std::less<>> colonnes = {
        {"montant", {"T", "montant", db::ado::adDouble}},
        {"nom", {"T", "nom", db::ado::adVarWChar}},
        {"dt", {"T", "dt", db::ado::adDate}},
        {"vide", {"T", "vide", db::ado::adVarWChar}},
    };
    const auto it = colonnes.find(reference);
    return it == colonnes.end() ? std::nullopt : std::optional<ColonneFml>(it->second);
  }

  // The row `id` as the evaluator reads it.
  LigneDeTest ligne(int id) {
    LigneDeTest l;
    // Field names are paired with the SELECT's columns by position, so the two lists must keep the
    // same order; at(0) throws std::out_of_range when no row has that id.
    const auto valeurs =
        lignes("SELECT montant, nom, dt, vide FROM T WHERE id = " + std::to_string(id));
    const char* noms[] = {"montant", "nom", "dt", "vide"};
    for (std::size_t i = 0; i < 4; ++i) l.champs[noms[i]] = valeurs.at(0).at(i);
    return l;
  }

  DialecteEssai dialecte{db::dialecte::kAccess};
};

// The kind of result compared: a number, a text, or a truth value (the
// evaluator's -1 and the base's 1 both read as true).
enum class Sorte { kNombre, kTexte, kLogique };

struct Cas {
  const char* formule;
  Sorte sorte;
};

TEST_F(Parite, TranslationsRunOnSqliteAsTheEvaluatorComputes) {
  const Cas cas[] = {
      {"2+3*4", Sorte::kNombre},
      {"(2+3)*4", Sorte::kNombre},
      {"-3*2", Sorte::kNombre},
      {"7/2", Sorte::kNombre},
      {"1 + 6 / 4 / 2 * 4", Sorte::kNombre},
      {"FLD(\"montant\") / 4", Sorte::kNombre},
      {"10-4-3", Sorte::kNombre},
      {"ABS(-2.5)", Sorte::kNombre},
      {"ABS(FLD(\"montant\"))", Sorte::kNombre},
      {"FLDN(\"montant\") * 2", Sorte::kNombre},
      {"FLDN(\"vide\") + 1", Sorte::kNombre},
      {"FLD(\"montant\") - -1", Sorte::kNombre},
      {"FLDT(\"montant\")", Sorte::kTexte},
      {"FLDT(\"vide\")", Sorte::kTexte},
      {"FLDT(\"nom\")", Sorte::kTexte},
      {"CONCAT(\"a\", FLD(\"nom\"), \"-\", 12)", Sorte::kTexte},
      {"CONCAT(FLDT(\"nom\"), \" l'an \", FLDT(\"montant\"))", Sorte::kTexte},
      {"CONCAT(\"x' OR '1'='1\")", Sorte::kTexte},
      {"\"l'an\"", Sorte::kTexte},
      {"IF(FLD(\"montant\") > 10, \"haut\", \"bas\")", Sorte::kTexte},
      {"IF(ISNULL(FLD(\"vide\")), \"vide\", \"plein\")", Sorte::kTexte},
      {"IF(FLD(\"nom\") = \"Dupont\", 1, 2)", Sorte::kNombre},
      {"YEAR(FLD(\"dt\"))", Sorte::kNombre},
      {"DAY(FLD(\"dt\"))", Sorte::kNombre},
      {"YEAR(CDATE(\"31/12/2020\"))", Sorte::kNombre},
      {"DAY(CDATE(\"05/03/2021\")) + 1", Sorte::kNombre},
      {"YEAR(NOW())", Sorte::kNombre},
      {"ISNULL(FLD(\"vide\"))", Sorte::kLogique},
      {"ISNULL(FLD(\"nom\"))", Sorte::kLogique},
      {"(1 = 1) & (2 = 2)", Sorte::kLogique},
      {"(FLD(\"montant\") > 0) | (FLD(\"nom\") = \"\")", Sorte::kLogique},
      {"NOT (FLD(\"montant\") < 0)", Sorte::kLogique},
      {"FLD(\"montant\") >= 0", Sorte::kLogique},
  };
  // Every formula is checked on each of the three rows, so the null, zero and negative values all
  // meet each formula.
  for (const int id : {1, 2, 3}) {
    const LigneDeTest l = ligne(id);
    for (const Cas& c : cas) {
      cFmlClc calcul = fmlTableCalcul();
      ajouteFonctionsLigne(calcul);
      const auto pourCalcul = fmlAnalyse(calcul, c.formule, optfml::kAffiche);
      const auto pourSQL = fmlAnalyse(fmlTableSQL(dialecte, this), c.formule, optfml::kAffiche);
      ASSERT_TRUE(pourCalcul && pourSQL) << c.formule << ": " << errFml().description;
      const cFmlElt attendu = fmlCalcule(*pourCalcul, &l);
      // An error value from the evaluator would leave nothing to compare against, so it stops the
      // test.
      ASSERT_NE(attendu.type(), TypeElt::kErreur) << c.formule;

      // The text uses square-bracket names, Access style; FormateSSQL rewrites it in place into
      // the SQL that is then run on the test base.
      std::string sql = "SELECT " + fmlPourSQL(*pourSQL, dialecte, this) +
                        " FROM [T] AS [T] WHERE [T].[id] = " + std::to_string(id);
      std::int32_t options = 15;
      dialecte.FormateSSQL(sql, options);
      const db::Valeur obtenu = valeurDe(sql);
      const std::string trace = std::string(c.formule) + " row " + std::to_string(id) + ": " + sql;
      switch (c.sorte) {
        case Sorte::kNombre:
          ASSERT_TRUE(fml::nombreDe(obtenu)) << trace;
          // The numbers must agree to within a few units in the last place; for example, 7/2 must
          // give 3.5 from the base just as it does from the evaluator.
          EXPECT_DOUBLE_EQ(*fml::nombreDe(obtenu), attendu.dVal()) << trace;
          break;
        case Sorte::kTexte:
          EXPECT_EQ(fml::texteDe(obtenu), attendu.SVal()) << trace;
          break;
        case Sorte::kLogique:
          ASSERT_TRUE(fml::nombreDe(obtenu)) << trace;
          // Only zero and non-zero are compared, so the sign of a truth value does not count.
          EXPECT_EQ(*fml::nombreDe(obtenu) != 0, attendu.dVal() != 0) << trace;
          break;
      }
    }
  }
}

// Mobile bases are SQLite files too: their date parts run there.
TEST_F(Parite, DatePartsOfTheMobileDialectRunOnSqlite) {
  // Mobile has no SQL form for NOW, FLDN or FLDT, so only YEAR and DAY of a field are run here.
  DialecteEssai mobile(db::dialecte::kMobile);
  const std::pair<const char*, double> cas[] = {
      {"YEAR(FLD(\"dt\"))", 2021}, {"DAY(FLD(\"dt\"))", 5}, {"YEAR(FLD(\"dt\")) - 1", 2020}};
  for (const auto& [formule, attendu] : cas) {
    const auto fml = fmlAnalyse(fmlTableSQL(mobile, this), formule, optfml::kAffiche);
    ASSERT_TRUE(fml) << formule << ": " << errFml().description;
    std::string sql =
        "SELECT " + fmlPourSQL(*fml, mobile, this) + " FROM [T] AS [T] WHERE [T].[id] = 1";
    std::int32_t options = 15;
    mobile.FormateSSQL(sql, options);
    const auto n = fml::nombreDe(valeurDe(sql));
    ASSERT_TRUE(n) << sql;
    // An exact comparison holds here because years and days are whole numbers.
    EXPECT_EQ(*n, attendu) << sql;
  }
}

}  // namespace
}  // namespace regen::testing
