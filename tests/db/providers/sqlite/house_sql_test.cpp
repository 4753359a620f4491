/*
 * Checks how the SQLite provider handles the house SQL dialect, in two ways. db::sqlite::reecrit
 * is given statements and its output text must match exactly, with or without a lookup that gives
 * the base's spelling of names. DbTest-based fixtures run expressions through a live connection
 * and compare the single value returned. Each case table pairs an input with its expected result,
 * and a shared loop names the input on failure. Further tests cover error 13, NOW and DATE against
 * the clock, generated statements on a real table, names holding ']', and connection settings read
 * by FORMAT and CVDATE.
 */
#include "db/providers/sqlite/house_sql.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "support/db_fixture.h"
#include "support/run_error.h"

namespace regen::testing {
namespace {

using db::Date;
using db::dateDe;
using db::Valeur;

// One rewriting case: the statement as written and the exact text reecrit must return for it.
struct CasReecriture {
  const char* sql;
  const char* attendu;
};

// The text SQLite receives for statements of the house style.
TEST(HouseSqlReecriture, WritesOnlyWhatSqliteLacks) {
  // The rewriting changes only what SQLite lacks. '&' becomes one ACCESS_CONCAT over the whole
  // chain of operands, #...# dates become quoted 'YYYY-MM-DD HH:MM:SS' text (month first in
  // #12/31/2024#), and True/False become -1/0. In LIKE, '*' and '?' become '%' and '_', with a
  // literal '_' escaped. TOP n becomes a trailing LIMIT n within its own SELECT, = ANY becomes IN,
  // and a doubled ']' in brackets gives a double-quoted name. Quoted text, bracketed names,
  // comments, an unclosed string and a lone '#' are left as they are.
  const CasReecriture cas[] = {
      {"DELETE * FROM [T] WHERE [A] = 1", "DELETE FROM [T] WHERE [A] = 1"},
      {"DELETE [T].* FROM [T]", "DELETE FROM [T]"},
      {"DELETE FROM [T]", "DELETE FROM [T]"},
      {"SELECT [A] & ' ' & [B] FROM [T]", "SELECT ACCESS_CONCAT([A], ' ', [B]) FROM [T]"},
      {"SELECT [A] + 1 & 'x' AS C FROM T", "SELECT ACCESS_CONCAT([A] + 1, 'x') AS C FROM T"},
      {"SELECT * FROM T WHERE F(A & B) = 'x & y'",
       "SELECT * FROM T WHERE F(ACCESS_CONCAT(A, B)) COLLATE ACCESS_TEXTE = 'x & y'"},
      {"SELECT [A & B] FROM [T & U]", "SELECT [A & B] FROM [T & U]"},
      {"SELECT [A]]B], [C\"D]]] FROM T", "SELECT \"A]B\", \"C\"\"D]\" FROM T"},
      {"SELECT * FROM T WHERE D = #12/31/2024#",
       "SELECT * FROM T WHERE D COLLATE ACCESS_TEXTE = '2024-12-31 00:00:00'"},
      {"SELECT #2024-01-05 10:11:12#", "SELECT '2024-01-05 10:11:12'"},
      {"SELECT A # B", "SELECT A # B"},
      {"UPDATE T SET B = True WHERE C = FALSE", "UPDATE T SET B = -1 WHERE C = 0"},
      {"SELECT 'True', [True], T.True FROM T", "SELECT 'True', [True], T.True FROM T"},
      {"SELECT * FROM T WHERE NOM LIKE 'DU*'", "SELECT * FROM T WHERE NOM LIKE 'DU%'"},
      {"SELECT * FROM T WHERE NOM NOT LIKE 'A?C'", "SELECT * FROM T WHERE NOM NOT LIKE 'A_C'"},
      {"SELECT * FROM T WHERE NOM LIKE 'A_*'",
       "SELECT * FROM T WHERE NOM LIKE 'A\\_%' ESCAPE '\\'"},
      {"SELECT * FROM T WHERE NOM LIKE 'AB%'", "SELECT * FROM T WHERE NOM LIKE 'AB%'"},
      {"SELECT IIF(ISNULL([A]) , '', [A]) FROM T",
       "SELECT IIF(ACCESS_ISNULL([A]) , '', [A]) FROM T"},
      {"SELECT LEFT([A], 2), RIGHT ([A], 1) FROM T LEFT JOIN U ON T.X = U.X",
       "SELECT ACCESS_LEFT([A], 2), ACCESS_RIGHT ([A], 1) FROM T LEFT JOIN U ON T.X = U.X"},
      {"SELECT * FROM T WHERE X = ANY (SELECT X FROM U)",
       "SELECT * FROM T WHERE X IN (SELECT X FROM U)"},
      {"SELECT TOP 5 A FROM T ORDER BY A", "SELECT A FROM T ORDER BY A LIMIT 5"},
      {"SELECT DISTINCT TOP 2 A FROM T;", "SELECT DISTINCT A FROM T LIMIT 2;"},
      {"SELECT * FROM T WHERE ID IN (SELECT TOP 1 ID FROM U)",
       "SELECT * FROM T WHERE ID IN (SELECT ID FROM U LIMIT 1)"},
      {"SELECT * FROM T WHERE A = \"it's\"",
       "SELECT * FROM T WHERE A COLLATE ACCESS_TEXTE = 'it''s'"},
      {"SELECT 'a''b' & [C]", "SELECT ACCESS_CONCAT('a''b', [C])"},
      {"-- True & x\nSELECT 1", "-- True & x\nSELECT 1"},
      {"SELECT 'unclosed & True", "SELECT 'unclosed & True"},
  };
  // Each case is checked on its own, and its input goes into the failure message, so a wrong case
  // names itself without stopping the rest.
  for (const CasReecriture& c : cas) {
    EXPECT_EQ(db::sqlite::reecrit(c.sql), c.attendu) << c.sql;
  }
}

// Comparisons with a text literal take the collation (the case of a letter,
// trailing blanks, a date stored alone could change them); those of numbers
// keep the use of an index.
TEST(HouseSqlReecriture, TextAndDateComparisonsTakeTheCollation) {
  // COLLATE ACCESS_TEXTE goes right after the left operand of =, <>, <, >=, BETWEEN or NOT IN when
  // a side is a text literal or a date source such as CVDATE, CDATE or NOW(). Column-to-column and
  // numeric comparisons get none, and neither does LIKE. Conditions inside subqueries and IIF are
  // reached, but SET assignments are not. CREATE TABLE and CREATE VIEW text is left untouched.
  const CasReecriture cas[] = {
      {"SELECT * FROM T WHERE [NOM] = 'martin'",
       "SELECT * FROM T WHERE [NOM] COLLATE ACCESS_TEXTE = 'martin'"},
      {"SELECT * FROM T WHERE 'Émile' <> [T].[NOM]",
       "SELECT * FROM T WHERE 'Émile' COLLATE ACCESS_TEXTE <> [T].[NOM]"},
      {"SELECT * FROM T WHERE [T].[NOM] NOT IN ('a', 'b')",
       "SELECT * FROM T WHERE [T].[NOM] COLLATE ACCESS_TEXTE NOT IN ('a', 'b')"},
      {"SELECT * FROM T WHERE [NOM] BETWEEN 'a' AND 'm'",
       "SELECT * FROM T WHERE [NOM] COLLATE ACCESS_TEXTE BETWEEN 'a' AND 'm'"},
      {"SELECT * FROM T WHERE [A] & [B] >= 'xy'",
       "SELECT * FROM T WHERE ACCESS_CONCAT([A], [B]) COLLATE ACCESS_TEXTE >= 'xy'"},
      {"SELECT * FROM T WHERE UCASE([A]) < 'X' OR [B]='y'",
       "SELECT * FROM T WHERE UCASE([A]) COLLATE ACCESS_TEXTE < 'X' OR [B] COLLATE "
       "ACCESS_TEXTE='y'"},
      {"SELECT * FROM T WHERE [D] >= CVDATE('01/02/2024')",
       "SELECT * FROM T WHERE [D] COLLATE ACCESS_TEXTE >= CVDATE('01/02/2024')"},
      {"SELECT * FROM T WHERE CDATE([X]) = [D]",
       "SELECT * FROM T WHERE CDATE([X]) COLLATE ACCESS_TEXTE = [D]"},
      {"SELECT * FROM T WHERE [D] > NOW()",
       "SELECT * FROM T WHERE [D] COLLATE ACCESS_TEXTE > NOW()"},
      {"SELECT * FROM T WHERE [D] = '2024-01-05'",
       "SELECT * FROM T WHERE [D] COLLATE ACCESS_TEXTE = '2024-01-05'"},
      // A text of digits, or the empty text, may face trailing blanks;
      // numbers compare alike either way.
      {"SELECT * FROM T WHERE [CODE] = '0123' AND [ID] >= 5 AND [ID] IN (1, 2)",
       "SELECT * FROM T WHERE [CODE] COLLATE ACCESS_TEXTE = '0123' AND [ID] >= 5 AND [ID] IN (1, "
       "2)"},
      {"SELECT * FROM T WHERE [N] IS NULL OR [N] = ''",
       "SELECT * FROM T WHERE [N] IS NULL OR [N] COLLATE ACCESS_TEXTE = ''"},
      {"SELECT * FROM T, U WHERE T.X = U.X AND T.DATE = 3",
       "SELECT * FROM T, U WHERE T.X = U.X AND T.DATE = 3"},
      {"SELECT * FROM T WHERE X IN (SELECT Y FROM U WHERE Z = 'q')",
       "SELECT * FROM T WHERE X IN (SELECT Y FROM U WHERE Z COLLATE ACCESS_TEXTE = 'q')"},
      {"SELECT * FROM T WHERE [N] IS NULL OR [N] LIKE 'a*'",
       "SELECT * FROM T WHERE [N] IS NULL OR [N] LIKE 'a%'"},
      // Assignments are not comparisons.
      {"UPDATE T SET [NOM] = 'x', [B] = IIF([C] = 'y', 1, 0) WHERE [NOM] = 'z'",
       "UPDATE T SET [NOM] = 'x', [B] = IIF([C] COLLATE ACCESS_TEXTE = 'y', 1, 0) WHERE [NOM] "
       "COLLATE ACCESS_TEXTE = 'z'"},
      // What the schema keeps must stay readable without the collation.
      {"CREATE TABLE T (A TEXT CHECK (A <> 'x'))", "CREATE TABLE T (A TEXT CHECK (A <> 'x'))"},
      {"CREATE VIEW V AS SELECT * FROM T WHERE A = 'x'",
       "CREATE VIEW V AS SELECT * FROM T WHERE A = 'x'"},
  };
  for (const CasReecriture& c : cas) {
    EXPECT_EQ(db::sqlite::reecrit(c.sql), c.attendu) << c.sql;
  }
}

// A base holding "Société" (a table, and a field of CLIENTS), "État" in A and
// "état" in B, and "Œuvre" exactly as written in upper case.
std::vector<db::sqlite::NomConnu> nomsDeLaBase(std::string_view cle) {
  // Answers the name lookup reecrit makes. Given a name in upper case, it returns each spelling
  // the base holds, together with the table that holds it; an empty table means the spelling is a
  // table name. An unknown key yields an empty list, and the name is then left unchanged.
  std::vector<db::sqlite::NomConnu> noms;
  if (cle == "SOCIÉTÉ") noms = {{"Société", ""}, {"Société", "CLIENTS"}};
  if (cle == "ÉTAT") noms = {{"État", "A"}, {"état", "B"}};
  if (cle == "NOM_É") noms = {{"Nom_é", "CLIENTS"}};
  if (cle == "ŒUVRE") noms = {{"ŒUVRE", ""}, {"œuvre", "B"}};
  return noms;
}

// A single known spelling replaces the name, and bare or backquoted names come out in brackets.
// When there are several spellings, the qualifying table or the only table in FROM holding the
// name picks one: [ÉTAT] FROM [B] gives [état]. Text literals keep their case.
TEST(HouseSqlReecriture, NamesTakeTheSpellingOfTheBase) {
  const CasReecriture cas[] = {
      {"SELECT * FROM [SOCIÉTÉ]", "SELECT * FROM [Société]"},
      {"SELECT [CLIENTS].[SOCIÉTÉ], NOM_É FROM [CLIENTS] WHERE `NOM_É` = 'SOCIÉTÉ'",
       "SELECT [CLIENTS].[Société], [Nom_é] FROM [CLIENTS] WHERE [Nom_é] COLLATE ACCESS_TEXTE = "
       "'SOCIÉTÉ'"},
      {"SELECT [A].[ÉTAT], [B].[ÉTAT] FROM [A], [B]",
       "SELECT [A].[État], [B].[état] FROM [A], [B]"},
      {"SELECT [ÉTAT] FROM [B]", "SELECT [état] FROM [B]"},
      // Two spellings and nothing to choose between them: SQLite will say so.
      {"SELECT [ÉTAT] FROM [A], [B]", "SELECT [ÉTAT] FROM [A], [B]"},
      // Spelt as the base spells it, or unknown: unchanged.
      {"SELECT * FROM [ŒUVRE]", "SELECT * FROM [ŒUVRE]"},
      {"SELECT * FROM [INCONNUÉ]", "SELECT * FROM [INCONNUÉ]"},
      {"SELECT [NOM] FROM [CLIENTS]", "SELECT [NOM] FROM [CLIENTS]"},
  };
  for (const CasReecriture& c : cas) {
    EXPECT_EQ(db::sqlite::reecrit(c.sql, nomsDeLaBase), c.attendu) << c.sql;
  }
}

// Builds the expected date value; time parts default to midnight.
Valeur jour(int a, int m, int j, int h = 0, int mi = 0, int s = 0) {
  return Valeur(dateDe(a, m, j, h, mi, s));
}

// One expression case: the text evaluated after SELECT and the single value expected, where a
// default Valeur is NULL.
struct CasExpression {
  const char* expression;
  Valeur attendu;
};

class HouseSqlTest : public DbTest {
 protected:
  // Runs the case as a one-column SELECT on the fixture's connection. A RunError is reported with
  // its description, so the remaining cases still run.
  void verifie(const CasExpression& c) {
    try {
      EXPECT_EQ(valeurDe(std::string("SELECT ") + c.expression), c.attendu) << c.expression;
    } catch (const RunError& e) {
      ADD_FAILURE() << c.expression << ": " << e.description();
    }
  }
};

// Text functions count and slice by character, not byte, so 'été' has length 3. UCASE and LCASE
// fold accented letters, MID past the end gives empty text, and a number is measured as its text.
// INSTR is 1-based and ignores case unless its last argument is 0, and it finds an empty text at
// 1. NULL passes through.
TEST_F(HouseSqlTest, TextFunctions) {
  const CasExpression cas[] = {
      {"LEN('été')", 3},
      {"LEN(12.5)", 4},
      {"UCASE('éa')", "ÉA"},
      {"LCASE('ÉA')", "éa"},
      {"LEFT('abcdef', 2)", "ab"},
      {"LEFT('été', 2)", "ét"},
      {"RIGHT('abcdef', 2)", "ef"},
      {"MID('abcdef', 2, 3)", "bcd"},
      {"MID('abcdef', 4)", "def"},
      {"MID('abc', 5)", ""},
      {"TRIM('  a b  ')", "a b"},
      {"INSTR('Bonjour', 'JOUR')", 4},
      {"INSTR(5, 'abcabc', 'b')", 5},
      {"INSTR(1, 'abc', 'B', 0)", 0},
      {"INSTR('éA', 'a')", 2},
      {"INSTR('abc', '')", 1},
      {"LEFT(NULL, 2)", Valeur()},
      {"LEN(NULL)", Valeur()},
      {"UCASE(NULL)", Valeur()},
      {"ucase('é')", "É"},
      {"IsNull(Left(NULL, 1))", -1},
  };
  for (const CasExpression& c : cas) verifie(c);
}

// CLNG and ROUND round half to even (CLNG(2.5) is 2, CLNG(3.5) is 4). A comma or a point is
// accepted as the decimal sign, and VAL reads leading digits while skipping blanks, so ' 1 2.5abc'
// gives 12.5. INT floors while FIX truncates, and integer inputs of ROUND, INT and ABS stay
// integers. True is -1, ISNULL answers -1 or 0, and a NULL condition sends IIF to its else branch.
TEST_F(HouseSqlTest, ConversionsAndNumbers) {
  const CasExpression cas[] = {
      {"CSTR(12.5)", "12.5"},
      {"CSTR(3)", "3"},
      {"CSTR(NULL)", Valeur()},
      {"CLNG(2.5)", 2},
      {"CLNG(3.5)", 4},
      {"CLNG('12')", 12},
      {"CDBL('1.25')", 1.25},
      {"CDBL('1,25')", 1.25},
      {"VAL(' 1 2.5abc')", 12.5},
      {"VAL('abc')", 0.0},
      {"VAL('-3e2x')", -300.0},
      {"ROUND(2.5)", 2.0},
      {"ROUND(3.5)", 4.0},
      {"ROUND(0.125, 2)", 0.12},
      {"ROUND(7, 2)", 7},
      {"INT(-2.5)", -3.0},
      {"FIX(-2.5)", -2.0},
      {"INT(7)", 7},
      {"ABS(-3)", 3},
      {"ABS(-2.5)", 2.5},
      {"ABS(NULL)", Valeur()},
      {"IIF(1 = 1, 'o', 'n')", "o"},
      {"IIF(NULL, 'o', 'n')", "n"},
      {"IIF(ISNULL(NULL) , '', CSTR(NULL))", ""},
      {"ISNULL(NULL)", -1},
      {"ISNULL(3)", 0},
      {"True", -1},
      {"False", 0},
  };
  for (const CasExpression& c : cas) verifie(c);
}

// CVDATE and CDATE read day-first text under the fixture's settings, as well as ISO text and
// two-digit years. DATE(y, m, d) carries overflow forward: 2024-02-30 becomes 2024-03-01 and month
// 13 becomes January of the next year. DATEADD clamps to the target month's last day (31 January
// plus a month is 29 February 2024). DATEDIFF counts boundaries crossed, so one second across New
// Year is a year, and 'ww' counts the Sunday between 6 and 7 January while 'w' gives 0 for six
// days. Reversed dates give a negative result.
TEST_F(HouseSqlTest, Dates) {
  const CasExpression cas[] = {
      {"CVDATE('25/12/2024')", jour(2024, 12, 25)},
      {"CDATE('25/12/2024 10:11:12')", jour(2024, 12, 25, 10, 11, 12)},
      {"CVDATE('2024-12-25')", jour(2024, 12, 25)},
      {"CVDATE('5/1/24')", jour(2024, 1, 5)},
      {"CVDATE(NULL)", Valeur()},
      {"#12/31/2024#", jour(2024, 12, 31)},
      {"#2024-01-05 10:11:12#", jour(2024, 1, 5, 10, 11, 12)},
      {"DATE(2024, 2, 30)", jour(2024, 3, 1)},
      {"DATE(2024, 13, 1)", jour(2025, 1, 1)},
      {"DATE(0, 0, 0)", Valeur(Date{0})},
      {" Date( 2024,1,5)", jour(2024, 1, 5)},
      {"YEAR('2024-12-25 10:11:12')", 2024},
      {"MONTH('2024-12-25 10:11:12')", 12},
      {"DAY(CVDATE('25/12/2024'))", 25},
      {"HOUR('2024-12-25 10:11:12')", 10},
      {"MINUTE('2024-12-25 10:11:12')", 11},
      {"SECOND('2024-12-25 10:11:12')", 12},
      {"DATEADD('m', 1, '2024-01-31')", jour(2024, 2, 29)},
      {"DATEADD('yyyy', 1, '2024-02-29')", jour(2025, 2, 28)},
      {"DATEADD('q', -1, '2024-05-31')", jour(2024, 2, 29)},
      {"DATEADD('d', -1, '2024-03-01')", jour(2024, 2, 29)},
      {"DATEADD('ww', 2, '2024-12-25')", jour(2025, 1, 8)},
      {"DATEADD('h', 25, '2024-01-01 00:00:00')", jour(2024, 1, 2, 1)},
      {"DATEADD('n', -1, '2024-01-01 00:00:00')", jour(2023, 12, 31, 23, 59)},
      {"DATEDIFF('d', '2024-01-01', '2024-03-01')", 60},
      {"DATEDIFF('yyyy', '2024-12-31', '2025-01-01')", 1},
      {"DATEDIFF('m', '2024-01-31', '2024-02-01')", 1},
      {"DATEDIFF('q', '2024-03-31', '2024-04-01')", 1},
      {"DATEDIFF('n', '2024-01-01 10:00:00', '2024-01-01 11:30:00')", 90},
      {"DATEDIFF('h', '2024-01-01 10:59:00', '2024-01-01 11:00:00')", 1},
      {"DATEDIFF('s', '2024-01-01 00:00:00', '2024-01-02 00:00:01')", 86401},
      {"DATEDIFF('ww', '2024-01-06', '2024-01-07')", 1},
      {"DATEDIFF('w', '2024-01-06', '2024-01-12')", 0},
      {"DATEDIFF('d', '2024-03-01', '2024-01-01')", -60},
  };
  for (const CasExpression& c : cas) verifie(c);
}

// The expectations follow French conventions: French month and day names, a comma as decimal sign
// and a space between thousands. 'mm' after an hour means minutes, quoted text is copied, and
// three sections pick positive, negative or zero. A number is read as a date serial (45296 is
// 2024-01-05), and text that is not a date comes back as it is. FORMAT(2.5, '0') gives 3, unlike
// CLNG's rounding.
TEST_F(HouseSqlTest, Format) {
  const CasExpression cas[] = {
      {"FORMAT('2024-01-05 07:08:09', 'yyyy-mm-dd')", "2024-01-05"},
      {"FORMAT('2024-01-05 07:08:09', 'dd/mm/yyyy')", "05/01/2024"},
      {"FORMAT('2024-01-05 07:08:09', 'hh:nn:ss')", "07:08:09"},
      {"FORMAT('2024-01-05 07:08:09', 'yyyymmdd')", "20240105"},
      {"FORMAT('2024-01-05 07:08:09', 'hh:mm')", "07:08"},
      {"FORMAT('2024-01-05 17:08:09', 'h:nn AM/PM')", "5:08 PM"},
      {"FORMAT('2024-01-05 07:08:09', 'd mmmm yyyy')", "5 janvier 2024"},
      {"FORMAT('2024-01-05 07:08:09', 'dddd \"le\" d')", "vendredi le 5"},
      {"FORMAT(CVDATE('05/01/2024'), 'Short Date')", "05/01/2024"},
      {"FORMAT('2024-01-05 07:08:09', 'General Date')", "05/01/2024 07:08:09"},
      {"FORMAT(45296, 'yyyy-mm-dd')", "2024-01-05"},
      {"FORMAT(1234.5, '0.00')", "1234,50"},
      {"FORMAT(1234.5, '#,##0.00')", "1 234,50"},
      {"FORMAT(-0.256, '0.0%')", "-25,6%"},
      {"FORMAT(-3, '0.0;(0.0);\"zéro\"')", "(3,0)"},
      {"FORMAT(0, '0.0;(0.0);\"zéro\"')", "zéro"},
      {"FORMAT('2024-01-05 17:08:09', 'ww w A/P')", "1 6 P"},
      {"FORMAT(12.5, 'General Number')", "12,5"},
      {"FORMAT(7, '000')", "007"},
      {"FORMAT(2.5, '0')", "3"},
      {"FORMAT(1.5, 'Fixed')", "1,50"},
      {"FORMAT('abc', 'yyyy')", "abc"},
      {"FORMAT(NULL, 'yyyy')", Valeur()},
      {"FORMAT(12.5)", "12.5"},
  };
  for (const CasExpression& c : cas) verifie(c);
}

// '&' treats NULL as empty text unless both sides are NULL, and it writes a whole double without a
// fraction ('x' & 2.0 is x2). LIKE takes both wildcard styles, and in a pattern using '*' an '_'
// matches only itself. A comparison yields 1, not -1.
TEST_F(HouseSqlTest, ConcatenationLikeAndAny) {
  const CasExpression cas[] = {
      {"'a' & NULL & 'b'", "ab"}, {"NULL & NULL", Valeur()},   {"1 + 2 & 'x'", "3x"},
      {"'x' & 2.0", "x2"},        {"'x' & 1.5", "x1.5"},       {"('a' & 'b') = 'ab'", 1},
      {"'DUPONT' LIKE 'DU*'", 1}, {"'DUPONT' LIKE 'D?P*'", 1}, {"'DUPONT' LIKE 'DU%'", 1},
      {"'A_B' LIKE 'A_*'", 1},    {"'AXB' LIKE 'A_*'", 0},     {"'x' = ANY (SELECT 'x')", 1},
  };
  for (const CasExpression& c : cas) verifie(c);
}

// Each bad argument must raise RunError 13 with a non-empty description. The cases are an
// unreadable or impossible date, MID from 0, a negative LEFT length, an unknown DATEADD interval,
// and a CLNG result beyond 32 bits.
TEST_F(HouseSqlTest, FaultyArgumentsRaiseTypeMismatch) {
  const char* cas[] = {"CLNG('abc')",      "CVDATE('pas une date')",
                       "MID('abc', 0)",    "DATEADD('zz', 1, '2024-01-01')",
                       "LEFT('abc', -1)",  "CVDATE('31/02/2024')",
                       "CLNG(3000000000)", "YEAR('x')"};
  for (const char* expression : cas) {
    try {
      valeurDe(std::string("SELECT ") + expression);
      ADD_FAILURE() << expression << " should fail";
    } catch (const RunError& e) {
      EXPECT_EQ(e.numero(), 13) << expression;
      EXPECT_FALSE(e.description().empty()) << expression;
    }
  }
}

// NOW() must fall between two readings of db::maintenant taken around the queries. DATE() must
// equal the whole-day part of the first reading, counted in days.
TEST_F(HouseSqlTest, NowAndDateAreLocalDatesOfToday) {
  const Date avant = db::maintenant();
  const Valeur maintenant = valeurDe("SELECT NOW()");
  const Valeur aujourdhui = valeurDe("SELECT DATE()");
  const Date apres = db::maintenant();
  ASSERT_TRUE(maintenant.estDate());
  ASSERT_TRUE(aujourdhui.estDate());
  EXPECT_GE(maintenant.enDate().jours, avant.jours);
  EXPECT_LE(maintenant.enDate().jours, apres.jours);
  EXPECT_EQ(aujourdhui.enDate().jours, std::floor(avant.jours));
}

// Statements as the generators write them for an Access base, after the
// dialect rewriting has put them in capitals.
TEST_F(HouseSqlTest, GeneratedStatementsRunOnATable) {
  // The rows use the generators' style: bracketed names, TEXT(50), BIT and DATETIME, TRUE/FALSE,
  // and date functions inside VALUES. Row 3's NOW() is later than the date of row 1, which the
  // count of 2 below relies on.
  executeTout({
      "CREATE TABLE [CLIENTS] ([ID] DOUBLE, [NOM] TEXT(50), [PRENOM] TEXT(50), [ACTIF] BIT, "
      "[DT] DATETIME)",
      "INSERT INTO [CLIENTS] ([ID], [NOM], [PRENOM], [ACTIF], [DT]) VALUES (1, 'Dupont', NULL, "
      "TRUE, CVDATE('25/12/2024'))",
      "INSERT INTO [CLIENTS] ([ID], [NOM], [PRENOM], [ACTIF], [DT]) VALUES (2, 'Durand', 'Léa', "
      "FALSE, CDATE('26/12/2024 08:30:00'))",
      "INSERT INTO [CLIENTS] ([ID], [NOM], [PRENOM], [ACTIF], [DT]) VALUES (3, 'Martin', 'Paul', "
      "TRUE, NOW())",
  });
  EXPECT_EQ(valeurDe("SELECT COUNT(*) FROM [CLIENTS] WHERE [DT] > CDATE('25/12/2024 23:59:59')"),
            Valeur(2));
  EXPECT_EQ(valeurDe("SELECT COUNT(*) FROM [CLIENTS] WHERE [ACTIF] = TRUE"), Valeur(2));
  // PRENOM is NULL in row 1, so the result keeps the trailing blank.
  EXPECT_EQ(valeurDe("SELECT [NOM] & ' ' & [PRENOM] FROM [CLIENTS] WHERE [ID] = 1"),
            Valeur("Dupont "));
  EXPECT_EQ(valeurDe("SELECT IIF(ISNULL([PRENOM]) , '', [PRENOM]) FROM [CLIENTS] WHERE [ID] = 1"),
            Valeur(""));
  EXPECT_EQ(valeurDe("SELECT FORMAT([DT], 'yyyymmdd') FROM [CLIENTS] WHERE [ID] = 2"),
            Valeur("20241226"));
  EXPECT_EQ(valeurDe("SELECT COUNT(*) FROM [CLIENTS] WHERE [NOM] LIKE 'D*'"), Valeur(2));
  // TOP becomes LIMIT, so only two of the three rows come back.
  EXPECT_EQ(lignes("SELECT TOP 2 [ID] FROM [CLIENTS] ORDER BY [ID] DESC").size(), 2u);
  EXPECT_EQ(valeurDe("SELECT [ID] FROM [CLIENTS] WHERE [ID] = ANY (SELECT MAX([ID]) FROM "
                     "[CLIENTS])"),
            Valeur(3.0));
  // DELETE * runs once rewritten, and execute returns the one inactive row removed.
  EXPECT_EQ(cnx->execute("DELETE * FROM [CLIENTS] WHERE [ACTIF] = FALSE"), 1);
  EXPECT_EQ(valeurDe("SELECT COUNT(*) FROM [CLIENTS]"), Valeur(2));
}

// A doubled ']' inside brackets belongs to the name, so the table and column exist as T]1 and A]B,
// the raw names colonnes takes and returns.
TEST_F(HouseSqlTest, ANameHoldingABracketStaysOneName) {
  executeTout({"CREATE TABLE [T]]1] ([A]]B] INTEGER, [C] INTEGER)",
               "INSERT INTO [T]]1] ([A]]B], [C]) VALUES (1, 2)"});
  EXPECT_EQ(valeurDe("SELECT [A]]B] + [C] FROM [T]]1]"), Valeur(3));
  EXPECT_EQ(cnx->colonnes("T]1")[0].nom, "A]B");
}

// FORMAT writes for the workstation of the connection, as the formula
// language's Format does in memory.
TEST(HouseSqlDateCourte, FormatWritesWithTheSystemsConventions) {
  // Opens a separate connection so that dateCourte and sepDecimal can be set before ouvre. Under
  // these settings, 'Standard' gives 1,234.50 and 'Short Date' gives month first.
  BaseDeTest base;
  db::ParamsConnexion p = base.params();
  p.dateCourte = "MM/dd/yyyy";
  p.sepDecimal = ".";
  auto cnx = db::creeConnexion(base.provider());
  cnx->ouvre(p);
  auto curseur =
      cnx->lit("SELECT FORMAT(1234.5, 'Standard'), FORMAT('2024-12-25 10:00:00', 'Short Date')");
  ASSERT_TRUE(curseur->suivant());
  EXPECT_EQ(curseur->valeur(0), Valeur("1,234.50"));
  EXPECT_EQ(curseur->valeur(1), Valeur("12/25/2024"));
}

// With a month-first short-date pattern, CVDATE reads '12/25/2024' as 25 December.
TEST(HouseSqlDateCourte, CvdateReadsTheSystemsShortDatePattern) {
  BaseDeTest base;
  db::ParamsConnexion p = base.params();
  p.dateCourte = "MM/dd/yyyy";
  auto cnx = db::creeConnexion(base.provider());
  cnx->ouvre(p);
  auto curseur = cnx->lit("SELECT CVDATE('12/25/2024')");
  ASSERT_TRUE(curseur->suivant());
  EXPECT_EQ(curseur->valeur(0), jour(2024, 12, 25));
}

}  // namespace
}  // namespace regen::testing
