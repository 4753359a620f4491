/*
 * Evaluates whole formulas through the fixture's calcule() and compares the resulting text,
 * grouped by family of functions. An expected "#" followed by a number is an error result with
 * that number; AnErrorInAFunctionNamesTheFunction pairs "#5" with the description left in
 * errFml(). Some tests change shared process state (the journal, the registry, the opened volume,
 * the logged-in user), and each undoes it before returning so later tests see the fixture's state.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "db/bases_ouvertes.h"
#include "db/database.h"
#include "fml/fml.h"
#include "mvt/utilisateur.h"
#include "mvt/volume.h"
#include "outils_fml.h"
#include "support/db_fixture.h"
#include "support/fic_seq.h"
#include "support/installation.h"

namespace regen::testing {
namespace {

struct Cas {
  const char* formule;
  const char* attendu;
};

class Fonctions : public FmlTest {
 protected:
  // The row defaults to null, so row functions such as FLD fail unless a test passes a
  // LigneDeTest.
  void verifie(std::initializer_list<Cas> cas, const LigneFml* ligne = nullptr) {
    for (const Cas& c : cas) EXPECT_EQ(calcule(c.formule, ligne), c.attendu) << c.formule;
  }
};

// Text functions count and cut in characters, not bytes: LEN("été") is 3 and MID picks the second
// accented letter whole. Case changes also handle accented letters. A wrong parameter count gives
// #450, while a bad value (MID start 0, negative length, SPACE(-1), empty STRING pattern) gives
// #5.
TEST_F(Fonctions, Texts) {
  // Null inside CONCAT adds nothing, whereas TRIM, LEN and INSTR return null on a null input, as
  // ISNULL shows. INSTR is case-sensitive, and an empty pattern is found at the start position
  // unless that position is past the end. CHR maps codes above 127 through a single-byte code page
  // in which 128 is "€"; 256 is out of range.
  verifie({
      {"CONCAT(1, \"a\", 2.5, Null)", "1a2.5"},
      {"CONCAT()", ""},
      {"TRIM(\"  a b  \")", "a b"},
      {"RTRIM(\"  a \")", "  a"},
      {"LTRIM(\"  a \")", "a "},
      {"TRIM(Null)", ""},
      {"ISNULL(TRIM(Null))", "-1"},
      {"INTRIM(\" a \t b\r\n\", \"\", \"  c   d \")", "a b c d"},
      {"INTRIM()", ""},
      {"UCASE(\"été\")", "ÉTÉ"},
      {"LCASE(\"ÇA\")", "ça"},
      {"SPACE(3)", "   "},
      {"SPACE(0)", ""},
      {"SPACE(-1)", "#5"},
      {"SPACE(2000000)", "#14"},
      {"STRING(3, \"ab\")", "aaa"},
      {"STRING(2, 65)", "AA"},
      {"STRING(2, \"é\")", "éé"},
      {"STRING(2, \"\")", "#5"},
      {"STRING(-1, \"a\")", "#5"},
      {"LEN(\"été\")", "3"},
      {"LEN(123.5)", "5"},
      {"ISNULL(LEN(Null))", "-1"},
      {"MID(\"abcdef\", 2, 3)", "bcd"},
      {"MID(\"abcdef\", 4)", "def"},
      {"MID(\"abc\", 5)", ""},
      {"MID(\"éèà\", 2, 1)", "è"},
      {"MID(\"abc\", 0)", "#5"},
      {"MID(\"abc\", 1, -1)", "#5"},
      {"MID(\"abc\")", "#450"},
      {"MID(\"abc\", 1, 2, 3)", "#450"},
      {"INSTR(1, \"abcabc\", \"c\")", "3"},
      {"INSTR(4, \"abcabc\", \"c\")", "6"},
      {"INSTR(1, \"abc\", \"C\")", "0"},
      {"INSTR(2, \"abc\", \"\")", "2"},
      {"INSTR(5, \"abc\", \"\")", "0"},
      {"INSTR(2, \"éxé\", \"é\")", "3"},
      {"INSTR(0, \"abc\", \"a\")", "#5"},
      {"ISNULL(INSTR(1, Null, \"a\"))", "-1"},
      {"Format(1234.5, \"#,##0.00\")", "1 234,50"},
      {"CHR(65)", "A"},
      {"CHR(233)", "é"},
      {"CHR(128)", "€"},
      {"CHR(256)", "#5"},
  });
}

// Val reads the leading number, skipping spaces and stopping at the first character that cannot
// continue it. Only '.' is a decimal point there, so "1,5" gives 1. Val of Null fails with #94,
// whereas Str, CvDate and INT pass the null through.
TEST_F(Fonctions, Conversions) {
  // CInt rounds halves to even (2.5 gives 2, 3.5 gives 4, -2.5 gives -2), reads "1,6" with a comma
  // decimal, and fails with #6 past the 16-bit range. CSng keeps 7 significant digits and CCur 4
  // decimals. Str prefixes non-negative numbers with a space. IsEmpty is 0 in every case here,
  // Null included. Blank is true for blank text and Null but not for 0. IF refuses a text
  // condition where IIF accepts "Vrai".
  verifie({
      {"Val(\"12abc\")", "12"},
      {"Val(\" 1 2 3\")", "123"},
      {"Val(\"abc\")", "0"},
      {"Val(\"-3.5e2x\")", "-350"},
      {"Val(\"1,5\")", "1"},
      {"Val(\".5\")", "0.5"},
      {"Val(\"\")", "0"},
      {"Val(Null)", "#94"},
      {"CInt(2.5)", "2"},
      {"CInt(3.5)", "4"},
      {"CInt(-2.5)", "-2"},
      {"CInt(\"12\")", "12"},
      {"CInt(\"1,6\")", "2"},
      {"CInt(32767)", "32767"},
      {"CInt(32768)", "#6"},
      {"CInt(\"x\")", "#13"},
      {"CInt(\"\")", "#13"},
      {"CInt(Null)", "#94"},
      {"CLng(2147483647)", "2147483647"},
      {"CLng(2147483648)", "#6"},
      {"CLng(-2147483648.4)", "-2147483648"},
      {"CSng(0.1)", "0.1"},
      {"CSng(1/3)", "0.3333333"},
      {"CSng(1e39)", "#6"},
      {"CDbl(\"1,5\")", "1.5"},
      {"CDbl(\"1.5\")", "1.5"},
      {"CDbl(\"x\")", "#13"},
      {"CCur(1.23456)", "1.2346"},
      {"CCur(1e15)", "#6"},
      {"CStr(1.5)", "1.5"},
      {"CStr(CDate(\"2021-01-05\"))", "05/01/2021"},
      {"CStr(CDate(\"05/01/2021 10:30\"))", "05/01/2021 10:30:00"},
      {"CStr(Null)", "#94"},
      {"Str(5)", " 5"},
      {"Str(-5)", "-5"},
      {"Str(0.5)", " 0.5"},
      {"Str(\"x\")", "#13"},
      {"ISNULL(Str(Null))", "-1"},
      {"CDate(\"31/12/2020\")", "31/12/2020"},
      {"CDate(\"2020-12-31 23:59:59\")", "31/12/2020 23:59:59"},
      {"CDate(\"31/02/2020\")", "#13"},
      {"CDate(\"abc\")", "#13"},
      {"CDate(1)", "31/12/1899"},
      {"CDate(\"10:30\")", "10:30:00"},
      {"CDate(Null)", "#94"},
      {"CvDate(\"1/2/21\")", "01/02/2021"},
      {"CvDate(\"1.2.1999\")", "01/02/1999"},
      {"ISNULL(CvDate(Null))", "-1"},
      {"CBool(\"Vrai\")", "-1"},
      {"CBool(\"false\")", "0"},
      {"CBool(2)", "-1"},
      {"CBool(0)", "0"},
      {"CBool(\"x\")", "#13"},
      {"CBool(Null)", "#94"},
      {"FIX(-2.5)", "-2"},
      {"INT(-2.5)", "-3"},
      {"ABS(-2.5)", "2.5"},
      {"ABS(\"-3\")", "3"},
      {"FIX(\"x\")", "#13"},
      {"ISNULL(INT(Null))", "-1"},
      {"IsNumeric(\"1,5\")", "-1"},
      {"IsNumeric(3)", "-1"},
      {"IsNumeric(\"\")", "0"},
      {"IsNumeric(\"a\")", "0"},
      {"IsNumeric(Null)", "0"},
      {"IsNumeric(CDate(\"01/01/2020\"))", "0"},
      {"IsDate(\"31/12/2020\")", "-1"},
      {"IsDate(\"31/13/2020\")", "0"},
      {"IsDate(5)", "0"},
      {"IsDate(CDate(\"01/01/2020\"))", "-1"},
      {"ISNULL(Null)", "-1"},
      {"ISNULL(\"\")", "0"},
      {"IsEmpty(\"\")", "0"},
      {"IsEmpty(\" \")", "0"},
      {"IsEmpty(Null)", "0"},
      {"Blank(\"  \")", "-1"},
      {"Blank(Null)", "-1"},
      {"Blank(\"a\")", "0"},
      {"Blank(0)", "0"},
      {"IF(\"x\", 1, 2)", "#13"},
      {"IIF(0, \"a\", \"b\")", "b"},
      {"IIF(\"Vrai\", \"a\", \"b\")", "a"},
  });
}

// Each DateAdd case starts from a date given as text or as CDate. An empty or unknown interval, or
// a result out of range, gives #5, and a null date gives null. DateDiff counts the boundaries
// crossed, not whole units elapsed: from late one evening to early the next morning is 1 day, and
// from 10:59 to 11:01 is 1 hour but 2 minutes.
TEST_F(Fonctions, Dates) {
  // Adding a month clamps to the end of the shorter month. "y", "d" and "w" add days, with 2.5
  // taken as 2, and "ww" adds weeks. WeekDay counts Sunday as 1. NoSemaine and AnSemaine follow
  // ISO weeks, so early January can fall in week 53 of the previous year and late December in week
  // 1 of the next. DateSerial carries overflowing months and days, day 0 is the last of the
  // previous month, and the two-digit years 21 and 99 fall in different centuries.
  verifie({
      {"DateAdd(\"m\", 1, CDate(\"31/01/2021\"))", "28/02/2021"},
      {"DateAdd(\"yyyy\", -1, \"29/02/2020\")", "28/02/2019"},
      {"DateAdd(\"q\", 1, \"15/11/2020\")", "15/02/2021"},
      {"DateAdd(\"d\", 1, \"31/12/2020\")", "01/01/2021"},
      {"DateAdd(\"y\", -1, \"01/03/2020\")", "29/02/2020"},
      {"DateAdd(\"w\", 2.5, \"01/01/2021\")", "03/01/2021"},
      {"DateAdd(\"ww\", 2, \"01/01/2021\")", "15/01/2021"},
      {"DateAdd(\"h\", 25, \"31/12/2020\")", "01/01/2021 01:00:00"},
      {"DateAdd(\"n\", -1, \"01/01/2021\")", "31/12/2020 23:59:00"},
      {"DateAdd(\"s\", 30, \"01/01/2021 10:00\")", "01/01/2021 10:00:30"},
      {"DateAdd(\"\", 1, \"01/01/2021\")", "#5"},
      {"DateAdd(\"x\", 1, \"01/01/2021\")", "#5"},
      {"DateAdd(\"yyyy\", 10000, \"01/01/2021\")", "#5"},
      {"DateAdd(\"s\", 1e15, \"01/01/2021\")", "#5"},
      {"ISNULL(DateAdd(\"d\", 1, Null))", "-1"},
      {"DateDiff(\"d\", \"31/12/2020 23:00\", \"01/01/2021 01:00\")", "1"},
      {"DateDiff(\"d\", \"02/01/2021\", \"01/01/2021\")", "-1"},
      {"DateDiff(\"yyyy\", \"31/12/2020\", \"01/01/2021\")", "1"},
      {"DateDiff(\"q\", \"31/03/2021\", \"01/04/2021\")", "1"},
      {"DateDiff(\"m\", \"31/01/2021\", \"01/03/2021\")", "2"},
      {"DateDiff(\"w\", \"01/01/2021\", \"15/01/2021\")", "2"},
      {"DateDiff(\"ww\", \"02/01/2021\", \"03/01/2021\")", "1"},
      {"DateDiff(\"h\", \"01/01/2021 10:59\", \"01/01/2021 11:01\")", "1"},
      {"DateDiff(\"n\", \"01/01/2021 10:59\", \"01/01/2021 11:01\")", "2"},
      {"DateDiff(\"s\", \"01/01/2021 10:00:00\", \"01/01/2021 10:01:05\")", "65"},
      {"DateDiff(\"z\", \"01/01/2021\", \"01/01/2021\")", "#5"},
      {"Day(\"31/12/2020\")", "31"},
      {"Month(\"31/12/2020\")", "12"},
      {"Year(\"31/12/2020\")", "2020"},
      {"WeekDay(\"03/01/2021\")", "1"},
      {"WeekDay(\"04/01/2021\")", "2"},
      {"Year(\"abc\")", "#13"},
      {"Year(44197)", "2021"},
      {"NoSemaine(\"01/01/2021\")", "53"},
      {"AnSemaine(\"01/01/2021\")", "2020"},
      {"NoSemaine(\"04/01/2021\")", "1"},
      {"NoSemaine(\"31/12/2019\")", "1"},
      {"AnSemaine(\"31/12/2019\")", "2020"},
      {"NoSemaine(\"10/01/2021\")", "1"},
      {"Hour(\"01/01/2021 13:45\")", "13"},
      {"Hour(\"01/01/2021 13:45\", \"hh:nn\")", "13:45"},
      {"Hour(1, 2, 3)", "#450"},
      {"DateSerial(2021, 13, 1)", "01/01/2022"},
      {"DateSerial(21, 2, 29)", "01/03/2021"},
      {"DateSerial(2021, 3, 0)", "28/02/2021"},
      {"DateSerial(99, 1, 1)", "01/01/1999"},
      {"DateSerial(10000, 1, 1)", "#5"},
      {"DateSerial(Null, 1, 1)", "#94"},
  });
}

TEST_F(Fonctions, TheClockFunctionsReadTheClock) {
  const db::PartiesDate avant = db::partiesDe(db::maintenant());
  // The clock can roll over between the reads, so each result is accepted if it matches the parts
  // taken just before or just after. Hour() without argument reads the current time.
  const std::string annee = calcule("Year(Now())");
  const std::string heure = calcule("Hour()");
  const db::PartiesDate apres = db::partiesDe(db::maintenant());
  EXPECT_TRUE(annee == std::to_string(avant.annee) || annee == std::to_string(apres.annee));
  EXPECT_TRUE(heure == std::to_string(avant.heure) || heure == std::to_string(apres.heure));
}

TEST_F(Fonctions, RowFields) {
  LigneDeTest ligne;
  // champs is the current row and precedents the previous one. "nom" is absent from the previous
  // row on purpose.
  ligne.champs = {{"montant", db::Valeur(12.5)},
                  {"code", db::Valeur("42")},
                  {"nom", db::Valeur("Dupont")},
                  {"vide", db::Valeur()},
                  {"date", db::Valeur(db::dateDe(2021, 1, 5))}};
  ligne.precedents = {{"montant", db::Valeur(10.0)}, {"vide", db::Valeur()}};
  // FLD keeps the field's type, and text joins arithmetic as a number ("42" + 1 gives 43). FLDN
  // turns null into 0 and fails on non-numeric text, while FLDT turns null into empty text rather
  // than null. An unknown field gives #61701. SAFEVALOFPREV reads the previous row and gives 0 for
  // a null, a text or a missing field.
  verifie(
      {
          {"FLD(\"montant\") * 2", "25"},
          {"FLD(\"code\") + 1", "43"},
          {"FLDN(\"code\")", "42"},
          {"FLDN(\"vide\")", "0"},
          {"FLDN(\"nom\")", "#13"},
          {"FLDT(\"montant\")", "12.5"},
          {"FLDT(\"vide\")", ""},
          {"ISNULL(FLD(\"vide\"))", "-1"},
          {"ISNULL(FLDT(\"vide\"))", "0"},
          {"Year(FLD(\"date\"))", "2021"},
          {"fld(\"absent\")", "#61701"},
          {"SAFEVALOFPREV(\"montant\")", "10"},
          {"SAFEVALOFPREV(\"vide\")", "0"},
          {"SAFEVALOFPREV(\"nom\")", "0"},
      },
      &ligne);
  // Without a row FLD fails with the same number as an unknown field.
  EXPECT_EQ(calcule("FLD(\"montant\")"), "#61701");
}

TEST_F(Fonctions, FilesAndJournal) {
  verifie({
      {"REPEtFIC(\"/data\", \"a.txt\")", "/data/a.txt"},
      {"REPEtFIC(\"/data/\", \"a.txt\")", "/data/a.txt"},
      {"REPEtFIC(\"\", \"a.txt\")", "a.txt"},
      {"jrnindent()", "0"},
  });
  // The global journal is swapped for a fresh writer with two commenceP levels, so jrnindent
  // reports 2. It is then moved back so the fixture's journal, at depth 0, is restored.
  std::unique_ptr<cFicSeqW> garde = std::move(journal);
  journal = std::make_unique<cFicSeqW>();
  journal->commenceP("");
  journal->commenceP("");
  EXPECT_EQ(calcule("jrnindent()"), "2");
  journal = std::move(garde);
}

TEST_F(Fonctions, TheOpenedVolumeAndItsUser) {
  OptionsInstallation options;
  options.volume = "PARIS";
  options.idVlm = 12;
  options.utilisateurs = {{7, "MARTIN", "Trèfle", {12}, 3}};
  const Installation inst(options);
  inst.appliqueReglages();
  // Before anything is opened, the volume functions return empty values and NOMBDD fails with #9.
  verifie({{"Vlm()", ""}, {"IdVlm()", "0"}, {"NOMBDD(0)", "#9"}});
  // The order matters: the registry file is opened first, then the user logs in, then the volume
  // opens. They are closed in the reverse order at the end.
  ASSERT_TRUE(vlmOuvreRegistreIni(inst.fichierIni(), "OVAN-CONTACT", "", ""));
  ASSERT_TRUE(utlLogin("MARTIN", "Trèfle"));
  ASSERT_TRUE(vlmOuvre("PARIS")) << errCourante.description;
  const std::string principale = etatVolume().bases[0]->nomSeul();
  EXPECT_FALSE(principale.empty());
  // NOMBDD indexes etatVolume().bases, so 6 and -1 fail. The name itself is known only after
  // opening, hence the separate comparison with the first base below.
  verifie({
      {"Vlm()", "PARIS"},
      {"IdVlm()", "12"},
      {"NOMBDD(0) = NOMBDD(0)", "-1"},
      {"NOMBDD(6)", "#9"},
      {"NOMBDD(-1)", "#9"},
      {"Utl()", "MARTIN"},
      {"UtlId()", "7"},
      {"UtlNiv()", "3"},
      {"UtlPwd()", "Trèfle"},
  });
  EXPECT_EQ(calcule("NOMBDD(0)"), principale);
  vlmFerme();
  vlmFermeRegistre();
  utlOublie();
}

TEST_F(Fonctions, FunctionsOfTheOtherApplicationsAreOnlyAccepted) {
  // These names exist in the table, so the analysis accepts them and the parameter counts pass,
  // but evaluating any of them gives #110.
  verifie({
      {"strGarde(\"a\", \"b\")", "#110"},
      {"Pfl()", "#110"},
      {"frmEtat(1)", "#110"},
      {"RUB(1, 2, 3)", "#110"},
      {"RUBO(1, 2, 3)", "#110"},
      {"RUBFORID(1, 2, 3, 4, 5)", "#110"},
      {"RUBFORIDO(1, 2, 3, 4, 5)", "#110"},
  });
  // errFml() keeps the description of the last failing call, which names the function.
  EXPECT_EQ(errFml().description, "Fml::CalculeFnc(RUBFORIDO) : pas implémenté");
}

TEST_F(Fonctions, AnErrorInAFunctionNamesTheFunction) {
  EXPECT_EQ(calcule("DateAdd(\"\", 1, \"01/01/2021\")"), "#5");
  // Errors raised inside a function are prefixed with "Fml::CalculeFnc(" and the function name.
  EXPECT_EQ(errFml().description, "Fml::CalculeFnc(DateAdd) : 1er paramètre à blanc");
  // Called directly with an unknown name, CalculeFnc returns a kErreur element carrying the
  // description rather than raising.
  const cFmlElt v = CalculeFnc("Inconnue", {});
  EXPECT_EQ(v.type(), TypeElt::kErreur);
  EXPECT_EQ(v.descriptionErreur(), "Fml::CalculeFnc(Inconnue) : Fonction Inconnue inexistante");
}

TEST_F(Fonctions, TheCurrentUser) {
  BaseDeTest base;
  std::shared_ptr<db::DataBase> registre;
  // A throw-away base stands in as the registry, holding only the Utl and VlmUtl tables that the
  // user functions read.
  ASSERT_TRUE(db::ouvreDb(registre, base.fichier(), -1)) << errCourante.description;
  for (const char* sql :
       {"CREATE TABLE Utl (IdUtl DOUBLE, Nom VARCHAR(20), MotPasse VARCHAR(20))",
        "CREATE TABLE VlmUtl (IdUtl DOUBLE, IdVlm DOUBLE, Niveau SMALLINT)",
        "INSERT INTO Utl VALUES (7, 'Dupont', 'Secret')", "INSERT INTO VlmUtl VALUES (7, 10, 5)"}) {
    registre->ExecuteSQL(sql, 15);
  }
  // Forgetting any earlier session first keeps the login below from inheriting another user.
  utlOublie();
  utlBaseRegistre(registre);
  ASSERT_TRUE(utlLogin("Dupont", "Secret"));
  // The level comes from the VlmUtl row for this user and volume, hence UtlNiv() gives 5.
  utlDroitsVolume(7, 10);
  verifie({
      {"Utl()", "Dupont"},
      {"UtlId()", "7"},
      {"UtlNiv()", "5"},
      {"UtlPwd()", "Secret"},
  });
  // After the registry is detached and the user forgotten, the user functions fall back to empty
  // text and 0.
  utlBaseRegistre(nullptr);
  utlOublie();
  db::fermeDb(registre);
  verifie({{"Utl()", ""}, {"UtlId()", "0"}});
}

}  // namespace
}  // namespace regen::testing
