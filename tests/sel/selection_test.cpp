/*
 * Tests the loading of selection files: the header line, condition and question rows for each file
 * version, value normalisation by field type, name lookup, error reporting, and the listing of a
 * module's selections. The SelectionTest fixture opens a database with tables PSP and CLI, writes
 * a field dictionary over them, hands both to the query builder and maps module 1 to a temporary
 * folder. Each test writes a file, either through the writing helpers or as raw bytes, then calls
 * chargeSelection or a lower-level reader. It then checks the resulting SelDef and errCourante.
 * Every load needs the query builder and the folder source set up first, and TearDown clears both
 * again.
 */
#include "sel/selection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "db/bases_ouvertes.h"
#include "db/database.h"
#include "db/dbtbl.h"
#include "db/provider.h"
#include "platform/terminal.h"
#include "platform/texte.h"
#include "sel/dictionnaire.h"
#include "sel/requeteur.h"
#include "sel/sous_menus.h"
#include "support/db_fixture.h"
#include "support/erreur_levee.h"
#include "support/erreurs.h"
#include "support/process.h"
#include "support/reglages.h"
#include "support/reglages_sauves.h"
#include "support/run_error.h"
#include "support/selection_ecriture.h"

namespace regen {
namespace {

using testing::DossierTemp;
using testing::ecritFichier;
using testing::FichierSel;
using testing::LigneConditionSel;
using testing::LigneQuestionSel;
using testing::parentheseSel;

// Dictionary entries of the fixture, by field number.
constexpr std::int16_t kIdCtc = 1, kNom = 2, kActif = 3, kMontant = 4, kVilleAncienne = 5,
                       kVille = 6, kIdCli = 7, kCreation = 8;

// Expected content of one loaded condition row, compared field by field against SelCond. The
// defaults (field 0, operator -1, no flags) are what a row holding only parentheses loads as, so
// parenthesis rows need only their liaison.
struct Ligne {
  std::string liaison;
  std::string connecteur;
  std::int16_t champ = 0;
  std::int32_t operateur = -1;
  std::int32_t flags = 0;
  std::string valeur1;
  std::string valeur2;
};

// Stops at the size mismatch before the loop, so a short or long result never indexes past either
// vector. It also requires texteSQL to be empty on every row, since loading alone never fills it.
void compare(const std::vector<SelCond>& lues, const std::vector<Ligne>& attendues) {
  ASSERT_EQ(lues.size(), attendues.size());
  for (std::size_t i = 0; i < lues.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i + 1));
    const SelCond& l = lues[i];
    const Ligne& a = attendues[i];
    EXPECT_EQ(l.liaison, a.liaison);
    EXPECT_EQ(l.connecteur, a.connecteur);
    EXPECT_EQ(l.champ, a.champ);
    EXPECT_EQ(l.operateur, a.operateur);
    EXPECT_EQ(l.flags, a.flags);
    EXPECT_EQ(l.valeur1, a.valeur1);
    EXPECT_EQ(l.valeur2, a.valeur2);
    EXPECT_EQ(l.texteSQL, "");
  }
}

// Builds a condition line as the writing helper stores it: alias and field name as text, the
// operator as a string, the flags as a number, and an optional upper bound that defaults to empty.
LigneConditionSel cond(std::string liaison, std::string connecteur, std::string alias,
                       std::string champ, std::string operateur, std::int32_t flags,
                       std::string valeur1, std::string valeur2 = "") {
  LigneConditionSel c;
  c.liaison = std::move(liaison);
  c.connecteur = std::move(connecteur);
  c.alias = std::move(alias);
  c.champ = std::move(champ);
  c.operateur = std::move(operateur);
  c.flags = flags;
  c.valeur1 = std::move(valeur1);
  c.valeur2 = std::move(valeur2);
  return c;
}

// Versions 0 and 1 ask a row by its question text.
LigneConditionSel condQuestion(std::string liaison, std::string connecteur, std::string alias,
                               std::string champ, std::string operateur, std::string question,
                               std::string valeur1) {
  // Flags are fixed at 0 because versions 0 and 1 carry no flags column. Whether a row is asked
  // comes only from the question text, as the expected 1027 for a non-empty question shows.
  LigneConditionSel c = cond(std::move(liaison), std::move(connecteur), std::move(alias),
                             std::move(champ), std::move(operateur), 0, std::move(valeur1));
  c.question = std::move(question);
  return c;
}

// Every file built here has the same label and info, which the version test then checks after each
// load.
FichierSel fichier(std::int32_t version, std::vector<LigneConditionSel> conditions,
                   std::vector<LigneQuestionSel> questions = {}) {
  FichierSel f;
  f.libelle = "Contacts à relancer";
  f.info = "info";
  f.version = version;
  f.conditions = std::move(conditions);
  f.questions = std::move(questions);
  return f;
}

// A base whose table descriptions give the fields' types, a dictionary over
// them, and a selection folder for module 1.
class SelectionTest : public ::testing::Test {
 protected:
  // The order matters: the error state and the query builder are cleared first, and the decimal
  // separator "," with "." as the other separator is set before any value is normalised. The query
  // builder is given the folder only after both dictionary files exist.
  void SetUp() override {
    errReinitialise();
    videRequeteur();
    reglages().fichierIni = dossier / "ovan.ini";
    reglages().sepDecimal = ",";
    reglages().sepAutre = ".";
    std::filesystem::create_directory(dossierSel);

    // The table descriptions added below give each field its type: double, text, boolean,
    // currency, date and integer. The normalisation tests depend on these types.
    ASSERT_TRUE(db::ouvreDb(base_, base.fichier(), -1)) << errCourante.description;
    auto psp = std::make_unique<db::DbTbl>();
    psp->Init(nullptr, "PSP");
    psp->AddFld("IdCtc", db::ado::adDouble, 8);
    psp->AddFld("Nom", db::ado::adVarWChar, 30);
    psp->AddFld("Actif", db::ado::adBoolean, 1);
    psp->AddFld("Montant", db::ado::adCurrency, 8);
    psp->AddFld("Ville", db::ado::adVarWChar, 30);
    psp->AddFld("DtCreation", db::ado::adDate, 8);
    base_->AddTbl(std::move(psp));
    auto cli = std::make_unique<db::DbTbl>();
    cli->Init(nullptr, "CLI");
    cli->AddFld("IdCli", db::ado::adInteger, 4);
    base_->AddTbl(std::move(cli));

    // Field numbers follow the line order, 1 to 8, matching the constants at the top. Two lines
    // name PSP.Ville: the first with 0 in the last column and the second with 4. This is how the
    // tests tell "first entry" from "entry with flag 4".
    ecritFichier(dossier / "OVFLDS.Dct",
                 text::toCp1252("PSP\tCTC\tIdCtc\tContact\tIdentifiant\t4\r\n"
                                "PSP\tCTC\tNom\tContact\tNom\t4\r\n"
                                "PSP\tCTC\tActif\tContact\tActif\t4\r\n"
                                "PSP\tCTC\tMontant\tContact\tMontant\t4\r\n"
                                "PSP\tCTC\tVille\tContact\tVille (ancienne)\t0\r\n"
                                "PSP\tCTC\tVille\tContact\tVille\t4\r\n"
                                "CLI\tCLI\tIdCli\tClient\tIdentifiant\t0\r\n"
                                "PSP\tCTC\tDtCreation\tContact\tCréation\t4\r\n"));
    ecritFichier(dossier / "OVTBLS.Dct", "");
    parametreRequeteur(dossier.chemin(), base_);
    // Only module 1 has a folder. Any other module raises error 1 from inside the callback, and
    // tests expect that error to reach the caller of chargeSelection or listeSelections.
    fixeRepSelModule([this](std::int32_t module) {
      if (module != 1) raiseError(1, "Module " + std::to_string(module) + " n'est pas chargé");
      return dossierSel;
    });
  }

  // Clears the folder source and the query builder so that no callback capturing this fixture
  // outlives it, then closes the database opened in SetUp.
  void TearDown() override {
    fixeRepSelModule({});
    videRequeteur();
    db::fermeDb(base_);
    errReinitialise();
  }

  // Builds the path of a selection under the module folder with the ".Sel" extension. For example,
  // "S" gives dossier/sel/S.Sel.
  std::string chemin(const std::string& nom) const { return dossierSel + "/" + nom + ".Sel"; }

  // Writes the file as selection "S" and loads it.
  bool charge(const FichierSel& f, std::int32_t options = optsel::kFichierRequis | 4) {
    // Every call overwrites the same file "S", so each case in a loop loads only the file it just
    // wrote. The default options make a missing file an error and leave the error in errCourante
    // rather than raising or showing it.
    testing::ecritSel(chemin("S"), f);
    return chargeSelection(1, "S", sel, options);
  }
  // Writes the bytes exactly as given, with no encoding or escaping. This lets tests build
  // malformed lines that the writing helper could not produce.
  bool chargeTexte(const std::string& octets, std::int32_t options = optsel::kFichierRequis | 4) {
    ecritFichier(chemin("S"), octets);
    return chargeSelection(1, "S", sel, options);
  }

  testing::BaseDeTest base;
  DossierTemp dossier;
  // Initialised from dossier, which is declared just above it and so is already constructed.
  const std::string dossierSel = dossier / "sel";
  SelDef sel;

 private:
  // Shared database handle: opened in SetUp, passed to the query builder, closed in TearDown.
  std::shared_ptr<db::DataBase> base_;
  testing::ReglagesSauves reglagesSauves_;
};

// The error a call raises; nothing when it raises none.
using regen::testing::erreurDe;

// Each case checks both the return value and what the header reader leaves in the SelDef and the
// version. A refused line still overwrites the old values with empty text, options 2 and version
// 0, rather than keeping them.
TEST(EnteteSel, HeaderLineRules) {
  struct Cas {
    std::string ligne;  // as UTF-8; written as Windows-1252
    bool valide;
    std::string libelle, info;
    std::int32_t options, version;
  };
  // Options are mapped rather than copied: "0" or a non-number gives 2, "-1" gives 10, and "7"
  // stays 7. A missing third or fourth value gives options 2 and version 0. A letter version reads
  // as 65. Space around the whole line is accepted, but a trailing comma, a fifth value, a quote
  // inside a value, a NUL byte or an empty title is refused.
  const std::vector<Cas> cas = {
      {R"("Titre","Info","0","5")", true, "Titre", "Info", 2, 5},
      {R"("x","y","-1","3")", true, "x", "y", 10, 3},
      {R"("x","y","7","3")", true, "x", "y", 7, 3},
      {R"("x","y","abc","3")", true, "x", "y", 2, 3},
      {R"("x","y","0","A")", true, "x", "y", 2, 65},
      {R"("x","y","0","-2")", true, "x", "y", 2, -2},
      {R"("Seul")", true, "Seul", "", 2, 0},
      {R"("a","b")", true, "a", "b", 2, 0},
      {R"("a","b","-1")", true, "a", "b", 10, 0},
      {R"("Clients, été","x","0","5")", true, "Clients, été", "x", 2, 5},
      {R"(  "Clients" , "")", false, "", "", 2, 0},
      {R"(  "T"  )", true, "T", "", 2, 0},
      {R"("","","","")", false, "", "", 2, 0},
      {R"("x","y","-1","3",)", false, "", "", 2, 0},
      {R"("a","b","c","d","e")", false, "", "", 2, 0},
      {R"("a"b","c")", false, "", "", 2, 0},
      {"Titre sans guillemets", false, "", "", 2, 0},
      {"\"", false, "", "", 2, 0},
      {"\",\"", false, "", "", 2, 0},
      {"", false, "", "", 2, 0},
      {"    ", false, "", "", 2, 0},
      {std::string("\"a\0b\",\"\"", 8), false, "", "", 2, 0},
  };
  // Each header is followed by a row of eight empty strings, so the reader has to stop after the
  // first line.
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.ligne);
    std::istringstream f(text::toCp1252(c.ligne) +
                         "\r\n\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");
    SelDef s;
    s.libelle = "ancien";
    s.info = "ancien";
    // Starts with values no case expects, so a field the reader fails to overwrite shows up as a
    // mismatch.
    s.options = 99;
    std::int32_t version = 42;
    EXPECT_EQ(lisEnteteSel(f, s, version), c.valide);
    EXPECT_EQ(s.libelle, c.libelle);
    EXPECT_EQ(s.info, c.info);
    EXPECT_EQ(s.options, c.options);
    EXPECT_EQ(version, c.version);
  }
}

// With no line at all, the reader still resets the version, here from 3 to 0.
TEST(EnteteSel, EmptyFileHasNoHeader) {
  std::istringstream f("");
  SelDef s;
  std::int32_t version = 3;
  EXPECT_FALSE(lisEnteteSel(f, s, version));
  EXPECT_EQ(version, 0);
}

TEST_F(SelectionTest, EveryFileVersionLoadsItsConditionRows) {
  struct Cas {
    std::string nom;
    FichierSel f;
    std::vector<Ligne> rows;
  };
  // Version 0 finds fields by "table label.field label", ignoring case, and trims trailing spaces
  // from the value ("Dupont  " gives "Dupont"). A blank question counts as not asked. Version 1
  // takes the first dictionary entry for CTC.Ville, which is field 5, while version 2 takes field
  // 6, the one marked 4. On a boolean, "Vrai" stays and "Oui" becomes "Faux". An empty alias with
  // "FLD3" loads as field -3.
  const std::vector<Cas> cas = {
      {"version 0 names fields by their labels",
       fichier(0,
               {condQuestion("", "", "", "Contact.Nom", "0", "", "Dupont  "),
                condQuestion("(", "Et", "", "contact.nom du contact", "8", "Quel nom ?", "D"),
                condQuestion("", "Ou", "", "Contact.Ville (ancienne)", "0", " ", "Paris"),
                parentheseSel(")")}),
       {{"", "", kNom, 0, 0, "Dupont", ""},
        {"(", "Et", kNom, 8, 1027, "D", ""},
        {"", "Ou", kVilleAncienne, 0, 0, "Paris", ""},
        {")", "", 0, -1, 0, "", ""}}},
      {"version 1 takes the first entry of the alias and name",
       fichier(1, {condQuestion("", "", "CTC", "Ville", "0", "", "Paris"),
                   condQuestion("", "Ou", "ctc", "ACTIF", "0", "", "Vrai"),
                   condQuestion("", "Et", "CTC", "Actif", "0", "", "Oui"),
                   condQuestion("", "Et", "CTC", "Nom", "10", "Nom ?", "")}),
       {{"", "", kVilleAncienne, 0, 0, "Paris", ""},
        {"", "Ou", kActif, 0, 0, "Vrai", ""},
        {"", "Et", kActif, 0, 0, "Faux", ""},
        {"", "Et", kNom, 10, 1027, "", ""}}},
      {"version 2 prefers the entry with flag 4 and reads flags as numbers",
       fichier(2, {cond("", "", "CTC", "Ville", "0", 0, "Paris"),
                   cond("", "Et", "CLI", "IdCli", "4", 0, "12.5"),
                   cond("", "Et", "CTC", "Nom", "0", 2, "A"),
                   cond("", "Et", "CTC", "Nom", "0", 0x20000, "B"),
                   cond("", "Et", "", "FLD3", "2", 0, "7")}),
       {{"", "", kVille, 0, 0, "Paris", ""},
        {"", "Et", kIdCli, 4, 0, "12,5", ""},
        {"", "Et", kNom, 0, 3, "A", ""},
        {"", "Et", kNom, 0, 0x20000, "B", ""},
        {"", "Et", -3, 2, 0, "7", ""}}},
      {"version 3 reads its rows up to the end line",
       [] {
         // Version 3 adds an end line after the conditions, so finConditions is set. The range
         // values "1.5" and "2.5" come back with the "," separator set in SetUp, while the date
         // string is left alone.
         FichierSel f = fichier(3, {cond("((", "", "CTC", "Montant", "6", 0, "1.5", "2.5"),
                                    cond("", "Ou", "CTC", "DtCreation", "4", 0, "01.02.2020"),
                                    parentheseSel(")"), parentheseSel(")")});
         f.finConditions = true;
         return f;
       }(),
       {{"((", "", kMontant, 6, 0, "1,5", "2,5"},
        {"", "Ou", kCreation, 4, 0, "01.02.2020", ""},
        {")", "", 0, -1, 0, "", ""},
        {")", "", 0, -1, 0, "", ""}}},
      {"version 4 unescapes its values and still adds bit 0",
       fichier(4, {cond("", "", "CTC", "Nom", "0", 0, "'a'", "c:\\x"),
                   cond("", "Et", "CTC", "Nom", "0", 2, "\"b\"")}),
       {{"", "", kNom, 0, 0, "'a'", "c:\\x"}, {"", "Et", kNom, 0, 3, "\"b\"", ""}}},
      {"version 5 keeps its flags as stored",
       fichier(5, {cond("", "", "CTC", "Nom", "0", 2, "x"),
                   cond("", "Et", "CTC", "IdCtc", "5", 0, "1000")}),
       {{"", "", kNom, 0, 2, "x", ""}, {"", "Et", kIdCtc, 5, 0, "1000", ""}}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    // The flags field is checked on every row, but the options stay 2 for all versions because the
    // header writes "0".
    ASSERT_TRUE(charge(c.f)) << errCourante.description;
    EXPECT_EQ(sel.libelle, "Contacts à relancer");
    EXPECT_EQ(sel.info, "info");
    EXPECT_EQ(sel.options, 2);
    compare(sel.conditions, c.rows);
  }
}

TEST_F(SelectionTest, VersionsFourAndFiveUnescapeWhatVersionThreeKeeps) {
  struct Cas {
    std::string brut;  // the value as it stands between the quotes of the file
    std::string v3, v4;
  };
  const std::vector<Cas> cas = {
      {R"(\'a\')", R"(\'a\')", "'a'"},
      {"'a'", "'a'", "\"a\""},
      {R"(c:\\temp)", R"(c:\\temp)", R"(c:\temp)"},
      {R"(fin\)", R"(fin\)", "fin"},
      {R"(\\\')", R"(\\\')", R"(\')"},
      {"l'été  ", "l'été", "l\"été"},
  };
  for (const Cas& c : cas) {
    for (const std::int32_t version : {3, 4, 5}) {
      SCOPED_TRACE(c.brut + " version " + std::to_string(version));
      // A one-row file written by hand so that the value bytes reach the loader exactly as in the
      // case, with only the version changing.
      const std::string texte = "\"t\",\"\",\"0\",\"" + std::to_string(version) +
                                "\"\r\n\"\",\"\",\"CTC\",\"Nom\",\"0\",0,\"" + c.brut +
                                "\",\"\"\r\n";
      ASSERT_TRUE(chargeTexte(text::toCp1252(texte))) << errCourante.description;
      ASSERT_EQ(sel.conditions.size(), 1u);
      EXPECT_EQ(sel.conditions[0].valeur1, version == 3 ? c.v3 : c.v4);
    }
  }
}

TEST_F(SelectionTest, WriterEscapesAsTheLoaderUnescapes) {
  const FichierSel f = fichier(4, {cond("", "", "CTC", "Nom", "0", 0, "'a'", "\"b\\c\"")});
  EXPECT_NE(testing::texteSel(f).find(R"("\'a\'","'b\\c'")"), std::string::npos);
  ASSERT_TRUE(charge(f));
  EXPECT_EQ(sel.conditions[0].valeur1, "'a'");
  EXPECT_EQ(sel.conditions[0].valeur2, "\"b\\c\"");
}

TEST_F(SelectionTest, TolerantFormsOfTheWriteConvention) {
  // Lines ending in LF only, an empty line, a line of spaces, tabs and spaces around values, and
  // empty unquoted values are all accepted. The last line reads its missing flags as 0 and its
  // missing values as empty.
  const std::string texte =
      "\"t\",\"\",\"0\",\"5\"\n"
      "\n"
      "  \"\" ,\t\"\" , \"CTC\",\"Nom\" , \"0\" ,  0 , \"a\" , \"\"  \r\n"
      "   \r\n"
      ",\"Et\",\"CTC\",\"Nom\",\"1\",,,\r\n";
  ASSERT_TRUE(chargeTexte(texte)) << errCourante.description;
  compare(sel.conditions, {{"", "", kNom, 0, 0, "a", ""}, {"", "Et", kNom, 1, 0, "", ""}});
}

TEST_F(SelectionTest, ValuesAreNormalisedByTheFieldType) {
  struct Cas {
    std::string sepDecimal;
    std::string champ;
    std::string operateur;
    std::int32_t flags;
    std::string valeur1, valeur2;
    std::string attendu1, attendu2;
  };
  // Currency values switch "." and "," to match the current decimal separator, on both bounds for
  // the range operator 6. Double, text and date values are left as written. A boolean value other
  // than "Vrai" becomes "Faux", and operators 6 and 7 also apply this to the upper bound. Rows
  // with flag 2, and list values, are kept as stored.
  const std::vector<Cas> cas = {
      {",", "Montant", "0", 0, "1.5", "", "1,5", ""},
      {",", "Montant", "6", 0, "1.5", "1000.25", "1,5", "1000,25"},
      {".", "Montant", "6", 0, "1,5", "2,5", "1.5", "2.5"},
      {",", "IdCtc", "0", 0, "1,5", "", "1,5", ""},
      {",", "Nom", "0", 0, "1.5", "2.5", "1.5", "2.5"},
      {",", "DtCreation", "0", 0, "01.02.2020", "", "01.02.2020", ""},
      {",", "Actif", "0", 0, "Vrai", "x", "Vrai", "x"},
      {",", "Actif", "0", 0, "Non", "", "Faux", ""},
      {",", "Actif", "0", 0, "", "", "Faux", ""},
      {",", "Actif", "6", 0, "Non", "Vrai", "Faux", "Vrai"},
      {",", "Actif", "7", 0, "Vrai", "", "Vrai", "Faux"},
      // Asked rows keep their values as stored.
      {",", "Montant", "0", 2, "1.5", "", "1.5", ""},
      {",", "Actif", "0", 2, "Oui", "", "Oui", ""},
      {",", "Montant", "0", 2, "", "", "", ""},
      // A list of values is left to the query builder.
      {",", "Montant", "0", 0x4000002, "1;2", "", "1;2", ""},
      // The upper bound counts only for the range operators.
      {",", "Montant", "0", 0, "3", "pas lu", "3", "pas lu"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.champ + " " + c.valeur1 + " / " + c.valeur2 + " sep " + c.sepDecimal);
    // Both separators are swapped together, so "1,5" with separator "." is read as 1.5 and written
    // back as "1.5".
    reglages().sepDecimal = c.sepDecimal;
    reglages().sepAutre = c.sepDecimal == "," ? "." : ",";
    ASSERT_TRUE(charge(
        fichier(5, {cond("", "", "CTC", c.champ, c.operateur, c.flags, c.valeur1, c.valeur2)})))
        << errCourante.description;
    ASSERT_EQ(sel.conditions.size(), 1u);
    EXPECT_EQ(sel.conditions[0].valeur1, c.attendu1);
    EXPECT_EQ(sel.conditions[0].valeur2, c.attendu2);
  }
}

TEST_F(SelectionTest, NumericFieldsRefuseValuesThatAreNotNumbers) {
  struct Cas {
    std::string champ, operateur;
    std::int32_t flags;
    std::string valeur1, valeur2, fautive;
  };
  // The faulty value is reported after the separator switch. "1.000.5" appears as "1,000,5",
  // showing that the value is converted before it is checked. "1e999" does not fit a number and is
  // refused. An upper bound is checked when the operator is a range, and an asked row with flag 2
  // is still checked.
  const std::vector<Cas> cas = {
      {"Montant", "0", 0, "abc", "", "abc"},
      {"Montant", "0", 0, "1.000.5", "", "1,000,5"},
      {"IdCtc", "6", 0, "1", "x' OR 1=1 --", "x' OR 1=1 --"},
      {"IdCli", "2", 2, "12 ans", "", "12 ans"},
      {"Montant", "0", 0, "1e999", "", "1e999"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.valeur1 + " / " + c.valeur2);
    const std::string alias = c.champ == "IdCli" ? "CLI" : "CTC";
    EXPECT_FALSE(charge(
        fichier(5, {cond("", "", "CTC", "Nom", "0", 0, "a"),
                    cond("", "Et", alias, c.champ, c.operateur, c.flags, c.valeur1, c.valeur2)})));
    // The first, valid row does not survive: a refused file leaves no conditions at all.
    EXPECT_EQ(errCourante.numero, 61441);
    EXPECT_EQ(errCourante.description, "Pb sur le modèle de sélection " + chemin("S") + " champ " +
                                           c.champ + " : la valeur " + c.fautive +
                                           " n'est pas un nombre");
    EXPECT_TRUE(sel.conditions.empty());
  }
}

TEST_F(SelectionTest, PatternsOnABooleanAreRefused) {
  for (const std::string op : {"8", "9", "10", "11"}) {
    SCOPED_TRACE(op);
    EXPECT_FALSE(charge(fichier(
        5, {cond("", "", "CTC", "Nom", "0", 0, "a"), cond("", "Et", "CTC", "Actif", op, 0, "V")})));
    EXPECT_EQ(errCourante.numero, errnum::kMessage);
    EXPECT_EQ(errCourante.description.rfind(
                  "Fichier de sélection " + chemin("S") + " incorrect ligne 3 : l'opérateur ", 0),
              0u)
        << errCourante.description;
    EXPECT_NE(errCourante.description.find(" ne s'applique pas au champ Oui/Non Actif"),
              std::string::npos)
        << errCourante.description;
  }
}

TEST_F(SelectionTest, QuestionSectionOfAFileWithoutConditions) {
  // The first question has every column filled, to check that each one is carried over. The field
  // name is lowercased on load.
  LigneQuestionSel q1{.noCond = 1,
                      .no = 7,
                      .flags = 0x4000401,
                      .alias = "CTC",
                      .champ = "NomContact",
                      .prompt = "Nom égal à",
                      .texteQst = "texte",
                      .libelle = "Nom \"usuel\"",
                      .noValeur = 3};
  // A field given as a number becomes a column number: "4" loads as noCol 4 with an empty field
  // name. Text that is not a number leaves noCol at 0.
  LigneQuestionSel q2{.noCond = 2, .champ = "4", .libelle = "Colonne"};
  LigneQuestionSel q3{.champ = "pas un nombre"};
  ASSERT_TRUE(charge(fichier(5, {}, {q1, q2, q3}))) << errCourante.description;

  EXPECT_TRUE(sel.conditions.empty());
  ASSERT_EQ(sel.questions.size(), 3u);
  const SelQst& a = sel.questions[0];
  EXPECT_EQ(a.noCond, 1);
  EXPECT_EQ(a.no, 7);
  EXPECT_EQ(a.flags, 0x4000401);
  EXPECT_EQ(a.alias, "CTC");
  EXPECT_EQ(a.champ, "nomcontact");
  EXPECT_EQ(a.noCol, 0);
  EXPECT_EQ(a.prompt, "Nom égal à");
  EXPECT_EQ(a.texteQst, "texte");
  EXPECT_EQ(a.libelle, "Nom \"usuel\"");
  EXPECT_EQ(a.noValeur, 3);
  EXPECT_EQ(sel.questions[1].champ, "");
  EXPECT_EQ(sel.questions[1].noCol, 4);
  EXPECT_EQ(sel.questions[2].noCol, 0);
  // Stays 0 because a file with no condition rows has no row flags to combine.
  EXPECT_EQ(sel.flagsCumul, 0);
}

TEST_F(SelectionTest, OlderVersionsMarkQuestionsWhoseOperatorTakesAList) {
  // Versions 3 and 4 set 0x4000000 on a question whose row uses operator 1, but not on one whose
  // row uses operator 3, nor on one whose row number 9 matches no row. Version 5 sets nothing,
  // because its questions store their own flags.
  for (const std::int32_t version : {3, 4, 5}) {
    SCOPED_TRACE(version);
    LigneQuestionSel liste{.noCond = 1};
    LigneQuestionSel seule{.noCond = 2};
    LigneQuestionSel horsLignes{.noCond = 9};
    ASSERT_TRUE(charge(fichier(
        version,
        {cond("", "", "CTC", "Nom", "1", 0, "a"), cond("", "Et", "CTC", "Nom", "3", 0, "b")},
        {liste, seule, horsLignes})))
        << errCourante.description;
    ASSERT_EQ(sel.questions.size(), 3u);
    EXPECT_EQ(sel.questions[0].flags, version <= 4 ? 0x4000000 : 0);
    EXPECT_EQ(sel.questions[1].flags, 0);
    EXPECT_EQ(sel.questions[2].flags, 0);
  }
}

TEST_F(SelectionTest, AskedConditionsGetTheirQuestions) {
  // Row 1 asked with a list operator, row 2 fixed, row 3 an asked range, row 4
  // a parenthesis, row 5 asked with the value of row 1.
  LigneQuestionSel garde{.noCond = 1, .flags = 0x10, .libelle = "Qui ?"};
  // Row 7 does not exist. The expected list below shows this question attached to the asked range
  // on row 3, where it supplies the label "Combien ?". The range also gets a second question built
  // from the field label "Contact.Montant".
  LigneQuestionSel autreLigne{.noCond = 7, .flags = 0x4000000, .libelle = "Combien ?"};
  ASSERT_TRUE(charge(fichier(5,
                             {cond("", "", "CTC", "Nom", "0", 0x802, "Dupont"),
                              cond("", "Et", "CTC", "Ville", "0", 0, "Paris"),
                              cond("(", "Et", "CTC", "Montant", "6", 0x4000004, "1", "9"),
                              parentheseSel(")"), cond("", "Ou", "", "fld2", "8", 2, "Dupont")},
                             {garde, autreLigne})))
      << errCourante.description;

  // The combination of the flags stored on the three asked rows, OR-ed together.
  EXPECT_EQ(sel.flagsCumul, 0x802 | 0x4000004 | 2);
  struct Attendue {
    std::int16_t noCond;
    std::int32_t flags;
    std::string alias, champ, libelle, prompt;
    std::int16_t noCol, noValeur;
  };
  // Each question gets bit 0x400 and the flags of its row. Row 3's list bit 0x4000000 is not
  // carried over, since the range is not a list operator. The prompt is the label followed by the
  // operator's wording. Row 5 has no alias, so it is labelled from its column number 2. It shares
  // the value "Dupont" with row 1, so both use noValeur 1, while row 3's "1" is the second value.
  const std::vector<Attendue> attendues = {
      {1, 0x10 | 0x802 | 0x400, "CTC", "nom", "Qui ?", "Qui ? égal à", 0, 1},
      {3, 1 | 4 | 0x400, "CTC", "montant", "Combien ?", "Combien ? compris entre", 0, 2},
      {3, 1 | 4 | 0x400, "CTC", "montant", "Contact.Montant", "Contact.Montant compris entre", 0,
       2},
      {5, 1 | 2 | 0x400, "", "", "colonne n°2", "colonne n°2 commence par", 2, 1},
  };
  ASSERT_EQ(sel.questions.size(), attendues.size());
  for (std::size_t i = 0; i < attendues.size(); ++i) {
    SCOPED_TRACE("question " + std::to_string(i + 1));
    const SelQst& q = sel.questions[i];
    const Attendue& a = attendues[i];
    EXPECT_EQ(q.noCond, a.noCond);
    EXPECT_EQ(q.flags, a.flags);
    EXPECT_EQ(q.alias, a.alias);
    EXPECT_EQ(q.champ, a.champ);
    EXPECT_EQ(q.libelle, a.libelle);
    EXPECT_EQ(q.prompt, a.prompt);
    EXPECT_EQ(q.noCol, a.noCol);
    EXPECT_EQ(q.noValeur, a.noValeur);
  }
  // One entry per distinct asked value, in the order the values first appear.
  EXPECT_EQ(sel.valeurs, (std::vector<std::string>{"Dupont", "1"}));
}

TEST_F(SelectionTest, ListBitOfReassignedQuestions) {
  struct Cas {
    std::string operateur;
    std::int32_t flagsCond;
    std::int16_t noCondQuestion;
    std::int32_t flagsQuestion, attendu;
  };
  // The cases call normaliseSelection directly on one row and one question. A question on its own
  // row takes the row's list bit, whatever it had before. A question on another row, 5 here, with
  // a list operator gets 0x4000000 and bit 0. Under operator 3 the bit is cleared in both cases.
  const std::vector<Cas> cas = {
      // A question of the same row takes the row's list bit.
      {"0", 2, 1, 0x4000000, 2 | 0x400},
      {"0", 0x4000002, 1, 0, 0x4000002 | 0x400},
      // A new or re-assigned question of a list operator gets it, with bit 0.
      {"0", 2, 5, 0, 0x4000000 | 2 | 0x400 | 1},
      // A single-value operator never keeps it.
      {"3", 0x4000002, 1, 0x4000000, 2 | 0x400},
      {"3", 2, 5, 0x4000000, 2 | 0x400 | 1},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.operateur + " " + std::to_string(c.flagsCond) + " " +
                 std::to_string(c.noCondQuestion));
    // Operator 0 is the list case and operator 3 the single-value case, as the expected flags
    // show.
    SelDef s;
    s.conditions.push_back(
        SelCond{.champ = kNom, .operateur = std::stoi(c.operateur), .flags = c.flagsCond});
    s.questions.push_back(SelQst{.flags = c.flagsQuestion, .noCond = c.noCondQuestion});
    normaliseSelection(s);
    ASSERT_EQ(s.questions.size(), 1u);
    EXPECT_EQ(s.questions[0].flags, c.attendu);
  }
}

TEST_F(SelectionTest, NameResolution) {
  testing::ecritSel(chemin("Pleine"), fichier(5, {cond("", "", "CTC", "Nom", "0", 0, "a")}));
  // Stored with an upper-case name and extension, to check that lookup ignores case in both.
  testing::ecritSel(dossierSel + "/MAJUSCULES.SEL",
                    fichier(5, {cond("", "", "CTC", "Nom", "0", 0, "b")}));
  // A folder with a selection's name must still be reported as not found.
  std::filesystem::create_directory(chemin("Dossier"));
  struct Cas {
    std::int32_t module;
    std::string nom;
    std::int32_t options;
    bool ok;
    std::size_t rows;
    std::int32_t numero;
    std::string message;
  };
  // Names are trimmed, and "majuscules" finds MAJUSCULES.SEL. An empty, blank or "********" name
  // loads an empty selection without asking for a folder, which is why module 2 succeeds there.
  // Without 0x1000, a missing file also loads as empty. Names containing a path step, in either
  // slash direction, or ".." are refused before any file is read.
  const std::vector<Cas> cas = {
      {1, "Pleine", 0x1004, true, 1, 0, ""},
      {1, "  Pleine ", 0x1004, true, 1, 0, ""},
      {1, "majuscules", 0x1004, true, 1, 0, ""},
      {1, "", 0x1004, true, 0, 0, ""},
      {2, "   ", 0x1004, true, 0, 0, ""},
      {2, "********", 0x1004, true, 0, 0, ""},
      {1, "Absente", 0x1004, false, 0, 61699, "Sélection Absente introuvable !"},
      {1, "Absente", 4, true, 0, 0, ""},
      {1, "Dossier", 0x1004, false, 0, 61699, "Sélection Dossier introuvable !"},
      {2, "Pleine", 0x1004, false, 0, 1, "Module 2 n'est pas chargé"},
      {1, "../sel/Pleine", 0x1004, false, 0, 61441, "Nom de sélection incorrect : ../sel/Pleine"},
      {1, "..\\Pleine", 0x1004, false, 0, 61441, "Nom de sélection incorrect : ..\\Pleine"},
      {1, "..", 0x1004, false, 0, 61441, "Nom de sélection incorrect : .."},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(std::to_string(c.module) + " [" + c.nom + "]");
    errReinitialise();
    // The row and the label are pre-filled, so each case proves the loader clears the selection
    // whether it succeeds or fails.
    sel.conditions.push_back(SelCond{.champ = kNom});
    sel.libelle = "ancienne";
    EXPECT_EQ(chargeSelection(c.module, c.nom, sel, c.options), c.ok);
    EXPECT_EQ(sel.conditions.size(), c.rows);
    EXPECT_EQ(errCourante.numero, c.numero);
    EXPECT_EQ(errCourante.description, c.message);
    EXPECT_EQ(errCourante.localisation, c.ok ? "" : "chargeSelection");
    // Cases with no rows end with an empty label, and cases that load a file end with that file's
    // label. The row count therefore decides both checks.
    EXPECT_EQ(sel.libelle, c.rows == 0 ? "" : "Contacts à relancer");
  }
}

TEST_F(SelectionTest, WithoutAFolderNoModuleIsLoaded) {
  // Both a missing source and a source that returns an empty path are treated as a module that is
  // not loaded, with error 1.
  for (const SourceRepSel& source :
       {SourceRepSel(), SourceRepSel([](std::int32_t) { return std::string(); })}) {
    fixeRepSelModule(source);
    errReinitialise();
    EXPECT_FALSE(chargeSelection(1, "S", sel, 0x1004));
    EXPECT_EQ(errCourante.numero, 1);
    EXPECT_EQ(errCourante.description, "Module 1 n'est pas chargé");
  }
}

TEST_F(SelectionTest, FailuresOfTheFile) {
  const std::string s = chemin("S");
  struct Cas {
    std::string nom;
    std::string octets;
    std::int32_t numero;
    std::string message;
  };
  const std::string entete5 = "\"t\",\"\",\"0\",\"5\"\r\n";
  const std::string ligneNom = "\"\",\"\",\"CTC\",\"Nom\",\"0\",0,\"a\",\"\"\r\n";
  const std::string prefixe = "Fichier de sélection " + s + " incorrect ligne ";
  const std::vector<Cas> cas = {
      {"empty file", "", 61441, "L'entête du fichier de sélection " + s + " est incorrecte"},
      {"bad header", "Titre\r\n" + ligneNom, 61441,
       "L'entête du fichier de sélection " + s + " est incorrecte"},
      {"header with a further comma", "\"x\",\"y\",\"-1\",\"3\",\r\n", 61441,
       "L'entête du fichier de sélection " + s + " est incorrecte"},
      {"version 6", "\"t\",\"\",\"0\",\"6\"\r\n", 61700,
       "La version 6 du fichier " + s + "\n  ne correspond pas à la version supportée (5)."},
      {"version -1", "\"t\",\"\",\"0\",\"-1\"\r\n", 61700,
       "La version -1 du fichier " + s + "\n  ne correspond pas à la version supportée (5)."},
      {"version as a letter", "\"t\",\"\",\"0\",\"A\"\r\n", 61700,
       "La version 65 du fichier " + s + "\n  ne correspond pas à la version supportée (5)."},
      {"unknown field",
       entete5 + ligneNom + "\"\",\"Et\",\"CTC\",\"Inconnu\",\"0\",0,\"a\",\"\"\r\n", 61440,
       "Pb sur le modèle de sélection " + s + " champ Inconnu introuvable !"},
      {"unknown field in version 0",
       "\"t\",\"\",\"0\",\"0\"\r\n\"\",\"\",\"Contact.Age\",\"0\",\"\",\"a\",\"\"\r\n", 61440,
       "Pb sur le modèle de sélection " + s + " champ Contact.Age introuvable !"},
      {"too few values", entete5 + "\"\",\"\",\"CTC\",\"Nom\",\"0\",0,\"a\"\r\n", 61441,
       prefixe + "2 : 7 valeurs au lieu de 8"},
      {"too many values",
       entete5 + ligneNom + "\"\",\"\",\"CTC\",\"Nom\",\"0\",0,\"a\",\"\",\"\"\r\n", 61441,
       prefixe + "3 : 9 valeurs au lieu de 8"},
      {"truncated line", entete5 + "\"\",\"\",\"CTC\",\"Nom\",\"0\",0,\"a", 61441,
       prefixe + "2 : guillemet non fermé"},
      {"quoted number", entete5 + "\"\",\"\",\"CTC\",\"Nom\",\"0\",\"0\",\"a\",\"\"\r\n", 61441,
       prefixe + "2 : la valeur 6 (0) devrait être un nombre entier"},
      {"number for a string", entete5 + "\"\",\"\",12,\"Nom\",\"0\",0,\"a\",\"\"\r\n", 61441,
       prefixe + "2 : la valeur 3 (12) devrait être une chaîne entre guillemets"},
      {"bare word", entete5 + "\"\",\"\",CTC,\"Nom\",\"0\",0,\"a\",\"\"\r\n", 61441,
       prefixe + "2 : la valeur 3 (CTC) devrait être une chaîne entre guillemets"},
      {"fractional flags", entete5 + "\"\",\"\",\"CTC\",\"Nom\",\"0\",1.5,\"a\",\"\"\r\n", 61441,
       prefixe + "2 : la valeur 6 (1.5) devrait être un nombre entier"},
      {"flags beyond 32 bits",
       entete5 + "\"\",\"\",\"CTC\",\"Nom\",\"0\",4294967296,\"a\",\"\"\r\n", 61441,
       prefixe + "2 : la valeur 6 (4294967296) devrait être un nombre entier"},
      {"text after a quote", entete5 + "\"\",\"\",\"CTC\",\"Nom\"x,\"0\",0,\"a\",\"\"\r\n", 61441,
       prefixe + "2 : texte après le guillemet fermant de la valeur 4"},
      {"quote in a bare value", entete5 + "\"\",\"\",\"CTC\",\"Nom\",\"0\",0,\"a\",b\"c\"\r\n",
       61441, prefixe + "2 : guillemet inattendu dans la valeur 8"},
      {"operator not a number", entete5 + "\"\",\"\",\"CTC\",\"Nom\",\"x\",0,\"a\",\"\"\r\n", 61441,
       prefixe + "2 : opérateur x inconnu"},
      {"operator out of the table", entete5 + "\"\",\"\",\"CTC\",\"Nom\",\"12\",0,\"a\",\"\"\r\n",
       61441, prefixe + "2 : opérateur 12 inconnu"},
      {"binary content", entete5 + ligneNom + std::string("\x01\x02\0\xff", 4) + "\r\n", 61441,
       prefixe + "3 : ligne trop longue ou caractère de contrôle : ce n'est pas un fichier texte"},
      {"stray carriage return", entete5 + "\"\",\"\",\"CTC\",\"Nom\"\r,\"0\",0,\"a\",\"\"\r\n",
       61441,
       prefixe + "2 : ligne trop longue ou caractère de contrôle : ce n'est pas un fichier texte"},
      {"line too long",
       entete5 + "\"\",\"\",\"CTC\",\"Nom\",\"0\",0,\"" + std::string(70000, 'a') + "\",\"\"\r\n",
       61441,
       prefixe + "2 : ligne trop longue ou caractère de contrôle : ce n'est pas un fichier texte"},
      {"end line with more values", entete5 + ligneNom + "\"1\",\"x\"\r\n", 61441,
       prefixe + "3 : 2 valeurs au lieu de 1"},
      {"end line in version 2", "\"t\",\"\",\"0\",\"2\"\r\n\"1\"\r\n", 61441,
       prefixe + "2 : 1 valeurs au lieu de 8"},
      {"short question line", entete5 + "1\r\n1,0,0,\"CTC\",\"Nom\",\"p\",\"t\",\"l\"\r\n", 61441,
       prefixe + "3 : 8 valeurs au lieu de 9"},
      {"question number beyond 16 bits",
       entete5 + "\"1\"\r\n40000,0,0,\"CTC\",\"Nom\",\"p\",\"t\",\"l\",0\r\n", 61441,
       prefixe + "3 : la valeur 1 (40000) devrait être un nombre entier"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    errReinitialise();
    EXPECT_FALSE(chargeTexte(c.octets));
    EXPECT_EQ(errCourante.numero, c.numero);
    EXPECT_EQ(errCourante.description, c.message);
    // Every failure here is reported from chargeSelection and leaves conditions, questions and
    // label empty. The result is never partly loaded.
    EXPECT_EQ(errCourante.localisation, "chargeSelection");
    EXPECT_TRUE(sel.conditions.empty());
    EXPECT_TRUE(sel.questions.empty());
    EXPECT_EQ(sel.libelle, "");
  }
}

TEST_F(SelectionTest, SkippingUnknownFieldsKeepsTheOtherRowsAndTheirGrouping) {
  const FichierSel f = fichier(
      2, {cond("", "", "CTC", "Nom", "0", 0, "a"), cond("(", "Et", "CTC", "Inconnu", "0", 0, "b"),
          cond("", "Ou", "CTC", "Ville", "0", 0, "c"), cond("", "Et", "XYZ", "Age", "0", 0, "d"),
          parentheseSel(")")});
  // Without the skip option, the first unknown field refuses the whole file with 61440.
  EXPECT_FALSE(charge(f));
  EXPECT_EQ(errCourante.numero, 61440);

  errReinitialise();
  // With the skip option, a row with an unknown field keeps only its parentheses and connector, as
  // row 2 shows. A row with no parenthesis, like CTC Inconnu... XYZ.Age, is dropped. The load
  // succeeds, but errCourante still holds the last skipped field's error.
  ASSERT_TRUE(charge(f, optsel::kSauteChampInconnu | optsel::kFichierRequis));
  compare(sel.conditions, {{"", "", kNom, 0, 0, "a", ""},
                           {"(", "Et", 0, -1, 0, "", ""},
                           {"", "Ou", kVille, 0, 0, "c", ""},
                           {")", "", 0, -1, 0, "", ""}});
  EXPECT_EQ(errCourante.numero, 61440);
  EXPECT_EQ(errCourante.description,
            "Pb sur le modèle de sélection " + chemin("S") + " champ Age introuvable !");
}

TEST_F(SelectionTest, ParenthesisRowsAndTheirShape) {
  LigneConditionSel ouvre = parentheseSel("(");
  ouvre.connecteur = "Ou";
  LigneConditionSel ferme = parentheseSel(")");
  ferme.connecteur = "Et";
  // A group left open ends with the rows: the file loads as written.
  ASSERT_TRUE(charge(fichier(
      5, {cond("", "", "CTC", "Nom", "0", 0, "a"), ouvre, cond("", "", "CTC", "Ville", "0", 0, "b"),
          ferme, cond("(", "Et", "CTC", "Nom", "0", 0, "c")})))
      << errCourante.description;
  // The connector stays on an opening row but is cleared on a closing row. The final group left
  // open is accepted as written.
  compare(sel.conditions, {{"", "", kNom, 0, 0, "a", ""},
                           {"(", "Ou", 0, -1, 0, "", ""},
                           {"", "", kVille, 0, 0, "b", ""},
                           {")", "", 0, -1, 0, "", ""},
                           {"(", "Et", kNom, 0, 0, "c", ""}});

  // 64 levels written load, with the builder's own around them.
  ASSERT_TRUE(charge(fichier(
      5, {cond(std::string(kProfondeurParenthesesMax, '('), "", "CTC", "Nom", "0", 0, "a"),
          cond(std::string(kProfondeurParenthesesMax, ')'), "Et", "CTC", "Nom", "0", 0, "b")})))
      << errCourante.description;

  LigneConditionSel ouvreEt = parentheseSel("(");
  ouvreEt.connecteur = "Et";
  LigneConditionSel fermeOu = parentheseSel(")");
  fermeOu.connecteur = "Ou";
  const std::string prefixe = "Pb sur le modèle de sélection " + chemin("S") + " : ";
  const struct {
    std::string quoi;
    std::vector<LigneConditionSel> lignes;
    std::string message;
  } cas[] = {
      {"one closing too many",
       {cond("", "", "CTC", "Nom", "0", 0, "a"), cond(")", "Ou", "CTC", "Ville", "0", 0, "b")},
       "Parenthèse fermante sans parenthèse ouvrante ligne 2"},
      {"a row of parentheses closing too many",
       {cond("(", "", "CTC", "Nom", "0", 0, "a"), parentheseSel(")"), parentheseSel(")")},
       "Parenthèse fermante sans parenthèse ouvrante ligne 3"},
      {"nesting beyond the bound on a hand-edited line",
       {cond(std::string(60000, '('), "", "CTC", "Nom", "0", 0, "a")},
       "Plus de 64 niveaux de parenthèses ligne 1"},
      {"a connector that is no connector",
       {cond("", "", "CTC", "Nom", "0", 0, "a"), cond("", "Sauf", "CTC", "Nom", "0", 0, "b")},
       "Paramêtre non compris Sauf ligne 2"},
      {"two conditions without connector",
       {cond("", "", "CTC", "Nom", "0", 0, "a"), cond("", "", "CTC", "Nom", "0", 0, "b")},
       "Pas de liaison entre les lignes 1 et 2"},
      {"a condition after a closing row, without connector",
       {cond("", "", "CTC", "Ville", "0", 0, "Paris"), ouvreEt, parentheseSel(")"),
        cond("", "", "CTC", "Ville", "0", 0, "Lyon")},
       "Pas de liaison entre les lignes 3 et 4"},
      {"the connector on the closing row only",
       {cond("", "", "CTC", "Ville", "0", 0, "Paris"), ouvreEt, fermeOu,
        cond("", "", "CTC", "Ville", "0", 0, "Lyon")},
       "Pas de liaison entre les lignes 3 et 4"},
      {"one level more than 64 written",
       {cond(std::string(kProfondeurParenthesesMax + 1, '('), "", "CTC", "Nom", "0", 0, "a"),
        cond(std::string(kProfondeurParenthesesMax + 1, ')'), "Et", "CTC", "Nom", "0", 0, "b")},
       "Plus de 64 niveaux de parenthèses ligne 1"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.quoi);
    errReinitialise();
    EXPECT_FALSE(charge(fichier(5, c.lignes)));
    EXPECT_EQ(errCourante.numero, errnum::kMessage);
    EXPECT_EQ(errCourante.description, prefixe + c.message);
    EXPECT_TRUE(sel.conditions.empty());
  }
}

TEST_F(SelectionTest, ReportingOptions) {
  // Bit 1 raises the error to the caller, with its place.
  sel.conditions.push_back(SelCond{.champ = kNom});
  // Option 0x1001 raises the error. The raised description adds the localisation after a CRLF.
  const auto e = erreurDe([&] { chargeSelection(1, "Absente", sel, 0x1001); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->numero(), 61699);
  EXPECT_EQ(e->description(), "Sélection Absente introuvable !\r\n Localisation : chargeSelection");
  EXPECT_TRUE(sel.conditions.empty());

  // Bit 2 shows it and returns false.
  errReinitialise();
  std::istringstream pasDeReponse;
  std::ostringstream sortie;
  // Gives the console an empty input and a string output in non-interactive mode, so showing the
  // error with 0x1002 writes to the string and waits for no answer.
  const terminal::ConsoleOverride batch(pasDeReponse, sortie, false);
  EXPECT_FALSE(chargeSelection(1, "Absente", sel, 0x1002));
  EXPECT_EQ(dernierAffiche(), 61699);

  // Without either the error waits in errCourante.
  errReinitialise();
  // With 0x1004 nothing is shown, which dernierAffiche reports as 0, and the error stays in
  // errCourante for the caller.
  EXPECT_FALSE(chargeSelection(1, "Absente", sel, 0x1004));
  EXPECT_EQ(dernierAffiche(), 0);
  EXPECT_EQ(errCourante.numero, 61699);
}

TEST_F(SelectionTest, ListOfTheModuleSelections) {
  FichierSel a = fichier(5, {});
  a.libelle = "Première";
  testing::ecritSel(chemin("Alpha"), a);
  FichierSel b = fichier(2, {});
  b.libelle = "Deuxième";
  testing::ecritSel(dossierSel + "/beta.sel", b);
  // Along with the two valid selections, the folder holds a file with a bad header, an empty file,
  // a ".txt" file with a valid header, and a folder named like a selection. None of these may be
  // listed.
  ecritFichier(chemin("Cassee"), "pas une entête\r\n");
  ecritFichier(chemin("Vide"), "");
  testing::ecritSel(dossierSel + "/Autre.txt", a);
  std::filesystem::create_directory(chemin("Dossier"));

  const std::shared_ptr<cSousMenus> liste = listeSelections(1);
  ASSERT_TRUE(liste);
  // Only Alpha, with extension ".Sel", and beta, with ".sel", are listed, so the extension is
  // matched without regard to case.
  ASSERT_EQ(liste->nb(), 2);
  struct Attendu {
    std::string code, lib;
  };
  // The code is the file name without its extension, in upper case. The label comes from the
  // header. The data holds the module number.
  for (const Attendu& at : std::vector<Attendu>{{"ALPHA", "Première"}, {"BETA", "Deuxième"}}) {
    const std::int16_t i = liste->cdToIndice(at.code);
    ASSERT_GE(i, 0) << at.code;
    EXPECT_EQ(liste->sousMenu(i)->lib, at.lib);
    EXPECT_EQ(liste->sousMenu(i)->data, 1);
  }

  // An existing list receives the items after its own.
  auto existante = std::make_shared<cSousMenus>();
  // A list passed in is returned as is, with the two selections added after its existing entry.
  existante->add()->code = "DEJA";
  EXPECT_EQ(listeSelections(1, existante), existante);
  EXPECT_EQ(existante->nb(), 3);
  EXPECT_EQ(existante->sousMenu(0)->code, "DEJA");

  // Module 2 has no folder, so the error from the folder callback reaches the caller as raised.
  const auto e = erreurDe([] { listeSelections(2); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->numero(), 1);
  EXPECT_EQ(e->description(), "Module 2 n'est pas chargé");
}

TEST(CopieConditions, CopiesTheFirstRows) {
  const std::vector<SelCond> source = {SelCond{.liaison = "("}, SelCond{.champ = 3},
                                       SelCond{.liaison = ")"}};
  std::vector<SelCond> cible = {SelCond{.champ = 9}};
  // Copies the first two rows and replaces what the target held, so the old field 9 row is gone.
  copieConditions(source, 2, cible);
  ASSERT_EQ(cible.size(), 2u);
  EXPECT_EQ(cible[0].liaison, "(");
  EXPECT_EQ(cible[1].champ, 3);

  // Passing the same vector as source and target keeps its first row.
  copieConditions(cible, 1, cible);
  ASSERT_EQ(cible.size(), 1u);
  EXPECT_EQ(cible[0].liaison, "(");

  copieConditions(source, 0, cible);
  EXPECT_TRUE(cible.empty());

  // A count below 0 or above the source size, 4 against 3 rows, raises error 9.
  for (const int nb : {-1, 4}) {
    const auto e = erreurDe([&] { copieConditions(source, nb, cible); });
    ASSERT_TRUE(e) << nb;
    EXPECT_EQ(e->numero(), 9);
  }
}

// Mutated files: every one either loads or is refused with an error naming
// the file; none crashes the loader.
TEST_F(SelectionTest, MutatedFilesLoadOrFailCleanly) {
  std::vector<std::string> modeles;
  // Models for mutation: one file of versions 3, 4 and 5 with a range, a boolean, a group and a
  // question, one version 2 file with a column, one version 1 file with escapes, and one version 0
  // file that leaves a group open.
  FichierSel v3 = fichier(3,
                          {cond("(", "", "CTC", "Montant", "6", 2, "1.5", "2,5"),
                           cond("", "Ou", "CTC", "Actif", "0", 0, "Vrai"), parentheseSel(")")},
                          {LigneQuestionSel{.noCond = 1, .alias = "CTC", .champ = "Montant"}});
  modeles.push_back(testing::texteSel(v3));
  v3.version = 4;
  modeles.push_back(testing::texteSel(v3));
  v3.version = 5;
  modeles.push_back(testing::texteSel(v3));
  modeles.push_back(testing::texteSel(fichier(
      2, {cond("", "", "CLI", "IdCli", "2", 0, "12"), cond("", "Et", "", "fld1", "0", 2, "x")})));
  modeles.push_back(
      testing::texteSel(fichier(1, {condQuestion("", "", "CTC", "Nom", "8", "?", "a'b\\c")})));
  modeles.push_back(testing::texteSel(
      fichier(0, {condQuestion("", "", "", "Contact.Nom", "0", "", "x"), parentheseSel("(")})));

  // Mutations draw from quotes, commas, escapes, line breaks, digits, parentheses and parts of
  // field names, plus a NUL and a byte above 127. These are the characters the parser treats
  // specially.
  std::string alphabet = "\",\\'\r\n\t 01-.()fldCTC1A";
  alphabet += '\0';
  alphabet += '\xe9';
  // A fixed seed gives the same sequence of files on every run, so a failure can be reproduced.
  std::mt19937 alea(20240611);
  const auto debut = std::chrono::steady_clock::now();
  int charges = 0;
  int refuses = 0;
  // Runs up to 4000 files but stops after 60 seconds, so a slow disk shortens the run instead of
  // timing out the test.
  for (int i = 0; i < 4000 && std::chrono::steady_clock::now() - debut < std::chrono::seconds(60);
       ++i) {
    std::string t = modeles[alea() % modeles.size()];
    const int nbMutations = 1 + static_cast<int>(alea() % 4);
    for (int m = 0; m < nbMutations; ++m) {
      const std::size_t pos = t.empty() ? 0 : alea() % t.size();
      // Six kinds of change: replace a byte with any value, replace it from the alphabet, insert
      // an alphabet character, erase 1 to 8 bytes, cut the text at the chosen position, or repeat
      // the text from that position up to the end of its line.
      switch (alea() % 6) {
        case 0:
          if (!t.empty()) t[pos] = static_cast<char>(alea() % 256);
          break;
        case 1:
          if (!t.empty()) t[pos] = alphabet[alea() % alphabet.size()];
          break;
        case 2:
          t.insert(pos, 1, alphabet[alea() % alphabet.size()]);
          break;
        case 3:
          t.erase(pos, 1 + alea() % 8);
          break;
        case 4:
          t.resize(pos);
          break;
        // Copies the text from pos up to, but not including, the next newline, or to the end when
        // there is none, and inserts the copy at pos. This doubles part of a line.
        default: {
          const std::size_t fin = t.find('\n', pos);
          t.insert(pos, t.substr(pos, fin == std::string::npos ? std::string::npos : fin - pos));
          break;
        }
      }
    }
    // A new file each time: rewriting one file makes every close wait for the disk.
    const std::string nom = "F" + std::to_string(i);
    ecritFichier(chemin(nom), t);
    errReinitialise();
    // Option 0x1004 leaves every failure in errCourante, so a raised error would show up as an
    // uncaught exception rather than as a refused file.
    const bool ok = chargeSelection(1, nom, sel, 0x1004);
    std::filesystem::remove(chemin(nom));
    if (ok) {
      ++charges;
      for (const SelCond& c : sel.conditions) {
        // A loaded file may only refer to field numbers within the query builder's field count.
        EXPECT_TRUE(c.champ <= nbChampsRequeteur()) << t;
      }
    } else {
      ++refuses;
      // A refused file must leave an error number, name its own path in the message and leave no
      // conditions.
      ASSERT_NE(errCourante.numero, 0) << t;
      EXPECT_NE(errCourante.description.find(chemin(nom)), std::string::npos)
          << errCourante.description << "\n"
          << t;
      EXPECT_TRUE(sel.conditions.empty());
    }
  }
  // Both counts must be positive, so the mutations exercise both outcomes: loading and refusing.
  EXPECT_GT(charges, 0);
  EXPECT_GT(refuses, 0);
}

}  // namespace
}  // namespace regen
