/*
 * Checks the SQL text that formulas are translated to in the five dialects, and the messages given
 * when a translation fails. ColonnesDeTest resolves FLD references to an alias, a column and a
 * type. The Traduction fixture writes an ini file with the SQL Server CONVERT settings that the
 * date functions read. Its sql helper analyses a formula with one dialect's SQL table and writes
 * it out, or returns "!" and the message. The tests cover every function in each dialect,
 * operators and literals on Access, the error messages, writing a formula for a base other than
 * the one it was analysed for, and refusing a formula analysed with the evaluator's table.
 */
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

#include "db/provider.h"
#include "db/ssql.h"
#include "fml/fml.h"
#include "outils_fml.h"
#include "support/dialecte_essai.h"
#include "support/erreur_levee.h"
#include "support/process.h"
#include "support/reglages.h"

namespace regen::testing {
namespace {

// The columns of a query over the alias T.
class ColonnesDeTest : public ColonnesFml {
 public:
  // The reference "3" lets fld(3) name a column by number. "Dr]ole" puts a closing bracket in both
  // alias and name, and it comes out doubled as [A]]].[b]]c]. "sansalias" has an empty alias and
  // comes out with no table part, as [x].
  std::optional<ColonneFml> colonne(std::string_view reference) const override {
    static const std::map<std::string, ColonneFml, std::less<>> colonnes = {
        {"montant", {"T", "montant", db::ado::adDouble}},
        {"nom", {"T", "nom", db::ado::adVarWChar}},
        {"date", {"T", "date", db::ado::adDate}},
        {"3", {"T", "code", db::ado::adInteger}},
        {"Dr]ole", {"A]", "b]c", -1}},
        {"sansalias", {"", "x", -1}},
    };
    const auto it = colonnes.find(reference);
    return it == colonnes.end() ? std::nullopt : std::optional<ColonneFml>(it->second);
  }
};

class Traduction : public FmlTest {
 protected:
  void SetUp() override {
    FmlTest::SetUp();
    // The ini file sits in the fixture's temporary folder. Its keys give 103 and length 10 for
    // DD/MM/YYYY, which CDATE with a pattern and FORMATDATE use on SQL Server, as in
    // CONVERT(DATETIME, '31/12/2020', 103).
    reglages().fichierIni = dossier.chemin() + "/ovan.ini";
    ecritFichier(reglages().fichierIni,
                 "[DATABASE]\r\n"
                 "SQL Serveur CONVERT : ID pour le format DD/MM/YYYY=103\r\n"
                 "SQL Serveur CONVERT : longeur de chaine destinataire DD/MM/YYYY=10\r\n");
  }

  // The SQL of a formula for a dialect, or "!" and the message.
  std::string sql(std::string_view formule, std::int32_t typ) {
    // typ is the dialect number; the same number picks the expected text in each case.
    const DialecteEssai base(typ);
    const auto fml = fmlAnalyse(fmlTableSQL(base, &colonnes), formule, optfml::kAffiche);
    // On failure the message is read from errFml(), where the analysis leaves it.
    return fml ? fmlPourSQL(*fml, base, &colonnes) : "!" + errFml().description;
  }

  DossierTemp dossier;
  ColonnesDeTest colonnes;
};

// Builds the whole message for a function with no SQL form: the pre-translation failure line, CR
// LF, then the function's own line.
const std::string kNonTraduisible(std::string_view nom) {
  return "!la pré-traduction pour la Fonction " + std::string(nom) + " a échoué\r\nFonction " +
         std::string(nom) + " non traduisible";
}

struct Cas {
  const char* formule;
  // Access, SQL Server, Oracle, MySQL, Mobile; "" stands for "no SQL form" of
  // the function, "!" and a name for no SQL form of that inner function, "?"
  // and a text for a failure whose message holds the text.
  std::array<const char*, 5> attendu;
};

TEST_F(Traduction, EveryFunctionInEveryDialect) {
  const Cas cas[] = {
      {"FLD(\"montant\")",
       {"[T].[montant]", "[T].[montant]", "[T].[montant]", "[T].[montant]", "[T].[montant]"}},
      {"fld(3)", {"[T].[code]", "[T].[code]", "[T].[code]", "[T].[code]", "[T].[code]"}},
      {"FLD(\"Dr]ole\")",
       {"[A]]].[b]]c]", "[A]]].[b]]c]", "[A]]].[b]]c]", "[A]]].[b]]c]", "[A]]].[b]]c]"}},
      {"FLD(\"sansalias\")", {"[x]", "[x]", "[x]", "[x]", "[x]"}},
      {"FLDN(\"nom\")",
       {"IIF(ISNULL([T].[nom]) , 0, [T].[nom])", "ISNULL([T].[nom] , 0)", "NVL([T].[nom] , 0)",
        "IFNULL([T].[nom] , 0)", ""}},
      {"FLDT(\"montant\")",
       {"IIF(ISNULL([T].[montant]) , '', CStr([T].[montant]))",
        "RTRIM(ISNULL(CONVERT(NCHAR, [T].[montant]) , ''))", "NVL(TO_CHAR([T].[montant]) , '')",
        "IFNULL(CONVERT([T].[montant], CHAR) , '')", ""}},
      {"FLDT(\"nom\")",
       {"IIF(ISNULL([T].[nom]) , '', [T].[nom])", "ISNULL([T].[nom] , '')", "NVL([T].[nom] , '')",
        "IFNULL([T].[nom] , '')", ""}},
      {"safeValOfPrev(FLD(\"montant\"))",
       {"SAFEVALOFPREV!([T].[montant])", "SAFEVALOFPREV!([T].[montant])",
        "SAFEVALOFPREV!([T].[montant])", "SAFEVALOFPREV!([T].[montant])",
        "SAFEVALOFPREV!([T].[montant])"}},
      {"CONCAT(\"a\", FLD(\"nom\"), 1)",
       {"('a' & [T].[nom] & 1)", "('a' + ISNULL([T].[nom] , '') + 1)", "('a' || [T].[nom] || 1)",
        "(CONCAT('a',IFNULL([T].[nom] , ''),1))", ""}},
      // Without a text that cannot be null, a null would make the whole null.
      {"CONCAT(FLD(\"nom\"), FLD(\"nom\"))",
       {"(IIF(ISNULL([T].[nom]) , '', [T].[nom]) & IIF(ISNULL([T].[nom]) , '', [T].[nom]))",
        "(ISNULL([T].[nom] , '') + ISNULL([T].[nom] , ''))",
        "(NVL([T].[nom] , '') || NVL([T].[nom] , ''))",
        "(CONCAT(IFNULL([T].[nom] , ''),IFNULL([T].[nom] , '')))", ""}},
      {"CONCAT(\"le \", FLD(\"date\"))",
       {"('le ' & [T].[date])", "('le ' + RTRIM(ISNULL(CONVERT(NCHAR, [T].[date]) , '')))",
        "('le ' || [T].[date])",
        "(CONCAT('le ',IFNULL(IF(TIME([T].[date]) = 0, DATE_FORMAT([T].[date], '%d/%m/%Y') , "
        "DATE_FORMAT([T].[date], '%d/%m/%Y %H:%i:%s')) , '')))",
        ""}},
      {"CONCAT()", {"''", "''", "''", "''", "''"}},
      {"CONCAT(\"a\")", {"'a'", "'a'", "'a'", "'a'", "'a'"}},
      {"IF(FLD(\"montant\") > 10, \"haut\", \"bas\")",
       {"IIF([T].[montant]>10, 'haut' , 'bas')",
        "(CASE when [T].[montant]>10 then 'haut' else 'bas' end)",
        "CASE when ([T].[montant]>10) then ('haut') else ('bas') end",
        "IF([T].[montant]>10, 'haut' , 'bas')", ""}},
      {"ABS(-2)", {"ABS(-2)", "ABS(-2)", "ABS(-2)", "ABS(-2)", "ABS(-2)"}},
      {"ROUND(FLD(\"montant\"), 2)",
       {"ROUND([T].[montant], 2)", "ROUND([T].[montant], 2)", "ROUND([T].[montant], 2)",
        "ROUND([T].[montant], 2)", ""}},
      {"ROUND(1, FLD(\"montant\"))", {"", "", "", "", ""}},
      {"ROUND(1, 2.5)", {"", "", "", "", ""}},
      {"YEAR(NOW())",
       {"YEAR(NOW())", "YEAR(GETDATE())", "EXTRACT(YEAR FROM SYSDATE)", "YEAR(NOW())", "!NOW"}},
      {"DAY(FLD(\"date\"))",
       {"DAY([T].[date])", "DAY([T].[date])", "EXTRACT(DAY FROM [T].[date])", "DAY([T].[date])",
        "DAY([T].[date])"}},
      {"YEAR(FLD(\"date\"))",
       {"YEAR([T].[date])", "YEAR([T].[date])", "EXTRACT(YEAR FROM [T].[date])", "YEAR([T].[date])",
        "YEAR([T].[date])"}},
      {"CDATE(\"31/12/2020\")",
       {"CDATE('31/12/2020')", "CAST('31/12/2020' AS DATETIME)", "TO_DATE('31/12/2020')",
        "COALESCE(STR_TO_DATE('31/12/2020', '%d/%m/%Y %H:%i:%s'), CAST('31/12/2020' AS "
        "DATETIME))",
        ""}},
      {"CDATE(FLD(\"date\"))",
       {"CDATE([T].[date])", "CAST([T].[date] AS DATETIME)", "TO_DATE([T].[date])",
        "CAST([T].[date] AS DATETIME)", ""}},
      {"CDATE(\"31/12/2020\", \"dd/mm/yyyy\")",
       {"?DAS JET et PRM", "CONVERT(DATETIME, '31/12/2020', 103)",
        "TO_DATE('31/12/2020', 'DD/MM/YYYY')", "STR_TO_DATE('31/12/2020', '%d/%m/%Y')", ""}},
      {"CDATE()", {"", "", "", "", ""}},
      {"CDATE(\"1\", FLD(\"nom\"))", {"", "", "", "", ""}},
      {"FORMATDATE(FLD(\"date\"), \"dd/mm/yyyy\")",
       {"FORMAT([T].[date], 'dd/mm/yyyy')", "CONVERT(VARCHAR(10), [T].[date], 103)",
        "TO_CHAR([T].[date], 'DD/MM/YYYY')", "DATE_FORMAT([T].[date], '%d/%m/%Y')", ""}},
      // A truth is -1 or 0 where a value is expected, as in the evaluator; an
      // unknown one stays NULL.
      {"ISNULL(FLD(\"nom\"))",
       {"-ABS(IsNull([T].[nom]))",
        "(CASE WHEN ([T].[nom] IS NULL) THEN -1 WHEN NOT (([T].[nom] IS NULL)) THEN 0 END)",
        "(CASE WHEN ([T].[nom] IS NULL) THEN -1 WHEN NOT (([T].[nom] IS NULL)) THEN 0 END)",
        "-ABS(([T].[nom] IS NULL))",
        "(CASE WHEN ([T].[nom] IS NULL) THEN -1 WHEN NOT (([T].[nom] IS NULL)) THEN 0 END)"}},
      {"FLDT(\"date\")",
       {"IIF(ISNULL([T].[date]) , '', CStr([T].[date]))",
        "RTRIM(ISNULL(CONVERT(NCHAR, [T].[date]) , ''))", "NVL(TO_CHAR([T].[date]) , '')",
        "IFNULL(IF(TIME([T].[date]) = 0, DATE_FORMAT([T].[date], '%d/%m/%Y') , "
        "DATE_FORMAT([T].[date], '%d/%m/%Y %H:%i:%s')) , '')",
        ""}},
  };
  for (const Cas& c : cas) {
    // The function name is the text before the first parenthesis, for example safeValOfPrev from
    // safeValOfPrev(FLD(...)); it is used to build the expected message.
    const std::string nom = std::string(c.formule).substr(0, std::string(c.formule).find('('));
    for (std::int32_t typ = 0; typ < 5; ++typ) {
      const std::string attendu = c.attendu[static_cast<std::size_t>(typ)];
      const std::string obtenu = sql(c.formule, typ);
      // An empty text means the outer function itself has no SQL form, as with ROUND given a field
      // or a fractional second argument, in every dialect.
      if (attendu.empty()) {
        EXPECT_EQ(obtenu, kNonTraduisible(nom)) << c.formule << " dialect " << typ;
      } else if (attendu.starts_with("!")) {
        EXPECT_EQ(obtenu, kNonTraduisible(attendu.substr(1))) << c.formule << " dialect " << typ;
      } else if (attendu.starts_with("?")) {
        // Only part of the message is fixed here: the result must be a failure that holds the
        // text, as "DAS JET et PRM" does for CDATE with a pattern on Access.
        EXPECT_TRUE(obtenu.starts_with("!") && obtenu.find(attendu.substr(1)) != std::string::npos)
            << c.formule << " dialect " << typ << ": " << obtenu;
      } else {
        EXPECT_EQ(obtenu, attendu) << c.formule << " dialect " << typ;
      }
    }
  }
}

// All of these are on Access. Divisions gain * 1.0 so integers divide as reals. Literals are
// normalised, 1e3 to 1000 and .5 to 0.5. A truth that stands for a value is wrapped in -ABS(...)
// so it reads -1 or 0. Quotes inside a text are doubled, so the text stays one literal.
TEST_F(Traduction, OperatorsLiteralsAndGroups) {
  const std::pair<const char*, const char*> cas[] = {
      {"2+3*4", "2 + 3 * 4"},
      {"(2+3)*-4", "(2 + 3) * -4"},
      {"2 - -3", "2 - -3"},
      {"7/2", "7 * 1.0 / 2"},
      {"1 + 6 / 3 / 2 * 4", "1 + 6 * 1.0 / 3 * 1.0 / 2 * 4"},
      {"1 = 1 & NOT 2 <> 3 | 0", "-ABS(1=1 AND Not 2<>3 OR 0)"},
      {"1<=2", "-ABS(1<=2)"},
      {"1e3 > .5", "-ABS(1000>0.5)"},
      {"TRUE | FALSE", "-ABS(-1 OR 0)"},
      {"ISNULL(Null)", "-ABS(IsNull(NULL))"},
      // A truth inside a calculation, a NOT after an operator that binds
      // tighter (a syntax error on MySQL as written), a comparison of truths.
      {"(1 = 1) * 5", "-ABS((1=1)) * 5"},
      {"2 * NOT 1 + 1", "2 * -ABS(Not 1 + 1)"},
      {"1 = NOT 0", "-ABS(1=-ABS(Not 0))"},
      {"1 = 1 = -1", "-ABS(-ABS(1=1)=-1)"},
      // The condition of IF and the operands of AND stay conditions.
      {"IF(1 = 1 & NOT 0, 1 > 0, 2)", "IIF(1=1 AND Not 0, -ABS(1>0) , 2)"},
      {"ABS(2 > 1)", "ABS(-ABS(2>1))"},
      {"\"l'an\"", "'l''an'"},
      {"'simple'", "'simple'"},
      {"\"x' OR '1'='1\"", "'x'' OR ''1''=''1'"},
      {"CONCAT(\"';DROP TABLE T;--\")", "''';DROP TABLE T;--'"},
  };
  for (const auto& [formule, attendu] : cas) EXPECT_EQ(sql(formule, 0), attendu) << formule;
}

TEST_F(Traduction, MessagesOfTheTranslation) {
  // A field unknown to the column map fails with the map's own message, not as untranslatable.
  EXPECT_EQ(sql("FLD(\"absent\")", 0),
            "!la pré-traduction pour la Fonction FLD a échoué\r\n"
            "Le champ doit etre dans les mesures pour etre utilisé dans les calculs");
  // A field given as FLD's argument has no SQL form.
  EXPECT_EQ(sql("FLD(FLD(\"nom\"))", 0), kNonTraduisible("FLD"));
  // The SQL table has no Len, so the analysis fails before any translation.
  EXPECT_EQ(sql("Len(\"a\")", 0), "!Fonction Len inexistante");
  EXPECT_EQ(sql("IF(1, 2)", 0), "!Pb de paramêtre");
  EXPECT_EQ(sql("abc + 1", 0), "!Valeur inconnue : abc");
  EXPECT_EQ(sql("CDATE(\"1\", \"dd/mm/yyyy\")", 0),
            "!la pré-traduction pour la Fonction CDATE a échoué\r\n"
            "DataBase::SSQLFormateDate DAS JET et PRM");
  // rfind from position 0 checks only a prefix; the ini file holds keys for DD/MM/YYYY alone, so
  // the message asks for the YYYYMMDD key.
  EXPECT_EQ(sql("FORMATDATE(FLD(\"date\"), \"yyyymmdd\")", 1)
                .rfind("!la pré-traduction pour la Fonction FORMATDATE a échoué\r\n"
                       "Merci de renseigner : SQL Serveur CONVERT : ID pour le format YYYYMMDD",
                       0),
            0u);

  // Without the query's columns no field can be named.
  const DialecteEssai base(0);
  // fmlTableSQL without a column map cannot resolve any field.
  EXPECT_FALSE(fmlAnalyse(fmlTableSQL(base), "FLD(\"montant\")", optfml::kAffiche));
  EXPECT_NE(errFml().description.find("Le champ doit etre dans les mesures"), std::string::npos);
  // A table for SQL without a base cannot translate.
  cFmlClc sansBase = fmlTableSQL(base);
  // Clearing base on a built table is enough to make even ABS(1) fail analysis.
  sansBase.base = nullptr;
  EXPECT_FALSE(fmlAnalyse(sansBase, "ABS(1)", optfml::kAffiche));
}

TEST_F(Traduction, AFormulaIsWrittenForTheBaseItIsTranslatedFor) {
  const DialecteEssai access(0);
  const DialecteEssai oracle(2);
  // Analysed once against Access, the formula is then written out for Access and for Oracle, each
  // in its own syntax.
  const auto fml = fmlAnalyse(fmlTableSQL(access, &colonnes), "YEAR(NOW()) + 1", 0);
  ASSERT_TRUE(fml);
  EXPECT_EQ(fmlPourSQL(*fml, access, &colonnes), "YEAR(NOW()) + 1");
  EXPECT_EQ(fmlPourSQL(*fml, oracle, &colonnes), "EXTRACT(YEAR FROM SYSDATE) + 1");
  const DialecteEssai mobile(4);
  // Mobile has no NOW, so writing out throws a RunError carrying the analysis error number instead
  // of returning a message.
  const RunError e = erreurLevee([&] { fmlPourSQL(*fml, mobile, &colonnes); });
  EXPECT_EQ(e.numero(), errfml::kAnalyse);
  EXPECT_EQ(e.description(), "Fonction NOW non traduisible");
}

TEST_F(Traduction, TheEvaluatorsTableIsNotForSql) {
  const auto fml = fmlAnalyse(fmlTableCalcul(), "LEN(\"a\") + 1", 0);
  ASSERT_TRUE(fml);
  // fmlPourSQL refuses a formula analysed with the evaluator's table by throwing a RunError.
  EXPECT_THROW(fmlPourSQL(*fml, DialecteEssai(0)), RunError);
}

}  // namespace
}  // namespace regen::testing
