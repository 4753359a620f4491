/*
 * Pins the exact SQL text that a DialecteEssai writes for each of five dialects: quoted names,
 * aliases, null and empty tests, date and value literals, expression helpers, comparisons, and the
 * rewriting of house-style statements by FormateSSQL. SsqlTest fixes a French short date and
 * decimal comma and points the settings file into a temporary folder, so each expected text does
 * not depend on the machine. SsqlSurBase then runs the same generators against a real base through
 * DbTest. It rewrites each house-style statement with FormateSSQL before running it, and compares
 * the selected identifiers or computed values rather than the text.
 */
#include "db/ssql.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "db/provider.h"
#include "support/db_fixture.h"
#include "support/dialecte_essai.h"
#include "support/erreur_levee.h"
#include "support/process.h"
#include "support/reglages_sauves.h"
#include "support/run_error.h"

namespace regen::db {
namespace {

// One-letter names for the five dialect codes; the generator tests index their expected texts by
// these codes, Access first and Mobile fifth.
constexpr std::int32_t A = dialecte::kAccess, S = dialecte::kSqlServer, O = dialecte::kOracle,
                       M = dialecte::kMySql, W = dialecte::kMobile;

using Dialecte = testing::DialecteEssai;
using testing::erreurLevee;

// Settings of a French installation for every test, restored afterwards.
class SsqlTest : public ::testing::Test {
 protected:
  // A settings file path under the temporary folder, where the SQL Server date-style test writes
  // its entries.
  void SetUp() override {
    reglages().dateCourte = "dd/MM/yyyy";
    reglages().sepDecimal = ",";
    reglages().fichierIni = dossier_ / "ovan.ini";
  }

  testing::DossierTemp dossier_;

 private:
  // Saves the settings on construction, before SetUp changes them.
  testing::ReglagesSauves sauves_;
};

// Checks each dialect's fixed pieces: name quotes, the true literal (1 on SQL Server, -1
// elsewhere), the DELETE form (DELETE * on Access only), the concatenation operator, and the alias
// keyword (a bare space on Oracle). It also checks the ANY form (IN on SQL Server) and the dummy
// table (DUAL on Oracle only). modeDesc and optionsDialecte are compared to the numbers given, and
// the name separator and reserved-word list are the same for all five.
TEST_F(SsqlTest, DialectLiterals) {
  const struct {
    std::int32_t typ;
    const char *deb, *fin, *vrai, *del, *concat, *as, *any, *bidon;
    std::int32_t modeDesc, options;
  } cases[] = {
      {A, "[", "]", "-1", "DELETE *", " & ", " AS ", "= ANY", "", 3, 2},
      {S, "[", "]", "1", "DELETE", " + ", " AS ", "IN", "", 4, 44},
      {O, "\"", "\"", "-1", "DELETE", " + ", " ", "= ANY", "DUAL", 4, 120},
      {M, "`", "`", "-1", "DELETE", " + ", " AS ", "= ANY", "", 6, 0},
      {W, "[", "]", "-1", "DELETE", " + ", " AS ", "= ANY", "", 3, 0},
  };
  for (const auto& c : cases) {
    Dialecte d(c.typ);
    EXPECT_EQ(d.carDebNom, c.deb) << c.typ;
    EXPECT_EQ(d.carFinNom, c.fin) << c.typ;
    EXPECT_EQ(d.sVrai, c.vrai) << c.typ;
    EXPECT_EQ(d.sDelete, c.del) << c.typ;
    EXPECT_EQ(d.opConcat, c.concat) << c.typ;
    EXPECT_EQ(d.sAs, c.as) << c.typ;
    EXPECT_EQ(d.opAny, c.any) << c.typ;
    EXPECT_EQ(d.tblBidon, c.bidon) << c.typ;
    EXPECT_EQ(d.sepNom, ".") << c.typ;
    EXPECT_EQ(d.modeDesc, c.modeDesc) << c.typ;
    EXPECT_EQ(d.optionsDialecte, c.options) << c.typ;
    EXPECT_EQ(d.reservedWord(), ";DATE;");
  }
}

// A code outside the five is refused by the constructor itself, with a description naming the
// code.
TEST_F(SsqlTest, UnknownDialectIsRefused) {
  const RunError e = erreurLevee([] { Dialecte d(7); });
  EXPECT_EQ(e.numero(), errnum::kNonImplemente);
  EXPECT_EQ(e.description(), "Provider inconnu pour ce typDb 7");
}

// The field list is split on commas and trimmed, with empty entries dropped and * left bare; with
// no table the fields come unprefixed. On Oracle the owner comes from the argument or else from
// tables.proprietaires. Mobile quotes only a name with a space or a reserved word such as date. A
// name starting with ( is a sub-query and is written as given.
TEST_F(SsqlTest, NomSSQL) {
  const struct {
    std::int32_t typ;
    const char *table, *champs;
    bool brut;
    const char *proprietaire, *attendu;
  } cases[] = {
      {A, "T", "a, b, *", false, "", "[T].[a], [T].[b], [T].*"},
      {A, "CTC", "", false, "", "[CTC]"},
      {A, "", "a,b", false, "", "[a], [b]"},
      {A, "T", "a,,b", false, "", "[T].[a], [T].[b]"},
      {A, "", "*", false, "", "*"},
      {S, "T", "a", false, "", "[T].[a]"},
      {O, "T", "a", false, "", "\"T\".\"a\""},
      {O, "T", "", false, "SCOTT", "SCOTT.\"T\""},
      {O, "CTC", "nom", false, "", "OVAN.\"CTC\".\"nom\""},
      {M, "T", "a,*", false, "", "`T`.`a`, `T`.*"},
      {W, "T", "a", false, "", "T.a"},
      {W, "Ma Table", "", false, "", "[Ma Table]"},
      {W, "T", "date", false, "", "T.[date]"},
      // A sub-query is its own name.
      {A, "(SELECT * FROM [X])", "", false, "", "(SELECT * FROM [X])"},
      {M, "(select 1)", "", false, "", "(select 1)"},
      // Raw forms for a table-direct open.
      {A, "T", "", true, "", "T"},
      {S, "T", "", true, "", "T"},
      {S, "FEUIL1$", "", true, "", "[FEUIL1$]"},
      {O, "T", "", true, "SCOTT", "SCOTT.\"T\""},
      {O, "CTC", "", true, "", "OVAN.\"CTC\""},
      {O, "CTC", "nom", true, "", "\"CTC\""},
      {M, "T", "", true, "", "T"},
      // The closing quote inside a name is doubled: a name cannot end early.
      {A, "a]; DROP TABLE x; --", "", false, "", "[a]]; DROP TABLE x; --]"},
      {S, "T", "f]", false, "", "[T].[f]]]"},
      {O, "a\"b", "", false, "", "\"a\"\"b\""},
      {M, "a`b", "c`", false, "", "`a``b`.`c```"},
      {W, "x] OR 1=1", "", false, "", "[x]] OR 1=1]"},
      {O, "T", "", false, "SYS\" x", "\"SYS\"\" x\".\"T\""},
  };
  // The raw form stays bare except where the name needs quotes, as FEUIL1$ on SQL Server. On
  // Oracle it keeps its quotes and owner, and with fields given it returns only the quoted table.
  for (const auto& c : cases) {
    Dialecte d(c.typ);
    // Gives CTC the owner OVAN in every case. Only Oracle writes it, and not in the raw form with
    // fields.
    d.tables.proprietaires["CTC"] = "OVAN";
    EXPECT_EQ(d.nomSSQL(c.table, c.champs, c.brut, c.proprietaire), c.attendu)
        << c.typ << " " << c.table << " / " << c.champs;
  }
}

// SSQLAlias quotes both names and drops an alias that equals the table apart from case, as ctc for
// CTC. aliasFld leaves the source as an expression and keeps every alias. Mobile writes no quotes
// in either, and a closing bracket inside an alias is doubled.
TEST_F(SsqlTest, Aliases) {
  const struct {
    std::int32_t typ;
    const char *source, *alias, *attenduAlias, *attenduFld;
  } cases[] = {
      {A, "CTC", "C", "[CTC] AS [C]", "CTC AS [C]"},
      {A, "CTC", "", "[CTC]", "CTC"},
      {A, "CTC", "ctc", "[CTC]", "CTC AS [ctc]"},
      {S, "CTC", "C", "[CTC] AS [C]", "CTC AS [C]"},
      {O, "CTC", "C", "\"CTC\" \"C\"", "CTC \"C\""},
      {M, "CTC", "C", "`CTC` AS `C`", "CTC AS `C`"},
      {W, "CTC", "C", "CTC AS C", "CTC AS C"},
      {A, "(SELECT 1)", "Q", "(SELECT 1) AS [Q]", "(SELECT 1) AS [Q]"},
      {A, "CTC", "C]x", "[CTC] AS [C]]x]", "CTC AS [C]]x]"},
  };
  for (const auto& c : cases) {
    const Dialecte d(c.typ);
    EXPECT_EQ(d.SSQLAlias(c.source, c.alias), c.attenduAlias) << c.typ << " " << c.alias;
    EXPECT_EQ(d.aliasFld(c.source, c.alias), c.attenduFld) << c.typ << " " << c.alias;
  }
}

// The flag values decide the text and the dialect does not: every dialect must give each expected
// text. In these cases 2 picks the IsNull function, 0x2000 negates, 0x80000 adds the empty text
// and 0x100000 adds zero. A negated empty test joins with AND and <>.
TEST_F(SsqlTest, NullTestsDependOnFlagsOnly) {
  const struct {
    std::int32_t flags;
    const char* attendu;
  } cases[] = {
      {0, "e IS NULL"},
      {0x2000, "e IS NOT NULL"},
      {2, "IsNull(e)"},
      {2 | 0x2000, "NOT IsNull(e)"},
      {0x80000, "(e IS NULL OR e = '')"},
      {0x100000, "(e IS NULL OR e = 0)"},
      {2 | 0x80000, "(IsNull(e) OR e = '')"},
      // "Present" must also leave the empty value out.
      {0x2000 | 0x80000, "(e IS NOT NULL AND e <> '')"},
      {2 | 0x2000 | 0x100000, "(NOT IsNull(e) AND e <> 0)"},
  };
  for (const std::int32_t typ : {A, S, O, M, W}) {
    const Dialecte d(typ);
    for (const auto& c : cases) {
      EXPECT_EQ(d.SSQLISNull("e", c.flags), c.attendu) << typ << " " << c.flags;
    }
  }
}

// The field's type in tables.types picks the empty value: '' for text, 0 for a number and none for
// a date. A field missing from the map gets the plain null test even when 0x80000 is passed.
TEST_F(SsqlTest, EmptyTestOfAFieldFollowsItsType) {
  Dialecte d(A);
  d.tables.types[{"T", "nom"}] = ado::adVarWChar;
  d.tables.types[{"T", "n"}] = ado::adDouble;
  d.tables.types[{"T", "dt"}] = ado::adDate;
  EXPECT_EQ(d.SSQLIsEmptyForFld("T", "nom", 0), "([T].[nom] IS NULL OR [T].[nom] = '')");
  EXPECT_EQ(d.SSQLIsEmptyForFld("T", "n", 0), "([T].[n] IS NULL OR [T].[n] = 0)");
  EXPECT_EQ(d.SSQLIsEmptyForFld("T", "dt", 0), "[T].[dt] IS NULL");
  EXPECT_EQ(d.SSQLIsEmptyForFld("T", "inconnu", 0x80000), "[T].[inconnu] IS NULL");
  EXPECT_EQ(d.SSQLIsEmptyForFld("T", "nom", 0x2000), "([T].[nom] IS NOT NULL AND [T].[nom] <> '')");
}

// Each generator is stored as a callable, so one table can run all of them through every dialect;
// Mobile writes an empty text for each.
TEST_F(SsqlTest, ExpressionGenerators) {
  using Gen = std::function<std::string(const Dialecte&)>;
  const Gen courante = [](const Dialecte& d) { return d.SSQLCouranteDate(); };
  const Gen concat = [](const Dialecte& d) { return d.SSQLTradConcat_({"a", "b", "c"}); };
  const Gen round = [](const Dialecte& d) { return d.SSQLToRound("x", 2); };
  const Gen iif = [](const Dialecte& d) { return d.SSQLToIIF("c", "a", "b"); };
  const Gen countTrue = [](const Dialecte& d) { return d.SSQLCOUNTTrue("e"); };
  const Gen count = [](const Dialecte& d) { return d.SSQLToCOUNT("e"); };
  const struct {
    const char* nom;
    Gen gen;
    const char* attendu[5];  // by dialect code
  } cases[] = {
      {"SSQLCouranteDate", courante, {"NOW()", "GETDATE()", "SYSDATE", "NOW()", ""}},
      {"SSQLTradConcat_", concat, {"a & b & c", "a + b + c", "a || b || c", "CONCAT(a,b,c)", ""}},
      {"SSQLToRound", round, {"ROUND(x, 2)", "ROUND(x, 2)", "ROUND(x, 2)", "ROUND(x, 2)", ""}},
      {"SSQLToIIF",
       iif,
       {"IIF(c, a , b)", "(CASE when c then a else b end)", "CASE when (c) then (a) else (b) end",
        "IF(c, a , b)", ""}},
      {"SSQLCOUNTTrue",
       countTrue,
       {"IIF(e , 1, 0)", "(CASE WHEN e IS NULL OR e = 0 THEN 0 ELSE 1 END)",
        "DECODE(e, NULL, 0, 0 , 0, 1)", "IF(e, 1 , 0)", ""}},
      {"SSQLToCOUNT",
       count,
       {"IIF(ISNULL(e) , 0, 1)", "(CASE WHEN e IS NULL THEN 0 ELSE 1 END)",
        "DECODE(e, NULL, 0 , 1)", "IF(e IS NULL, 0 , 1)", ""}},
  };
  for (const auto& c : cases) {
    // The dialect code indexes the expected texts directly.
    for (std::int32_t typ = A; typ <= W; ++typ) {
      EXPECT_EQ(c.gen(Dialecte(typ)), c.attendu[typ]) << c.nom << " dialect " << typ;
    }
  }
}

// The house form joins terms with &. A & inside a quoted literal, a bracketed name or a function's
// parentheses is kept, as in [R&D] and IIF(x, a & b, c). Access only spaces the operator, and
// MySQL wraps the terms in CONCAT, even a single one.
TEST_F(SsqlTest, HouseConcatenationRewritten) {
  const struct {
    std::int32_t typ;
    const char *maison, *attendu;
  } cases[] = {
      {A, "[a]&[b] & 'x'", "[a] & [b] & 'x'"},
      {S, "[a] & ' & ' & [b]", "[a] + ' & ' + [b]"},
      {O, "[a] & [b]", "[a] || [b]"},
      {M, "[a] & ' & ' & [b]", "CONCAT([a],' & ',[b])"},
      {M, "[R&D] & IIF(x, a & b, c)", "CONCAT([R&D],IIF(x, a & b, c))"},
      {M, "[a]", "CONCAT([a])"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Dialecte(c.typ).SSQLTradConcat(c.maison), c.attendu) << c.typ << " " << c.maison;
  }
}

// The default depends on the destination type: '' for the text types and 0 otherwise. Only a
// number source going into a text destination adds a conversion, which each dialect writes its own
// way.
TEST_F(SsqlTest, ToPasNull) {
  const struct {
    std::int32_t dest, src;
    const char* attendu[4];
  } cases[] = {
      {ado::adVarWChar,
       ado::adWChar,
       {"IIF(ISNULL(e) , '', e)", "ISNULL(e , '')", "NVL(e , '')", "IFNULL(e , '')"}},
      {ado::adLongVarWChar,
       0,
       {"IIF(ISNULL(e) , '', e)", "ISNULL(e , '')", "NVL(e , '')", "IFNULL(e , '')"}},
      {ado::adChar,
       13,
       {"IIF(ISNULL(e) , '', e)", "ISNULL(e , '')", "NVL(e , '')", "IFNULL(e , '')"}},
      {ado::adVarWChar,
       ado::adDouble,
       {"IIF(ISNULL(e) , '', CStr(e))", "RTRIM(ISNULL(CONVERT(NCHAR, e) , ''))",
        "NVL(TO_CHAR(e) , '')", "IFNULL(CONVERT(e, CHAR) , '')"}},
      {ado::adInteger,
       ado::adVarWChar,
       {"IIF(ISNULL(e) , 0, e)", "ISNULL(e , 0)", "NVL(e , 0)", "IFNULL(e , 0)"}},
      {ado::adDate,
       ado::adDate,
       {"IIF(ISNULL(e) , 0, e)", "ISNULL(e , 0)", "NVL(e , 0)", "IFNULL(e , 0)"}},
  };
  for (const auto& c : cases) {
    // Only the four server dialects have an expected text here; Mobile is checked apart.
    for (std::int32_t typ = A; typ <= M; ++typ) {
      EXPECT_EQ(Dialecte(typ).SSQLToPasNULL("e", c.dest, c.src), c.attendu[typ])
          << typ << " " << c.dest << " " << c.src;
    }
    EXPECT_EQ(Dialecte(W).SSQLToPasNULL("e", c.dest, c.src), "");
  }
}

// With flags 0, Access writes a date alone with CVDATE and one with a time with Cdate, and flags 1
// and 2 force the time there. Flag 64 writes the Access Date function and 4 reads the value as an
// expression, which SQL Server casts to DATETIME with 4 | 8 and to FLOAT with 4 | 16. A null gives
// NULL.
TEST_F(SsqlTest, DateLiterals) {
  const Valeur noel(dateDe(2023, 12, 25));
  const Valeur noelHeure(dateDe(2023, 12, 25, 14, 5, 9));
  const struct {
    std::int32_t typ;
    Valeur valeur;
    std::uint8_t flags;
    const char* attendu;
  } cases[] = {
      {A, noel, 0, "CVDATE('25/12/2023')"},
      {A, noelHeure, 0, "Cdate('25/12/2023 14:05:09')"},
      {A, noel, 1, "Cdate('25/12/2023 00:00:00')"},
      {A, noel, 2, "Cdate('25/12/2023 00:00:00')"},
      {S, noel, 0, "'20231225'"},
      {S, noelHeure, 0, "'20231225 14:05:09'"},
      {O, noel, 0, "TO_DATE('25/12/2023','dd/MM/yyyy')"},
      {O, noelHeure, 0, "TO_DATE('25/12/2023 14:05:09','dd/MM/yyyy HH24:MI:SS')"},
      {M, noel, 0, "'2023-12-25'"},
      {M, noelHeure, 0, "'2023-12-25 14:05:09'"},
      {W, noel, 0, ""},
      // Numbers are day counts; texts are read in the short date pattern or ISO.
      {S, Valeur(45285), 0, "'20231225'"},
      {S, Valeur(45285.75), 0, "'20231225 18:00:00'"},
      {S, Valeur("25/12/2023"), 0, "'20231225'"},
      {S, Valeur(" 5/1/23 "), 0, "'20230105'"},
      {S, Valeur("25/12/2023 08:30"), 0, "'20231225 08:30:00'"},
      {S, Valeur("2023-12-25 10:11:12"), 0, "'20231225 10:11:12'"},
      {A, Valeur(), 0, "NULL"},
      // Access function form, the zero date standing for itself.
      {A, noel, 64, " Date( 2023,12,25)"},
      {A, Valeur(0), 64, " Date( 0,0,0)"},
      // Expressions.
      {A, Valeur("[DT]"), 4, "Cdate([DT])"},
      {S, Valeur("[DT]"), 4, "[DT]"},
      {S, Valeur("[DT]"), 4 | 8, "CAST( [DT] AS DATETIME)"},
      {S, Valeur("[DT]"), 4 | 16, "CAST( [DT] AS FLOAT)"},
      {O, Valeur("X"), 4, "TO_DATE(X,'dd/MM/yyyy HH24:MI:SS')"},
      {M, Valeur("NOW()"), 4, "NOW()"},
      {W, Valeur("X"), 4, ""},
  };
  // 45285 days gives 25/12/2023, and the fraction .75 of a day gives 18:00:00, since 0.75 × 24 =
  // 18. The text " 5/1/23 " is trimmed and read day first with a two-digit year, giving 5 January
  // 2023.
  for (const auto& c : cases) {
    EXPECT_EQ(Dialecte(c.typ).SSQLDate(c.valeur, c.flags), c.attendu)
        << c.typ << " " << c.valeur.enTexte() << " flags " << int(c.flags);
  }
}

// Access and Oracle write the literal in the short date pattern, Oracle naming it in TO_DATE. SQL
// Server reads the text with the same pattern: under MM/dd/yyyy, "12/25/2023" is the 25th of
// December.
TEST_F(SsqlTest, DateLiteralsFollowTheSettings) {
  reglages().dateCourte = "yyyy-MM-dd";
  const Valeur v("2023/12/25");
  EXPECT_EQ(Dialecte(A).SSQLDate(v, 0), "CVDATE('2023-12-25')");
  EXPECT_EQ(Dialecte(O).SSQLDate(v, 0), "TO_DATE('2023-12-25','yyyy-MM-dd')");
  reglages().dateCourte = "MM/dd/yyyy";
  EXPECT_EQ(Dialecte(S).SSQLDate(Valeur("12/25/2023"), 0), "'20231225'");
  // MySQL reads a day-first literal as NULL: ISO whatever the settings say.
  Dialecte mysql(M);
  mysql.fmtDate = "DD-MM-YYYY";
  EXPECT_EQ(mysql.SSQLDate(Valeur("12/25/2023"), 0), "'2023-12-25'");
  EXPECT_EQ(mysql.SSQLDate(Valeur(dateDe(2023, 12, 25, 1, 2, 3)), 0), "'2023-12-25 01:02:03'");
}

// Each text fails for its own reason: 31 February, no digits, no year, month 13, text after the
// date, and an empty value. Each day count fails for being infinite, too large or too far back.
TEST_F(SsqlTest, BadDatesAreRefused) {
  for (const char* texte : {"31/02/2023", "abc", "25/12", "25/13/2023", "1/1/2023'; --", ""}) {
    const RunError e = erreurLevee([&] { Dialecte(S).SSQLDate(Valeur(texte), 0); });
    EXPECT_EQ(e.numero(), errnum::kTypeIncompatible) << texte;
  }
  for (const double jours : {std::numeric_limits<double>::infinity(), 1e10, -1e7}) {
    const RunError e = erreurLevee([&] { Dialecte(S).SSQLDate(Valeur(jours), 0); });
    EXPECT_EQ(e.numero(), errnum::kTypeIncompatible) << jours;
  }
}

// Access keeps the format text as given, while Oracle and MySQL translate each token into their
// own. With a format, converting to a date is refused on Access, as the final check shows; without
// one, Access uses CDATE.
TEST_F(SsqlTest, DateFormatting) {
  const struct {
    std::int32_t typ;
    const char* format;
    SensDate sens;
    const char* attendu;
  } cases[] = {
      {A, "dd/mm/yyyy", SensDate::VersTexte, "FORMAT(e, 'dd/mm/yyyy')"},
      {A, "", SensDate::VersTexte, "FORMAT(e)"},
      {A, "", SensDate::VersDate, "CDATE(e)"},
      {S, "", SensDate::VersTexte, "CONVERT(VARCHAR, e)"},
      {S, "", SensDate::VersDate, "CAST(e AS DATETIME)"},
      {O, "dd/mm/yyyy hh:nn", SensDate::VersTexte, "TO_CHAR(e, 'DD/MM/YYYY HH24:MI')"},
      {O, "DD/MM/YYYY HH:NN", SensDate::VersDate, "TO_DATE(e, 'DD/MM/YYYY HH24:MI')"},
      {O, "", SensDate::VersDate, "TO_DATE(e)"},
      {M, "dd/mm/yyyy hh:nn", SensDate::VersTexte, "DATE_FORMAT(e, '%d/%m/%Y %H:%i')"},
      {M, "DD/MM/YYYY HH:NN", SensDate::VersDate, "STR_TO_DATE(e, '%d/%m/%Y %H:%i')"},
      {M, "", SensDate::VersDate, "CAST(e AS DATETIME)"},
      {M, "", SensDate::VersTexte, "CAST(e AS CHAR)"},
      {W, "dd", SensDate::VersTexte, ""},
      // Longest token first; what is produced is not read again.
      {O, "dddd d mmmm yy", SensDate::VersTexte, "TO_CHAR(e, 'DY DD MONTH YY')"},
      {O, "ddd mmm h12:n:s AM/PM", SensDate::VersTexte, "TO_CHAR(e, 'DY MON HH:MI:SS AM')"},
      {O, "hh12 h m", SensDate::VersTexte, "TO_CHAR(e, 'HH HH24 MM')"},
      {M, "dddd ddd d mmmm mmm m", SensDate::VersTexte, "DATE_FORMAT(e, '%W %a %e %M %b %m')"},
      {M, "hh12 h12 h ss s AM/PM YY", SensDate::VersTexte,
       "DATE_FORMAT(e, '%h %l %k %s %s %p %y')"},
      // A quote of the format cannot end the literal.
      {M, "d'x", SensDate::VersTexte, "DATE_FORMAT(e, '%e''x')"},
      {A, "d'x", SensDate::VersTexte, "FORMAT(e, 'd''x')"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Dialecte(c.typ).SSQLFormateDate("e", c.format, c.sens), c.attendu)
        << c.typ << " " << c.format;
  }
  const RunError e =
      erreurLevee([] { Dialecte(A).SSQLFormateDate("e", "dd/mm/yyyy", SensDate::VersDate); });
  EXPECT_EQ(e.numero(), errnum::kNonImplemente);
  EXPECT_EQ(e.description(), "DataBase::SSQLFormateDate DAS JET et PRM");
}

// The CONVERT styles come from the [DATABASE] section of the settings file, keyed by the
// upper-cased format. Converting to text needs both the style ID and the length, while converting
// to a date needs only the ID. YYYYMMDD has an ID but no length, so it converts to a date but not
// to text, and the message lists what is missing and the file path.
TEST_F(SsqlTest, SqlServerDateFormattingReadsItsStylesFromTheSettings) {
  const std::string ini = reglages().fichierIni;
  testing::ecritFichier(ini,
                        "[DATABASE]\r\n"
                        "SQL Serveur CONVERT : ID pour le format DD/MM/YYYY=103\r\n"
                        "SQL Serveur CONVERT : longeur de chaine destinataire DD/MM/YYYY=10\r\n"
                        "SQL Serveur CONVERT : ID pour le format YYYYMMDD=112\r\n");
  const Dialecte d(S);
  EXPECT_EQ(d.SSQLFormateDate("e", "dd/mm/yyyy", SensDate::VersTexte),
            "CONVERT(VARCHAR(10), e, 103)");
  EXPECT_EQ(d.SSQLFormateDate("e", "dd/mm/yyyy", SensDate::VersDate), "CONVERT(DATETIME, e, 103)");
  EXPECT_EQ(d.SSQLFormateDate("e", "yyyymmdd", SensDate::VersDate), "CONVERT(DATETIME, e, 112)");

  const RunError versTexte =
      erreurLevee([&] { d.SSQLFormateDate("e", "yyyymmdd", SensDate::VersTexte); });
  EXPECT_EQ(versTexte.numero(), errnum::kMessage);
  EXPECT_EQ(versTexte.description(),
            "Merci de renseigner : SQL Serveur CONVERT : ID pour le format YYYYMMDD\r\n"
            "     et SQL Serveur CONVERT : longeur de chaine destinataire YYYYMMDD\r\n"
            "  dans le fichier " +
                ini + "  à la section [DATABASE]");
  const RunError versDate =
      erreurLevee([&] { d.SSQLFormateDate("e", "hh:nn", SensDate::VersDate); });
  EXPECT_EQ(versDate.description(),
            "Merci de renseigner : SQL Serveur CONVERT : ID pour le format HH:NN\r\n"
            "  dans le fichier " +
                ini + "  à la section [DATABASE]");
}

// Access and SQL Server put TOP in the select list, and MySQL appends LIMIT 0, n. Oracle adds
// ROWNUM to the WHERE text, wrapping an ordered query in a sub-query. A negative count is refused
// with kMessage.
TEST_F(SsqlTest, Sample) {
  const struct {
    std::int32_t typ;
    const char *where, *order, *attendu;
  } cases[] = {
      {A, "", "", "SELECT TOP 5 a, b FROM [T]"},
      {A, "x = 1", "a", "SELECT TOP 5 a, b FROM [T] WHERE x = 1 ORDER BY a"},
      {S, "", "a DESC", "SELECT TOP 5 a, b FROM [T] ORDER BY a DESC"},
      {O, "", "", "SELECT a, b FROM [T] WHERE ROWNUM <= 5"},
      {O, "x = 1", "", "SELECT a, b FROM [T] WHERE x = 1 AND ROWNUM <= 5"},
      // ROWNUM applies after the ordering.
      {O, "x = 1", "a",
       "SELECT * FROM (SELECT a, b FROM [T] WHERE x = 1 ORDER BY a) WHERE ROWNUM <= 5"},
      {O, "", "a", "SELECT * FROM (SELECT a, b FROM [T] ORDER BY a) WHERE ROWNUM <= 5"},
      {M, "", "", "SELECT a, b FROM [T] LIMIT 0, 5"},
      {M, "x = 1", "a", "SELECT a, b FROM [T] WHERE x = 1 ORDER BY a LIMIT 0, 5"},
      {W, "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Dialecte(c.typ).SSQLSample("a, b", "[T]", c.where, c.order, 5), c.attendu)
        << c.typ << " " << c.where << " / " << c.order;
  }
  EXPECT_EQ(erreurLevee([] { Dialecte(A).SSQLSample("*", "[T]", "", "", -1); }).numero(),
            errnum::kMessage);
}

// The field type decides the literal. A number typed into a text field is quoted, and numeric
// texts lose their spaces and take a point. Booleans read -1, 0, Vrai or false and write the
// dialect's true. With type -1 the kind of the value decides, so the text "12" stays quoted.
TEST_F(SsqlTest, Literals) {
  const struct {
    std::int32_t typ;
    Valeur valeur;
    std::int32_t type;
    const char* attendu;
  } cases[] = {
      {A, Valeur(), ado::adVarWChar, "NULL"},
      {A, Valeur(), ado::adDate, "NULL"},
      {A, Valeur("l'été"), ado::adVarWChar, "'l''été'"},
      {A, Valeur("x' OR '1'='1"), ado::adVarWChar, "'x'' OR ''1''=''1'"},
      {A, Valeur(12), ado::adVarWChar, "'12'"},
      {A, Valeur(1234.5), ado::adDouble, "1234.5"},
      {A, Valeur(9999999999.0), ado::adDouble, "9999999999"},
      {A, Valeur(std::int64_t{1234567890123456789}), ado::adBigInt, "1234567890123456789"},
      // Numeric texts are read with either decimal separator.
      {A, Valeur("1234,5"), ado::adDouble, "1234.5"},
      {A, Valeur(" 12.25 "), ado::adNumeric, "12.25"},
      {A, Valeur("-3"), ado::adSmallInt, "-3"},
      {A, Valeur(-1), ado::adBoolean, "-1"},
      {S, Valeur(-1), ado::adBoolean, "1"},
      {S, Valeur(0), ado::adBoolean, "0"},
      {A, Valeur("Vrai"), ado::adBoolean, "-1"},
      {A, Valeur("false"), ado::adBoolean, "0"},
      {S, Valeur(dateDe(2023, 12, 25)), ado::adDate, "'20231225'"},
      {S, Valeur("25/12/2023"), ado::adDBTimeStamp, "'20231225'"},
      {A, Valeur(dateDe(2023, 12, 25)), ado::adDate, "CVDATE('25/12/2023')"},
      // An unknown type goes by the value.
      {A, Valeur(3.5), -1, "3.5"},
      {A, Valeur("abc"), -1, "'abc'"},
      {A, Valeur("12"), -1, "'12'"},
      {S, Valeur(dateDe(2023, 12, 25)), -1, "'20231225'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Dialecte(c.typ).SSQLVal(c.valeur, c.type), c.attendu)
        << c.typ << " " << c.valeur.enTexte() << " type " << c.type;
  }
}

// Each value fails against its type: text with SQL after a number, a word or an empty text for a
// double, a word that is neither true nor false, infinity, NaN, binary data, and a text for a
// binary field. Mobile refuses date literals as not implemented.
TEST_F(SsqlTest, ValuesThatCannotBeWrittenAreRefused) {
  const struct {
    Valeur valeur;
    std::int32_t type;
  } cases[] = {
      {Valeur("12; DROP TABLE T"), ado::adInteger},
      {Valeur("abc"), ado::adDouble},
      {Valeur(""), ado::adDouble},
      {Valeur("peut-être"), ado::adBoolean},
      {Valeur(std::numeric_limits<double>::infinity()), ado::adDouble},
      {Valeur(std::numeric_limits<double>::quiet_NaN()), -1},
      {Valeur(Binaire{"ab"}), -1},
      {Valeur("ab"), ado::adLongVarBinary},
  };
  for (const auto& c : cases) {
    const RunError e = erreurLevee([&] { Dialecte(A).SSQLVal(c.valeur, c.type); });
    EXPECT_EQ(e.numero(), errnum::kTypeIncompatible) << c.valeur.enTexte() << " type " << c.type;
  }
  const RunError mobile =
      erreurLevee([] { Dialecte(W).SSQLVal(Valeur(dateDe(2023, 1, 1)), ado::adDate); });
  EXPECT_EQ(mobile.numero(), errnum::kNonImplemente);
}

// The types in tables.types decide each literal, so "12" on the double field id is written bare.
// SSQLForModifyWId pairs the values with tables.identifiants in order, and refuses a table without
// identifiers or fewer values than identifier fields. On Oracle the table takes its owner while
// the field has no prefix.
TEST_F(SsqlTest, RowStatements) {
  Dialecte d(A);
  d.tables.types[{"CTC", "id"}] = ado::adDouble;
  d.tables.types[{"CTC", "nom"}] = ado::adVarWChar;
  d.tables.types[{"LIEN", "a"}] = ado::adInteger;
  d.tables.types[{"LIEN", "b"}] = ado::adVarWChar;
  d.tables.identifiants["CTC"] = {"id"};
  d.tables.identifiants["LIEN"] = {"a", "b"};
  EXPECT_EQ(d.FROMWHERE("CTC", "id", Valeur(12)), " FROM [CTC] WHERE [id] = 12");
  EXPECT_EQ(d.SSQLForModify("CTC", "id", Valeur("12")), "SELECT * FROM [CTC] WHERE [id] = 12");
  EXPECT_EQ(d.SSQLForModify("CTC", "nom", Valeur("O'Hara")),
            "SELECT * FROM [CTC] WHERE [nom] = 'O''Hara'");
  EXPECT_EQ(d.SSQLForModify("CTC", "nom", Valeur()), "SELECT * FROM [CTC] WHERE [nom] IS NULL");
  EXPECT_EQ(d.SSQLForAllTbl("CTC"), "SELECT * FROM [CTC]");
  EXPECT_EQ(d.SSQLForModifyWId("CTC", {Valeur(1234.0)}), "SELECT * FROM [CTC] WHERE [id] = 1234");
  EXPECT_EQ(d.SSQLForModifyWId("LIEN", {Valeur(1), Valeur("x")}),
            "SELECT * FROM [LIEN] WHERE [a] = 1 AND [b] = 'x'");

  const RunError sansIdt = erreurLevee([&] { d.SSQLForModifyWId("AUTRE", {Valeur(1)}); });
  EXPECT_EQ(sansIdt.numero(), errnum::kMessage);
  EXPECT_EQ(sansIdt.description(), "Priere de Définir un index primaire sur AUTRE");
  EXPECT_EQ(erreurLevee([&] { d.SSQLForModifyWId("LIEN", {Valeur(1)}); }).numero(),
            errnum::kMessage);

  Dialecte oracle(O);
  oracle.tables.proprietaires["CTC"] = "OVAN";
  oracle.tables.types[{"CTC", "id"}] = ado::adDouble;
  EXPECT_EQ(oracle.SSQLForModify("CTC", "id", Valeur(5)),
            "SELECT * FROM OVAN.\"CTC\" WHERE \"id\" = 5");
}

// A type of -1 still writes a number bare when the value reads as one and quotes the value
// otherwise. An empty table name leaves the field bare, and an expression value is written as it
// stands.
TEST_F(SsqlTest, Comparisons) {
  const struct {
    std::int32_t typ;
    Comparaison c;
    const char* attendu;
  } cases[] = {
      // The movement writer: a date field after the server's current date.
      {A, {4, "MVTS_OVAN", "DT", ado::adDate, "NOW()", "", 0, true}, "[MVTS_OVAN].[DT] > NOW()"},
      {S,
       {4, "MVTS_OVAN", "DT", ado::adDate, "GETDATE()", "", 0, true},
       "[MVTS_OVAN].[DT] > GETDATE()"},
      {O,
       {4, "MVTS_OVAN", "DT", ado::adDate, "SYSDATE", "", 0, true},
       "\"MVTS_OVAN\".\"DT\" > SYSDATE"},
      // The identifier ranges of the per-table generation.
      {A, {2, "CTC", "id", ado::adDouble, "1000", "", 0, false}, "[CTC].[id] < 1000"},
      {A,
       {6, "CTC", "id", ado::adDouble, "0", "9999999999", 0, false},
       "[CTC].[id] >= 0 AND [CTC].[id] <= 9999999999"},
      {M,
       {6, "CTC", "id", ado::adDouble, "1000000", "1999999", 0, false},
       "`CTC`.`id` >= 1000000 AND `CTC`.`id` <= 1999999"},
      {A, {2, "CTC", "id", -1, "1000", "", 0, false}, "[CTC].[id] < 1000"},
      {A, {2, "CTC", "id", ado::adDouble, "12,5", "", 0, false}, "[CTC].[id] < 12.5"},
      {A, {3, "", "n", ado::adInteger, "7", "", 0, false}, "[n] <= 7"},
      {A, {5, "C", "n", ado::adInteger, "7", "", 0, false}, "[C].[n] >= 7"},
      {A, {7, "C", "n", ado::adInteger, "1", "9", 0, false}, "([C].[n] < 1 OR [C].[n] > 9)"},
      {S,
       {6, "C", "dt", ado::adDate, "01/01/2023", "31/12/2023", 0, false},
       "[C].[dt] >= '20230101' AND [C].[dt] <= '20231231'"},
      {A, {4, "C", "nom", ado::adVarWChar, "M", "", 0, false}, "[C].[nom] > 'M'"},
      {A, {4, "C", "nom", -1, "x' OR 'a'='a", "", 0, false}, "[C].[nom] > 'x'' OR ''a''=''a'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Dialecte(c.typ).SSQLForComp(c.c), c.attendu) << c.typ << " op " << c.c.operateur;
  }
}

// 0x4000000 is the list flag of the comparison tests, refused by >. Operator 12 lies outside the
// operators handled and raises kIndice.
TEST_F(SsqlTest, ComparisonsThatCannotBeWritten) {
  const Dialecte d(A);
  const RunError multi = erreurLevee([&] {
    d.SSQLForComp({4, "C", "n", ado::adInteger, "1", "", 0x4000000, false});
  });
  EXPECT_EQ(multi.numero(), errnum::kMessage);
  EXPECT_EQ(multi.description(),
            "le paramêtre multi valeur n'est pas accepté par l'opérateur strictement supérieur à");
  const RunError nonNumerique = erreurLevee([&] {
    d.SSQLForComp({2, "C", "id", ado::adDouble, "1 OR 1=1", "", 0, false});
  });
  EXPECT_EQ(nonNumerique.numero(), errnum::kTypeIncompatible);
  EXPECT_EQ(erreurLevee([&] {
              d.SSQLForComp({12, "C", "n", 3, "1", "", 0, false});
            }).numero(),
            errnum::kIndice);
}

// Keywords and names are put in capitals outside literals, an unclosed literal included. Beyond
// that, the options value changes the result, as the cases show. MySQL and Mobile turn
// single-quoted literals into double-quoted ones, undoubling '' and doubling ", and MySQL also
// doubles the backslash. Brackets become backquotes on MySQL and Mobile and double quotes on
// Oracle, and CVDATE becomes the dialect's date form. DELETE * loses its star, and Oracle drops AS
// and, under some values, prefixes CTC with its owner where it names a table.
TEST_F(SsqlTest, FormateSSQL) {
  const struct {
    std::int32_t typ;
    std::int32_t options;
    const char *entree, *attendu;
  } cases[] = {
      // Capitals everywhere but in literals.
      {A, 15, "select * from [Ctc] where [nom] = 'abc' and x = 'l''été'",
       "SELECT * FROM [CTC] WHERE [NOM] = 'abc' AND X = 'l''été'"},
      {A, 15, "delete * from [t] where a = 'x", "DELETE * FROM [T] WHERE A = 'x"},
      {A, 15, "select cvdate('01/02/2023') from t", "SELECT CVDATE('01/02/2023') FROM T"},
      {S, 0, "delete * from [t] where a = cvdate('x')", "DELETE * FROM [T] WHERE A = CVDATE('x')"},
      {S, 4, "select * from [t] where d > cvdate('01/02/2023')",
       "SELECT * FROM [T] WHERE D > ('01/02/2023')"},
      {S, 4, "select mycvdate(x), 'cvdate(' from t", "SELECT MYCVDATE(X), 'cvdate(' FROM T"},
      {S, 2, "delete * from [t] where a = 2*3", "DELETE FROM [T] WHERE A = 2*3"},
      {S, 2, "DELETE [t].* FROM [t]", "DELETE [T] FROM [T]"},
      {S, 2, "select * from [t]", "SELECT * FROM [T]"},
      {S, 15, "select [a]]b] from t", "SELECT [A]]B] FROM T"},
      // MySQL: double-quoted strings, backquoted names.
      {M, 0, "select * from [t] where a = 'x'", "SELECT * FROM [T] WHERE A = \"x\""},
      {M, 1, "select [a].[b] from [t] where n = 'it''s'",
       "SELECT `A`.`B` FROM `T` WHERE N = \"it's\""},
      {M, 1, "select 'say \"hi\"', 'c:\\dir' from t",
       "SELECT \"say \"\"hi\"\"\", \"c:\\\\dir\" FROM T"},
      {M, 1, "select [a`b] from t", "SELECT `A``B` FROM T"},
      {M, 3, "delete * from [t]", "DELETE FROM `T`"},
      {M, 4, "select * from t where d = cvdate('25/12/2023')",
       "SELECT * FROM T WHERE D = \"2023-12-25\""},
      {M, 4, "select * from t where d = CVDATE ( '25/12/2023 10:20:30' ) and 1=1",
       "SELECT * FROM T WHERE D = \"2023-12-25 10:20:30\" AND 1=1"},
      {M, 4, "select cvdate([d]) from t", "SELECT ([D]) FROM T"},
      {M, 4, "select cvdate('pas une date') from t", "SELECT (\"pas une date\") FROM T"},
      // Mobile: double-quoted strings, file-base dates with their time.
      {W, 5, "select [a] from [t] where d = cvdate('25/12/2023') and n = 'x'",
       "SELECT `A` FROM `T` WHERE D = \"2023-12-25 00:00:00\" AND N = \"x\""},
      {W, 0, "select 'a\\b' from t", "SELECT \"a\\b\" FROM T"},
      // Oracle.
      {O, 4, "select * from t where d > cvdate('25/12/2023')",
       "SELECT * FROM T WHERE D > TO_DATE('25/12/2023','dd/MM/yyyy HH24:MI:SS')"},
      {O, 4, "select cvdate(cvdate('x')) from t",
       "SELECT TO_DATE(TO_DATE('x','dd/MM/yyyy HH24:MI:SS'),'dd/MM/yyyy HH24:MI:SS') FROM T"},
      {O, 2, "select [a] as [b] from [t] as [u]", "SELECT [A] [B] FROM [T] [U]"},
      {O, 2, "delete [t].* from [t] where x = 'a as b'", "DELETE [T] FROM [T] WHERE X = 'a as b'"},
      {O, 1, "select [a].[nom] from [ctc] as [a], [autre]",
       "SELECT \"A\".\"NOM\" FROM OVAN.\"CTC\" AS \"A\", \"AUTRE\""},
      {O, 1, "select ctc.nom, 'ctc' from ctc where ctc.id = 1",
       "SELECT OVAN.CTC.NOM, 'ctc' FROM OVAN.CTC WHERE OVAN.CTC.ID = 1"},
      {O, 1, "select x.ctc, ctc2 from ctc2 c, ctc", "SELECT X.CTC, CTC2 FROM CTC2 C, OVAN.CTC"},
      {O, 1, "select * from t as ctc", "SELECT * FROM T AS CTC"},
      {O, 9, "select * from [ctc]", "SELECT * FROM \"CTC\""},
      {O, 1, "select [a\"b] from t", "SELECT \"A\"\"B\" FROM T"},
      {O, 7, "delete * from [ctc] as [c]", "DELETE FROM OVAN.\"CTC\" \"C\""},
      {O, 15, "delete * from [ctc] as [c]", "DELETE FROM \"CTC\" \"C\""},
  };
  for (const auto& c : cases) {
    Dialecte d(c.typ);
    // Every case gives CTC the owner OVAN; only Oracle rows write it, and only under some options.
    d.tables.proprietaires["CTC"] = "OVAN";
    std::string sql = c.entree;
    std::int32_t options = c.options;
    d.FormateSSQL(sql, options);
    EXPECT_EQ(sql, c.attendu) << c.typ << " options " << c.options << " : " << c.entree;
  }
}

// The value in fmtDate has no effect on MySQL dates, and a one-digit day, month or hour is padded:
// 5/1/2023 8:05 becomes 2023-01-05 08:05:00.
TEST_F(SsqlTest, FormateSSQLWritesIsoDatesOnMySqlWhateverTheProbeSaid) {
  for (const char* fmt : {"", "DD-MM-YYYY", "YYYY-MM-DD"}) {
    Dialecte d(M);
    d.fmtDate = fmt;
    std::string sql = "select * from t where d = cvdate('5/1/2023') or d = cvdate('5/1/2023 8:05')";
    std::int32_t options = 15;
    d.FormateSSQL(sql, options);
    EXPECT_EQ(sql, "SELECT * FROM T WHERE D = \"2023-01-05\" OR D = \"2023-01-05 08:05:00\"")
        << fmt;
  }
}

// tblDeRs returns the first table after FROM in capitals, without brackets, quotes, owner, alias
// or opening parentheses; a bare name comes back as it is.
TEST_F(SsqlTest, TableOfAStatement) {
  const struct {
    const char *source, *attendu;
  } cases[] = {
      {"CTC", "CTC"},
      {"select * from [ctc] where [id] = 1", "CTC"},
      {"SELECT * FROM [CTC] AS [C] WHERE x", "CTC"},
      {"SELECT * FROM CTC ORDER BY ID", "CTC"},
      {"SELECT a, b FROM [T1], [T2] WHERE x", "T1"},
      {"SELECT * FROM (([A] INNER JOIN [B] ON x) )", "A"},
      {"SELECT * FROM OVAN.\"CTC\" WHERE 1", "CTC"},
      {"SELECT * FROM  [mvts_ovan]  ", "MVTS_OVAN"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tblDeRs(c.source), c.attendu) << c.source;
  }
}

// The house forms run on a real base: what the generators write for the
// base's dialect must select the expected rows and compute the expected
// values, not only read as expected.
class SsqlSurBase : public testing::DbTest {
 protected:
  // SsqlSurBase derives from DbTest, not SsqlTest, so it sets the French settings itself; sauves_,
  // being a member, has saved them before SetUp runs. The identifier list serves SSQLForModifyWId.
  void SetUp() override {
    reglages().dateCourte = "dd/MM/yyyy";
    reglages().sepDecimal = ",";
    d.tables.types[{"CTC", "ID"}] = ado::adDouble;
    d.tables.types[{"CTC", "NOM"}] = ado::adVarWChar;
    d.tables.types[{"CTC", "DT"}] = ado::adDate;
    d.tables.types[{"CTC", "N"}] = ado::adInteger;
    d.tables.types[{"CTC", "B"}] = ado::adBoolean;
    d.tables.identifiants["CTC"] = {"ID"};
    maison(
        "CREATE TABLE [CTC] ([ID] DOUBLE PRIMARY KEY, [NOM] VARCHAR(30), [DT] DATETIME, "
        "[N] INTEGER, [B] BIT)");
    // The Boolean column is given as -1, 0, "Faux" and "Vrai", and row 4's number as the text
    // "12", so the inserts try each literal form. Rows 3 and 4 hold an empty name and a null one.
    const struct {
      double id;
      Valeur nom, dt, n, b;
    } lignes[] = {
        {1, Valeur("Dupont"), Valeur("25/12/2023"), Valeur(5), Valeur(-1)},
        {2, Valeur("O'Hara"), Valeur(dateDe(2024, 1, 10, 10, 30, 0)), Valeur(), Valeur(0)},
        {3, Valeur(""), Valeur(), Valeur(0), Valeur("Faux")},
        {4, Valeur(), Valeur("2022-06-01"), Valeur("12"), Valeur("Vrai")},
        {5, Valeur("abc"), Valeur("25/12/2023 14:00"), Valeur(7), Valeur(0)},
    };
    for (const auto& l : lignes) {
      // nomSSQL quotes the names for the base's dialect before maison rewrites the statement.
      maison("INSERT INTO " + d.nomSSQL("CTC") + " (" + d.nomSSQL("", "ID, NOM, DT, N, B") +
             ") VALUES (" + d.SSQLVal(Valeur(l.id), ado::adDouble) + ", " +
             d.SSQLVal(l.nom, ado::adVarWChar) + ", " + d.SSQLVal(l.dt, ado::adDate) + ", " +
             d.SSQLVal(l.n, ado::adInteger) + ", " + d.SSQLVal(l.b, ado::adBoolean) + ")");
    }
  }
  // Runs a house-style statement as the base runs it: rewritten, then executed.
  void maison(std::string sql) {
    std::int32_t options = 15;
    // The same rewriting with the options value 15 as the queries, so statements and queries read
    // alike on the base.
    d.FormateSSQL(sql, options);
    cnx->execute(sql);
  }
  // The rows of a house-style query, each value as text ("NULL" for null).
  std::vector<std::string> colonne(std::string sql) {
    std::int32_t options = 15;
    d.FormateSSQL(sql, options);
    std::vector<std::string> out;
    for (const auto& ligne : lignes(sql)) {
      // A null cell reads "NULL", so a missing value stays distinct from an empty text, as row 3's
      // '' against row 4's null.
      out.push_back(ligne[0].estNull() ? "NULL" : ligne[0].enTexte());
    }
    return out;
  }
  // The identifiers of the rows that a WHERE condition selects.
  std::vector<std::string> ids(const std::string& condition) {
    // Ordering by ID makes the expected lists comparable in order.
    return colonne("SELECT [ID] FROM [CTC] WHERE " + condition + " ORDER BY [ID]");
  }
  // One expression computed on every row, in identifier order.
  std::vector<std::string> calcule(const std::string& expression) {
    return colonne("SELECT " + expression + " FROM [CTC] ORDER BY [ID]");
  }

  // The base's own dialect, so every text written here is the one that engine must run.
  Dialecte d{base.params().dialecte};

 private:
  testing::ReglagesSauves sauves_;
};

using Ids = std::vector<std::string>;

// Each row statement must select only its row. The quoted name finds O'Hara, the value with quotes
// and OR matches no name, a null value finds only row 4, and "3" on the double ID finds row 3. The
// delete then removes row 3 alone.
TEST_F(SsqlSurBase, RowStatementsSelectTheirRowOnly) {
  EXPECT_EQ(colonne(d.SSQLForModify("CTC", "NOM", Valeur("O'Hara"))), Ids{"2"});
  EXPECT_EQ(colonne(d.SSQLForModify("CTC", "NOM", Valeur("x' OR '1'='1"))), Ids{});
  EXPECT_EQ(colonne(d.SSQLForModify("CTC", "NOM", Valeur())), Ids{"4"});
  EXPECT_EQ(colonne(d.SSQLForModify("CTC", "ID", Valeur("3"))), Ids{"3"});
  EXPECT_EQ(colonne(d.SSQLForModifyWId("CTC", {Valeur(5.0)})), Ids{"5"});
  EXPECT_EQ(colonne(d.SSQLForAllTbl("CTC") + " ORDER BY [ID]"), (Ids{"1", "2", "3", "4", "5"}));
  EXPECT_EQ(colonne("SELECT [C].[ID] FROM " + d.SSQLAlias("CTC", "C") + " WHERE [C].[N] = 7"),
            Ids{"5"});
  maison(d.sDelete + d.FROMWHERE("CTC", "ID", Valeur(3)));
  EXPECT_EQ(ids("1 = 1"), (Ids{"1", "2", "4", "5"}));
}

// ID < 2,5 keeps rows 1 and 2, the same as < 3, and no row is dated after the server's current
// date. After 25/12/2023 at midnight come row 2 and row 5, which is at 14:00 that day, and the
// range to 31/12 keeps rows 1 and 5. Row 4's null name is not selected.
TEST_F(SsqlSurBase, ComparisonsSelectTheExpectedRows) {
  const struct {
    Comparaison c;
    Ids attendu;
  } cases[] = {
      {{2, "CTC", "ID", ado::adDouble, "3", "", 0, false}, {"1", "2"}},
      {{6, "CTC", "ID", ado::adDouble, "2", "4", 0, false}, {"2", "3", "4"}},
      {{7, "CTC", "ID", ado::adDouble, "2", "4", 0, false}, {"1", "5"}},
      {{2, "CTC", "ID", ado::adDouble, "2,5", "", 0, false}, {"1", "2"}},
      {{4, "CTC", "DT", ado::adDate, d.SSQLCouranteDate(), "", 0, true}, {}},
      {{4, "CTC", "DT", ado::adDate, "25/12/2023", "", 0, false}, {"2", "5"}},
      {{6, "CTC", "DT", ado::adDate, "25/12/2023", "31/12/2023", 0, false}, {"1", "5"}},
      // Texts compare case-blind, as in Access: "abc" comes before "O'Hara".
      {{5, "CTC", "NOM", ado::adVarWChar, "O'Hara", "", 0, false}, {"2"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ids(d.SSQLForComp(c.c)), c.attendu) << d.SSQLForComp(c.c);
  }
}

// Row 3's '' counts as present for the plain null tests and as empty once 0x80000 is added. DT has
// a date type, so its empty test finds only row 3's null date.
TEST_F(SsqlSurBase, NullAndEmptyTests) {
  const struct {
    std::string condition;
    Ids attendu;
  } cases[] = {
      {d.SSQLISNull("[NOM]", 0), {"4"}},
      {d.SSQLISNull("[NOM]", 2), {"4"}},
      {d.SSQLISNull("[NOM]", 0x2000), {"1", "2", "3", "5"}},
      {d.SSQLISNull("[NOM]", 2 | 0x2000), {"1", "2", "3", "5"}},
      {d.SSQLISNull("[NOM]", 0x80000), {"3", "4"}},
      {d.SSQLISNull("[NOM]", 0x2000 | 0x80000), {"1", "2", "5"}},
      {d.SSQLISNull("[N]", 0x100000), {"2", "3"}},
      {d.SSQLISNull("[N]", 2 | 0x2000 | 0x100000), {"1", "4", "5"}},
      {d.SSQLIsEmptyForFld("CTC", "NOM", 0), {"3", "4"}},
      {d.SSQLIsEmptyForFld("CTC", "DT", 0), {"3"}},
      {"[B] = " + d.SSQLVal(Valeur("Vrai"), ado::adBoolean), {"1", "4"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ids(c.condition), c.attendu) << c.condition;
  }
}

// Flag 1 writes 25/12/2023 with the time 00:00:00, so row 5 at 14:00 that day is later. Flag 64
// writes the Access Date form at midnight, so >= takes row 1 too. The last case expects every
// stored date before the current date.
TEST_F(SsqlSurBase, DateFormsSelectTheExpectedRows) {
  const struct {
    std::string condition;
    Ids attendu;
  } cases[] = {
      {"[DT] = " + d.SSQLDate(Valeur("25/12/2023"), 0), {"1"}},
      {"[DT] = " + d.SSQLDate(Valeur(dateDe(2023, 12, 25, 14, 0, 0)), 0), {"5"}},
      {"[DT] > " + d.SSQLDate(Valeur(dateDe(2023, 12, 25)), 1), {"2", "5"}},
      {"[DT] >= " + d.SSQLDate(Valeur(dateDe(2023, 12, 25)), 64), {"1", "2", "5"}},
      {"[DT] < " + d.SSQLCouranteDate(), {"1", "2", "4", "5"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ids(c.condition), c.attendu) << c.condition;
  }
}

// The values are checked as the base returns them. COUNTTrue gives 1 for rows 1 and 4, whose
// Boolean is true, and COUNT gives 0 only for row 2's null number. PasNULL turns null into '' or
// 0, and ROUND gives 1 / 3 as 0.33 and 3 / 3 as 1.
TEST_F(SsqlSurBase, ExpressionsComputeTheExpectedValues) {
  const struct {
    std::string expression;
    Ids attendu;
  } cases[] = {
      {d.SSQLToIIF("[N] > 6", "'grand'", "'petit'"), {"petit", "petit", "petit", "grand", "grand"}},
      {d.SSQLCOUNTTrue("[B]"), {"1", "0", "0", "1", "0"}},
      {d.SSQLToCOUNT("[N]"), {"1", "0", "1", "1", "1"}},
      {d.SSQLToPasNULL("[NOM]", ado::adVarWChar, ado::adVarWChar),
       {"Dupont", "O'Hara", "", "", "abc"}},
      {d.SSQLToPasNULL("[N]", ado::adInteger, ado::adInteger), {"5", "0", "0", "12", "7"}},
      {d.SSQLToPasNULL("[N]", ado::adVarWChar, ado::adInteger), {"5", "", "0", "12", "7"}},
      {d.SSQLToRound("[ID] / 3", 2), {"0.33", "0.67", "1", "1.33", "1.67"}},
      {d.SSQLTradConcat_({"[NOM]", "'-'", "[ID]"}), {"Dupont-1", "O'Hara-2", "-3", "-4", "abc-5"}},
      {d.SSQLTradConcat("[NOM] & '&'"), {"Dupont&", "O'Hara&", "&", "&", "abc&"}},
      {d.SSQLFormateDate("[DT]", "dd/mm/yyyy", SensDate::VersTexte),
       {"25/12/2023", "10/01/2024", "NULL", "01/06/2022", "25/12/2023"}},
      {d.aliasFld("[N] * 2", "DOUBLE_N"), {"10", "NULL", "0", "24", "14"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(calcule(c.expression), c.attendu) << c.expression;
  }
}

TEST_F(SsqlSurBase, SampleAndLiteralCase) {
  // N > 0 keeps rows 1, 4 and 5, with N at 5, 12 and 7; in descending N the first two are rows 4
  // and 5.
  EXPECT_EQ(colonne(d.SSQLSample("[ID]", "[CTC]", "[N] > 0", "[N] DESC", 2)), (Ids{"4", "5"}));
  EXPECT_EQ(colonne(d.SSQLSample("[ID]", "[CTC]", "", "[ID]", 3)), (Ids{"1", "2", "3"}));
  // The statement is put in capitals, its literals are not.
  EXPECT_EQ(colonne("SELECT 'aBc' FROM [CTC] WHERE [ID] = 1"), Ids{"aBc"});
  // The literal 'abc' keeps its lower case through the rewriting and still matches row 5.
  EXPECT_EQ(ids("[NOM] = 'abc'"), Ids{"5"});
}

// A table and a field with spaces must be quoted to be created, filled and read, and tblDeRs must
// recover CTC from the quoted name.
TEST_F(SsqlSurBase, NamesThatNeedQuotes) {
  maison("CREATE TABLE " + d.nomSSQL("Ma Table") + " (" + d.nomSSQL("", "un champ") + " INTEGER)");
  maison("INSERT INTO " + d.nomSSQL("Ma Table") + " VALUES (42)");
  EXPECT_EQ(
      colonne("SELECT " + d.nomSSQL("Ma Table", "un champ") + " FROM " + d.nomSSQL("Ma Table")),
      Ids{"42"});
  EXPECT_EQ(tblDeRs("SELECT * FROM " + d.nomSSQL("CTC") + " WHERE [ID] = 1"), "CTC");
}

}  // namespace
}  // namespace regen::db
