/*
 * Checks, as exact text, the statements and clauses that the selection query builder writes for
 * the Access, SQL Server, Oracle and MySQL dialects, and the errors it gives when it cannot write
 * them. The fixture writes a field dictionary and a link dictionary to a temporary folder, and
 * parametreRequeteur then reads them. dialecteDe supplies the fields' types for a dialect code, so
 * construitSQL, clauseWhere and clauseFrom run without a server. A build that fails returns an
 * empty text and sets errCourante, while the lower functions raise an error that erreurDe catches.
 * RequeteurSurBase runs queries, and selections loaded from .Sel files, on a real test base and
 * compares the rows they return.
 */
#include "sel/requeteur.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/bases_ouvertes.h"
#include "db/database.h"
#include "db/provider.h"
#include "db/recordset.h"
#include "db/ssql.h"
#include "platform/profil_ini.h"
#include "platform/texte.h"
#include "sel/dictionnaire.h"
#include "sel/selection.h"
#include "support/db_fixture.h"
#include "support/dialecte_essai.h"
#include "support/erreur_levee.h"
#include "support/erreurs.h"
#include "support/process.h"
#include "support/reglages.h"
#include "support/reglages_sauves.h"
#include "support/requeteur_cas.h"
#include "support/run_error.h"
#include "support/selection_ecriture.h"

namespace regen {
namespace {

using namespace cas_requeteur;

using testing::DossierTemp;

// One-letter names for the dialect codes that each case passes as its typ.
constexpr std::int32_t A = db::dialecte::kAccess, S = db::dialecte::kSqlServer,
                       O = db::dialecte::kOracle, M = db::dialecte::kMySql;

using regen::testing::erreurDe;

// Contacts (CTC) work in companies (SOC) which may belong to a group (GRP,
// table GROUPE, an outer link); actions (ACT) concern a contact, and
// optionally a prospect (PRS: the contacts of type P).
const std::vector<std::string> kChamps = {
    "CTC\tCTC\tID\tContact\tIdentifiant\t4",  "CTC\tCTC\tNOM\tContact\tNom\t4",
    "CTC\tCTC\tVILLE\tContact\tVille\t4",     "CTC\tCTC\tN\tContact\tNombre\t4",
    "CTC\tCTC\tACTIF\tContact\tActif\t4",     "CTC\tCTC\tNOTE\tContact\tNote\t4",
    "CTC\tCTC\tIDSOC\tContact\tSociété\t4",   "CTC\tCTC\tTYPE\tContact\tType\t4",
    "SOC\tSOC\tID\tSociété\tIdentifiant\t4",  "SOC\tSOC\tLIB\tSociété\tLibellé\t4",
    "SOC\tSOC\tIDGRP\tSociété\tGroupe\t4",    "GROUPE\tGRP\tID\tGroupe\tIdentifiant\t4",
    "GROUPE\tGRP\tLIB\tGroupe\tLibellé\t4",   "CTC\tPRS\tTYPE\tProspect\t=P\t0",
    "CTC\tPRS\tID\tProspect\tIdentifiant\t4", "CTC\tPRS\tNOM\tProspect\tNom\t4",
    "CTC\tPRS\tTYPE\tProspect\tType\t4",      "ACT\tACT\tID\tAction\tIdentifiant\t4",
    "ACT\tACT\tIDCTC\tAction\tContact\t4",    "ACT\tACT\tLIB\tAction\tLibellé\t4",
    "ISO\tISO\tID\tIsolée\tIdentifiant\t4",
};
// Each link names its two aliases, their fields and their tables, then a flag; -1 marks the outer
// links SOC to GRP and ACT to PRS. ISO has a field in kChamps but no link at all, which the join
// error tests use.
const std::vector<std::string> kLiens = {
    "CTC\tSOC\tIDSOC\tID\tCTC\tSOC\t0",
    "SOC\tGRP\tIDGRP\tID\tSOC\tGROUPE\t-1",
    "ACT\tCTC\tIDCTC\tID\tACT\tCTC\t0",
    "ACT\tPRS\tIDCTC\tID\tACT\tCTC\t-1",
};

// The tables as the base describes them.
testing::DialecteEssai dialecteDe(std::int32_t code) {
  // Types are given by table and field; ISO gets an empty identifier list, while identifiantSinon
  // gives ID for the other tables.
  testing::TablesEssai tables;
  tables.types = {
      {{"CTC", "ID"}, db::ado::adDouble},       {{"CTC", "NOM"}, db::ado::adVarWChar},
      {{"CTC", "VILLE"}, db::ado::adVarWChar},  {{"CTC", "N"}, db::ado::adInteger},
      {{"CTC", "ACTIF"}, db::ado::adBoolean},   {{"CTC", "NOTE"}, db::ado::adLongVarWChar},
      {{"CTC", "IDSOC"}, db::ado::adDouble},    {{"CTC", "TYPE"}, db::ado::adVarWChar},
      {{"SOC", "ID"}, db::ado::adDouble},       {{"SOC", "LIB"}, db::ado::adVarWChar},
      {{"SOC", "IDGRP"}, db::ado::adDouble},    {{"GROUPE", "ID"}, db::ado::adDouble},
      {{"GROUPE", "LIB"}, db::ado::adVarWChar}, {{"ACT", "ID"}, db::ado::adDouble},
      {{"ACT", "IDCTC"}, db::ado::adDouble},    {{"ACT", "LIB"}, db::ado::adVarWChar},
  };
  tables.identifiants = {{"ISO", {}}};
  tables.identifiantSinon = {"ID"};
  return testing::DialecteEssai(code, std::move(tables));
}

// The field number of a dictionary entry.
ColSelect expr(std::string expression) {
  // Field number 0 with the text as the column's expression, written into the SELECT as it stands,
  // e.g. "[CTC].*".
  return ColSelect{0, 0, std::move(expression), "", "", ""};
}
// A row holding a prepared condition text.
SelCond pret(std::string liaison, std::string connecteur, std::string texte) {
  // A row with field 0 whose text clauseWhere writes back verbatim, so the WHERE tests can use
  // letters as conditions and check only how the rows are joined.
  return SelCond{std::move(liaison), std::move(connecteur), 0, std::move(texte), -1, 0, "", ""};
}
// An asked condition left unanswered.
SelCond sansReponse(std::string connecteur, std::int16_t champ) {
  // The field and the connector are set and the value is left empty; the tests show that such a
  // row adds no condition, no connector and no join.
  return SelCond{"", std::move(connecteur), champ, "", 0, 0x402, "", ""};
}

// The statement of a query whose main alias is `principal`; the error's
// text when the build fails.
std::string sql(std::int32_t typ, const std::string& principal, Requete q,
                std::string_view motCle = "SELECT", std::int32_t options = 0) {
  // The main alias is registered on this copy of q before the build. A failed build yields "#"
  // followed by errCourante's text, so expected errors compare as strings, e.g. "#Impossible de
  // lier la table ISO".
  ajouteAlias(q.alias, principal);
  const std::string texte = construitSQL(dialecteDe(typ), motCle, q, options);
  return texte.empty() ? "#" + errCourante.description : texte;
}

class RequeteurTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // errCourante is reset so that a message left by an earlier test cannot satisfy an expectation
    // here.
    errReinitialise();
    videRequeteur();
    reglages().fichierIni = dossier / "ovan.ini";
    reglages().modeSilence = 4;
    reglages().dateCourte = "dd/MM/yyyy";
    // With "," as the decimal separator, "5,5" in a condition is written as 5.5.
    reglages().sepDecimal = ",";
    // Both dictionary files must exist before parametreRequeteur reads the folder; it is given no
    // base here.
    ecrit(dossier / "OVFLDS.Dct", kChamps);
    ecrit(dossier / "OVTBLS.Dct", kLiens);
    parametreRequeteur(dossier.chemin());
  }
  void TearDown() override { videRequeteur(); }

  static void ecrit(const std::string& chemin, const std::vector<std::string>& lignes) {
    std::string contenu;
    // Lines end in CRLF and the text is converted to cp1252, so the accented labels keep that code
    // page.
    for (const std::string& l : lignes) contenu += l + "\r\n";
    testing::ecritFichier(chemin, text::toCp1252(contenu));
  }

  DossierTemp dossier;

 private:
  testing::ReglagesSauves reglagesSauves_;
};

// One case for verifie: the dialect, the main alias, the query's parts, the keyword and options,
// and the expected statement, or "#" and the error when the build must fail.
struct CasRequete {
  std::string quoi;
  std::int32_t typ;
  std::string principal;
  std::vector<ColSelect> colonnes;
  std::vector<SelCond> conditions;
  std::vector<TriSelect> tris;
  std::string motCle;
  std::int32_t options;
  std::string attendu;
};

void verifie(const std::vector<CasRequete>& cas) {
  for (const CasRequete& c : cas) {
    Requete q;
    q.colonnes = c.colonnes;
    q.conditions = c.conditions;
    q.tris = c.tris;
    // Every case is named CLIENTS, the name the builder puts in front of selection errors.
    q.nomSelection = "CLIENTS";
    EXPECT_EQ(sql(c.typ, c.principal, q, c.motCle, c.options), c.attendu) << c.quoi;
  }
}

TEST_F(RequeteurTest, OneTableColumnsConditionsAndSort) {
  const std::int16_t nom = f("CTC", "NOM"), n = f("CTC", "N"), lib = f("GRP", "LIB");
  // A single condition is written bare, while two rows are wrapped in the builder's own " (...)",
  // hence the doubled space after WHERE. kTriSelectionne drops the sort on N because N is not
  // selected. The MySQL case keeps brackets in the column list but writes its condition in
  // backquotes.
  verifie({
      {"a table under an alias, sorted",
       A,
       "GRP",
       {col(lib)},
       {},
       {tri(lib)},
       "SELECT",
       0,
       "SELECT [GRP].[LIB] FROM [GROUPE] AS [GRP] ORDER BY [GRP].[LIB]"},
      {"descending, on a field not selected",
       A,
       "CTC",
       {col(nom)},
       {},
       {tri(n, "DESC"), tri(nom, "desc")},
       "SELECT",
       0,
       "SELECT [CTC].[NOM] FROM [CTC] ORDER BY [CTC].[N] DESC, [CTC].[NOM] DESC"},
      {"sorting on selected columns only",
       A,
       "CTC",
       {col(nom)},
       {},
       {tri(n), tri(nom)},
       "SELECT",
       optreq::kTriSelectionne,
       "SELECT [CTC].[NOM] FROM [CTC] ORDER BY [CTC].[NOM]"},
      {"one condition",
       A,
       "CTC",
       {col(nom)},
       {cond("", "", nom, 0, "O'Hara")},
       {},
       "SELECT",
       0,
       "SELECT [CTC].[NOM] FROM [CTC] WHERE [CTC].[NOM] = 'O''Hara'"},
      {"two conditions become one group",
       A,
       "CTC",
       {col(nom)},
       {cond("", "", nom, 8, "Du"), cond("", "Et", n, 4, "3")},
       {},
       "SELECT",
       0,
       "SELECT [CTC].[NOM] FROM [CTC] WHERE  ([CTC].[NOM] LIKE 'Du%' AND [CTC].[N] > 3)"},
      {"the rows of the whole table as the driver asks them",
       S,
       "CTC",
       {expr("[CTC].*")},
       {},
       {tri(f("CTC", "ID"))},
       "SELECT",
       0,
       "SELECT [CTC].* FROM [CTC] ORDER BY [CTC].[ID]"},
      {"MySQL comparisons in its own quotes",
       M,
       "CTC",
       {col(nom)},
       {cond("", "", n, 6, "1", "9")},
       {},
       "SELECT",
       0,
       "SELECT [CTC].[NOM] FROM [CTC] WHERE `CTC`.`N` >= 1 AND `CTC`.`N` <= 9"},
      {"a distinct query",
       S,
       "CTC",
       {col(nom)},
       {},
       {},
       "SELECT DISTINCT",
       0,
       "SELECT DISTINCT [CTC].[NOM] FROM [CTC]"},
  });
}

TEST_F(RequeteurTest, EveryOperatorFromASelectionRow) {
  const std::int16_t nom = f("CTC", "NOM"), n = f("CTC", "N");
  const struct {
    SelCond ligne;
    std::string condition;
  } cas[] = {
      {cond("", "", nom, 0, "Dupont;Durand", "", 0x4000000),
       "([CTC].[NOM] = 'Dupont' OR [CTC].[NOM] = 'Durand')"},
      {cond("", "", nom, 1, ""), "([CTC].[NOM] IS NOT NULL AND [CTC].[NOM] <> '')"},
      {cond("", "", n, 2, "5"), "[CTC].[N] < 5"},
      {cond("", "", n, 3, "5"), "[CTC].[N] <= 5"},
      {cond("", "", n, 4, "5"), "[CTC].[N] > 5"},
      {cond("", "", n, 5, "5,5"), "[CTC].[N] >= 5.5"},
      {cond("", "", n, 6, "1", "2"), "[CTC].[N] >= 1 AND [CTC].[N] <= 2"},
      {cond("", "", n, 7, "1", "2"), "([CTC].[N] < 1 OR [CTC].[N] > 2)"},
      {cond("", "", nom, 8, "a"), "[CTC].[NOM] LIKE 'a%'"},
      {cond("", "", nom, 9, "a"), "[CTC].[NOM] NOT LIKE 'a%'"},
      {cond("", "", nom, 10, "a"), "[CTC].[NOM] LIKE '%a%'"},
      {cond("", "", nom, 11, "a"), "[CTC].[NOM] NOT LIKE '%a%'"},
      // An asked condition answered with a value, and a fixed one left empty.
      {cond("", "", nom, 0, "x", "", 0x403), "[CTC].[NOM] = 'x'"},
      {cond("", "", nom, 0, "", "", 0x403), "([CTC].[NOM] IS NULL OR [CTC].[NOM] = '')"},
  };
  // Operator codes 0 to 11, each alone on Access, are equality, different (not empty when the
  // value is empty), <, <=, >, >=, between, outside, starts with, does not start with, contains
  // and does not contain. With the 0x4000000 flag, "Dupont;Durand" gives one equality per part
  // joined by OR. With 0x403, an empty value for operator 0 tests for a null or empty text.
  for (const auto& c : cas) {
    Requete q;
    q.colonnes = {col(nom)};
    q.conditions = {c.ligne};
    EXPECT_EQ(sql(A, "CTC", q), "SELECT [CTC].[NOM] FROM [CTC] WHERE " + c.condition)
        << c.ligne.operateur;
  }
}

// The WHERE text of rows of prepared conditions (A, B, C, D...).
std::string where(const std::vector<SelCond>& lignes) {
  // Access, with an empty Requete, so the text is that of the rows alone, without the group the
  // builder adds.
  const std::string texte = clauseWhere(dialecteDe(A), lignes, Requete{});
  return texte;
}

// "Et" and "Ou", in any case, become AND and OR, and each "(" is written " (". A connector can sit
// in the link text, as in "Ou (" or ") Et (". An unanswered row goes with its connector, or with
// the next row's when it comes first. A group with no condition passes no connector on, so A, "("
// Et, ")", Ou B gives "A OR B".
TEST_F(RequeteurTest, WhereClauseFollowsLinksAndConnectors) {
  const std::int16_t nom = f("CTC", "NOM");
  const struct {
    std::string quoi;
    std::vector<SelCond> lignes;
    std::string attendu;
  } cas[] = {
      {"one row", {pret("", "", "A")}, "A"},
      {"two rows", {pret("", "", "A"), pret("", "Ou", "B")}, "A OR B"},
      {"a bracket opened and closed by the rows",
       {pret("", "", "A"), pret("(", "Et", "B"), pret("", "Ou", "C"), pret(")", "Et", "D")},
       "A AND  (B OR C) AND D"},
      {"connectors in any case", {pret("", "", "A"), pret("", "ET", "B")}, "A AND B"},
      {"nested brackets",
       {pret("((", "", "A"), pret("", "Ou", "B"), pret(")", "Et", "C"), pret(")", "Ou", "D")},
       " ( (A OR B) AND C) OR D"},
      {"an unanswered row disappears with its connector",
       {pret("", "", "A"), sansReponse("Et", nom)},
       "A"},
      {"an unanswered first row takes the next connector with it",
       {sansReponse("", nom), pret("", "Et", "B")},
       "B"},
      {"an unanswered row passes its connector on",
       {pret("", "", "A"), sansReponse("Et", nom), pret("", "Ou", "C")},
       "A AND C"},
      {"an empty bracket",
       {pret("", "", "A"), SelCond{"(", "Et", nom, "", 0, 0x402, "", ""}, pret(")", "Et", "C")},
       "A AND C"},
      {"rows of parentheses only",
       {pret("", "", "A"), parenthese("Et ("), pret("", "", "B"), parenthese(")")},
       "A AND  (B)"},
      {"connectors written in the link text",
       {pret("", "", "A"), pret("Et", "", "B"), pret("", "Ou", "C"), pret("Et", "", "D")},
       "A AND  (B OR C) AND D"},
      {"a selection without conditions and both identifier ranges",
       {pret("", "", "R1"), pret("Ou (", "", "R2"), parenthese(")")},
       "R1 OR  (R2)"},
      {"a selection with conditions and both identifier ranges",
       {pret("((", "", "S1"), pret("", "Et", "S2"), pret(") Et (", "", "R1"),
        pret("Ou (", "", "R2"), parenthese(")"), parenthese(")")},
       " ( (S1 AND S2) AND  (R1 OR  (R2)))"},
      {"a selection with conditions and the lower range only",
       {pret("((", "", "S1"), pret("", "Et", "S2"), pret(") Et", "", "R2")},
       " ( (S1 AND S2) AND R2)"},
      {"a closing row of parentheses leaves the next row its connector",
       {pret("", "", "A"), pret("(", "Et", "B"), pret("", "Ou", "C"), parenthese(")"),
        pret("", "Ou", "D")},
       "A AND  (B OR C) OR D"},
      {"an opening row of parentheses joins its group by its connector",
       {pret("", "", "A"), SelCond{.liaison = "(", .connecteur = "Ou"}, pret("", "", "B"),
        pret("", "Et", "C"), parenthese(")"), pret("", "Et", "D")},
       "A OR  (B AND C) AND D"},
      {"a group that adds nothing passes no connector on",
       {pret("", "", "A"), SelCond{.liaison = "(", .connecteur = "Et"}, parenthese(")"),
        pret("", "Ou", "B")},
       "A OR B"},
      {"a group left empty by an unanswered row, then a group",
       {pret("", "", "A"), SelCond{.liaison = "(", .connecteur = "Ou"}, sansReponse("", nom),
        parenthese(")"), pret("(", "Et", "B")},
       "A AND  (B)"},
      {"closing rows one after the other",
       {pret("((", "", "A"), pret("", "Ou", "B"), parenthese(")"), pret("", "Et", "C"),
        parenthese(")"), pret("", "Ou", "D")},
       " ( (A OR B) AND C) OR D"},
  };
  for (const auto& c : cas) EXPECT_EQ(where(c.lignes), c.attendu) << c.quoi;
}

// where() raises these errors and numbers the rows from 1: an unknown connector such as "Sinon",
// two rows with no connector between them, a ")" with nothing open, and an empty group, which
// cannot stand as the join between the rows on its two sides.
TEST_F(RequeteurTest, WhereClauseErrors) {
  const struct {
    std::vector<SelCond> lignes;
    std::string message;
  } cas[] = {
      {{pret("", "", "A"), pret("", "Sinon", "B")}, "Paramêtre non compris Sinon ligne 2"},
      {{pret("", "", "A"), pret("", "", "B")}, "Pas de liaison entre les lignes 1 et 2"},
      {{pret("", "", "A"), pret("", "Et", "B"), pret("(", "", "C")},
       "Pas de liaison entre les lignes 2 et 3"},
      {{pret("", "", "A"), pret(")", "Et", "B")},
       "Parenthèse fermante sans parenthèse ouvrante ligne 2"},
      // An empty group between two conditions does not join them.
      {{pret("", "", "A"), SelCond{.liaison = "(", .connecteur = "Et"}, parenthese(")"),
        pret("", "", "B")},
       "Pas de liaison entre les lignes 3 et 4"},
      {{pret("", "", "A"), SelCond{.liaison = "(", .connecteur = "Et"}, parenthese(")"),
        pret("(", "", "B")},
       "Pas de liaison entre les lignes 3 et 4"},
  };
  for (const auto& c : cas) {
    // erreurDe runs the lambda and returns the raised error, or nothing when the call returns
    // normally.
    const auto e = erreurDe([&] { where(c.lignes); });
    ASSERT_TRUE(e) << c.message;
    EXPECT_EQ(e->numero(), errnum::kMessage);
    EXPECT_EQ(e->description(), c.message);
  }
}

TEST_F(RequeteurTest, NestingIsBounded) {
  // The builder reads the levels it may add around a selection's 64.
  const std::size_t lus = kProfondeurParenthesesMax + kNiveauxAjoutesMax;
  // Each level wraps the text in " (" and ")", so 2 levels would turn "A" into " ( (A))".
  // clauseWhere accepts lus levels on one row, while verifieLiaisons accepts exactly
  // kProfondeurParenthesesMax levels opened and closed and refuses one more.
  std::string attendu = "A";
  for (std::size_t i = 0; i < lus; ++i) attendu = " (" + attendu + ")";
  EXPECT_EQ(where({pret(std::string(lus, '('), "", "A")}), attendu);
  EXPECT_NO_THROW(verifieLiaisons({pret(std::string(kProfondeurParenthesesMax, '('), "", "A"),
                                   pret(std::string(kProfondeurParenthesesMax, ')'), "Et", "B")}));
  const auto propres = erreurDe(
      [&] { verifieLiaisons({pret(std::string(kProfondeurParenthesesMax + 1, '('), "", "A")}); });
  ASSERT_TRUE(propres);
  EXPECT_EQ(propres->description(), "Plus de 64 niveaux de parenthèses ligne 1");

  const struct {
    std::string quoi;
    std::vector<SelCond> lignes;
    std::string message;
  } cas[] = {
      {"one level too many on one row",
       {pret(std::string(lus + 1, '('), "", "A")},
       "Plus de 64 niveaux de parenthèses ligne 1"},
      {"a line of parentheses far beyond the stack",
       {pret(std::string(200000, '('), "", "A")},
       "Plus de 64 niveaux de parenthèses ligne 1"},
      {"levels opened over several rows",
       {pret(std::string(40, '('), "", "A"), pret(std::string(lus - 39, '('), "Et", "B")},
       "Plus de 64 niveaux de parenthèses ligne 2"},
  };
  // The message always says 64, whether a row has one level too many, 200000 levels, or 40 on row
  // 1 plus lus - 39 on row 2, which makes lus + 1 open by the time row 2 is read.
  for (const auto& c : cas) {
    const auto e = erreurDe([&] { where(c.lignes); });
    ASSERT_TRUE(e) << c.quoi;
    EXPECT_EQ(e->description(), c.message) << c.quoi;
  }

  // A selection's own 64 levels, which the builder wraps in one more.
  Requete q;
  q.conditions = {pret(std::string(kProfondeurParenthesesMax, '('), "", "A"),
                  pret(std::string(kProfondeurParenthesesMax, ')'), "Et", "B")};
  // Only the first character is checked: "S" means a statement was built, since a failed build
  // starts with "#".
  EXPECT_EQ(sql(A, "CTC", q).substr(0, 1), "S");
  // Through the builder, the message names the selection.

  q.conditions = {pret(std::string(100, '('), "", "A")};
  q.nomSelection = "CLIENTS";
  EXPECT_EQ(sql(A, "CTC", q), "#Sélection CLIENTS : Plus de 64 niveaux de parenthèses ligne 1");
  // The builder's own "(" takes one ")" of the rows; the second closes nothing.
  q.conditions = {pret("", "", "A"), pret("))", "Et", "B")};
  EXPECT_EQ(sql(A, "CTC", q),
            "#Sélection CLIENTS : Parenthèse fermante sans parenthèse ouvrante ligne 2");
}

TEST_F(RequeteurTest, ConditionThatCannotBeWrittenNamesTheSelectionAndTheField) {
  // Each failing row is row 2, behind a valid equality and joined by Et, so the message names the
  // selection, the row and the field's labels from the dictionary. A numeric field refuses "abc",
  // and also a second bound of "2 OR 1=1". Operator 8 refuses several values. Field -1 points at
  // column 1, whose formula FLD(9) * 2 cannot be translated.
  const std::int16_t nom = f("CTC", "NOM"), n = f("CTC", "N");
  const struct {
    SelCond ligne;
    std::string message;
  } cas[] = {
      {cond("", "", n, 0, "abc"),
       "Sélection CLIENTS ligne 2, champ Contact.Nombre : Valeur non numérique : abc"},
      {cond("", "", n, 6, "1", "2 OR 1=1"),
       "Sélection CLIENTS ligne 2, champ Contact.Nombre : Valeur non numérique : 2 OR 1=1"},
      {cond("", "", nom, 8, "a;b", "", 0x4000000),
       "Sélection CLIENTS ligne 2, champ Contact.Nom : le paramêtre multi valeur n'est pas "
       "accepté par l'opérateur commence par"},
      {cond("", "", -1, 0, "1"),
       "Sélection CLIENTS ligne 2, champ colonne n°1 : Champ calculé 1 : Formule <FLD(9) * 2> "
       "\r\nla pré-traduction pour la Fonction FLD a échoué\r\nLe champ doit etre dans les "
       "mesures pour etre utilisé dans les calculs"},
  };
  for (const auto& c : cas) {
    Requete q;
    q.colonnes = {col(nom)};
    q.colonnes[0].formule = "FLD(9) * 2";
    q.conditions = {cond("", "", nom, 0, "x"), c.ligne};
    q.conditions[1].connecteur = "Et";
    q.nomSelection = "CLIENTS";
    ajouteAlias(q.alias, "CTC");
    // The empty text signals the failure; errCourante then holds the number, the text and the
    // location construitSQL.
    EXPECT_EQ(construitSQL(dialecteDe(A), "SELECT", q, 0), "");
    EXPECT_EQ(errCourante.numero, errnum::kMessage);
    EXPECT_EQ(errCourante.description, c.message);
    EXPECT_EQ(errCourante.localisation, "construitSQL");
  }
}

TEST_F(RequeteurTest, JoinsOnANestingDialectAndOnOracle) {
  const std::int16_t nom = f("CTC", "NOM"), soc = f("SOC", "LIB"), grp = f("GRP", "LIB");
  // On Access, the joins already written are wrapped in parentheses before the next one, and the
  // outer link to GRP becomes a LEFT JOIN; from CTC, GRP is reached only through SOC.
  const std::string ctcSocGrp =
      " ([CTC] INNER JOIN [SOC] ON [CTC].[IDSOC] = [SOC].[ID])  LEFT JOIN [GROUPE] AS [GRP] ON "
      "[SOC].[IDGRP] = [GRP].[ID]";
  // A condition on GRP alone still joins SOC to reach it. A link followed from its second alias
  // writes its ON fields in that order. Oracle lists the tables with the alias after a space and
  // writes the links as WHERE conditions, with (+) on the optional side, then adds the selection's
  // conditions as one group.
  verifie({
      {"an inner join, then an outer one",
       A,
       "CTC",
       {col(nom), col(soc), col(grp)},
       {},
       {},
       "SELECT",
       0,
       "SELECT [CTC].[NOM], [SOC].[LIB], [GRP].[LIB] FROM " + ctcSocGrp},
      {"the aliases of conditions are linked through the aliases between them",
       A,
       "CTC",
       {col(nom)},
       {cond("", "", grp, 0, "G1")},
       {},
       "SELECT",
       0,
       "SELECT [CTC].[NOM] FROM " + ctcSocGrp + " WHERE [GRP].[LIB] = 'G1'"},
      {"an unanswered condition brings no join",
       A,
       "CTC",
       {col(nom)},
       {sansReponse("", grp)},
       {},
       "SELECT",
       0,
       "SELECT [CTC].[NOM] FROM [CTC]"},
      {"a link followed from its second alias",
       A,
       "SOC",
       {col(soc), col(nom)},
       {},
       {},
       "SELECT",
       0,
       "SELECT [SOC].[LIB], [CTC].[NOM] FROM [SOC] INNER JOIN [CTC] ON [SOC].[ID] = "
       "[CTC].[IDSOC]"},
      {"an outer link followed from its second alias leaves the new alias optional",
       A,
       "GRP",
       {col(grp), col(soc)},
       {},
       {},
       "SELECT",
       0,
       "SELECT [GRP].[LIB], [SOC].[LIB] FROM [GROUPE] AS [GRP] LEFT JOIN [SOC] ON [GRP].[ID] = "
       "[SOC].[IDGRP]"},
      {"MySQL names its link fields in its own quotes",
       M,
       "CTC",
       {col(soc)},
       {},
       {},
       "SELECT",
       0,
       "SELECT [SOC].[LIB] FROM [CTC] INNER JOIN [SOC] ON `CTC`.`IDSOC` = `SOC`.`ID`"},
      {"Oracle writes links as conditions, outer ones marked",
       O,
       "CTC",
       {col(nom), col(grp)},
       {},
       {},
       "SELECT",
       0,
       "SELECT [CTC].[NOM], [GRP].[LIB] FROM \"CTC\", \"SOC\", \"GROUPE\" \"GRP\" WHERE "
       "(\"CTC\".\"IDSOC\" = \"SOC\".\"ID\") AND (\"SOC\".\"IDGRP\" = \"GRP\".\"ID\"(+))"},
      {"join conditions and selection conditions",
       O,
       "CTC",
       {col(nom)},
       {cond("", "", soc, 0, "S1"), cond("", "Ou", soc, 0, "S2")},
       {},
       "SELECT",
       0,
       "SELECT [CTC].[NOM] FROM \"CTC\", \"SOC\" WHERE (\"CTC\".\"IDSOC\" = \"SOC\".\"ID\") "
       "AND ( (\"SOC\".\"LIB\" = 'S1' OR \"SOC\".\"LIB\" = 'S2'))"},
      {"links as conditions on a nesting dialect",
       A,
       "CTC",
       {col(nom), col(soc)},
       {},
       {},
       "SELECT",
       optreq::kSansJoin,
       "SELECT [CTC].[NOM], [SOC].[LIB] FROM [CTC], [SOC] WHERE ([CTC].[IDSOC] = [SOC].[ID])"},
  });
}

TEST_F(RequeteurTest, RestrictedAliases) {
  const std::int16_t act = f("ACT", "LIB"), prs = f("PRS", "NOM"), type = f("PRS", "TYPE");
  // PRS limits CTC to type P. As an optional alias it becomes a derived table filtered on TYPE.
  // When a condition tests TYPE, CTC is joined under the alias and the limit moves to WHERE, where
  // NULL is allowed for actions without a prospect. As the main alias, the limit is a WHERE
  // condition. Oracle marks both the link and the limit with (+).
  verifie({
      {"an optional restricted alias is a derived table",
       A,
       "ACT",
       {col(act), col(prs)},
       {},
       {},
       "SELECT",
       0,
       "SELECT [ACT].[LIB], [PRS].[NOM] FROM [ACT] LEFT JOIN ( SELECT * FROM [CTC] WHERE [TYPE] = "
       "'P') AS PRS ON [ACT].[IDCTC] = [PRS].[ID]"},
      {"unless a condition tests its field",
       A,
       "ACT",
       {col(act)},
       {cond("", "", type, 0, "P")},
       {},
       "SELECT",
       0,
       "SELECT [ACT].[LIB] FROM [ACT] LEFT JOIN [CTC] AS [PRS] ON [ACT].[IDCTC] = [PRS].[ID] "
       "WHERE (([PRS].[TYPE] = 'P' OR [PRS].[TYPE] IS NULL)) AND ([PRS].[TYPE] = 'P')"},
      {"a restricted main alias",
       A,
       "PRS",
       {col(prs)},
       {},
       {},
       "SELECT",
       0,
       "SELECT [PRS].[NOM] FROM [CTC] AS [PRS] WHERE ([PRS].[TYPE] = 'P')"},
      {"on Oracle the restriction of an optional alias is marked",
       O,
       "ACT",
       {col(prs)},
       {},
       {},
       "SELECT",
       0,
       "SELECT [PRS].[NOM] FROM \"ACT\", \"CTC\" \"PRS\" WHERE (\"ACT\".\"IDCTC\" = "
       "\"PRS\".\"ID\"(+)) AND (\"PRS\".\"TYPE\"(+) = 'P')"},
  });
}

TEST_F(RequeteurTest, AggregatesGroupsAndNestedQueries) {
  const std::int16_t ville = f("CTC", "VILLE"), n = f("CTC", "N"), actif = f("CTC", "ACTIF"),
                     id = f("CTC", "ID"), nom = f("CTC", "NOM"), note = f("CTC", "NOTE");
  // Columns marked kGroupe are grouped, and col(0, kCompte) counts rows. A grouped query with a
  // sort is nested under GROUPE with its columns named fld1, fld2 and so on, and a negative sort
  // number names a column by its position, so tri(-2) sorts on fld2. Counting a Boolean field adds
  // 1 for each true value, with IIF on Access and CASE on SQL Server. kSansGroupBy drops GROUP BY
  // unless a kMesure column is present; the other columns are then grouped.
  const std::string groupe =
      "SELECT [CTC].[VILLE] AS fld1, COUNT(*) AS fld2 FROM [CTC] GROUP BY [CTC].[VILLE]";
  // kConvNommee names each column by its label or by fldN; kConvTexte turns numbers into text and
  // nulls into ''; kConvValeur gives 0 for null. A sort by position repeats the expression on
  // Access and uses fld1 where columns are named, and tri(-2) past the single column is dropped.
  // On SQL Server, a distinct query with the long text NOTE runs DISTINCT on the other columns
  // under MAIN and reads NOTE again by ID; without ID it fails.
  verifie({
      {"grouped without sort",
       A,
       "CTC",
       {col(ville, genre::kGroupe), col(0, genre::kCompte)},
       {},
       {},
       "SELECT",
       0,
       "SELECT [CTC].[VILLE], COUNT(*) FROM [CTC] GROUP BY [CTC].[VILLE]"},
      {"grouped and sorted: nested, sorted by names",
       A,
       "CTC",
       {col(ville, genre::kGroupe), col(0, genre::kCompte)},
       {},
       {tri(ville), tri(-2, "DESC")},
       "SELECT",
       0,
       "SELECT * FROM (" + groupe + ") AS GROUPE ORDER BY fld1, fld2 DESC"},
      {"aggregates",
       A,
       "CTC",
       {col(ville, genre::kGroupe), col(n, genre::kSomme), col(n, genre::kMin), col(n, genre::kMax),
        col(n, genre::kCompte), col(actif, genre::kCompte)},
       {},
       {},
       "SELECT",
       0,
       "SELECT [CTC].[VILLE], SUM([CTC].[N]), MIN([CTC].[N]), MAX([CTC].[N]), COUNT([CTC].[N]), "
       "SUM(IIF([CTC].[ACTIF] , 1, 0)) FROM [CTC] GROUP BY [CTC].[VILLE]"},
      {"a Boolean count in the dialect's form",
       S,
       "CTC",
       {col(actif, genre::kCompte)},
       {},
       {},
       "SELECT",
       0,
       "SELECT SUM((CASE WHEN [CTC].[ACTIF] IS NULL OR [CTC].[ACTIF] = 0 THEN 0 ELSE 1 END)) "
       "FROM [CTC]"},
      {"no GROUP BY when asked",
       A,
       "CTC",
       {col(ville, genre::kGroupe), col(0, genre::kCompte)},
       {},
       {},
       "SELECT",
       optreq::kSansGroupBy,
       "SELECT [CTC].[VILLE], COUNT(*) FROM [CTC]"},
      {"unless a measure asks for the others to be grouped",
       A,
       "CTC",
       {col(ville), col(nom), col(n, genre::kSomme | genre::kMesure)},
       {},
       {},
       "SELECT",
       optreq::kSansGroupBy,
       "SELECT [CTC].[VILLE], [CTC].[NOM], SUM([CTC].[N]) FROM [CTC] GROUP BY "
       "[CTC].[VILLE],[CTC].[NOM]"},
      {"named columns",
       A,
       "CTC",
       {col(ville, 0, "Ville du contact"), col(n)},
       {},
       {},
       "SELECT",
       optreq::kConvNommee,
       "SELECT [CTC].[VILLE] AS [Ville du contact], [CTC].[N] AS fld2 FROM [CTC]"},
      {"columns converted to text",
       A,
       "CTC",
       {col(n), col(nom)},
       {},
       {},
       "SELECT",
       optreq::kConvTexte,
       "SELECT IIF(ISNULL([CTC].[N]) , '', CStr([CTC].[N])) AS fld1, IIF(ISNULL([CTC].[NOM]) , '', "
       "[CTC].[NOM]) AS fld2 FROM [CTC]"},
      {"columns without nulls",
       O,
       "CTC",
       {col(n)},
       {},
       {},
       "SELECT",
       optreq::kConvValeur,
       "SELECT NVL([CTC].[N] , 0) AS fld1 FROM [CTC]"},
      {"a column sorted by position: its expression on Access",
       A,
       "CTC",
       {col(n, genre::kSomme)},
       {},
       {tri(-1), tri(-2)},
       "SELECT",
       0,
       "SELECT SUM([CTC].[N]) FROM [CTC] ORDER BY SUM([CTC].[N])"},
      {"its name where the columns are named",
       S,
       "CTC",
       {col(n, genre::kSomme)},
       {},
       {tri(-1)},
       "SELECT",
       optreq::kConvNommee,
       "SELECT SUM([CTC].[N]) AS fld1 FROM [CTC] ORDER BY fld1"},
      {"long texts of a distinct query are read again by identifier",
       S,
       "CTC",
       {col(id), col(nom), col(note)},
       {},
       {tri(nom)},
       "SELECT DISTINCT",
       0,
       "SELECT [MAIN].[fld1] AS fld1, [MAIN].[fld2] AS fld2, (SELECT [CTC].[NOTE] FROM [CTC] WHERE "
       "[CTC].[ID] = [MAIN].[fld1]) AS fld3 FROM (SELECT DISTINCT [CTC].[ID] AS fld1, [CTC].[NOM] "
       "AS fld2 FROM [CTC]) AS MAIN ORDER BY fld2"},
      {"only on SQL Server",
       A,
       "CTC",
       {col(nom), col(note)},
       {},
       {},
       "SELECT DISTINCT",
       0,
       "SELECT DISTINCT [CTC].[NOM], [CTC].[NOTE] FROM [CTC]"},
      {"a long text whose row cannot be found again",
       S,
       "CTC",
       {col(nom), col(note)},
       {},
       {},
       "SELECT DISTINCT",
       0,
       "#on ne peux pas lier le champ Contact.Note pour un SELECT DISTINCT"},
  });
}

TEST_F(RequeteurTest, AliasesAndJoinsThatCannotBeBuilt) {
  const std::int16_t nom = f("CTC", "NOM");
  // Three statements that cannot be built: ISO has no link from CTC, col(0) without a count has no
  // expression, and col(-1) points at column 1 as a computed column that has no formula.
  verifie({
      {"an alias that no link reaches",
       A,
       "CTC",
       {col(nom), col(f("ISO", "ID"))},
       {},
       {},
       "SELECT",
       0,
       "#Impossible de lier la table ISO"},
      {"a column without anything to write",
       A,
       "CTC",
       {col(nom), col(0)},
       {},
       {},
       "SELECT",
       0,
       "#La colonne 2 n'a pas d'expression"},
      {"a computed column",
       A,
       "CTC",
       {col(-1)},
       {},
       {},
       "SELECT",
       0,
       "#Champ calculé 1 : la colonne 1 n'a pas de formule"},
  });

  std::vector<AliasRequete> alias;
  // An unknown alias raises a parametrage error in ajouteAlias and leaves the list empty;
  // construitSQL, given that alias in q.alias, returns "" with the same number.
  const auto inconnu = erreurDe([&] { ajouteAlias(alias, "XYZ"); });
  ASSERT_TRUE(inconnu);
  EXPECT_EQ(inconnu->numero(), errnum::kParametrage);
  EXPECT_EQ(inconnu->description(), "l'alias XYZ n'existe pas dans le requéteur");
  EXPECT_EQ(nbAlias(alias), 0);

  Requete q;
  q.alias = {AliasRequete{1, 0, 0, "XYZ", "T", false}};
  EXPECT_EQ(construitSQL(dialecteDe(A), "SELECT", q, 0), "");
  EXPECT_EQ(errCourante.numero, errnum::kParametrage);
}

TEST_F(RequeteurTest, AliasListAndTableReferences) {
  std::vector<AliasRequete> alias;
  // ajouteAlias returns the alias's index, and names match whatever their case or surrounding
  // spaces, so " CTC " finds entry 0 again. The first alias is the main one (principal -1, ordre
  // 100); the next gets principal 0 and takes its table GROUPE from the dictionary.
  EXPECT_EQ(ajouteAlias(alias, "CTC"), 0);
  EXPECT_EQ(ajouteAlias(alias, "grp"), 1);
  EXPECT_EQ(ajouteAlias(alias, " CTC "), 0);
  ASSERT_EQ(nbAlias(alias), 2);
  EXPECT_EQ(alias[0].principal, -1);
  EXPECT_EQ(alias[0].ordre, 100);
  EXPECT_EQ(alias[1].principal, 0);
  EXPECT_EQ(alias[1].source, "GROUPE");

  // refTable adds AS when the alias differs from its source and wraps a sub-query source (last
  // member true) in parentheses; a "]" is doubled inside brackets, so "T]" gives "[T]]]".
  EXPECT_EQ(refTable(alias[0]), "[CTC]");
  EXPECT_EQ(refTable(alias[1]), "[GROUPE] AS [grp]");
  EXPECT_EQ(refTable(AliasRequete{0, 0, 0, "Q", "SELECT 1", true}), "(SELECT 1) AS [Q]");
  EXPECT_EQ(refTable(AliasRequete{0, 0, 0, "A]", "T]", false}), "[T]]] AS [A]]]");

  // A sub-query standing for an alias of the dictionary.
  Requete q;
  // The main alias SOC reads a sub-query, and CTC is reached through the CTC-SOC link from its
  // second alias, so SOC's field comes first in the ON.
  q.alias = {AliasRequete{0, -1, 100, "SOC", "SELECT * FROM [SOC] WHERE [ID] > 1", true}};
  q.colonnes = {col(f("SOC", "LIB")), col(f("CTC", "NOM"))};
  EXPECT_EQ(construitSQL(dialecteDe(A), "SELECT", q, 0),
            "SELECT [SOC].[LIB], [CTC].[NOM] FROM (SELECT * FROM [SOC] WHERE [ID] > 1) AS [SOC] "
            "INNER JOIN [CTC] ON [SOC].[ID] = [CTC].[IDSOC]");

  // The same name for another table.
  q.alias = {AliasRequete{0, -1, 100, "SOC", "AUTRE", false}};
  // An alias of the dictionary given another table as its source is refused.
  EXPECT_EQ(construitSQL(dialecteDe(A), "SELECT", q, 0), "");
  EXPECT_EQ(errCourante.description, "L'alias SOC désigne la table AUTRE et non SOC");
}

TEST_F(RequeteurTest, JoinTree) {
  std::vector<Jointure> j;
  // ajouteJointure refuses a join when both aliases are already present, when they are the same
  // alias ignoring case ("E" and "e"), or when one is empty. When only its second alias is
  // present, the join is stored reversed, and its flags go from 1 to 5. deja reads false after the
  // first two calls and true after the reversed one.
  bool deja = true;
  EXPECT_TRUE(ajouteJointure("A", "x", "B", "y", j, deja, 1));
  EXPECT_FALSE(deja);
  EXPECT_TRUE(ajouteJointure("B", "z", "C", "w", j, deja, 8));
  EXPECT_FALSE(deja);
  // Given from its second alias: stored swapped.
  EXPECT_TRUE(ajouteJointure("D", "k", "C", "w2", j, deja, 1));
  EXPECT_TRUE(deja);
  // Both aliases present, or the same alias twice: refused.
  EXPECT_FALSE(ajouteJointure("A", "x", "D", "k", j, deja, 0));
  EXPECT_TRUE(deja);
  EXPECT_FALSE(ajouteJointure("E", "x", "e", "y", j, deja, 0));
  EXPECT_FALSE(ajouteJointure("", "x", "F", "y", j, deja, 0));
  ASSERT_EQ(j.size(), 3u);
  const struct {
    std::string a1, c1, a2, c2;
    std::int32_t flags;
  } attendues[] = {{"A", "x", "B", "y", 1}, {"B", "z", "C", "w", 8}, {"C", "w2", "D", "k", 5}};
  for (std::size_t i = 0; i < j.size(); ++i) {
    EXPECT_EQ(j[i].alias1, attendues[i].a1) << i;
    EXPECT_EQ(j[i].champ1, attendues[i].c1) << i;
    EXPECT_EQ(j[i].alias2, attendues[i].a2) << i;
    EXPECT_EQ(j[i].champ2, attendues[i].c2) << i;
    EXPECT_EQ(j[i].flags, attendues[i].flags) << i;
  }
}

TEST_F(RequeteurTest, JoinsAreOrderedFromTheMainAlias) {
  // The first name becomes the main alias, the one the ordering starts from.
  const auto alias = [](std::vector<std::string> noms) {
    std::vector<AliasRequete> liste;
    for (const std::string& n : noms) liste.push_back(AliasRequete{0, 0, 0, n, n, false});
    liste[0].principal = -1;
    return liste;
  };
  const struct {
    std::string quoi;
    std::vector<std::string> alias;
    std::vector<Jointure> jointures;
    std::string ordre;  // "a1>a2" per join, or the error
  } cas[] = {
      {"outward order",
       {"C", "A", "B"},
       {{"A", "x", "B", "y", 0}, {"C", "z", "A", "w", 0}},
       "C>A A>B"},
      {"an inner join turned round", {"B", "A"}, {{"A", "x", "B", "y", 0}}, "B>A"},
      {"an outer join cannot be turned",
       {"B", "A"},
       {{"A", "x", "B", "y", 1}},
       "Impossible d'interchanger une jointure externe"},
      {"an alias reached twice",
       {"A", "B", "C"},
       {{"A", "x", "B", "y", 0}, {"B", "x", "C", "y", 0}, {"A", "z", "C", "w", 0}},
       "Alias C déjà à droite"},
      {"an alias outside the query",
       {"A", "B"},
       {{"A", "x", "Z", "y", 0}},
       "Alias Z introuvable !!!"},
      {"aliases left apart",
       {"A", "B", "C", "D"},
       {{"A", "x", "B", "y", 0}, {"C", "x", "D", "y", 0}},
       "Les alias C, D sont sans jointures !"},
  };
  // ordonneJointures orders the joins outward from the main alias and turns an inner join round so
  // that its first alias is the one already reached: with B as the main alias, A-B becomes B>A. It
  // raises an error for an outer join that would need turning, an alias reached twice, a join to
  // an alias outside q.alias, and aliases that no join reaches.
  for (const auto& c : cas) {
    Requete q;
    q.alias = alias(c.alias);
    q.jointures = c.jointures;
    std::string ordre;
    // The error's text, or the joins in their final order, becomes the string compared.
    const auto e = erreurDe([&] { ordonneJointures(q); });
    if (e) {
      ordre = e->description();
    } else {
      for (const Jointure& j : q.jointures) {
        ordre += (ordre.empty() ? "" : " ") + j.alias1 + ">" + j.alias2;
      }
    }
    EXPECT_EQ(ordre, c.ordre) << c.quoi;
  }
}

TEST_F(RequeteurTest, FromTextOfJoinsAsGiven) {
  const auto requete = [](std::vector<Jointure> jointures) {
    Requete q;
    q.alias = {AliasRequete{0, -1, 100, "CTC", "CTC", false},
               AliasRequete{0, 0, 0, "SOC", "SOC", false}};
    q.jointures = std::move(jointures);
    return q;
  };
  std::string part1;
  Requete q = requete({{"CTC", "IDSOC", "SOC", "ID", 0}});
  // clauseFrom writes the joins in the order given, and part1 stays empty on Access. It reports
  // "Mauvais tri" when a join starts from an alias not yet reached, as SOC-GRP before CTC-SOC, or
  // ISO-GRP, which nothing reaches. SQL Server with kSansJoin cannot write an outer join.
  EXPECT_EQ(clauseFrom(dialecteDe(A), q, 0, part1),
            "[CTC] INNER JOIN [SOC] ON [CTC].[IDSOC] = [SOC].[ID]");
  EXPECT_EQ(part1, "");

  const struct {
    std::vector<Jointure> jointures;
    std::int32_t typ;
    std::string message;
  } cas[] = {
      {{}, A, "Pas de jointures"},
      {{{"SOC", "ID", "GRP", "ID", 0}, {"CTC", "IDSOC", "SOC", "ID", 1}}, A, "Mauvais tri"},
      {{{"SOC", "ID", "CTC", "IDSOC", 0}, {"CTC", "IDSOC", "SOC", "ID", 1}},
       A,
       "Alias SOC déjà à droite"},
      {{{"CTC", "IDSOC", "SOC", "ID", 0}, {"ISO", "ID", "GRP", "ID", 0}}, A, "Mauvais tri"},
      {{{"CTC", "IDSOC", "SOC", "ID", 1}},
       S,
       "SSQLJoin : la jointure externe de CTC vers SOC ne peut pas s'écrire sans JOIN"},
  };
  for (const auto& c : cas) {
    Requete r = requete(c.jointures);
    // GRP and ISO are added to every case's aliases, so the joins that name them refer to known
    // aliases.
    r.alias.push_back(AliasRequete{0, 0, 0, "GRP", "GROUPE", false});
    r.alias.push_back(AliasRequete{0, 0, 0, "ISO", "ISO", false});
    const auto e = erreurDe(
        [&] { clauseFrom(dialecteDe(c.typ), r, c.typ == S ? optreq::kSansJoin : 0, part1); });
    ASSERT_TRUE(e) << c.message;
    EXPECT_EQ(e->description(), c.message);
  }
}

TEST_F(RequeteurTest, LongLinkSearchIsBoundedByTheSetting) {
  const std::int16_t lib = f("GRP", "LIB"), act = f("ACT", "LIB");
  Requete q;
  q.colonnes = {col(act), col(lib)};
  // GRP is three links away from ACT: ACT-CTC, CTC-SOC and SOC-GRP. The key kCleLiaisonLongue
  // under Requéteur bounds the search. It is written as 10 when absent; 3 still reaches GROUPE and
  // 2 does not.
  const std::string attendu =
      "SELECT [ACT].[LIB], [GRP].[LIB] FROM  ( ([ACT] INNER JOIN [CTC] ON [ACT].[IDCTC] = "
      "[CTC].[ID])  INNER JOIN [SOC] ON [CTC].[IDSOC] = [SOC].[ID])  LEFT JOIN [GROUPE] AS [GRP] "
      "ON "
      "[SOC].[IDGRP] = [GRP].[ID]";
  // Written with its default when missing.
  EXPECT_EQ(sql(A, "ACT", q), attendu);
  EXPECT_EQ(profile::read(reglages().fichierIni, "Requéteur", kCleLiaisonLongue), "10");

  const struct {
    std::string reglage, attendu;
  } cas[] = {{"3", attendu}, {"2", "#Impossible de lier la table GROUPE"}};
  for (const auto& c : cas) {
    profile::write(reglages().fichierIni, "Requéteur", kCleLiaisonLongue, c.reglage);
    EXPECT_EQ(sql(A, "ACT", q), c.attendu) << c.reglage;
  }
}

// The statements run on a real base hold the rows the selection means.
class RequeteurSurBase : public RequeteurTest {
 protected:
  void SetUp() override {
    RequeteurTest::SetUp();
    // The tables are created and filled through a direct connection, which is closed before
    // ouvreDb opens the file through db; the rows are those of the MariaDB test, without SOC 12 to
    // 15.
    auto cnx = base.connecte();
    for (const char* instruction : {
             "CREATE TABLE CTC (ID DOUBLE PRIMARY KEY, NOM VARCHAR(30), VILLE VARCHAR(30), "
             "N INTEGER, ACTIF BIT, NOTE MEMO, IDSOC DOUBLE, TYPE VARCHAR(1))",
             "CREATE TABLE SOC (ID DOUBLE PRIMARY KEY, LIB VARCHAR(30), IDGRP DOUBLE)",
             "CREATE TABLE GROUPE (ID DOUBLE PRIMARY KEY, LIB VARCHAR(30))",
             "CREATE TABLE ACT (ID DOUBLE PRIMARY KEY, IDCTC DOUBLE, LIB VARCHAR(30))",
             "INSERT INTO GROUPE VALUES (100, 'G1')",
             "INSERT INTO SOC VALUES (10, 'Alpha', 100)",
             "INSERT INTO SOC VALUES (11, 'Beta', NULL)",
             "INSERT INTO CTC VALUES (1, 'Dupont', 'Paris', 5, -1, 'n1', 10, 'P')",
             "INSERT INTO CTC VALUES (2, 'O''Hara', 'Lyon', 7, 0, 'n2', 11, 'C')",
             "INSERT INTO CTC VALUES (3, 'Martin', 'Paris', NULL, -1, NULL, NULL, 'P')",
             "INSERT INTO CTC VALUES (4, NULL, 'Nice', 2, 0, 'n4', 10, NULL)",
             "INSERT INTO CTC VALUES (1500, 'Haut', 'Lyon', 1, 0, NULL, 11, 'C')",
             "INSERT INTO ACT VALUES (1000, 1, 'Appel')",
             "INSERT INTO ACT VALUES (1001, 2, 'Visite')",
             "INSERT INTO ACT VALUES (1002, 3, 'Courrier')",
             "INSERT INTO ACT VALUES (1003, 99, 'Perdu')",
         }) {
      cnx->execute(instruction);
    }
    cnx->ferme();
    ASSERT_TRUE(db::ouvreDb(db, base.fichier(), -1)) << errCourante.description;
    // The loader of selections reads the fields' types from the base.
    parametreRequeteur(dossier.chemin(), db);
  }
  void TearDown() override {
    // The folder callback is cleared and the base closed before the parent fixture empties the
    // builder.
    fixeRepSelModule({});
    db::fermeDb(db);
    RequeteurTest::TearDown();
  }

  // The rows of the statement, each as its values joined by "|".
  std::vector<std::string> lignes(const std::string& principal, Requete q,
                                  std::string_view motCle = "SELECT", std::int32_t options = 0) {
    return cas_requeteur::lignesRequete(*db, principal, std::move(q), motCle, options);
  }

  testing::BaseDeTest base;
  std::shared_ptr<db::DataBase> db;
};

using Lignes = std::vector<std::string>;

TEST_F(RequeteurSurBase, SelectionsReturnTheirRows) {
  // The rows each shared case expects, now read from the base.
  for (const CasSelection& c : casSelections()) {
    EXPECT_EQ(lignes(c.principal, c.requete()), c.attendu) << c.quoi;
  }
}

TEST_F(RequeteurSurBase, SavedSelectionFileReturnsItsRows) {
  testing::FichierSel fichier;
  fichier.libelle = "Clients";
  // The rows read VILLE = Paris, Ou ( NOM = O'Hara, ) Et N < 7.5, and the last row is asked and
  // unanswered. AND binds tighter than OR, so Paris gives 1 and 3, and O'Hara with N 7 gives 2.
  fichier.conditions = {
      {"", "", "CTC", "VILLE", "0", 0, "", "Paris", ""},
      {"(", "Ou", "CTC", "NOM", "0", 0, "", "O'Hara", ""},
      {")", "Et", "CTC", "N", "2", 0, "", "7.5", ""},
      // Asked and left unanswered: no condition, no connector.
      {"", "Et", "CTC", "NOM", "10", 0x402, "", "", ""},
  };
  testing::ecritSel(dossier / "CLIENTS.Sel", fichier);
  // The callback returns the temporary folder whatever the module number, so chargeSelection finds
  // CLIENTS.Sel there.
  fixeRepSelModule([&](std::int32_t) { return dossier.chemin(); });
  SelDef sel;
  ASSERT_TRUE(chargeSelection(1, "CLIENTS", sel, 0x1004)) << errCourante.description;

  Requete q;
  // nomSSQL gives the base's own form of CTC.*.
  q.colonnes = {expr(db->nomSSQL("CTC", "*"))};
  q.conditions = sel.conditions;
  q.tris = {tri(f("CTC", "ID"))};
  q.nomSelection = "CLIENTS";
  ajouteAlias(q.alias, "CTC");
  EXPECT_EQ(construitSQL(*db, "SELECT", q, 0),
            "SELECT [CTC].* FROM [CTC] WHERE  ([CTC].[VILLE] = 'Paris' OR  ([CTC].[NOM] = "
            "'O''Hara') AND [CTC].[N] < 7.5) ORDER BY [CTC].[ID]");
  q.alias.clear();
  Lignes ids;
  // Keeps ID, the first value of each row.
  for (const std::string& ligne : lignes("CTC", q)) ids.push_back(ligne.substr(0, ligne.find('|')));
  EXPECT_EQ(ids, (Lignes{"1", "2", "3"}));
}

// Rows that carry only a parenthesis, with the connectors the editor puts on
// them, written by hand.
TEST_F(RequeteurSurBase, ParenthesisRowsKeepTheirConnectors) {
  testing::LigneConditionSel ouvre = testing::parentheseSel("(");
  // The opening row carries Ou, which joins the whole group to the Nice row.
  ouvre.connecteur = "Ou";
  testing::FichierSel fichier;
  fichier.libelle = "Villes";
  fichier.conditions = {
      {"", "", "CTC", "VILLE", "0", 0, "", "Nice", ""},
      ouvre,
      {"", "", "CTC", "VILLE", "0", 0, "", "Lyon", ""},
      {"", "Et", "CTC", "N", "4", 0, "", "3", ""},
      testing::parentheseSel(")"),
      {"", "Ou", "CTC", "NOM", "0", 0, "", "Dupont", ""},
  };
  testing::ecritSel(dossier / "VILLES.Sel", fichier);
  fixeRepSelModule([&](std::int32_t) { return dossier.chemin(); });
  SelDef sel;
  ASSERT_TRUE(chargeSelection(1, "VILLES", sel, 0x1004)) << errCourante.description;

  // Traced: Nice gives 4; Lyon with N > 3 gives 2 (N 7) but not 1500 (N 1); Dupont gives 1.
  Requete q;
  q.colonnes = {col(f("CTC", "ID"))};
  q.conditions = sel.conditions;
  q.tris = {tri(f("CTC", "ID"))};
  q.nomSelection = "VILLES";
  // Nice, or Lyon with more than 3, or Dupont.
  EXPECT_EQ(lignes("CTC", q), (Lignes{"1", "2", "4"}));
}

}  // namespace
}  // namespace regen
