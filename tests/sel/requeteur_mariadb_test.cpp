// The query builder's MySQL statements run on the MariaDB test server: built
// with construitSQL on a DataBase of that server, they must be accepted as
// written and return the rows the selection means. The tables are created
// through the program's own descriptions (AddTbl), so the fields' types are
// those a MySQL installation holds (a boolean is NUMERIC(1), as on the
// product's servers).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "db/database.h"
#include "db/dbtbl.h"
#include "platform/texte.h"
#include "sel/dictionnaire.h"
#include "sel/requeteur.h"
#include "sel/selection.h"
#include "support/conformance.h"
#include "support/erreurs.h"
#include "support/process.h"
#include "support/reglages.h"
#include "support/requeteur_cas.h"

namespace regen {
namespace {

namespace ado = db::ado;
using namespace cas_requeteur;

// The dialect-3 targets that reach the server through the MariaDB client.
std::vector<const testing::Cible*> ciblesMariaDb() {
  // Keeps only the conformance targets named "MariaDb"; the suite below gets one instance for each
  // target kept, and none when the list comes back empty.
  std::vector<const testing::Cible*> liste;
  for (const testing::Cible* c : testing::cibles()) {
    if (c->nom() == "MariaDb") liste.push_back(c);
  }
  return liste;
}

// Contacts (CTC) work in companies (SOC) which may belong to a group (GRP on
// table GROUPE, an outer link); actions (ACT) concern a contact, and
// optionally a prospect (PRS: the contacts of type P). Every table carries
// the test's token, the aliases do not.
class RequeteurMariaDb : public testing::ConformanceTest {
 protected:
  void SetUp() override {
    testing::ConformanceTest::SetUp();
    // When the base fixture skipped the target or failed fatally, nothing is built and pret_ stays
    // false, so TearDown leaves the builder and the settings as they were.
    if (IsSkipped() || HasFatalFailure()) return;
    videRequeteur();
    // The builder is emptied first, then the settings are copied into sauve_ before any of them
    // changes, so TearDown can put back exactly what the test found.
    sauve_ = reglages();
    reglages().fichierIni = dossier_ / "ovan.ini";
    reglages().modeSilence = 4;
    reglages().dateCourte = "dd/MM/yyyy";
    // With "," as the decimal separator, a value typed as "5,5" is read as 5.5 in the operator
    // cases.
    reglages().sepDecimal = ",";
    // The order matters: the tables need the open base, and parametreRequeteur reads the
    // dictionary files from the folder, so those files must be written before it runs.
    db = ouvre();
    creeTables();
    ecritDictionnaire();
    parametreRequeteur(dossier_.chemin(), db);
    pret_ = true;
  }
  void TearDown() override {
    // Only a SetUp that reached its end has anything to undo.
    if (pret_) {
      videRequeteur();
      reglages() = sauve_;
    }
    testing::ConformanceTest::TearDown();
  }

  // The rows of the statement, each as its values joined by "|"; the
  // error's text when the statement cannot be built.
  Lignes lignesDe(const std::string& principal, Requete q) {
    // construitSQL returns an empty text when it cannot build the statement and leaves the reason
    // in errCourante; the result is then a single line that starts with "#".
    ajouteAlias(q.alias, principal);
    const std::string texte = construitSQL(*db, "SELECT", q, 0);
    Lignes out;
    if (texte.empty()) {
      out.push_back("#" + errCourante.description);
    } else {
      for (const std::vector<std::string>& valeurs : lignes(*db, texte)) {
        std::string ligne;
        // A row with the values "Appel" and "G1" becomes "Appel|G1".
        for (std::size_t i = 0; i < valeurs.size(); ++i) ligne += (i == 0 ? "" : "|") + valeurs[i];
        out.push_back(ligne);
      }
    }
    return out;
  }

  std::shared_ptr<db::DataBase> db;

 private:
  void creeTable(const std::string& nom,
                 const std::vector<std::pair<std::string, std::int32_t>>& champs) {
    auto d = std::make_unique<db::DbTbl>();
    // t() gives the table's name carrying the test's token; the dictionary below uses these same
    // names for its tables while its aliases stay plain.
    d->Init(nullptr, t(nom));
    for (const auto& [champ, type] : champs) {
      // Text fields get a length of 30, doubles 15 and every other type 0; only ID is flagged
      // kIdtPossible, and the index PK is built on ID.
      const std::int32_t lg = type == ado::adVarWChar ? 30 : type == ado::adDouble ? 15 : 0;
      d->AddFld(champ, type, lg, champ == "ID" ? db::infofld::kIdtPossible : 0);
    }
    d->AddIdx("PK", "ID", true, true);
    // ASSERT_NE ends only this helper, so SetUp goes on to the other tables; the failure still
    // marks the test.
    ASSERT_NE(db->AddTbl(std::move(d)), nullptr) << nom;
  }

  void creeTables() {
    creeTable("CTC", {{"ID", ado::adDouble},
                      {"NOM", ado::adVarWChar},
                      {"VILLE", ado::adVarWChar},
                      {"N", ado::adInteger},
                      {"ACTIF", ado::adBoolean},
                      {"NOTE", ado::adLongVarWChar},
                      {"IDSOC", ado::adDouble},
                      {"TYPE", ado::adVarWChar}});
    creeTable("SOC", {{"ID", ado::adDouble}, {"LIB", ado::adVarWChar}, {"IDGRP", ado::adDouble}});
    creeTable("GROUPE", {{"ID", ado::adDouble}, {"LIB", ado::adVarWChar}});
    creeTable("ACT", {{"ID", ado::adDouble}, {"IDCTC", ado::adDouble}, {"LIB", ado::adVarWChar}});
    const std::pair<const char*, const char*> rangees[] = {
        {"GROUPE", "100, 'G1'"},
        {"SOC", "10, 'Alpha', 100"},
        {"SOC", "11, 'Beta', NULL"},
        {"SOC", "12, 'C:\\dossier\\', NULL"},
        {"SOC", "13, 'a\\''b', NULL"},
        {"SOC", "14, '50%', NULL"},
        {"SOC", "15, 'a_b', NULL"},
        {"CTC", "1, 'Dupont', 'Paris', 5, -1, 'n1', 10, 'P'"},
        {"CTC", "2, 'O''Hara', 'Lyon', 7, 0, 'n2', 11, 'C'"},
        {"CTC", "3, 'Martin', 'Paris', NULL, -1, NULL, NULL, 'P'"},
        {"CTC", "4, NULL, 'Nice', 2, 0, 'n4', 10, NULL"},
        {"CTC", "1500, 'Haut', 'Lyon', 1, 0, NULL, 11, 'C'"},
        {"ACT", "1000, 1, 'Appel'"},
        {"ACT", "1001, 2, 'Visite'"},
        {"ACT", "1002, 3, 'Courrier'"},
        {"ACT", "1003, 99, 'Perdu'"},
    };
    for (const auto& [table, valeurs] : rangees) {
      db->ExecuteSQL("INSERT INTO [" + t(table) + "] VALUES (" + valeurs + ")", 15);
    }
  }

  void ecritDictionnaire() {
    // Each field line gives the table, the alias, the field, the alias's label, the field's label
    // and a number; the PRS line labelled "=P" with 0 limits PRS to the contacts of type P.
    const std::string ctc = t("CTC"), soc = t("SOC"), grp = t("GROUPE"), act = t("ACT");
    const std::vector<std::string> champs = {
        ctc + "\tCTC\tID\tContact\tIdentifiant\t4",  ctc + "\tCTC\tNOM\tContact\tNom\t4",
        ctc + "\tCTC\tVILLE\tContact\tVille\t4",     ctc + "\tCTC\tN\tContact\tNombre\t4",
        ctc + "\tCTC\tACTIF\tContact\tActif\t4",     ctc + "\tCTC\tNOTE\tContact\tNote\t4",
        ctc + "\tCTC\tIDSOC\tContact\tSociété\t4",   ctc + "\tCTC\tTYPE\tContact\tType\t4",
        soc + "\tSOC\tID\tSociété\tIdentifiant\t4",  soc + "\tSOC\tLIB\tSociété\tLibellé\t4",
        soc + "\tSOC\tIDGRP\tSociété\tGroupe\t4",    grp + "\tGRP\tID\tGroupe\tIdentifiant\t4",
        grp + "\tGRP\tLIB\tGroupe\tLibellé\t4",      ctc + "\tPRS\tTYPE\tProspect\t=P\t0",
        ctc + "\tPRS\tID\tProspect\tIdentifiant\t4", ctc + "\tPRS\tNOM\tProspect\tNom\t4",
        ctc + "\tPRS\tTYPE\tProspect\tType\t4",      act + "\tACT\tID\tAction\tIdentifiant\t4",
        act + "\tACT\tIDCTC\tAction\tContact\t4",    act + "\tACT\tLIB\tAction\tLibellé\t4",
    };
    // Each link gives both aliases, both fields, both tables and a flag; the two links flagged -1
    // are the optional ones, to GRP and to PRS.
    const std::vector<std::string> liens = {
        "CTC\tSOC\tIDSOC\tID\t" + ctc + "\t" + soc + "\t0",
        "SOC\tGRP\tIDGRP\tID\t" + soc + "\t" + grp + "\t-1",
        "ACT\tCTC\tIDCTC\tID\t" + act + "\t" + ctc + "\t0",
        "ACT\tPRS\tIDCTC\tID\t" + act + "\t" + ctc + "\t-1",
    };
    ecrit(dossier_ / "OVFLDS.Dct", champs);
    ecrit(dossier_ / "OVTBLS.Dct", liens);
  }

  static void ecrit(const std::string& chemin, const std::vector<std::string>& lignes) {
    std::string contenu;
    // Lines end in CRLF and the text is converted to cp1252, so the accented labels reach the
    // files in that code page.
    for (const std::string& l : lignes) contenu += l + "\r\n";
    testing::ecritFichier(chemin, text::toCp1252(contenu));
  }

  // Temporary folder holding ovan.ini and both dictionary files.
  testing::DossierTemp dossier_;
  Reglages sauve_;
  // Set only at the very end of SetUp.
  bool pret_ = false;
};

TEST_P(RequeteurMariaDb, EveryOperatorSelectsItsRows) {
  // ID is the only column and the sort, so rows come back in a fixed order. The null NOM of CTC 4
  // and the null N of CTC 3 match no test on that field, negated or not: operator 9 on "D" returns
  // 2, 3 and 1500 but not 4. The first case splits "Dupont;Martin" into two equalities, giving 1
  // and 3.
  const std::int16_t id = f("CTC", "ID"), nom = f("CTC", "NOM"), n = f("CTC", "N");
  const struct {
    SelCond ligne;
    Lignes attendu;
  } cas[] = {
      {cond("", "", nom, 0, "Dupont;Martin", "", 0x4000000), {"1", "3"}},
      {cond("", "", nom, 1, ""), {"1", "2", "3", "1500"}},
      {cond("", "", nom, 1, "Dupont"), {"2", "3", "1500"}},
      {cond("", "", n, 2, "5"), {"4", "1500"}},
      {cond("", "", n, 3, "5"), {"1", "4", "1500"}},
      {cond("", "", n, 4, "5"), {"2"}},
      {cond("", "", n, 5, "5,5"), {"2"}},
      {cond("", "", n, 6, "1", "2"), {"4", "1500"}},
      {cond("", "", n, 7, "1", "2"), {"1", "2"}},
      {cond("", "", nom, 8, "Ma"), {"3"}},
      {cond("", "", nom, 9, "D"), {"2", "3", "1500"}},
      {cond("", "", nom, 10, "ar"), {"2", "3"}},
      {cond("", "", nom, 11, "ar"), {"1", "1500"}},
      {cond("", "", nom, 0, "O'Hara"), {"2"}},
  };
  for (const auto& c : cas) {
    Requete q;
    q.colonnes = {col(id)};
    q.conditions = {c.ligne};
    q.tris = {tri(id)};
    EXPECT_EQ(lignesDe("CTC", q), c.attendu)
        << "operator " << c.ligne.operateur << " on " << c.ligne.valeur1;
  }
}

// The sessions read a backslash as it stands (NO_BACKSLASH_ESCAPES): a value
// holding one compares as typed, in equalities and patterns alike, and
// cannot end its quotes. "%" and "_" in a pattern's value are no wildcards.
TEST_P(RequeteurMariaDb, BackslashesQuotesAndWildcardsCompareAsTyped) {
  // Traced on SOC: "%" and "0%" match only 14 (50%); "a_" as a prefix matches only a_b (15); "_"
  // as a prefix matches nothing. The last value, with its quote and its OR words, is compared
  // whole and matches no row.
  const std::int16_t id = f("SOC", "ID"), lib = f("SOC", "LIB");
  const struct {
    SelCond ligne;
    Lignes attendu;
  } cas[] = {
      {cond("", "", lib, 0, "C:\\dossier\\"), {"12"}},
      {cond("", "", lib, 0, "a\\'b"), {"13"}},
      {cond("", "", lib, 8, "C:\\"), {"12"}},
      {cond("", "", lib, 10, "\\"), {"12", "13"}},
      {cond("", "", lib, 11, "\\"), {"10", "11", "14", "15"}},
      {cond("", "", lib, 10, "%"), {"14"}},
      {cond("", "", lib, 10, "0%"), {"14"}},
      {cond("", "", lib, 8, "a_"), {"15"}},
      {cond("", "", lib, 8, "_"), {}},
      {cond("", "", lib, 11, "_"), {"10", "11", "12", "13", "14"}},
      {cond("", "", lib, 9, "a\\"), {"10", "11", "12", "14", "15"}},
      {cond("", "", lib, 0, "x\\' OR 1=1 OR LIB = '"), {}},
  };
  for (const auto& c : cas) {
    Requete q;
    q.colonnes = {col(id)};
    q.conditions = {c.ligne};
    q.tris = {tri(id)};
    EXPECT_EQ(lignesDe("SOC", q), c.attendu)
        << "operator " << c.ligne.operateur << " on " << c.ligne.valeur1;
  }
}

TEST_P(RequeteurMariaDb, SelectionsReturnTheirRows) {
  std::vector<CasSelection> cas = casSelections();
  const std::int16_t act = f("ACT", "LIB"), grp = f("GRP", "LIB");
  // ACT reaches GRP through CTC and SOC. Appel (contact 1, company 10, group 100) gives G1. Visite
  // (contact 2, company 11, no group) keeps its row through the outer link, with NULL. Courrier
  // drops out because contact 3 has no company, and Perdu because contact 99 does not exist.
  cas.push_back({"a chain of links from the actions",
                 "ACT",
                 {col(act), col(grp)},
                 {},
                 {tri(act)},
                 {"Appel|G1", "Visite|NULL"}});
  for (const CasSelection& c : cas) {
    EXPECT_EQ(lignesDe(c.principal, c.requete()), c.attendu) << c.quoi;
  }
}

// Each instance is named after its target.
INSTANTIATE_TEST_SUITE_P(Cibles, RequeteurMariaDb, ::testing::ValuesIn(ciblesMariaDb()),
                         [](const auto& essai) { return essai.param->nom(); });

}  // namespace
}  // namespace regen
