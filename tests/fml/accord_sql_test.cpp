// One table of formulas, each run three ways: evaluated in memory, translated
// to SQL and run on a file base (SQLite, the Access dialect), and translated
// and run on the MariaDB test server (the MySQL dialect). A formula gives the
// same value every way, unless its row says what SQL gives instead and why:
// those rows are the differences that remain, each with its reason.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/database.h"
#include "db/recordset.h"
#include "fml/fml.h"
#include "outils_fml.h"
#include "support/conformance.h"
#include "support/db_fixture.h"
#include "support/erreurs.h"
#include "support/process.h"
#include "support/reglages_sauves.h"
#include "support/run_error.h"

namespace regen::testing {
namespace {

// A value as each way gives it: "NULL", a number in the general numeric form,
// a date in ISO form, a text; "#" and the number of an error value; "!" for a
// formula that the way's function table refuses.
struct Cas {
  const char* formule;
  const char* attendu;  // the evaluator's value, and every way's unless said below
  const char* sql;      // what both bases give instead, or nullptr
  const char* mariadb;  // what MariaDB alone gives instead, or nullptr
  const char* raison;   // why a way differs; nullptr when none does
};

constexpr const char* kOrdre =
    "the evaluator reduces & and | before the comparisons and NOT over all that follows it; the "
    "translation keeps the formula's order, which SQL reads with NOT, AND and OR last, as the "
    "stored selections were written for";
constexpr const char* kNullCompare =
    "SQL compares a NULL as unknown (false in IF, NULL as a value); the evaluator compares a null "
    "as an empty text";
constexpr const char* kNullCalcul =
    "a null in a calculation is an error value in the evaluator (its operands must read as "
    "numbers); SQL gives NULL";
constexpr const char* kNullCDate =
    "CDate of a null is the Basic error 94 in memory; the bases' conversions give NULL";
constexpr const char* kDecimal =
    "MySQL writes the quotient of a division as a DECIMAL with its scale";
constexpr const char* kSansSql =
    "the function is not in the table of functions translated to SQL (FLD, safeValOfPrev, "
    "CONCAT, IF, ABS, ROUND, YEAR, NOW, DAY, CDATE, FORMATDATE, FLDN, FLDT, ISNULL)";
constexpr const char* kSansCalcul =
    "FORMATDATE is in the table of functions translated to SQL only; in memory, Format";

const Cas kCas[] = {
    // Truths are -1 and 0, in memory as on Access.
    {"1 = 1", "-1", nullptr, nullptr, nullptr},
    {"1 > 2", "0", nullptr, nullptr, nullptr},
    {"TRUE + 1", "0", nullptr, nullptr, nullptr},
    {"(1 = 1) * 5", "-5", nullptr, nullptr, nullptr},
    {"(1 = 1) & (2 = 2)", "-1", nullptr, nullptr, nullptr},
    {"ISNULL(FLD(\"vide\"))", "-1", nullptr, nullptr, nullptr},
    {"ISNULL(FLD(\"jour\")) + 1", "1", nullptr, nullptr, nullptr},
    {"ABS(FLD(\"montant\") > 10)", "1", nullptr, nullptr, nullptr},
    {"IF(FLD(\"montant\") > 10, \"haut\", \"bas\")", "haut", nullptr, nullptr, nullptr},
    {"IF(ISNULL(FLD(\"vide\")) & (FLD(\"nom\") = \"Élodie\"), 1, 2)", "1", nullptr, nullptr,
     nullptr},
    // NOT, AND and OR in arithmetic and comparisons.
    {"NOT 1 = 2", "-1", nullptr, nullptr, nullptr},
    {"2 * NOT 1", "0", nullptr, nullptr, nullptr},
    {"3 - NOT 0", "4", nullptr, nullptr, nullptr},
    {"1 = NOT 0", "0", nullptr, nullptr, nullptr},
    {"NOT (1 = 1) | (2 = 2)", "0", "-1", nullptr, kOrdre},
    {"1 = 1 & 2 = 2", "0", "-1", nullptr, kOrdre},
    {"(1 = 1) = -1", "-1", nullptr, nullptr, nullptr},
    // Nulls.
    {"IF(FLD(\"vide\") = \"\", \"vide\", \"plein\")", "vide", "plein", nullptr, kNullCompare},
    {"FLD(\"n\") = 5", "0", "NULL", nullptr, kNullCompare},
    {"FLD(\"n\") + 1", "#62801", "NULL", nullptr, kNullCalcul},
    {"FLDN(\"n\") + 1", "1", nullptr, nullptr, nullptr},
    // Concatenation: a null joins as an empty text, a date as the short date.
    {"CONCAT(\"a\", FLD(\"vide\"), \"b\")", "ab", nullptr, nullptr, nullptr},
    {"CONCAT(FLD(\"vide\"))", "", nullptr, nullptr, nullptr},
    {"CONCAT(FLD(\"vide\"), FLD(\"vide\"))", "", nullptr, nullptr, nullptr},
    {"CONCAT(FLD(\"nom\"), \" \", FLD(\"montant\"))", "Élodie 12.5", nullptr, nullptr, nullptr},
    {"CONCAT(\"le \", FLD(\"dt\"))", "le 05/03/2021", nullptr, nullptr, nullptr},
    {"CONCAT(\"à \", FLD(\"moment\"))", "à 31/12/2020 23:30:00", nullptr, nullptr, nullptr},
    {"CONCAT(\"x\", 7 / 2)", "x3.5", nullptr, "x3.50000", kDecimal},
    {"FLDT(\"dt\")", "05/03/2021", nullptr, nullptr, nullptr},
    {"FLDT(\"moment\")", "31/12/2020 23:30:00", nullptr, nullptr, nullptr},
    {"FLDT(\"vide\")", "", nullptr, nullptr, nullptr},
    // Dates and day-first texts.
    {"CDATE(\"31/12/2020\")", "2020-12-31 00:00:00", nullptr, nullptr, nullptr},
    {"CDATE(\"31/12/2020 23:30\")", "2020-12-31 23:30:00", nullptr, nullptr, nullptr},
    {"CDATE(\"2020-12-31\")", "2020-12-31 00:00:00", nullptr, nullptr, nullptr},
    {"CDATE(FLD(\"jour\"))", "2021-03-05 00:00:00", nullptr, nullptr, nullptr},
    {"CDATE(FLD(\"dt\"))", "2021-03-05 00:00:00", nullptr, nullptr, nullptr},
    {"CDATE(FLD(\"vide\"))", "#94", "NULL", nullptr, kNullCDate},
    {"CONCAT(CDATE(FLD(\"jour\")))", "05/03/2021", nullptr, nullptr, nullptr},
    {"CStr(CDate(\"31/12/2020\"))", "31/12/2020", "!", nullptr, kSansSql},
    {"CVDate(FLD(\"jour\"))", "2021-03-05 00:00:00", "!", nullptr, kSansSql},
    {"YEAR(CDATE(\"31/12/2020\"))", "2020", nullptr, nullptr, nullptr},
    {"DAY(CDATE(FLD(\"jour\")))", "5", nullptr, nullptr, nullptr},
    {"YEAR(FLD(\"moment\")) * 100 + DAY(FLD(\"moment\"))", "202031", nullptr, nullptr, nullptr},
    {"YEAR(NOW()) > 2000", "-1", nullptr, nullptr, nullptr},
    {"MONTH(FLD(\"dt\"))", "3", "!", nullptr, kSansSql},
    {"FORMATDATE(FLD(\"moment\"), \"dd/mm/yyyy hh:nn\")", "!", "31/12/2020 23:30", nullptr,
     kSansCalcul},
    // Format's named formats and placeholders.
    {"Format(1234.5, \"Currency\")", "1 234,50 €", "!", nullptr, kSansSql},
    {"Format(1234.5, \"Scientific\")", "1,23E+03", "!", nullptr, kSansSql},
    {"Format(\"Élodie\", \">\")", "ÉLODIE", "!", nullptr, kSansSql},
    {"Format(\"abc\", \"@@@@@\")", "  abc", "!", nullptr, kSansSql},
    // Nothing a formula holds is Empty, not even "" or Null.
    {"IsEmpty(\"\")", "0", "!", nullptr, kSansSql},
    {"IsEmpty(FLD(\"vide\"))", "0", "!", nullptr, kSansSql},
};

// The row the formulas read: a number, an accented text, a date, a date with
// its time, a null text and a null number, and a day-first date text.
class AccordSql : public ConformanceTest, public ColonnesFml {
 protected:
  void SetUp() override {
    ConformanceTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    sauves_.emplace();
    reglages().fichierIni = dossier_ / "ovan.ini";
    reglages().modeSilence = 4;
    reglages().dateCourte = "dd/MM/yyyy";
    reglages().sepDecimal = ",";
    db_ = ouvre();
    db_->ExecuteSQL("CREATE TABLE [" + t("F") +
                        "] ([ID] INTEGER, [MONTANT] DOUBLE, [NOM] VARCHAR(40), [DT] DATETIME, "
                        "[MOMENT] DATETIME, [VIDE] VARCHAR(10), [N] DOUBLE, [JOUR] VARCHAR(20))",
                    15);
    db_->ExecuteSQL("INSERT INTO [" + t("F") +
                        "] VALUES (1, 12.5, 'Élodie', '2021-03-05 00:00:00', "
                        "'2020-12-31 23:30:00', NULL, NULL, '05/03/2021')",
                    15);
    std::int32_t options = 15;
    auto rs = db_->OpenRecordSet(
        "SELECT [MONTANT], [NOM], [DT], [MOMENT], [VIDE], [N], [JOUR] FROM [" + t("F") + "]", 0,
        options);
    ASSERT_TRUE(rs && !rs->Eof());
    const char* noms[] = {"montant", "nom", "dt", "moment", "vide", "n", "jour"};
    for (int i = 0; i < 7; ++i) ligne_.champs[noms[i]] = rs->valeur(i);
    rsFerme(rs);
  }

  void TearDown() override {
    if (sauves_) {
      sauves_.reset();
      errReinitialise();
      errVide(errFml());
    }
    ConformanceTest::TearDown();
  }

  std::optional<ColonneFml> colonne(std::string_view reference) const override {
    static const std::map<std::string, std::int32_t, std::less<>> types = {
        {"montant", db::ado::adDouble}, {"nom", db::ado::adVarWChar},  {"dt", db::ado::adDate},
        {"moment", db::ado::adDate},    {"vide", db::ado::adVarWChar}, {"n", db::ado::adDouble},
        {"jour", db::ado::adVarWChar}};
    const auto it = types.find(reference);
    return it == types.end() ? std::nullopt
                             : std::optional<ColonneFml>(ColonneFml{"T", it->first, it->second});
  }

  std::string enMemoire(std::string_view formule) {
    cFmlClc clc = fmlTableCalcul();
    ajouteFonctionsLigne(clc);
    const std::optional<cFml> fml = fmlAnalyse(clc, formule, optfml::kAffiche);
    std::string r = "!";
    if (fml) {
      const cFmlElt v = fmlCalcule(*fml, &ligne_);
      r = v.type() == TypeElt::kErreur ? "#" + std::to_string(v.numeroErreur())
                                       : normalise(v.vVal());
    }
    return r;
  }

  // The formula's value read from the base, or "!" when it has no SQL form;
  // a statement the base refuses is "#" and the base's message.
  std::string enSql(std::string_view formule) {
    const std::optional<cFml> fml = fmlAnalyse(fmlTableSQL(*db_, this), formule, optfml::kAffiche);
    std::string r = "!";
    if (fml) {
      const std::string sql = "SELECT " + fmlPourSQL(*fml, *db_, this) + " FROM [" + t("F") +
                              "] AS [T] WHERE [T].[ID] = 1";
      try {
        r = valeur(*db_, sql);
      } catch (const RunError& e) {
        r = "#" + e.description() + " in " + sql;
      }
    }
    return r;
  }

  std::shared_ptr<db::DataBase> db_;

 private:
  DossierTemp dossier_;
  // Made once the target is known to be usable.
  std::optional<ReglagesSauves> sauves_;
  LigneDeTest ligne_;
};

TEST_P(AccordSql, EachFormulaGivesOneValueInMemoryAndOnTheBase) {
  const bool mariadb = cible().dialecte() == db::dialecte::kMySql;
  for (const Cas& c : kCas) {
    const bool ecart = c.sql != nullptr || c.mariadb != nullptr;
    EXPECT_EQ(ecart, c.raison != nullptr) << c.formule << ": a difference states its reason";
    const char* surBase = mariadb && c.mariadb != nullptr ? c.mariadb
                          : c.sql != nullptr              ? c.sql
                                                          : c.attendu;
    EXPECT_EQ(enMemoire(c.formule), c.attendu) << c.formule << " in memory";
    EXPECT_EQ(enSql(c.formule), surBase) << c.formule << " on " << cible().nom();
  }
}

// Format is written once: the formula language's Format and the house SQL's
// FORMAT on a file base give the same text for the same value.
class FormatUnique : public DbTest {
 protected:
  void SetUp() override {
    reglages().dateCourte = "dd/MM/yyyy";
    reglages().sepDecimal = ",";
  }
  void TearDown() override { errVide(errFml()); }

 private:
  ReglagesSauves sauves_;
};

TEST_F(FormatUnique, InMemoryAndInTheHouseSql) {
  struct CasFormat {
    const char* formule;  // the value in a formula
    const char* sql;      // the same value in SQL, a date in its stored form
    const char* format;
    const char* attendu;
  };
  const CasFormat cas[] = {
      {"1234.5", "1234.5", "Currency", "1 234,50 €"},
      {"-1234.5", "-1234.5", "Currency", "-1 234,50 €"},
      {"1234.5", "1234.5", "Scientific", "1,23E+03"},
      {"0.000123", "0.000123", "0.00E-00", "1,23E-04"},
      {"123", "123", "0.00E-00", "1,23E02"},
      {"99960", "99960", "0.00E+00", "1,00E+05"},
      {"0", "0", "Scientific", "0,00E+00"},
      {"\"abc\"", "'abc'", ">", "ABC"},
      {"\"Élodie\"", "'Élodie'", "<", "élodie"},
      {"\"abc\"", "'abc'", "@@@@@", "  abc"},
      {"\"abc\"", "'abc'", "!@@@@@", "abc  "},
      {"\"abc\"", "'abc'", "&&&&&", "abc"},
      {"\"abcdef\"", "'abcdef'", "(@@) @@", "(abcd) ef"},
      {"\"0612345678\"", "'0612345678'", "@@ @@ @@ @@ @@", "06 12 34 56 78"},
      {"\"\"", "''", "@;\\v\\i\\d\\e", "vide"},
      {"\"é\"", "'é'", ">@@", " É"},
      {"12.5", "12.5", "General Number", "12,5"},
      {"1", "1", "Yes/No", "Oui"},
      {"CDate(\"05/03/2021 14:07:09\")", "'2021-03-05 14:07:09'", "General Date",
       "05/03/2021 14:07:09"},
      {"CDate(\"05/03/2021\")", "'2021-03-05 00:00:00'", "0.00", "44260,00"},
      {"CDate(\"05/03/2021\")", "'2021-03-05 00:00:00'", "Medium Date", "05-mars-21"},
  };
  for (const CasFormat& c : cas) {
    EXPECT_EQ(calcule("Format(" + std::string(c.formule) + ", \"" + c.format + "\")"), c.attendu)
        << c.formule << " " << c.format << " in memory";
    const db::Valeur v = valeurDe("SELECT FORMAT(" + std::string(c.sql) + ", '" + c.format + "')");
    EXPECT_EQ(v.enTexte(), c.attendu) << c.sql << " " << c.format << " on SQLite";
  }
}

// The file base and the MariaDB server, through their own client libraries.
std::vector<const Cible*> ciblesAccord() {
  std::vector<const Cible*> liste;
  for (const Cible* c : cibles()) {
    if (c->nom() == "Sqlite" || c->nom() == "MariaDb") liste.push_back(c);
  }
  return liste;
}

INSTANTIATE_TEST_SUITE_P(Bases, AccordSql, ::testing::ValuesIn(ciblesAccord()),
                         [](const auto& essai) { return essai.param->nom(); });

}  // namespace
}  // namespace regen::testing
