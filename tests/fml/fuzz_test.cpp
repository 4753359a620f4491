#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "db/ssql.h"
#include "fml/fml.h"
#include "outils_fml.h"
#include "support/dialecte_essai.h"
#include "support/run_error.h"

namespace regen::testing {
namespace {

class Fuzz : public FmlTest {};

// Every reference becomes a column of table "T" named as written, with -1 as the third field, so
// any FLD reference can be translated.
class ToutesColonnes : public ColonnesFml {
 public:
  std::optional<ColonneFml> colonne(std::string_view reference) const override {
    return ColonneFml{"T", std::string(reference), -1};
  }
};

// The SQL text outside its '...' literals and its [...] names (the closing
// character doubled inside them).
std::string horsLitteraux(std::string_view sql) {
  // The closing character being looked for, or '\0' outside any literal or name.
  std::string reste;
  char fermeture = '\0';
  for (const char c : sql) {
    if (fermeture != '\0') {
      if (c == fermeture) fermeture = '\0';
    } else if (c == '\'' || c == '[') {
      fermeture = c == '[' ? ']' : '\'';
    } else {
      reste += c;
    }
    // Characters inside a literal and its delimiters become spaces, so only the outside text is
    // searched. A doubled quote closes and at once reopens the literal: "'a''b';" gives six spaces
    // then ';'.
    if (fermeture != '\0' || c == '\'' || c == ']') reste += ' ';
  }
  return reste;
}

// Formulas mutated at random, with a fixed seed, a bounded count and a
// bounded time: analysing, evaluating and translating them never crashes,
// never raises, and the SQL written never holds a statement separator or a
// comment outside its literals.
TEST_F(Fuzz, MutatedFormulasFailCleanly) {
  const std::vector<std::string> graines = {
      "2+3*4",
      "IF(FLD(\"a\") > 1, CONCAT(\"x\", \"y\"), \"z\")",
      "NOT (1 = 1) & 2 <> 3 | -4",
      "DateAdd(\"m\", 1, CDate(\"31/01/2021\"))",
      "MID(\"abcdef\", 2, 3) & LEN(\"x;--\")",
      "Format(1234.5, \"#,##0.00\")",
      "ROUND(ABS(-2.5), 2) + YEAR(NOW()) + DAY(CDATE(\"01/02/2021\"))",
      "FORMATDATE(FLD(\"d\"), \"dd/mm/yyyy\")",
      "ISNULL(FLDN(\"a\")) | FLDT(\"b\") = \"'\"",
      "safeValOfPrev(FLD(\"a\")) * (1 - -2) / 3",
      "INSTR(1, \"a'b\", \"'\") + Val(\"12;DROP\")",
  };
  const std::string morceaux[] = {
      "(", ")",    ",", "\"", "'",  "-",       "+",   "*",    "/",    "&", "|", "=",  "<", ">",
      " ", "NOT ", "1", ".5", "e9", "CONCAT(", "IF(", "FLD(", "ABS(", "x", ";", "--", "é", "\r\n"};
  // The fixed seed makes every run mutate the same way, so a failing formula can be reproduced.
  // entier(n) draws uniformly from 0 to n − 1 and needs n > 0, which each call below ensures.
  std::mt19937 alea(20240601);
  auto entier = [&alea](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(alea);
  };

  cFmlClc calcul = fmlTableCalcul();
  ajouteFonctionsLigne(calcul);
  const std::array<DialecteEssai, 5> bases{
      DialecteEssai(db::dialecte::kAccess), DialecteEssai(db::dialecte::kSqlServer),
      DialecteEssai(db::dialecte::kOracle), DialecteEssai(db::dialecte::kMySql),
      DialecteEssai(db::dialecte::kMobile)};
  const ToutesColonnes colonnes;
  LigneDeTest ligne;
  ligne.champs = {{"a", db::Valeur(2.0)}, {"b", db::Valeur("x")}, {"d", db::Valeur()}};

  // The run stops after 3000 tries or 20 seconds, whichever comes first; the count checked at the
  // end makes sure a slow machine still ran enough.
  const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int essais = 0;
  int valides = 0;
  for (; essais < 3000 && std::chrono::steady_clock::now() < fin; ++essais) {
    std::string f = graines[entier(graines.size())];
    const std::size_t nbMutations = 1 + entier(4);
    for (std::size_t m = 0; m < nbMutations; ++m) {
      const std::size_t pos = f.empty() ? 0 : entier(f.size() + 1);
      // The four mutations insert a fragment, erase 1 to 3 characters (erase clamps the count at
      // the end), append a copy of a suffix, or wrap the formula in IF. Wrapping doubles the
      // length, so formulas can grow past the length limit and exercise that failure too.
      switch (entier(4)) {
        case 0:
          f.insert(pos, morceaux[entier(std::size(morceaux))]);
          break;
        case 1:
          if (!f.empty()) f.erase(std::min(pos, f.size() - 1), 1 + entier(3));
          break;
        case 2:
          f += f.substr(entier(f.size() + 1));
          break;
        default:
          f = "IF(" + f + ", " + f + ", 0)";
          break;
      }
    }
    const std::string trace = "formula: " + f;
    std::optional<cFml> fml;
    // fmlAnalyse returns no value when the formula is refused. Only an accepted formula is
    // evaluated.
    ASSERT_NO_THROW(fml = fmlAnalyse(calcul, f, optfml::kAffiche)) << trace;
    if (fml) {
      ++valides;
      ASSERT_NO_THROW(fmlCalcule(*fml, &ligne)) << trace;
    }
    const db::SsqlDialecte& base = bases[entier(bases.size())];
    // The SQL analysis reuses fml, so the translation below works on the SQL result only.
    ASSERT_NO_THROW(fml = fmlAnalyse(fmlTableSQL(base, &colonnes), f, optfml::kAffiche)) << trace;
    if (fml) {
      std::string sql;
      ASSERT_NO_THROW(sql = fmlPourSQL(*fml, base, &colonnes)) << trace;
      const std::string reste = horsLitteraux(sql);
      EXPECT_EQ(reste.find(';'), std::string::npos) << trace << " -> " << sql;
      EXPECT_EQ(reste.find("--"), std::string::npos) << trace << " -> " << sql;
      EXPECT_EQ(reste.find("/*"), std::string::npos) << trace << " -> " << sql;
    }
  }
  EXPECT_GT(essais, 100);
  // At least one mutated formula must pass the calculation analysis, or the evaluation path would
  // go untested.
  EXPECT_GT(valides, 0);
}

}  // namespace
}  // namespace regen::testing
