/*
 * Checks how the formulas of computed columns become SQL through construitSQL and sqlChampCalcule
 * in each dialect, and that the statements return the right rows on a real base. The fixture loads
 * a dictionary of two aliases, CTC and SOC, linked through CTC.IDSOC, and sets a short date and a
 * comma decimal separator. dialecteDe gives column types as a base would describe them. The small
 * builders make columns, conditions and sorts. sql returns either the statement or # followed by
 * the error text, so failed builds compare like statements.
 */
#include "sel/requeteur_formule.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "db/bases_ouvertes.h"
#include "db/database.h"
#include "db/provider.h"
#include "db/recordset.h"
#include "db/ssql.h"
#include "fml/fml.h"
#include "platform/texte.h"
#include "sel/dictionnaire.h"
#include "sel/requeteur.h"
#include "support/db_fixture.h"
#include "support/dialecte_essai.h"
#include "support/erreurs.h"
#include "support/process.h"
#include "support/reglages.h"
#include "support/reglages_sauves.h"
#include "support/requeteur_cas.h"
#include "support/run_error.h"

namespace regen {
namespace {

using testing::DossierTemp;

// Short names for the db::dialecte codes passed to dialecteDe.
constexpr std::int32_t A = db::dialecte::kAccess, S = db::dialecte::kSqlServer,
                       O = db::dialecte::kOracle, M = db::dialecte::kMySql,
                       W = db::dialecte::kMobile;

// Contacts (CTC) of companies (SOC).
const std::vector<std::string> kChamps = {
    "CTC\tCTC\tID\tContact\tIdentifiant\t4", "CTC\tCTC\tNOM\tContact\tNom\t4",
    "CTC\tCTC\tVILLE\tContact\tVille\t4",    "CTC\tCTC\tN\tContact\tNombre\t4",
    "CTC\tCTC\tIDSOC\tContact\tSociété\t4",  "SOC\tSOC\tID\tSociété\tIdentifiant\t4",
    "SOC\tSOC\tLIB\tSociété\tLibellé\t4",
};
// The single link joins CTC.IDSOC to SOC.ID and produces the INNER JOIN seen in the expected
// statements.
const std::vector<std::string> kLiens = {"CTC\tSOC\tIDSOC\tID\tCTC\tSOC\t0"};

// The tables as the base describes them.
testing::DialecteEssai dialecteDe(std::int32_t code) {
  testing::TablesEssai tables;
  tables.types = {
      {{"CTC", "ID"}, db::ado::adDouble},      {{"CTC", "NOM"}, db::ado::adVarWChar},
      {{"CTC", "VILLE"}, db::ado::adVarWChar}, {{"CTC", "N"}, db::ado::adInteger},
      {{"CTC", "IDSOC"}, db::ado::adDouble},   {{"SOC", "ID"}, db::ado::adDouble},
      {{"SOC", "LIB"}, db::ado::adVarWChar},
  };
  return testing::DialecteEssai(code, std::move(tables));
}

std::int16_t f(std::string_view alias, std::string_view nom) {
  // Looks the field up with any flags and narrows the entry number to the 16-bit field number the
  // query structures take.
  return static_cast<std::int16_t>(trouveChampRequeteur(alias, nom, 0));
}

// genre takes values such as genre::kGroupe or genre::kSomme. nomCol is the result name, by which
// formulas can also reach the column.
ColSelect col(std::int16_t champ, std::int32_t genre = 0, std::string nomCol = "") {
  return ColSelect{champ, genre, "", std::move(nomCol), "", ""};
}
// Computed column N, whose field is -N.
ColSelect calcul(int n, std::string formule, std::int32_t genre = 0, std::string nomCol = "") {
  return ColSelect{
      static_cast<std::int16_t>(-n), genre, "", std::move(nomCol), "", std::move(formule)};
}
SelCond cond(std::string connecteur, std::int16_t champ, std::int32_t op, std::string v1,
             std::string v2 = "") {
  // The expected statements show op 0 giving =, 4 giving >, 10 giving LIKE '%v1%' and 6 keeping
  // the values from v1 to v2 inclusive. The connector Et becomes AND.
  return SelCond{"", std::move(connecteur), champ, "", op, 0, std::move(v1), std::move(v2)};
}
TriSelect tri(std::int16_t champ, std::string sens = "") {
  return TriSelect{champ, std::move(sens)};
}

class RequeteurFormuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    errReinitialise();
    errVide(errFml());
    videRequeteur();
    reglages().fichierIni = dossier / "ovan.ini";
    reglages().modeSilence = 4;
    reglages().dateCourte = "dd/MM/yyyy";
    reglages().sepDecimal = ",";
    ecrit(dossier / "OVFLDS.Dct", kChamps);
    ecrit(dossier / "OVTBLS.Dct", kLiens);
    parametreRequeteur(dossier.chemin());
  }
  void TearDown() override {
    videRequeteur();
    errReinitialise();
    errVide(errFml());
  }

  static void ecrit(const std::string& chemin, const std::vector<std::string>& lignes) {
    std::string contenu;
    for (const std::string& l : lignes) contenu += l + "\r\n";
    testing::ecritFichier(chemin, text::toCp1252(contenu));
  }

  // The statement of the query over the main alias CTC, or "#" and the
  // error's text when the build fails.
  static std::string sql(const db::SsqlDialecte& base, Requete q, std::int32_t options = 0) {
    ajouteAlias(q.alias, "CTC");
    const std::string texte = construitSQL(base, "SELECT", q, options);
    // An empty text means the build failed, and the reason is then in errCourante.
    return texte.empty() ? "#" + errCourante.description : texte;
  }

  DossierTemp dossier;

 private:
  testing::ReglagesSauves reglagesSauves_;
};

// The query of the golden texts: a name, a number, an amount computed from
// the number, a label joining the name and the company, sorted on the amount.
Requete requeteCalculee() {
  Requete q;
  q.colonnes = {col(f("CTC", "NOM")), col(f("CTC", "N"), 0, "quantite"),
                calcul(3, "FLDN(\"quantite\") * 2 + 1", 0, "montant"),
                calcul(4, "CONCAT(FLD(\"NOM\"), \" - \", FLDT(\"SOC.LIB\"))"),
                col(f("SOC", "LIB"))};
  // The condition and the sort refer to computed columns 3 and 4 by -3 and -4, so their formulas
  // are written out again in WHERE and ORDER BY.
  q.conditions = {cond("", -3, 4, "10"), cond("Et", -4, 10, "Alpha")};
  q.tris = {tri(-3, "DESC")};
  return q;
}

// FLDN turns a null number into 0 and FLDT a null text into '', through IIF(ISNULL) for Access,
// ISNULL for SQL Server, IFNULL for MySQL and NVL for Oracle. CONCAT becomes &, +, CONCAT() or ||.
// Access and Oracle leave the FLD of NOM bare, while SQL Server and MySQL wrap it as well. Oracle
// moves the join into WHERE with double-quoted names, and MySQL writes its ON clause with
// backticks.
TEST_F(RequeteurFormuleTest, ComputedColumnsAndConditionsInEachDialect) {
  const struct {
    std::int32_t typ;
    std::string attendu;
  } cas[] = {
      {A,
       "SELECT [CTC].[NOM], [CTC].[N], (IIF(ISNULL([CTC].[N]) , 0, [CTC].[N]) * 2 + 1), "
       "([CTC].[NOM] & ' - ' & IIF(ISNULL([SOC].[LIB]) , '', [SOC].[LIB])), [SOC].[LIB] "
       "FROM [CTC] INNER JOIN [SOC] ON [CTC].[IDSOC] = [SOC].[ID] "
       "WHERE  ((IIF(ISNULL([CTC].[N]) , 0, [CTC].[N]) * 2 + 1) > 10 AND "
       "([CTC].[NOM] & ' - ' & IIF(ISNULL([SOC].[LIB]) , '', [SOC].[LIB])) LIKE '%Alpha%') "
       "ORDER BY (IIF(ISNULL([CTC].[N]) , 0, [CTC].[N]) * 2 + 1) DESC"},
      {S,
       "SELECT [CTC].[NOM], [CTC].[N], (ISNULL([CTC].[N] , 0) * 2 + 1), "
       "(ISNULL([CTC].[NOM] , '') + ' - ' + ISNULL([SOC].[LIB] , '')), [SOC].[LIB] "
       "FROM [CTC] INNER JOIN [SOC] ON [CTC].[IDSOC] = [SOC].[ID] "
       "WHERE  ((ISNULL([CTC].[N] , 0) * 2 + 1) > 10 AND "
       "(ISNULL([CTC].[NOM] , '') + ' - ' + ISNULL([SOC].[LIB] , '')) LIKE '%Alpha%') "
       "ORDER BY (ISNULL([CTC].[N] , 0) * 2 + 1) DESC"},
      {M,
       "SELECT [CTC].[NOM], [CTC].[N], (IFNULL([CTC].[N] , 0) * 2 + 1), "
       "(CONCAT(IFNULL([CTC].[NOM] , ''),' - ',IFNULL([SOC].[LIB] , ''))), [SOC].[LIB] "
       "FROM [CTC] INNER JOIN [SOC] ON `CTC`.`IDSOC` = `SOC`.`ID` "
       "WHERE  ((IFNULL([CTC].[N] , 0) * 2 + 1) > 10 AND "
       "(CONCAT(IFNULL([CTC].[NOM] , ''),' - ',IFNULL([SOC].[LIB] , ''))) LIKE '%Alpha%') "
       "ORDER BY (IFNULL([CTC].[N] , 0) * 2 + 1) DESC"},
      {O,
       "SELECT [CTC].[NOM], [CTC].[N], (NVL([CTC].[N] , 0) * 2 + 1), "
       "([CTC].[NOM] || ' - ' || NVL([SOC].[LIB] , '')), [SOC].[LIB] "
       "FROM \"CTC\", \"SOC\" WHERE (\"CTC\".\"IDSOC\" = \"SOC\".\"ID\") AND ( "
       "((NVL([CTC].[N] , 0) * 2 + 1) > 10 AND "
       "([CTC].[NOM] || ' - ' || NVL([SOC].[LIB] , '')) LIKE '%Alpha%')) "
       "ORDER BY (NVL([CTC].[N] , 0) * 2 + 1) DESC"},
  };
  for (const auto& c : cas) {
    EXPECT_EQ(sql(dialecteDe(c.typ), requeteCalculee()), c.attendu) << "dialect " << c.typ;
  }
}

TEST_F(RequeteurFormuleTest, FieldsNameTheMeasuresOfTheQuery) {
  const std::string dehors =
      "#Champ calculé 4 : Formule <...> \r\nla pré-traduction pour la Fonction FLD a échoué\r\n"
      "Le champ doit etre dans les mesures pour etre utilisé dans les calculs";
  Requete q;
  q.colonnes = {
      col(f("CTC", "NOM")), col(f("CTC", "N"), 0, "quantite"),      col(f("SOC", "LIB")),
      calcul(4, ""),        ColSelect{0, 0, "[CTC].*", "", "", ""}, col(f("CTC", "ID"), 0, "LIB")};
  // FLD accepts a column number, those digits as text, fldN, a result name, a field name or
  // alias.field, trimmed and in any case. A result name outranks a field name, so LIB finds column
  // 6, whose field is ID. Every name that fits no measure gives the single message dehors.
  const std::pair<const char*, const char*> cas[] = {
      {"FLD(1)", "[CTC].[NOM]"},
      {"FLD(\"1\")", "[CTC].[NOM]"},
      {"FLD(2.0)", "[CTC].[N]"},
      {"FLD(\"fld1\")", "[CTC].[NOM]"},
      {"FLD(\"FLD3\")", "[SOC].[LIB]"},
      {"FLD(\"Quantite\")", "[CTC].[N]"},
      {"FLD(\" n \")", "[CTC].[N]"},
      {"FLD(\"soc.lib\")", "[SOC].[LIB]"},
      {"FLD(\"CTC.ID\")", "[CTC].[ID]"},
      {"FLD(\"ID\")", "[CTC].[ID]"},
      // The name in the result comes before the field's own name.
      {"FLD(\"LIB\")", "[CTC].[ID]"},
      // A named column is no longer "fld" and its position.
      {"FLD(\"fld2\")", ""},
      // A computed column, itself included, and a column without field are
      // not measures.
      {"FLD(4)", ""},
      {"FLD(\"fld4\")", ""},
      {"FLD(5)", ""},
      {"FLD(7)", ""},
      {"FLD(0)", ""},
      {"FLD(1.5)", ""},
      {"FLD(\"VILLE\")", ""},
      // The type of the field chooses the conversion.
      {"FLDT(1)", "IIF(ISNULL([CTC].[NOM]) , '', [CTC].[NOM])"},
      {"FLDT(2)", "IIF(ISNULL([CTC].[N]) , '', CStr([CTC].[N]))"},
      {"FLDN(2)", "IIF(ISNULL([CTC].[N]) , 0, [CTC].[N])"},
      // Anything but a single term is bracketed.
      {"FLD(2) + 1", "([CTC].[N] + 1)"},
      {"-FLD(2)", "(-1 * [CTC].[N])"},
      {"\"texte\"", "'texte'"},
  };
  for (const auto& [formule, attendu] : cas) {
    q.colonnes[3].formule = formule;
    std::string obtenu;
    try {
      obtenu = sqlChampCalcule(dialecteDe(A), q, 4);
    } catch (const RunError& e) {
      // Replacing the formula in the message by ... lets every failing case compare with the one
      // text dehors.
      obtenu = "#" + text::replaceAll(e.description(), formule, "...");
    }
    EXPECT_EQ(obtenu, *attendu == '\0' ? dehors : attendu) << formule;
  }
}

TEST_F(RequeteurFormuleTest, FormulasThatCannotBeWrittenStopTheBuild) {
  // Every message names column 3 and quotes the trimmed formula between < and >.
  const std::string prefixe = "Champ calculé 3 : Formule <...> \r\n";
  const auto preTraduction = [&](std::string_view fonction, std::string_view message) {
    return prefixe + "la pré-traduction pour la Fonction " + std::string(fonction) +
           " a échoué\r\n" + std::string(message);
  };
  const struct {
    std::string formule;
    std::int32_t typ;
    std::string message;
  } cas[] = {
      {"", A, "Champ calculé 3 : la colonne 3 n'a pas de formule"},
      {"   ", A, "Champ calculé 3 : la colonne 3 n'a pas de formule"},
      {"FLD(2) +", A, prefixe + "Valeur attendue à droite de l'opérateur : +"},
      {"FOO(1)", A, prefixe + "Fonction FOO inexistante"},
      // The evaluator's functions have no SQL form.
      {"LEN(FLD(1))", A, prefixe + "Fonction LEN inexistante"},
      {"IF(FLD(2) > 1, 2)", A, prefixe + "Pb de paramêtre"},
      {"FLD(\"VILLE\") * 2", A,
       preTraduction("FLD",
                     "Le champ doit etre dans les mesures pour etre utilisé dans les calculs")},
      {"FLD(3) + 1", A,
       preTraduction("FLD",
                     "Le champ doit etre dans les mesures pour etre utilisé dans les calculs")},
      {"YEAR(NOW())", W, preTraduction("NOW", "Fonction NOW non traduisible")},
      {"FLDN(2)", W, preTraduction("FLDN", "Fonction FLDN non traduisible")},
      {"ROUND(FLD(2), FLD(2))", S, preTraduction("ROUND", "Fonction ROUND non traduisible")},
      // The row before cannot be read by a statement.
      {"safeValOfPrev(FLD(2)) + 1", A, "Champ calculé 3 : Fonction safeValOfPrev non traduisible"},
      // What would change the statement is not a formula.
      {"'x' OR '1'='1'", A, prefixe + "Opérateur attendu avant : OR"},
      {"1; DROP TABLE CTC", A, prefixe + "Valeur inconnue : 1;"},
      {"FLD(2) /* c */", A, prefixe + "Valeur attendue à droite de l'opérateur : /"},
      {"FLD(2) -- c", A, prefixe + "Valeur inconnue : c"},
      {"FLD(2) ) OR (1", A, prefixe + ") inattendue"},
  };
  for (const auto& c : cas) {
    Requete q;
    q.colonnes = {col(f("CTC", "NOM")), col(f("CTC", "N")), calcul(3, c.formule)};
    // The expected text puts the trimmed formula in place of <...>, and errCourante must hold
    // kMessage as its number.
    EXPECT_EQ(sql(dialecteDe(c.typ), q),
              "#" + text::replaceAll(c.message, "<...>", "<" + text::trim(c.formule) + ">"))
        << c.formule;
    EXPECT_EQ(errCourante.numero, errnum::kMessage) << c.formule;
  }
}

TEST_F(RequeteurFormuleTest, AConditionOnAComputedField) {
  // Column 2 reads the field N and holds the formula of computed field 2.
  const auto colonne2 = [](std::string formule) {
    return ColSelect{f("CTC", "N"), 0, "", "", "", std::move(formule)};
  };
  const std::string ligne = "#Sélection CLIENTS ligne 2, champ colonne n°2 : Champ calculé 2 : ";
  const struct {
    std::vector<ColSelect> colonnes;
    std::string attendu;
  } cas[] = {
      {{col(f("CTC", "NOM")), colonne2("FLD(2) * 2")},
       "SELECT [CTC].[NOM], [CTC].[N] FROM [CTC] WHERE  ([CTC].[NOM] = 'x' AND ([CTC].[N] * 2) > "
       "4)"},
      {{col(f("CTC", "NOM"))}, ligne + "la requête n'a pas de colonne 2"},
      {{col(f("CTC", "NOM")), colonne2("")}, ligne + "la colonne 2 n'a pas de formule"},
      {{col(f("CTC", "NOM")), colonne2("FLD(\"VILLE\")")},
       ligne + "Formule <FLD(\"VILLE\")> \r\nla pré-traduction pour la Fonction FLD a échoué\r\nLe "
               "champ doit etre dans les mesures pour etre utilisé dans les calculs"},
  };
  for (const auto& c : cas) {
    Requete q;
    q.colonnes = c.colonnes;
    q.conditions = {cond("", f("CTC", "NOM"), 0, "x"), cond("Et", -2, 4, "4")};
    q.nomSelection = "CLIENTS";
    EXPECT_EQ(sql(dialecteDe(A), q), c.attendu);
  }
}

// The statements run on a real base return what the formulas compute.
class RequeteurFormuleSurBase : public RequeteurFormuleTest {
 protected:
  void SetUp() override {
    RequeteurFormuleTest::SetUp();
    // Creates both tables through a direct connection. The rows include a NULL N (id 3), a NULL
    // NOM (id 4) and a name with a quote (id 2). The base is then opened and the dictionary
    // reloaded with it, so types come from the real tables.
    auto cnx = base.connecte();
    for (const char* instruction : {
             "CREATE TABLE CTC (ID DOUBLE PRIMARY KEY, NOM VARCHAR(30), VILLE VARCHAR(30), "
             "N INTEGER, IDSOC DOUBLE)",
             "CREATE TABLE SOC (ID DOUBLE PRIMARY KEY, LIB VARCHAR(30))",
             "INSERT INTO SOC VALUES (10, 'Alpha')",
             "INSERT INTO SOC VALUES (11, 'Beta')",
             "INSERT INTO CTC VALUES (1, 'Dupont', 'Paris', 5, 10)",
             "INSERT INTO CTC VALUES (2, 'O''Hara', 'Lyon', 7, 11)",
             "INSERT INTO CTC VALUES (3, 'Martin', 'Paris', NULL, 11)",
             "INSERT INTO CTC VALUES (4, NULL, 'Nice', 2, 10)",
             "INSERT INTO CTC VALUES (5, 'Haut', 'Lyon', 1, 11)",
         }) {
      cnx->execute(instruction);
    }
    cnx->ferme();
    ASSERT_TRUE(db::ouvreDb(db, base.fichier(), -1)) << errCourante.description;
    parametreRequeteur(dossier.chemin(), db);
  }
  void TearDown() override {
    db::fermeDb(db);
    RequeteurFormuleTest::TearDown();
  }

  // The rows of the statement, each as its values joined by "|".
  std::vector<std::string> lignes(Requete q) {
    // A NULL value appears as the text NULL in the joined row.
    return cas_requeteur::lignesRequete(*db, "CTC", std::move(q));
  }

  testing::BaseDeTest base;
  std::shared_ptr<db::DataBase> db;
};

using Lignes = std::vector<std::string>;

TEST_F(RequeteurFormuleSurBase, ComputedFieldsReturnTheirValues) {
  const std::int16_t id = f("CTC", "ID"), nom = f("CTC", "NOM"), n = f("CTC", "N"),
                     ville = f("CTC", "VILLE"), soc = f("SOC", "LIB");
  // Worked values: contact 1 has N 5, so FLDN("quantite") * 2 + 1 gives 11. Contact 3 has N NULL,
  // which FLDN turns into 0, giving 1. The range from 5 to 11 keeps 11 and 5, so both bounds
  // count. Lyon sums N 7 and 1 into 8 and its total into 80. petit counts 2 of its 3 rows because
  // the count of N skips the NULL of contact 3.
  const struct {
    std::string quoi;
    std::vector<ColSelect> colonnes;
    std::vector<SelCond> conditions;
    std::vector<TriSelect> tris;
    Lignes attendu;
  } cas[] = {
      {"computed columns",
       {col(id), col(n, 0, "quantite"), calcul(3, "FLDN(\"quantite\") * 2 + 1"),
        calcul(4, "IF(FLD(2) > 4, \"haut\", \"bas\")")},
       {},
       {tri(id)},
       {"1|5|11|haut", "2|7|15|haut", "3|NULL|1|bas", "4|2|5|bas", "5|1|3|bas"}},
      {"a comparison on a computed field",
       {col(id), calcul(2, "FLDN(3) * 2 + 1"), col(n)},
       {cond("", -2, 4, "10")},
       {tri(id)},
       {"1|11|5", "2|15|7"}},
      {"a range on a computed field, sorted on it",
       {col(id), calcul(2, "FLDN(3) * 2 + 1"), col(n)},
       {cond("", -2, 6, "5", "11")},
       {tri(-2, "DESC")},
       {"1|11|5", "4|5|2"}},
      {"a logical formula compared as a whole",
       {col(id), calcul(2, "FLD(3) = 5 | FLD(3) = 7"), col(n)},
       {cond("", -2, 0, "0")},
       {tri(id)},
       {"4|0|2", "5|0|1"}},
      {"a text through a join, searched",
       {col(id), col(nom), col(soc), calcul(4, "CONCAT(FLDT(\"NOM\"), \" - \", FLD(\"SOC.LIB\"))")},
       {cond("", -4, 10, "Alpha")},
       {tri(id)},
       {"1|Dupont|Alpha|Dupont - Alpha", "4|NULL|Alpha| - Alpha"}},
      {"sums of a field and of a formula over it, grouped and sorted",
       {col(ville, genre::kGroupe), col(n, genre::kSomme),
        calcul(3, "FLDN(2) * 10", genre::kSomme, "total")},
       {},
       {tri(-3, "DESC")},
       {"Lyon|8|80", "Paris|5|50", "Nice|2|20"}},
      {"grouped on a computed field",
       {calcul(1, "IF(FLDN(2) > 4, \"grand\", \"petit\")", genre::kGroupe), col(n, genre::kCompte)},
       {},
       {tri(-1)},
       {"grand|2", "petit|2"}},
  };
  for (const auto& c : cas) {
    Requete q;
    q.colonnes = c.colonnes;
    q.conditions = c.conditions;
    q.tris = c.tris;
    EXPECT_EQ(lignes(q), c.attendu) << c.quoi;
  }
}

TEST_F(RequeteurFormuleSurBase, TextsOfAFormulaStayTexts) {
  const std::int16_t id = f("CTC", "ID"), nom = f("CTC", "NOM");
  Requete q;
  q.colonnes = {col(id), col(nom),
                calcul(3, "CONCAT(\"x' OR '1'='1\", \"';DROP TABLE CTC;--\", \"a\\\")"),
                calcul(4, "FLD(1)--1"), calcul(5, "FLDT(2)")};
  // Texts inside a formula stay literals with their quotes doubled, so they come back unchanged
  // and the table still has 5 rows. FLD(1)--1 subtracts -1, giving 3 for id 2, and the condition
  // matches the quoted name O'Hara.
  q.conditions = {cond("", -5, 0, "O'Hara")};
  EXPECT_EQ(lignes(q), (Lignes{"2|O'Hara|x' OR '1'='1';DROP TABLE CTC;--a\\|3|O'Hara"}));
  Requete tout;
  tout.colonnes = {col(id)};
  EXPECT_EQ(lignes(tout).size(), 5u);

  // MySQL reads a backslash as an escape unless the text says otherwise.
  std::string mysql = sql(dialecteDe(M), q);
  std::int32_t options = 0;
  dialecteDe(M).FormateSSQL(mysql, options);
  EXPECT_NE(mysql.find("\"x' OR '1'='1\",\"';DROP TABLE CTC;--\",\"a\\\\\""), std::string::npos)
      << mysql;
}

}  // namespace
}  // namespace regen
