// The conditions of the query builder (SSQLForComp) and the FROM text with
// joins (SSQLJoin): golden texts per dialect, errors, and the Access forms run
// on a real base.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "db/provider.h"
#include "db/ssql.h"
#include "support/db_fixture.h"
#include "support/dialecte_essai.h"
#include "support/erreur_levee.h"
#include "support/reglages_sauves.h"
#include "support/run_error.h"

namespace regen::db {
namespace {

// One-letter names for the five dialect codes, so each row of the case tables states its dialect
// in its first column.
constexpr std::int32_t A = dialecte::kAccess, S = dialecte::kSqlServer, O = dialecte::kOracle,
                       M = dialecte::kMySql, W = dialecte::kMobile;
// The flag that makes a comparison read its first value as a semicolon list. The cases show each
// term trimmed, a single term giving a plain comparison, and an empty last term adding the empty
// test. Terms of "equal" join with OR and terms of "different" join with AND.
constexpr std::int32_t kListe = 0x4000000;

using Dialecte = testing::DialecteEssai;
using testing::erreurLevee;

// The settings of a French workstation, put back afterwards.
class ReglagesFrancais {
 public:
  // A day-first short date and a comma decimal separator, which the cases rely on: "12,5" must be
  // read as 12.5 and "25/12/2023" as the 25th of December. The settings file path is left empty.
  ReglagesFrancais() {
    reglages().dateCourte = "dd/MM/yyyy";
    reglages().sepDecimal = ",";
    reglages().fichierIni.clear();
  }

 private:
  // Built before the constructor body runs, as every member is, so it saves the settings before
  // they are changed; per the class comment, they are put back afterwards.
  testing::ReglagesSauves sauves_;
};

// Gives each test the French settings through its member; SsqlJoinTest derives from it to share
// them.
class SsqlCompTest : public ::testing::Test {
  ReglagesFrancais reglages_;
};

// One-letter names for the ADO field types that the cases give: variable-length Unicode text,
// integer, date and Boolean.
constexpr std::int32_t T = ado::adVarWChar, N = ado::adInteger, D = ado::adDate, B = ado::adBoolean;

// Each case is a dialect, a comparison and the exact text expected. Going by the expected texts,
// the comparison gives the operator, table alias, field, field type, first and second values,
// flags, and whether the value is an SQL expression. Operators 0 to 5 write =, <>, <, <=, > and
// >=. Operators 6 and 7 test inside and outside a range, and 8 to 11 write starts with, does not
// start with, contains and does not contain.
TEST_F(SsqlCompTest, EveryOperatorInEveryDialect) {
  const struct {
    std::int32_t typ;
    Comparaison c;
    const char* attendu;
  } cas[] = {
      // égal à / différent de: one value, an empty value (null test), a list.
      {A, {0, "C", "nom", T, "O'Hara", "", 0, false}, "[C].[nom] = 'O''Hara'"},
      {A, {0, "C", "nom", T, "", "", 0, false}, "([C].[nom] IS NULL OR [C].[nom] = '')"},
      {A, {1, "C", "nom", T, "", "", 0, false}, "([C].[nom] IS NOT NULL AND [C].[nom] <> '')"},
      {A, {0, "C", "n", N, "", "", 0, false}, "[C].[n] IS NULL"},
      {A, {1, "C", "n", N, "", "", 0x100000, false}, "([C].[n] IS NOT NULL AND [C].[n] <> 0)"},
      {A, {1, "C", "n", N, "12,5", "", 0, false}, "[C].[n] <> 12.5"},
      {A,
       {0, "C", "nom", T, "a; b ;c", "", kListe, false},
       "([C].[nom] = 'a' OR [C].[nom] = 'b' OR [C].[nom] = 'c')"},
      {A, {0, "C", "nom", T, "seul", "", kListe, false}, "[C].[nom] = 'seul'"},
      {A,
       {0, "C", "nom", T, "a;", "", kListe, false},
       "([C].[nom] = 'a' OR ([C].[nom] IS NULL OR [C].[nom] = ''))"},
      {A, {1, "C", "n", N, "1;2", "", kListe, false}, "([C].[n] <> 1 AND [C].[n] <> 2)"},
      {S, {0, "C", "n", N, "1;2", "", kListe, false}, "([C].[n] = 1 OR [C].[n] = 2)"},
      {O,
       {1, "C", "nom", T, "x;y", "", kListe, false},
       "(\"C\".\"nom\" <> 'x' AND \"C\".\"nom\" <> 'y')"},
      // One-value comparisons.
      {A, {2, "C", "n", N, "3", "", 0, false}, "[C].[n] < 3"},
      {M, {3, "C", "n", N, "3", "", 0, false}, "`C`.`n` <= 3"},
      {O, {4, "C", "nom", T, "M", "", 0, false}, "\"C\".\"nom\" > 'M'"},
      {W, {5, "C", "n", N, "3", "", 0, false}, "C.n >= 3"},
      // Ranges.
      {A, {6, "C", "n", N, "1", "9", 0, false}, "[C].[n] >= 1 AND [C].[n] <= 9"},
      {M, {7, "C", "n", N, "1", "9", 0, false}, "(`C`.`n` < 1 OR `C`.`n` > 9)"},
      // Patterns: a text literal whatever the field.
      {A, {8, "C", "nom", T, "Du", "", 0, false}, "[C].[nom] LIKE 'Du%'"},
      {S, {9, "C", "nom", T, "O'", "", 0, false}, "[C].[nom] NOT LIKE 'O''%'"},
      {O, {10, "C", "nom", T, "on", "", 0, false}, "\"C\".\"nom\" LIKE '%on%'"},
      {M, {11, "C", "nom", T, "on", "", 0, false}, "`C`.`nom` NOT LIKE '%on%'"},
      {A, {10, "C", "n", N, "5", "", 0, false}, "[C].[n] LIKE '%5%'"},
      {W, {8, "C", "nom", T, "x' OR 'a'='a", "", 0, false}, "C.nom LIKE 'x'' OR ''a''=''a%'"},
      // Dates through SSQLDate, Booleans by the dialect's true.
      {A, {0, "C", "dt", D, "25/12/2023", "", 0, false}, "[C].[dt] = CVDATE('25/12/2023')"},
      {S,
       {6, "C", "dt", D, "01/01/2023", "31/12/2023 18:30", 0, false},
       "[C].[dt] >= '20230101' AND [C].[dt] <= '20231231 18:30:00'"},
      {O,
       {2, "C", "dt", D, "25/12/2023", "", 0, false},
       "\"C\".\"dt\" < TO_DATE('25/12/2023','dd/MM/yyyy')"},
      {M, {5, "C", "dt", D, "25/12/2023", "", 0, false}, "`C`.`dt` >= '2023-12-25'"},
      // Booleans by truth, whatever the dialect's true.
      {A, {0, "C", "b", B, "Vrai", "", 0, false}, "[C].[b] <> 0"},
      {S, {0, "C", "b", B, "Vrai", "", 0, false}, "[C].[b] <> 0"},
      {M, {0, "C", "b", B, "faux", "", 0, false}, "`C`.`b` = 0"},
      {O, {1, "C", "b", B, "True", "", 0, false}, "\"C\".\"b\" = 0"},
      {A, {1, "C", "b", B, "Faux", "", 0, false}, "[C].[b] <> 0"},
      {A, {0, "C", "b", B, "1", "", 0, false}, "[C].[b] <> 0"},
      {A, {0, "C", "b", B, "0", "", 0, false}, "[C].[b] = 0"},
      {A, {0, "C", "b", B, "", "", 0, false}, "[C].[b] IS NULL"},
      {M, {0, "C", "b", B, "Vrai;Faux", "", kListe, false}, "(`C`.`b` <> 0 OR `C`.`b` = 0)"},
      // ... for every operator, Faux before Vrai; NULL never.
      {A, {4, "C", "b", B, "Faux", "", 0, false}, "[C].[b] <> 0"},
      {A, {2, "C", "b", B, "Faux", "", 0, false}, "([C].[b] = 0 AND [C].[b] <> 0)"},
      {M, {3, "C", "b", B, "Vrai", "", 0, false}, "`C`.`b` IS NOT NULL"},
      {S, {5, "C", "b", B, "Vrai", "", 0, false}, "[C].[b] <> 0"},
      {A, {6, "C", "b", B, "Faux", "Vrai", 0, false}, "[C].[b] IS NOT NULL"},
      {A, {6, "C", "b", B, "Vrai", "Faux", 0, false}, "([C].[b] = 0 AND [C].[b] <> 0)"},
      {O, {7, "C", "b", B, "Vrai", "Vrai", 0, false}, "\"C\".\"b\" = 0"},
      // Texts in order on MySQL: lower-cased and by code, as on the file bases.
      {M,
       {2, "C", "nom", T, "_", "", 0, false},
       "CONVERT(LOWER(`C`.`nom`) USING utf8mb4) COLLATE utf8mb4_bin < LOWER('_')"},
      {M,
       {7, "C", "nom", T, "a", "[", 0, false},
       "(CONVERT(LOWER(`C`.`nom`) USING utf8mb4) COLLATE utf8mb4_bin < LOWER('a') OR "
       "CONVERT(LOWER(`C`.`nom`) USING utf8mb4) COLLATE utf8mb4_bin > LOWER('['))"},
      {M, {0, "C", "nom", T, "a", "", 0, false}, "`C`.`nom` = 'a'"},
      // A number in a pattern on MySQL: its text as the program writes it.
      {M,
       {10, "C", "n", N, "2,5", "", 0, false},
       "(CASE WHEN `C`.`n` = 0 THEN '0' ELSE REPLACE(REGEXP_REPLACE(CAST(CAST(ROUND(`C`.`n`, 14 - "
       "FLOOR(LOG10(ABS(`C`.`n`)))) AS DECIMAL(65,20)) AS CHAR), '[.]?0+$', ''), '.', ',') END) "
       "LIKE '%2,5%'"},
      // A field of unknown type: a number when the value reads as one.
      {A, {0, "C", "x", -1, "12,5", "", 0, false}, "[C].[x] = 12.5"},
      {A, {0, "C", "x", -1, "abc", "", 0, false}, "[C].[x] = 'abc'"},
      // An SQL expression compared as it stands.
      {O, {4, "C", "dt", D, "SYSDATE", "", 0, true}, "\"C\".\"dt\" > SYSDATE"},
  };
  // All rows run in one test, so the streamed dialect, operator and first value name the row that
  // fails.
  for (const auto& c : cas) {
    EXPECT_EQ(Dialecte(c.typ).SSQLForComp(c.c), c.attendu)
        << c.typ << " op " << c.c.operateur << " " << c.c.valeur1;
  }
}

// A pattern matches the value as typed: what the dialect reads as a pattern
// character is escaped, and the escape is named where it is not the
// dialect's own form.
TEST_F(SsqlCompTest, PatternsMatchTheValueAsTyped) {
  // SQL Server puts each of %, _ and [ in brackets and needs no ESCAPE clause, so its backslash
  // stays plain. Access, Mobile, Oracle and MySQL escape with a backslash, double a typed one, and
  // add ESCAPE only when they wrote an escape. Access and Mobile escape [, while Oracle and MySQL
  // leave it. Access leaves *, ? and # as typed, and an empty value gives '%%'.
  const struct {
    std::int32_t typ;
    std::int32_t operateur;
    const char* valeur;
    const char* attendu;
  } cas[] = {
      {A, 10, "50%", R"([C].[nom] LIKE '%50\%%' ESCAPE '\')"},
      {A, 8, "a_b[c]", R"([C].[nom] LIKE 'a\_b\[c]%' ESCAPE '\')"},
      {A, 8, R"(C:\)", R"([C].[nom] LIKE 'C:\\%' ESCAPE '\')"},
      {A, 9, "*?#", "[C].[nom] NOT LIKE '*?#%'"},
      {W, 11, "_[", R"(C.nom NOT LIKE '%\_\[%' ESCAPE '\')"},
      {S, 10, "50%_[x]", "[C].[nom] LIKE '%50[%][_][[]x]%'"},
      {S, 8, R"(C:\)", R"([C].[nom] LIKE 'C:\%')"},
      {O, 10, R"(a%_[\)", R"("C"."nom" LIKE '%a\%\_[\\%' ESCAPE '\')"},
      {O, 8, "[x]", "\"C\".\"nom\" LIKE '[x]%'"},
      {M, 8, R"(C:\)", R"(`C`.`nom` LIKE 'C:\\%' ESCAPE '\')"},
      {M, 11, "100%_[", R"(`C`.`nom` NOT LIKE '%100\%\_[%' ESCAPE '\')"},
      {M, 10, "O'_", R"(`C`.`nom` LIKE '%O''\_%' ESCAPE '\')"},
      {A, 10, "", "[C].[nom] LIKE '%%'"},
  };
  for (const auto& c : cas) {
    // Every case compares the text field nom of alias C, with no second value, no flags and a
    // plain value, so only the escaping differs.
    EXPECT_EQ(Dialecte(c.typ).SSQLForComp({c.operateur, "C", "nom", T, c.valeur, "", 0, false}),
              c.attendu)
        << c.typ << " op " << c.operateur << " " << c.valeur;
  }
}

// The extra argument stands in for the table and field, which are left empty. It is written as
// given, without brackets, even where the empty test repeats it in both halves.
TEST_F(SsqlCompTest, ComparisonOnAnExpression) {
  const Dialecte d(A);
  EXPECT_EQ(d.SSQLForComp({4, "", "", N, "3", "", 0, false}, "([C].[a] + [C].[b])"),
            "([C].[a] + [C].[b]) > 3");
  EXPECT_EQ(d.SSQLForComp({0, "", "", T, "", "", 0, false}, "[C].[a] & [C].[b]"),
            "([C].[a] & [C].[b] IS NULL OR [C].[a] & [C].[b] = '')");
}

// Each case gives the RunError number expected and, unless null, its description. A list is
// refused by starts with and by a range. A list item that is not a number is reported alone, as
// "x" from "1;x", while a second range value holding more than a number is refused whole. An
// impossible date, operator -1 and contains on a Boolean field also raise.
TEST_F(SsqlCompTest, ComparisonsThatCannotBeWritten) {
  const struct {
    std::int32_t typ;
    Comparaison c;
    std::int32_t numero;
    const char* description;
  } cas[] = {
      {A,
       {8, "C", "nom", T, "a;b", "", kListe, false},
       errnum::kMessage,
       "le paramêtre multi valeur n'est pas accepté par l'opérateur commence par"},
      {A,
       {6, "C", "n", N, "1", "9", kListe, false},
       errnum::kMessage,
       "le paramêtre multi valeur n'est pas accepté par l'opérateur compris entre"},
      {A,
       {0, "C", "n", N, "abc", "", 0, false},
       errnum::kTypeIncompatible,
       "Valeur non numérique : abc"},
      {S,
       {1, "C", "n", N, "1;x", "", kListe, false},
       errnum::kTypeIncompatible,
       "Valeur non numérique : x"},
      {A,
       {6, "C", "n", N, "1", "1 OR 1=1", 0, false},
       errnum::kTypeIncompatible,
       "Valeur non numérique : 1 OR 1=1"},
      {O,
       {0, "C", "dt", D, "31/02/2023", "", 0, false},
       errnum::kTypeIncompatible,
       "Date non valide : 31/02/2023"},
      {A, {-1, "C", "n", N, "1", "", 0, false}, errnum::kIndice, nullptr},
      {M,
       {10, "C", "b", B, "1", "", 0, false},
       errnum::kMessage,
       "l'opérateur contient ne s'applique pas à un champ Oui/Non"},
  };
  for (const auto& c : cas) {
    // erreurLevee runs the lambda and hands back the RunError it raised, which the checks then
    // read.
    const RunError e = erreurLevee([&] { Dialecte(c.typ).SSQLForComp(c.c); });
    EXPECT_EQ(e.numero(), c.numero) << c.c.operateur << " " << c.c.valeur1;
    if (c.description != nullptr) {
      EXPECT_EQ(e.description(), c.description);
    }
  }
}

// SSQLJoin from a FROM text and its alias list to the new ones.
struct CasJointure {
  std::int32_t typ;
  // The link lists the first table, its alias and fields, then the same for the second table, then
  // the options, as the cases give them.
  LienJointure lien;
  // The FROM text and alias list before the call, then what SSQLJoin must leave in them and the
  // condition it must return.
  std::string fromAvant, aliasAvant;
  std::string from, alias, condition;
};

// Adds a checking helper and the field types that the null-accepting links read.
class SsqlJoinTest : public SsqlCompTest {
 protected:
  // SSQLJoin updates the FROM text and alias list it is given, so each case works on copies of the
  // before texts, then checks the returned condition and both updated texts. The alias list holds
  // each alias between semicolons, as ";A;B;". An empty text and ";" both start with no alias.
  void verifie(const std::vector<CasJointure>& cas) {
    for (const CasJointure& c : cas) {
      Dialecte d(c.typ);
      // The types decide the empty test of a null-accepting link: text is compared with '' and
      // integer with 0. A field left out, such as q or r, gets the plain null test.
      d.tables.types = types;
      std::string from = c.fromAvant;
      std::string alias = c.aliasAvant;
      EXPECT_EQ(d.SSQLJoin(c.lien, from, alias), c.condition) << c.typ << " " << c.fromAvant;
      EXPECT_EQ(from, c.from) << c.typ << " " << c.fromAvant;
      EXPECT_EQ(alias, c.alias) << c.typ << " " << c.fromAvant;
    }
  }

  std::map<std::pair<std::string, std::string>, std::int32_t> types{
      {{"T", "x"}, T}, {{"U", "y"}, T}, {{"T", "n"}, N}, {{"U", "m"}, N}};
};

// The outer-join option makes the second table's rows optional: LEFT JOIN when the second alias is
// new, RIGHT JOIN when the first alias is the new one, (+) on the second side for Oracle.
constexpr std::int32_t kExt = optjoin::kExterne;

TEST_F(SsqlJoinTest, JoinSyntaxNestsTheFromText) {
  // The text left by a first inner join of T as A with U as B; the following cases continue from
  // it.
  const std::string ab = "[T] AS [A] INNER JOIN [U] AS [B] ON [A].[x] = [B].[y]";
  verifie({
      // Both aliases new: the first join.
      {A, {"T", "A", "x", "U", "B", "y", 0}, "", ";", ab, ";A;B;", ""},
      {A, {"T", "A", "x", "U", "B", "y", 0}, "", "", ab, ";A;B;", ""},
      {M,
       {"T", "A", "x", "U", "B", "y", kExt},
       "",
       ";",
       "`T` AS `A` LEFT JOIN `U` AS `B` ON `A`.`x` = `B`.`y`",
       ";A;B;",
       ""},
      // The second alias new: the text so far is wrapped.
      {A,
       {"U", "B", "y", "V", "C", "z", kExt},
       ab,
       ";A;B;",
       "( " + ab + " ) LEFT JOIN [V] AS [C] ON [B].[y] = [C].[z]",
       ";A;B;C;",
       ""},
      // The first alias new: joined from the right, keeping its rows when outer.
      {S,
       {"W", "D", "k", "T", "A", "x", kExt},
       ab,
       ";A;B;",
       "( " + ab + " ) RIGHT JOIN [W] AS [D] ON [D].[k] = [A].[x]",
       ";A;B;D;",
       ""},
      {S,
       {"W", "D", "k", "T", "A", "x", 0},
       ab,
       ";A;B;",
       "( " + ab + " ) INNER JOIN [W] AS [D] ON [D].[k] = [A].[x]",
       ";A;B;D;",
       ""},
      // Both present: the link is a WHERE condition.
      {A, {"T", "a", "x", "U", "b", "y", 0}, ab, ";A;B;", ab, ";A;B;", "[a].[x] = [b].[y]"},
      // The caller writes the tables: only the ON condition.
      {A,
       {"T", "A", "x", "U", "B", "y", optjoin::kConditionSeule | kExt},
       "[T] AS [A]",
       ";A;",
       "[T] AS [A]",
       ";A;B;",
       "[A].[x] = [B].[y]"},
      // Without alias, the table names the side.
      {A,
       {"T", "", "x", "U", "", "y", 0},
       "",
       ";",
       "[T] INNER JOIN [U] ON [T].[x] = [U].[y]",
       ";T;U;",
       ""},
      // Several fields, paired in order.
      {A,
       {"T", "A", "x, n", "U", "B", "y,m", optjoin::kConditionSeule},
       "",
       ";",
       "",
       ";A;B;",
       "[A].[x] = [B].[y] AND [A].[n] = [B].[m]"},
  });
}

// Oracle lists the tables with commas and puts every link in the returned condition, marking the
// optional side with (+). kAlias2Externe marks it like the outer option, while kAlias1Externe adds
// no mark on that side. kSansJoin asks Access for the same comma list, and a sub-query takes its
// alias like a table.
TEST_F(SsqlJoinTest, LinksWrittenAsConditions) {
  verifie({
      {O,
       {"T", "A", "x", "U", "B", "y", 0},
       "",
       ";",
       "\"T\" \"A\", \"U\" \"B\"",
       ";A;B;",
       "\"A\".\"x\" = \"B\".\"y\""},
      // Oracle lists the tables even when asked for the condition alone.
      {O,
       {"U", "B", "y", "V", "C", "z", kExt | optjoin::kConditionSeule},
       "\"T\" \"A\", \"U\" \"B\"",
       ";A;B;",
       "\"T\" \"A\", \"U\" \"B\", \"V\" \"C\"",
       ";A;B;C;",
       "\"B\".\"y\" = \"C\".\"z\"(+)"},
      // The optional side is marked from the second alias's mark as well.
      {O,
       {"U", "B", "y", "V", "C", "z", optjoin::kAlias2Externe},
       "\"U\" \"B\"",
       ";B;",
       "\"U\" \"B\", \"V\" \"C\"",
       ";B;C;",
       "\"B\".\"y\" = \"C\".\"z\"(+)"},
      {O,
       {"U", "B", "y", "V", "C", "z", optjoin::kAlias1Externe},
       "\"U\" \"B\"",
       ";B;",
       "\"U\" \"B\", \"V\" \"C\"",
       ";B;C;",
       "\"B\".\"y\" = \"C\".\"z\""},
      {A,
       {"T", "A", "x", "U", "B", "y", optjoin::kSansJoin},
       "",
       ";",
       "[T] AS [A], [U] AS [B]",
       ";A;B;",
       "[A].[x] = [B].[y]"},
      {A,
       {"(SELECT * FROM [T])", "A", "x", "U", "B", "y", optjoin::kSansJoin},
       "",
       ";",
       "(SELECT * FROM [T]) AS [A], [U] AS [B]",
       ";A;B;",
       "[A].[x] = [B].[y]"},
  });
}

// A null-accepting link also pairs rows whose two fields are both empty, the empty test following
// each field's type in the fixture's map.
TEST_F(SsqlJoinTest, NullAcceptingEqualities) {
  // The options are asked together, so only the condition comes back and the FROM text stays
  // empty.
  const std::int32_t nuls = optjoin::kNulsEgaux | optjoin::kConditionSeule;
  verifie({
      {A,
       {"T", "A", "x", "U", "B", "y", nuls},
       "",
       ";",
       "",
       ";A;B;",
       "([A].[x] = [B].[y] OR (  ([A].[x] IS NULL OR [A].[x] = '') AND ([B].[y] IS NULL OR "
       "[B].[y] = '') ))"},
      {S,
       {"T", "A", "n", "U", "B", "m", nuls},
       "",
       ";",
       "",
       ";A;B;",
       "([A].[n] = [B].[m] OR (  ([A].[n] IS NULL OR [A].[n] = 0) AND ([B].[m] IS NULL OR "
       "[B].[m] = 0) ))"},
      // A field of unknown type: the plain null test.
      {M,
       {"T", "A", "q", "U", "B", "r", nuls},
       "",
       ";",
       "",
       ";A;B;",
       "(`A`.`q` = `B`.`r` OR (  `A`.`q` IS NULL AND `B`.`r` IS NULL ))"},
  });
}

// An alias list naming one alias with an empty FROM text is refused: case 2 when the first alias
// is listed, case 3 when the second is. Unequal field counts are refused as well, and so is an
// outer join asked without JOIN on SQL Server.
TEST_F(SsqlJoinTest, JoinsThatCannotBeWritten) {
  const struct {
    std::int32_t typ;
    LienJointure lien;
    std::string aliasAvant;
    std::int32_t numero;
    const char* description;
  } cas[] = {
      {A,
       {"T", "A", "x", "U", "B", "y", 0},
       ";A;",
       errnum::kGeneral,
       "SSQLJoin::sFrom est vide cas 2"},
      {A,
       {"T", "A", "x", "U", "B", "y", 0},
       ";B;",
       errnum::kGeneral,
       "SSQLJoin::sFrom est vide cas 3"},
      {A,
       {"T", "A", "x", "U", "B", "y,z", 0},
       ";",
       errnum::kMessage,
       "SSQLJoin : les champs x de A et y,z de B ne vont pas par paires"},
      {S,
       {"T", "A", "x", "U", "B", "y", optjoin::kSansJoin | kExt},
       ";",
       errnum::kMessage,
       "SSQLJoin : la jointure externe de A vers B ne peut pas s'écrire sans JOIN"},
  };
  for (const auto& c : cas) {
    // Every case starts from an empty FROM text, which the first two errors need.
    std::string from;
    std::string alias = c.aliasAvant;
    const RunError e = erreurLevee([&] { Dialecte(c.typ).SSQLJoin(c.lien, from, alias); });
    EXPECT_EQ(e.numero(), c.numero) << c.description;
    EXPECT_EQ(e.description(), c.description);
  }
}

// The Access forms run on a real base.
class SsqlCompSurBase : public testing::DbTest {
 protected:
  // The column types let SSQLJoin choose each field's empty test in the null-accepting links.
  void SetUp() override {
    d.tables.types = {{{"CTC", "ID"}, ado::adDouble},
                      {{"CTC", "NOM"}, T},
                      {{"CTC", "DT"}, D},
                      {{"CTC", "N"}, N},
                      {{"CTC", "B"}, B},
                      {{"SOC", "CTC"}, ado::adDouble},
                      {{"SOC", "LIB"}, T}};
    // House-style brackets, rewritten by maison for the base's dialect, so the same statement
    // serves whichever engine the base uses.
    maison(
        "CREATE TABLE [CTC] ([ID] DOUBLE PRIMARY KEY, [NOM] VARCHAR(30), [DT] DATETIME, "
        "[N] INTEGER, [B] BIT)");
    maison("CREATE TABLE [SOC] ([ID] DOUBLE PRIMARY KEY, [CTC] DOUBLE, [LIB] VARCHAR(30))");
    // Row 3 has an empty name, row 4 a null one and row 2 a null number, so the null and empty
    // tests each have a row to catch. The dates come as a day-first text, a date value, an ISO
    // text and a text with a time.
    const struct {
      double id;
      Valeur nom, dt, n, b;
    } lignes[] = {
        {1, Valeur("Dupont"), Valeur("25/12/2023"), Valeur(5), Valeur("Vrai")},
        {2, Valeur("O'Hara"), Valeur(dateDe(2024, 1, 10, 10, 30, 0)), Valeur(), Valeur("Faux")},
        {3, Valeur(""), Valeur(), Valeur(0), Valeur("Faux")},
        {4, Valeur(), Valeur("2022-06-01"), Valeur(12), Valeur("Vrai")},
        {5, Valeur("abc"), Valeur("25/12/2023 14:00"), Valeur(7), Valeur("Faux")},
    };
    for (const auto& l : lignes) {
      // Each value goes through SSQLVal with its column's type, so the inserts also exercise the
      // literal forms, such as "Vrai" becoming the dialect's true.
      maison("INSERT INTO [CTC] ([ID], [NOM], [DT], [N], [B]) VALUES (" +
             d.SSQLVal(Valeur(l.id), ado::adDouble) + ", " + d.SSQLVal(l.nom, T) + ", " +
             d.SSQLVal(l.dt, D) + ", " + d.SSQLVal(l.n, N) + ", " + d.SSQLVal(l.b, B) + ")");
    }
    // Companies 10 and 11 belong to contact 1 and company 12 to contact 5. Company 13 has no
    // contact, and companies 11 and 13 have no label. These values are written as SQL text, with
    // NULL left bare.
    for (const auto& [id, ctc, lib] : std::vector<std::tuple<int, std::string, std::string>>{
             {10, "1", "'a'"}, {11, "1", "NULL"}, {12, "5", "'c'"}, {13, "NULL", "NULL"}}) {
      maison("INSERT INTO [SOC] ([ID], [CTC], [LIB]) VALUES (" + std::to_string(id) + ", " + ctc +
             ", " + lib + ")");
    }
  }

  void maison(std::string sql) {
    // Rewrites with the options value 15, as the query helpers do, so statements and queries read
    // alike on the base.
    std::int32_t options = 15;
    d.FormateSSQL(sql, options);
    cnx->execute(sql);
  }
  // The first two columns of every row of a house-style query, as "a/b".
  std::vector<std::string> paires(std::string sql) {
    std::int32_t options = 15;
    d.FormateSSQL(sql, options);
    std::vector<std::string> out;
    for (const auto& ligne : lignes(sql)) {
      // A null cell shows as "NULL", so an outer join's missing side reads as "2/NULL".
      out.push_back((ligne[0].estNull() ? "NULL" : ligne[0].enTexte()) + "/" +
                    (ligne[1].estNull() ? "NULL" : ligne[1].enTexte()));
    }
    return out;
  }
  // The first column of every row of a house-style query, as texts.
  std::vector<std::string> colonne(std::string sql) {
    std::int32_t options = 15;
    d.FormateSSQL(sql, options);
    std::vector<std::string> out;
    for (const auto& ligne : lignes(sql)) {
      out.push_back(ligne[0].estNull() ? "NULL" : ligne[0].enTexte());
    }
    return out;
  }

  ReglagesFrancais reglages_;
  // Built from the base's own dialect, so every generated text is the one that engine will run.
  Dialecte d{base.params().dialecte};
};

using Ids = std::vector<std::string>;

// The rows hold the names Dupont, O'Hara, empty, null and abc, and the numbers 5, null, 0, 12 and
// 7. A null satisfies none of =, <>, < or a range, so N < 7 gives rows 1 and 3, <> abc gives 1, 2
// and 3, and outside 1..7 gives rows 3 (0) and 4 (12). The empty tests must catch both the '' of
// row 3 and the null of row 4.
TEST_F(SsqlCompSurBase, EveryOperatorSelectsTheExpectedRows) {
  const struct {
    Comparaison c;
    Ids attendu;
  } cas[] = {
      {{0, "C", "NOM", T, "O'Hara", "", 0, false}, {"2"}},
      {{0, "C", "NOM", T, "x' OR '1'='1", "", 0, false}, {}},
      {{0, "C", "NOM", T, "", "", 0, false}, {"3", "4"}},
      {{1, "C", "NOM", T, "", "", 0, false}, {"1", "2", "5"}},
      {{1, "C", "NOM", T, "abc", "", 0, false}, {"1", "2", "3"}},
      {{0, "C", "NOM", T, "Dupont;abc", "", kListe, false}, {"1", "5"}},
      {{1, "C", "N", N, "5;7", "", kListe, false}, {"3", "4"}},
      {{0, "C", "N", N, "", "", 0x100000, false}, {"2", "3"}},
      {{2, "C", "N", N, "7", "", 0, false}, {"1", "3"}},
      {{3, "C", "N", N, "7", "", 0, false}, {"1", "3", "5"}},
      {{4, "C", "N", N, "5", "", 0, false}, {"4", "5"}},
      {{5, "C", "N", N, "5", "", 0, false}, {"1", "4", "5"}},
      {{6, "C", "N", N, "1", "7", 0, false}, {"1", "5"}},
      {{7, "C", "N", N, "1", "7", 0, false}, {"3", "4"}},
      {{8, "C", "NOM", T, "du", "", 0, false}, {"1"}},
      {{9, "C", "NOM", T, "du", "", 0, false}, {"2", "3", "5"}},
      {{10, "C", "NOM", T, "a", "", 0, false}, {"2", "5"}},
      {{11, "C", "NOM", T, "a", "", 0, false}, {"1", "3"}},
      {{10, "C", "NOM", T, "'", "", 0, false}, {"2"}},
      {{10, "C", "NOM", T, "*", "", 0, false}, {}},
      {{0, "C", "DT", D, "25/12/2023", "", 0, false}, {"1"}},
      {{6, "C", "DT", D, "25/12/2023", "31/12/2023", 0, false}, {"1", "5"}},
      {{0, "C", "B", B, "Vrai", "", 0, false}, {"1", "4"}},
      {{1, "C", "B", B, "Vrai", "", 0, false}, {"2", "3", "5"}},
  };
  for (const auto& c : cas) {
    // The condition comes from the generator, then goes through colonne, which rewrites the whole
    // statement for the base.
    const std::string condition = d.SSQLForComp(c.c);
    EXPECT_EQ(
        colonne("SELECT [C].[ID] FROM [CTC] AS [C] WHERE " + condition + " ORDER BY [C].[ID]"),
        c.attendu)
        << condition;
  }
}

// Inner links keep only contacts 1 and 5 with their companies. Outer links also keep contacts 2, 3
// and 4 with a null company, and company 13, having no contact, does not appear. The third case
// joins companies first, so the contact link's first alias is new and is written as a RIGHT JOIN,
// giving the same rows.
TEST_F(SsqlCompSurBase, JoinsSelectTheExpectedRows) {
  const struct {
    std::vector<LienJointure> liens;
    Ids attendu;  // contact / company pairs
  } cas[] = {
      {{{"CTC", "C", "ID", "SOC", "S", "CTC", 0}}, {"1/10", "1/11", "5/12"}},
      {{{"CTC", "C", "ID", "SOC", "S", "CTC", kExt}},
       {"1/10", "1/11", "2/NULL", "3/NULL", "4/NULL", "5/12"}},
      // A company first, then its contacts joined from the right.
      {{{"SOC", "S", "ID", "SOC", "S2", "ID", 0}, {"CTC", "C", "ID", "SOC", "S", "CTC", kExt}},
       {"1/10", "1/11", "2/NULL", "3/NULL", "4/NULL", "5/12"}},
      // The company without contact would meet a contact without identifier;
      // there is none.
      {{{"CTC", "C", "ID", "SOC", "S", "CTC", optjoin::kNulsEgaux}}, {"1/10", "1/11", "5/12"}},
  };
  for (const auto& c : cas) {
    std::string from;
    std::string alias = ";";
    std::string where;
    for (const LienJointure& l : c.liens) where += d.SSQLJoin(l, from, alias);
    // Every link here fits in the FROM text, so no WHERE condition may be left over.
    EXPECT_TRUE(where.empty()) << where;
    EXPECT_EQ(paires("SELECT [C].[ID], [S].[ID] FROM " + from + " ORDER BY [C].[ID], [S].[ID]"),
              c.attendu)
        << from;
  }
}

TEST_F(SsqlCompSurBase, NullAcceptingLinkMatchesMissingValues) {
  // Company 14 adds a third company without a label.
  maison("INSERT INTO [SOC] ([ID], [CTC], [LIB]) VALUES (14, 4, NULL)");
  const LienJointure lien{"CTC", "C", "NOM", "SOC", "S", "LIB", optjoin::kNulsEgaux};
  std::string from;
  std::string alias = ";";
  // The returned condition is not used: a first link with both aliases new goes into the FROM
  // text.
  d.SSQLJoin(lien, from, alias);
  // Contacts without name (null or '') meet the companies without label.
  EXPECT_EQ(paires("SELECT [C].[ID], [S].[ID] FROM " + from + " ORDER BY [C].[ID], [S].[ID]"),
            (Ids{"3/11", "3/13", "3/14", "4/11", "4/13", "4/14"}));
}

}  // namespace
}  // namespace regen::db
