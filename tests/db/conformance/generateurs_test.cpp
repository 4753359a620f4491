// Conformance: the SQL that the generators write for the base's dialect,
// executed, gives the same rows on every target.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/database.h"
#include "db/dbtbl.h"
#include "db/recordset.h"
#include "support/conformance.h"
#include "support/reglages.h"
#include "support/reglages_sauves.h"
#include "support/run_error.h"

namespace regen::testing {
namespace {

using db::Comparaison;
using db::DataBase;
using db::dateDe;
using db::Valeur;
namespace ado = db::ado;
using Lignes = std::vector<std::vector<std::string>>;

// One statement written with the generators for table `t` of base `db`, and
// the rows it must give (only as many leading columns as a row holds).
struct Cas {
  // The name shown in the trace when the case fails.
  const char* nom;
  // Builds the statement from the open base and the table name, so each dialect writes its own
  // quoting and functions.
  std::function<std::string(const DataBase& db, const std::string& t)> sql;
  // verifie cuts each row read to the width of the expected row at the same index, so a case may
  // list fewer columns than it selects.
  Lignes attendu;
};

// "SELECT [ID] FROM t WHERE <condition> ORDER BY [ID]"
std::string ids(const DataBase& db, const std::string& t, const std::string& condition) {
  // Every name goes through nomSSQL, so quoting follows the base. The condition is pasted as given
  // and must already be SQL for this dialect.
  return "SELECT " + db.nomSSQL(t, "id") + " FROM " + db.nomSSQL(t) + " WHERE " + condition +
         " ORDER BY " + db.nomSSQL(t, "id");
}

// GEN: four rows (id, nom, dt, n, actif, txt); row 4 lies in the future.
class GenerateursConformance : public ConformanceTest {
 protected:
  void SetUp() override {
    ConformanceTest::SetUp();
    // Returns when the base fixture skipped the target or failed, since nothing below can run
    // without a connection.
    if (IsSkipped() || HasFatalFailure()) return;
    // Text values in the cases, such as "31/12/2023" and "2,5", are written for this short date
    // format and this decimal separator.
    reglages().dateCourte = "dd/MM/yyyy";
    reglages().sepDecimal = ",";
    base = ouvre();
    table = t("GEN");
    auto d = std::make_unique<db::DbTbl>();
    d->Init(nullptr, table);
    // The description names fields in mixed case and the index on "id", while the INSERTs below
    // use [ID], [NOM] and so on in upper case.
    d->AddFld("Id", ado::adDouble, 15, db::infofld::kIdtPossible);
    d->AddFld("Nom", ado::adVarWChar, 30);
    d->AddFld("Dt", ado::adDate, 8);
    d->AddFld("N", ado::adDouble, 8);
    d->AddFld("Actif", ado::adBoolean, 1);
    d->AddFld("Txt", ado::adVarWChar, 30);
    d->AddIdx("PK", "id", true, true);
    base->AddTbl(std::move(d));
    // Row 2 holds NULL in N and TXT, row 3 an empty TXT, and row 4 a date in 2999 that the
    // current-date cases rely on. Actif is stored as -1 or 0, and O''Neil doubles its quote.
    for (const char* valeurs : {
             "1, 'Alice', '2024-01-15 00:00:00', 10, -1, 'a'",
             "2, 'Bob', '2024-01-15 10:30:00', NULL, 0, NULL",
             "3, 'Chloé', '2023-12-31 00:00:00', 2.5, -1, ''",
             "4, 'O''Neil', '2999-06-01 08:00:00', 40, 0, 'd'",
         }) {
      base->ExecuteSQL("INSERT INTO [" + table +
                           "] ([ID], [NOM], [DT], [N], [ACTIF], [TXT]) VALUES (" + valeurs + ")",
                       15);
    }
  }

  // Each case runs on its own. A RunError becomes a failure of that case, so the remaining cases
  // still run. Trimming changes only the width of rows, so extra or missing rows still fail the
  // comparison.
  void verifie(const std::vector<Cas>& cas) {
    for (const Cas& c : cas) {
      const std::string sql = c.sql(*base, table);
      SCOPED_TRACE(std::string(c.nom) + ": " + sql);
      try {
        Lignes lues = lignes(*base, sql);
        for (std::size_t i = 0; i < lues.size() && i < c.attendu.size(); ++i) {
          lues[i].resize(std::min(lues[i].size(), c.attendu[i].size()));
        }
        EXPECT_EQ(lues, c.attendu);
      } catch (const RunError& e) {
        ADD_FAILURE() << e.description();
      }
    }
  }

  // The IDs that a condition of the query builder selects in table `nom`.
  std::vector<std::string> idsDe(const std::string& nom, const Comparaison& c) {
    std::vector<std::string> out;
    for (const auto& ligne : lignes(*base, ids(*base, nom, base->SSQLForComp(c)))) {
      out.push_back(ligne[0]);
    }
    return out;
  }

  // Opened in SetUp; every test of this fixture writes through this one connection.
  std::shared_ptr<DataBase> base;
  std::string table;

 private:
  ReglagesSauves reglagesSauves_;
};

// The last two members are given 0 and false. Tests that need flags or valeurExpression set them
// after the call.
Comparaison comparaison(int operateur, const std::string& t, const char* champ, std::int32_t type,
                        std::string v1, std::string v2 = "") {
  return Comparaison{operateur, t, champ, type, std::move(v1), std::move(v2), 0, false};
}

TEST_P(GenerateursConformance, TheGeneratorsGiveTheSameRowsEverywhere) {
  verifie({
      {"nomSSQL",
       [](const DataBase& db, const std::string& t) {
         return "SELECT " + db.nomSSQL(t, "id, nom") + " FROM " + db.nomSSQL(t) + " ORDER BY " +
                db.nomSSQL(t, "id");
       },
       {{"1", "Alice"}, {"2", "Bob"}, {"3", "Chloé"}, {"4", "O'Neil"}}},
      {"SSQLISNull",
       [](const DataBase& db, const std::string& t) {
         // Option 0 selects rows whose N is NULL, which is only row 2.
         return ids(db, t, db.SSQLISNull(db.nomSSQL(t, "n"), 0));
       },
       {{"2"}}},
      {"SSQLISNull not",
       [](const DataBase& db, const std::string& t) {
         return ids(db, t, db.SSQLISNull(db.nomSSQL(t, "n"), db::optcond::kNegation));
       },
       {{"1"}, {"3"}, {"4"}}},
      {"SSQLISNull text",
       [](const DataBase& db, const std::string& t) {
         // kTexte also treats the empty string as null, so row 3 joins row 2.
         return ids(db, t, db.SSQLISNull(db.nomSSQL(t, "txt"), db::optcond::kTexte));
       },
       {{"2"}, {"3"}}},
      {"SSQLToIIF",
       [](const DataBase& db, const std::string& t) {
         // NULL > 5 is not true, so row 2 takes 'petit', like row 3 with 2.5. Rows 1 and 4, with
         // 10 and 40, take 'grand'.
         return "SELECT " + db.SSQLToIIF(db.nomSSQL(t, "n") + " > 5", "'grand'", "'petit'") +
                " FROM " + db.nomSSQL(t) + " ORDER BY " + db.nomSSQL(t, "id");
       },
       {{"grand"}, {"petit"}, {"petit"}, {"grand"}}},
      {"SSQLCOUNTTrue",
       [](const DataBase& db, const std::string& t) {
         // Summed, the expression counts the true rows: rows 1 and 3, stored as -1, give 2.
         return "SELECT SUM(" + db.SSQLCOUNTTrue(db.nomSSQL(t, "actif")) + ") FROM " +
                db.nomSSQL(t);
       },
       {{"2"}}},
      {"SSQLToRound",
       [](const DataBase& db, const std::string& t) {
         // 10/3 rounds to 3.33, 2.5/3 to 0.83 and 40/3 to 13.33, while NULL stays NULL.
         return "SELECT " + db.SSQLToRound(db.nomSSQL(t, "n") + " / 3", 2) + " FROM " +
                db.nomSSQL(t) + " ORDER BY " + db.nomSSQL(t, "id");
       },
       {{"3.33"}, {"NULL"}, {"0.83"}, {"13.33"}}},
      {"SSQLForModify",
       [](const DataBase& db, const std::string& t) { return db.SSQLForModify(t, "id", 3); },
       {{"3", "Chloé"}}},
      {"SSQLForModifyWId",
       [](const DataBase& db, const std::string& t) { return db.SSQLForModifyWId(t, {Valeur(4)}); },
       {{"4", "O'Neil"}}},
      {"SSQLForAllTbl",
       [](const DataBase& db, const std::string& t) {
         // The ORDER BY is appended to fix the order in which rows are compared.
         return db.SSQLForAllTbl(t) + " ORDER BY " + db.nomSSQL(t, "id");
       },
       {{"1"}, {"2"}, {"3"}, {"4"}}},
      {"FROMWHERE",
       [](const DataBase& db, const std::string& t) {
         // O'Neil carries a quote, which FROMWHERE must write as a valid literal for row 4 to
         // match.
         return "SELECT " + db.nomSSQL(t, "id") + db.FROMWHERE(t, "nom", "O'Neil");
       },
       {{"4"}}},
      {"SSQLVal",
       [](const DataBase& db, const std::string& t) {
         // The double and the "Vrai" Boolean are written by SSQLVal in the dialect's form. Row 3
         // is the only row with N 2.5 and Actif true.
         return ids(db, t,
                    db.nomSSQL(t, "n") + " = " + db.SSQLVal(2.5, ado::adDouble) + " AND " +
                        db.nomSSQL(t, "actif") + " = " + db.SSQLVal("Vrai", ado::adBoolean));
       },
       {{"3"}}},
      {"SSQLForComp 2",
       [](const DataBase& db, const std::string& t) {
         // The expected rows make operator 2 select IDs strictly below 3.
         return ids(db, t, db.SSQLForComp(comparaison(2, t, "id", ado::adDouble, "3")));
       },
       {{"1"}, {"2"}}},
      {"SSQLForComp 6",
       [](const DataBase& db, const std::string& t) {
         // "2,5" uses the comma set in SetUp. Rows 1 (10) and 3 (2.5) sit on the two ends and are
         // both kept, while row 2, NULL, is not.
         return ids(db, t, db.SSQLForComp(comparaison(6, t, "n", ado::adDouble, "2,5", "10")));
       },
       {{"1"}, {"3"}}},
      {"SSQLForComp 0 empty",
       [](const DataBase& db, const std::string& t) {
         // Operator 0 with an empty value on text selects row 2, NULL, and row 3, empty.
         return ids(db, t, db.SSQLForComp(comparaison(0, t, "txt", ado::adVarWChar, "")));
       },
       {{"2"}, {"3"}}},
      {"SSQLForComp 0 list",
       [](const DataBase& db, const std::string& t) {
         Comparaison c = comparaison(0, t, "nom", ado::adVarWChar, "Bob;O'Neil");
         // With this flag the expected rows 2 and 4 show the value read as a ';' list, with the
         // quote in O'Neil kept.
         c.flags = 0x4000000;
         return ids(db, t, db.SSQLForComp(c));
       },
       {{"2"}, {"4"}}},
      {"SSQLForComp 8",
       [](const DataBase& db, const std::string& t) {
         // Operator 8, "commence par", matches "Ch" at the start of Chloé only.
         return ids(db, t, db.SSQLForComp(comparaison(8, t, "nom", ado::adVarWChar, "Ch")));
       },
       {{"3"}}},
      {"SSQLForComp 7",
       [](const DataBase& db, const std::string& t) {
         // Operator 7 with 5 and 20 keeps rows 3 (2.5) and 4 (40), which lie outside the range.
         // Row 1 (10) lies inside it, and row 2, NULL, drops out.
         return ids(db, t, db.SSQLForComp(comparaison(7, t, "n", ado::adDouble, "5", "20")));
       },
       {{"3"}, {"4"}}},
  });
}

// LIE links rows to GEN (one to nothing); the joins that SSQLJoin writes give
// the same rows everywhere.
TEST_P(GenerateursConformance, TheJoinsGiveTheSameRowsEverywhere) {
  const std::string lie = t("LIE");
  base->ExecuteSQL("CREATE TABLE [" + lie +
                       "] ([ID] INTEGER NOT NULL, [GEN] DOUBLE, [LIB] VARCHAR(10),"
                       " PRIMARY KEY ([ID]))",
                   15);
  // LIE row 4 points to GEN 9, which does not exist, and GEN rows 2 and 4 have no link. The inner
  // and outer cases therefore differ.
  for (const char* valeurs : {"1, 1, 'l1'", "2, 1, 'l2'", "3, 3, 'l3'", "4, 9, 'orphelin'"}) {
    base->ExecuteSQL("INSERT INTO [" + lie + "] ([ID], [GEN], [LIB]) VALUES (" + valeurs + ")", 15);
  }
  struct CasJointure {
    const char* nom;
    std::int32_t options;
    Lignes attendu;
  };
  // The outer case keeps every GEN row, with NULL LIB for GEN 2 and 4. The case without JOIN must
  // give the same rows as the inner join.
  const CasJointure cas[] = {
      {"inner", 0, {{"1", "l1"}, {"1", "l2"}, {"3", "l3"}}},
      {"outer",
       db::optjoin::kExterne,
       {{"1", "l1"}, {"1", "l2"}, {"2", "NULL"}, {"3", "l3"}, {"4", "NULL"}}},
      {"without JOIN", db::optjoin::kSansJoin, {{"1", "l1"}, {"1", "l2"}, {"3", "l3"}}},
  };
  for (const CasJointure& c : cas) {
    SCOPED_TRACE(c.nom);
    std::string from;
    // SSQLJoin fills from. A WHERE is added only when the condition it answers is not empty.
    std::string alias = ";";
    const std::string condition =
        base->SSQLJoin({table, "G", "id", lie, "L", "gen", c.options}, from, alias);
    const std::string sql = "SELECT " + base->nomSSQL("G", "id") + ", " +
                            base->nomSSQL("L", "lib") + " FROM " + from +
                            (condition.empty() ? "" : " WHERE " + condition) + " ORDER BY " +
                            base->nomSSQL("G", "id") + ", " + base->nomSSQL("L", "id");
    SCOPED_TRACE(sql);
    EXPECT_EQ(lignes(*base, sql), c.attendu);
  }
}

// On Access the generators below write the house functions (CVDATE, Cdate,
// NOW, IsNull, FORMAT, TOP, " & "), which the base must understand.
TEST_P(GenerateursConformance, TheGeneratorsOfHouseFunctionsGiveTheSameRowsEverywhere) {
  if (ecarts().sansSqlMaison) GTEST_SKIP() << ecarts().sansSqlMaison.raison;
  verifie({
      {"SSQLDate",
       [](const DataBase& db, const std::string& t) {
         // This date is midnight, which equals row 1 only. Row 2 falls on the same day but at
         // 10:30.
         return ids(db, t, db.nomSSQL(t, "dt") + " = " + db.SSQLDate(dateDe(2024, 1, 15), 0));
       },
       {{"1"}}},
      {"SSQLDate with time",
       [](const DataBase& db, const std::string& t) {
         // With kHeure the 10:30 time is written too, so only row 2 matches.
         return ids(db, t,
                    db.nomSSQL(t, "dt") + " = " +
                        db.SSQLDate(dateDe(2024, 1, 15, 10, 30), db::optdate::kHeure));
       },
       {{"2"}}},
      {"SSQLDate range",
       [](const DataBase& db, const std::string& t) {
         // The range is closed at the start and open at the end over 2024, giving rows 1 and 2.
         // Row 3 falls on 2023-12-31.
         return ids(db, t,
                    db.nomSSQL(t, "dt") + " >= " + db.SSQLDate(dateDe(2024, 1, 1), 0) + " AND " +
                        db.nomSSQL(t, "dt") + " < " + db.SSQLDate(dateDe(2025, 1, 1), 0));
       },
       {{"1"}, {"2"}}},
      {"SSQLVal date",
       [](const DataBase& db, const std::string& t) {
         return ids(db, t,
                    db.nomSSQL(t, "dt") + " = " + db.SSQLVal(dateDe(2023, 12, 31), ado::adDate));
       },
       {{"3"}}},
      {"SSQLCouranteDate",
       [](const DataBase& db, const std::string& t) {
         // Only row 4, in 2999, lies after the current date, so the result does not depend on when
         // the test runs.
         return ids(db, t, db.nomSSQL(t, "dt") + " > " + db.SSQLCouranteDate());
       },
       {{"4"}}},
      {"SSQLForComp 4 on the current date",
       [](const DataBase& db, const std::string& t) {
         Comparaison c = comparaison(4, t, "dt", ado::adDate, db.SSQLCouranteDate());
         // The value here is the SQL that SSQLCouranteDate wrote, not a date typed as text, and
         // valeurExpression is set with it. Operator 4 is then expected to give row 4 only.
         c.valeurExpression = true;
         return ids(db, t, db.SSQLForComp(c));
       },
       {{"4"}}},
      {"SSQLForComp 0 on a date",
       [](const DataBase& db, const std::string& t) {
         // "31/12/2023" is typed in the dd/MM/yyyy short date set in SetUp.
         return ids(db, t, db.SSQLForComp(comparaison(0, t, "dt", ado::adDate, "31/12/2023")));
       },
       {{"3"}}},
      {"SSQLISNull Access form",
       [](const DataBase& db, const std::string& t) {
         return ids(db, t, db.SSQLISNull(db.nomSSQL(t, "n"), db::optcond::kFormeAccess));
       },
       {{"2"}}},
      {"SSQLToCOUNT",
       [](const DataBase& db, const std::string& t) {
         // Summed, the expression gives 3: rows 1, 3 and 4 have a non-null TXT, with row 3's empty
         // string counted.
         return "SELECT SUM(" + db.SSQLToCOUNT(db.nomSSQL(t, "txt")) + ") FROM " + db.nomSSQL(t);
       },
       {{"3"}}},
      {"SSQLToPasNULL",
       [](const DataBase& db, const std::string& t) {
         // A NULL N becomes 0 and a NULL TXT an empty string, while row 3's empty TXT stays empty.
         return "SELECT " + db.SSQLToPasNULL(db.nomSSQL(t, "n"), ado::adDouble, ado::adDouble) +
                ", " + db.SSQLToPasNULL(db.nomSSQL(t, "txt"), ado::adVarWChar, ado::adVarWChar) +
                " FROM " + db.nomSSQL(t) + " ORDER BY " + db.nomSSQL(t, "id");
       },
       {{"10", "a"}, {"0", ""}, {"2.5", ""}, {"40", "d"}}},
      {"SSQLToPasNULL text of a number",
       [](const DataBase& db, const std::string& t) {
         // Asked for text from a double, row 1's 10 reads "10" and row 2's NULL reads "".
         return "SELECT " + db.SSQLToPasNULL(db.nomSSQL(t, "n"), ado::adVarWChar, ado::adDouble) +
                " FROM " + db.nomSSQL(t) + " WHERE " + db.nomSSQL(t, "id") + " <= 2 ORDER BY " +
                db.nomSSQL(t, "id");
       },
       {{"10"}, {""}}},
      {"SSQLTradConcat_",
       [](const DataBase& db, const std::string& t) {
         // Row 1 gives Alice, then /, then a.
         return "SELECT " +
                db.SSQLTradConcat_({db.nomSSQL(t, "nom"), "'/'", db.nomSSQL(t, "txt")}) + " FROM " +
                db.nomSSQL(t) + " WHERE " + db.nomSSQL(t, "id") + " = 1";
       },
       {{"Alice/a"}}},
      {"SSQLFormateDate",
       [](const DataBase& db, const std::string& t) {
         // The time of row 2 is dropped, so rows 1 and 2 both read 15/01/2024.
         return "SELECT " +
                db.SSQLFormateDate(db.nomSSQL(t, "dt"), "dd/mm/yyyy", db::SensDate::VersTexte) +
                " FROM " + db.nomSSQL(t) + " ORDER BY " + db.nomSSQL(t, "id");
       },
       {{"15/01/2024"}, {"15/01/2024"}, {"31/12/2023"}, {"01/06/2999"}}},
      {"SSQLSample",
       [](const DataBase& db, const std::string& t) {
         // Keeps the two highest IDs whose N is not NULL, in descending order: 4, then 3.
         return db.SSQLSample(db.nomSSQL(t, "id"), db.nomSSQL(t),
                              db.nomSSQL(t, "n") + " IS NOT NULL", db.nomSSQL(t, "id") + " DESC",
                              2);
       },
       {{"4"}, {"3"}}},
  });
}

// A table of `nom` with an integer ID and the given fields, described so that
// the base makes them with its own types.
std::string creeTable(DataBase& db, const std::string& nom,
                      const std::vector<std::pair<std::string, std::int32_t>>& champs) {
  // Every added field gets size 40. ID is the key through the PK index.
  auto d = std::make_unique<db::DbTbl>();
  d->Init(nullptr, nom);
  d->AddFld("ID", ado::adInteger, 4, db::infofld::kIdtPossible);
  for (const auto& [champ, type] : champs) d->AddFld(champ, type, 40);
  d->AddIdx("PK", "ID", true, true);
  db.AddTbl(std::move(d));
  // Returns the name it was given, so the call can stand where the name is needed.
  return nom;
}

// "commence par", "contient" and their negations match the value as typed:
// no character of it is a wildcard. The rows expected are found by plain
// string search, case-blind on ASCII letters as every target's LIKE.
TEST_P(GenerateursConformance, PatternsMatchTheValueAsTyped) {
  // Each value carrying %, _, [ ] or a backslash is paired with a look-alike, such as "50%" and
  // "500" or "a_b" and "axb". A pattern that lets a wildcard through would select the look-alike
  // too. nullopt is stored as NULL.
  const std::vector<std::optional<std::string>> noms = {
      "50%",    "500",         "a_b",        "axb", "[x]",     "x]", R"(C:\dir)",   "C:dir",
      "O'Hara", "Éloïse 100%", std::nullopt, "",    R"(a\_b)", "%",  R"(it's "q")", "Zoé_Martin",
  };
  const std::string mot = creeTable(*base, t("MOT"), {{"NOM", ado::adVarWChar}});
  for (std::size_t i = 0; i < noms.size(); ++i) {
    // The values go through SSQLVal, so quotes, backslashes and accents are written as literals in
    // the dialect.
    base->ExecuteSQL("INSERT INTO " + base->nomSSQL(mot) + " (" + base->nomSSQL("", "ID, NOM") +
                         ") VALUES (" + std::to_string(i + 1) + ", " +
                         base->SSQLVal(noms[i] ? Valeur(*noms[i]) : Valeur(), ado::adVarWChar) +
                         ")",
                     15);
  }
  Lignes stockes;
  for (const auto& n : noms) stockes.push_back({n ? *n : "NULL"});
  // The stored values are read back first. If the base altered one, the pattern checks below would
  // test the wrong text, so this check is fatal.
  ASSERT_EQ(lignes(*base, "SELECT " + base->nomSSQL(mot, "NOM") + " FROM " + base->nomSSQL(mot) +
                              " ORDER BY " + base->nomSSQL(mot, "ID")),
            stockes);
  auto minuscules = [](std::string s) {
    // Only ASCII letters are lowered, so É and é stay different in the expected lists.
    for (char& c : s) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return s;
  };
  for (const char* valeur : {"50%", "%", "_", "a_", "[x", "[", "x]", R"(C:\)", R"(\)", R"(\_)",
                             "O'", "'", R"(s "q)", "0%", "_m", ""}) {
    for (const int operateur : {8, 9, 10, 11}) {
      const bool contient = operateur >= 10;
      const bool negation = operateur == 9 || operateur == 11;
      std::vector<std::string> attendu;
      for (std::size_t i = 0; i < noms.size(); ++i) {
        // NULL rows are left out of every expected list, negations included.
        if (!noms[i]) continue;
        const std::string nom = minuscules(*noms[i]), v = minuscules(valeur);
        // rfind(v, 0) == 0 is a prefix test: "500" does not start with "50%", but "50%" does.
        const bool trouve = contient ? nom.find(v) != std::string::npos : nom.rfind(v, 0) == 0;
        // Keeps the matches for operators 8 and 10 and the non-matches for 9 and 11.
        if (trouve != negation) attendu.push_back(std::to_string(i + 1));
      }
      const Comparaison c = comparaison(operateur, mot, "NOM", ado::adVarWChar, valeur);
      SCOPED_TRACE(base->SSQLForComp(c));
      EXPECT_EQ(idsDe(mot, c), attendu) << "operator " << operateur << " on " << valeur;
    }
  }
}

// A Boolean compares by truth: a true stored as -1 (the product's own), as 1
// (a BIT, another tool) is selected by "égal à Vrai", a NULL by neither.
TEST_P(GenerateursConformance, BooleansCompareByTruth) {
  const std::string decrite = creeTable(*base, t("BOO"), {{"B", ado::adBoolean}});
  // Row 1 holds -1 and row 2 holds 1, and both must count as true. Row 4 is NULL.
  for (const char* valeurs : {"1, -1", "2, 1", "3, 0", "4, NULL"}) {
    base->ExecuteSQL("INSERT INTO [" + decrite + "] ([ID], [B]) VALUES (" + valeurs + ")", 15);
  }
  // A BIT made by another tool: BIT(1) on MariaDB, which holds 1 and 0 only.
  const std::string bit = t("BIT");
  base->ExecuteSQL(
      "CREATE TABLE [" + bit + "] ([ID] INTEGER NOT NULL, [B] BIT, PRIMARY KEY ([ID]))", 15);
  for (const char* valeurs : {"1, 1", "2, 0", "3, NULL"}) {
    base->ExecuteSQL("INSERT INTO [" + bit + "] ([ID], [B]) VALUES (" + valeurs + ")", 15);
  }
  using Ids = std::vector<std::string>;
  // Each case lists the IDs expected in the described table and in the BIT table. Operator 1 gives
  // the other non-null rows, "-1" selects as "Vrai" does, and an empty value selects only the NULL
  // row.
  const struct {
    int operateur;
    const char* valeur;
    std::int32_t flags;
    Ids decrite, bit;
  } cas[] = {
      {0, "Vrai", 0, {"1", "2"}, {"1"}},
      {0, "Faux", 0, {"3"}, {"2"}},
      {1, "Vrai", 0, {"3"}, {"2"}},
      {1, "Faux", 0, {"1", "2"}, {"1"}},
      {0, "-1", 0, {"1", "2"}, {"1"}},
      {0, "", 0, {"4"}, {"3"}},
      {0, "Vrai;Faux", 0x4000000, {"1", "2", "3"}, {"1", "2"}},
  };
  for (const auto& c : cas) {
    // Each case runs on both tables.
    for (const auto& [nom, attendu] : {std::pair{decrite, c.decrite}, std::pair{bit, c.bit}}) {
      Comparaison comp = comparaison(c.operateur, nom, "B", ado::adBoolean, c.valeur);
      comp.flags = c.flags;
      SCOPED_TRACE(base->SSQLForComp(comp));
      EXPECT_EQ(idsDe(nom, comp), attendu) << "operator " << c.operateur << " on " << c.valeur;
    }
  }
}

// Date conditions select the same rows everywhere, for midnight and timed
// dates alike: a day stands for its midnight, as in Access.
TEST_P(GenerateursConformance, DatesCompareAsAccessDoes) {
  if (ecarts().sansSqlMaison) GTEST_SKIP() << ecarts().sansSqlMaison.raison;
  const std::string dat = creeTable(*base, t("DAT"), {{"DT", ado::adDate}});
  // Row 1 is one second before 25/12 midnight and row 2 is that midnight. Row 3 is 14:00 the same
  // day, row 4 the next midnight, and row 5 NULL.
  const Valeur dates[] = {Valeur(dateDe(2023, 12, 24, 23, 59, 59)), Valeur(dateDe(2023, 12, 25)),
                          Valeur(dateDe(2023, 12, 25, 14, 0, 0)), Valeur(dateDe(2023, 12, 26)),
                          Valeur()};
  for (std::size_t i = 0; i < std::size(dates); ++i) {
    base->ExecuteSQL("INSERT INTO " + base->nomSSQL(dat) + " (" + base->nomSSQL("", "ID, DT") +
                         ") VALUES (" + std::to_string(i + 1) + ", " +
                         base->SSQLVal(dates[i], ado::adDate) + ")",
                     15);
  }
  using Ids = std::vector<std::string>;
  // Operator 0 on "25/12/2023" selects row 2 only, because a day stands for its midnight and row 3
  // at 14:00 comes after it. Operator 7 between that midnight and 14:00 keeps rows 1 and 4, since
  // the ends are excluded. The text "2023-12-25 00:00:01" is read as well as dd/MM/yyyy.
  const struct {
    int operateur;
    const char *v1, *v2;
    std::int32_t flags;
    Ids attendu;
  } cas[] = {
      {0, "25/12/2023", "", 0, {"2"}},
      {1, "25/12/2023", "", 0, {"1", "3", "4"}},
      {2, "25/12/2023", "", 0, {"1"}},
      {3, "25/12/2023", "", 0, {"1", "2"}},
      {4, "25/12/2023", "", 0, {"3", "4"}},
      {5, "25/12/2023", "", 0, {"2", "3", "4"}},
      {6, "25/12/2023", "26/12/2023", 0, {"2", "3", "4"}},
      {7, "25/12/2023", "25/12/2023 14:00", 0, {"1", "4"}},
      {0, "25/12/2023 14:00", "", 0, {"3"}},
      {3, "24/12/2023 23:59:59", "", 0, {"1"}},
      {5, "2023-12-25 00:00:01", "", 0, {"3", "4"}},
      {0, "24/12/2023 23:59:59;26/12/2023", "", 0x4000000, {"1", "4"}},
      {0, "", "", 0, {"5"}},
  };
  for (const auto& c : cas) {
    Comparaison comp = comparaison(c.operateur, dat, "DT", ado::adDate, c.v1, c.v2);
    comp.flags = c.flags;
    // The generated condition goes into the trace so that a failing case shows the SQL it ran.
    SCOPED_TRACE(base->SSQLForComp(comp));
    EXPECT_EQ(idsDe(dat, comp), c.attendu)
        << "operator " << c.operateur << " on " << c.v1 << " " << c.v2;
  }
}

REGEN_CONFORMANCE(GenerateursConformance);

}  // namespace
}  // namespace regen::testing
