// Whole runs over tables whose identifier repeats or is missing: every
// selected row reaches the movement once, whatever its first column holds, on
// an SQLite volume and on a MariaDB one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "mvt/decodeur_mvt.h"
#include "platform/texte.h"
#include "support/installation.h"
#include "support/selection_ecriture.h"
#include "support/serveur_mariadb.h"

namespace regen {
namespace {

using testing::Installation;
using testing::OptionsInstallation;
using testing::TableInstallation;

struct Cible {
  std::string nom;
  bool mariadb = false;
};

void PrintTo(const Cible& c, std::ostream* os) { *os << c.nom; }

const Cible kCibles[] = {{"Sqlite", false}, {"MariaDb", true}};

// A row of CTC: its identifier as SQL text ("NULL" for none) and its name.
struct Ligne {
  std::string id;
  std::string nom;
};

// (identifier, name) of each record of the movement file, in file order.
std::vector<std::pair<double, std::string>> enregistrements(const Installation& inst) {
  std::vector<std::pair<double, std::string>> lus;
  const std::string chemin = inst.dossierParam() + "/Ovan.Mvt";
  if (!std::filesystem::exists(chemin)) return lus;
  const std::string contenu = testing::litFichier(chemin);
  testing::DecodeurMvt decodeur(contenu);
  for (const testing::EnregistrementLu& e : decodeur.tout()) {
    std::string nom;
    for (const testing::ItemLu& item : e.items) {
      // A text item: its length on 2 bytes, then its characters.
      if (item.position == 1) nom = text::fromCp1252(item.valeur.substr(2));
    }
    lus.emplace_back(e.identifiant, nom);
  }
  return lus;
}

class LectureRun : public ::testing::TestWithParam<Cible> {
 protected:
  void SetUp() override {
    if (GetParam().mariadb) {
      REGEN_EXIGE_SERVEUR_MARIADB();
    }
  }

  // An installation whose movementable table CTC has no key: its identifier
  // may repeat or be NULL. ART is a plain table with two rows.
  Installation installation() const {
    OptionsInstallation o;
    o.tables = {testing::tablePsp(),
                TableInstallation{"ART",
                                  {{"IdArt", "DOUBLE"}, {"Libelle", "VARCHAR(40)"}},
                                  {"10, 'Vis'", "11, 'Écrou'"},
                                  false},
                TableInstallation{"CTC", {{"IdCtc", "DOUBLE"}, {"Nom", "VARCHAR(30)"}}, {}, true}};
    if (GetParam().mariadb) o.mariadb = testing::baseMariaDbNeuve();
    return Installation(o);
  }

  // Makes CTC again without key, with these rows, and the selection S of
  // every row.
  static void remplit(const Installation& inst, const std::vector<Ligne>& lignes) {
    const std::string base = inst.baseVolume();
    inst.execute(base, {"DROP TABLE CTC", "CREATE TABLE CTC (IdCtc DOUBLE, Nom VARCHAR(30))"});
    // A few hundred rows per statement.
    for (std::size_t i = 0; i < lignes.size(); i += 500) {
      std::string sql = "INSERT INTO CTC (IdCtc, Nom) VALUES ";
      for (std::size_t k = i; k < std::min(lignes.size(), i + 500); ++k) {
        sql += (k > i ? ", (" : "(") + lignes[k].id + ", '" + lignes[k].nom + "')";
      }
      inst.execute(base, {sql});
    }
    testing::FichierSel sel;
    sel.libelle = "Toutes";
    sel.version = 5;
    testing::ecritSel(inst.dossierParam() + "/S.Sel", sel);
  }
};

TEST_P(LectureRun, RepeatedIdentifiersAcrossChunksGiveOneRecordPerRow) {
  // 2,600 rows: most identifiers come three times, so that some runs of
  // equal identifiers straddle the chunks of a thousand; some are negative
  // or fractional, and the rows are not inserted in identifier order.
  std::vector<Ligne> lignes;
  std::vector<std::pair<double, std::string>> attendus;
  for (int i = 0; i < 2600; ++i) {
    const double id = static_cast<double>((i * 7919) % 867) / 2 - 100;
    const std::string nom = (i % 2 == 0 ? "Éloïse " : "dUPONT ") + std::to_string(i);
    lignes.push_back({text::formatNumber(id), nom});
    attendus.emplace_back(id, nom);
  }
  const Installation inst = installation();
  remplit(inst, lignes);
  // Both halves of the range: the negative identifiers come through the
  // other servers' half.
  const auto r =
      inst.lance(REGENERATOR_EXE, inst.ligneDeCommande("CTC", "S", {"idserveurmax=1000000"}));
  ASSERT_EQ(r.status, 0) << r.err << text::fromCp1252(inst.journal());

  auto lus = enregistrements(inst);
  ASSERT_EQ(lus.size(), attendus.size());
  // Read in identifier order.
  EXPECT_TRUE(std::is_sorted(lus.begin(), lus.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; }));
  std::sort(lus.begin(), lus.end());
  std::sort(attendus.begin(), attendus.end());
  EXPECT_EQ(lus, attendus);

  // One MVTS_OVAN row per identifier: a repeated one is already written.
  std::vector<double> distincts;
  for (const auto& [id, nom] : attendus) distincts.push_back(id);
  distincts.erase(std::unique(distincts.begin(), distincts.end()), distincts.end());
  EXPECT_EQ(inst.valeur(inst.baseVolume(), "SELECT COUNT(*) FROM MVTS_OVAN").enEntier(),
            static_cast<std::int64_t>(distincts.size()));

  const auto journal = testing::lignesJournal(inst);
  ASSERT_GE(journal.size(), 3u);
  EXPECT_EQ(journal[journal.size() - 3],
            "   Génére 2600 lignes pour la table CTC pour la requete S");
  // The statement of the selection (names quoted for the dialect), sorted by
  // the identifier.
  EXPECT_TRUE(journal[journal.size() - 2].starts_with("   SSQL = [SELECT "))
      << journal[journal.size() - 2];
  EXPECT_TRUE(journal[journal.size() - 2].ends_with(" ORDER BY [CTC].[IdCtc]]"))
      << journal[journal.size() - 2];
  EXPECT_EQ(journal.back(), "   TERMINE OK");
}

TEST_P(LectureRun, NullIdentifierStopsTheTableBeforeAnyMovement) {
  const Installation inst = installation();
  remplit(inst, {{"1", "Avant"}, {"NULL", "Sans identifiant"}, {"2", "Après"}});
  const auto r = inst.lance(REGENERATOR_EXE, inst.ligneDeCommande("ART;CTC", "S", {"sansmoi"}));
  EXPECT_EQ(r.status, 1) << text::fromCp1252(inst.journal());
  const std::string j = text::fromCp1252(inst.journal());
  const std::string message = "Table CTC : 1 ligne(s) sans identifiant (IdCtc vide)";
  EXPECT_NE(j.find(message), std::string::npos) << j;
  EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
  EXPECT_TRUE(j.ends_with("\r\n   ECHOUE\r\n")) << j;
  // The table before is journaled; nothing of CTC is written.
  EXPECT_NE(j.find("Génére 2 lignes pour la table ART"), std::string::npos) << j;
  EXPECT_EQ(j.find("pour la table CTC"), std::string::npos) << j;
  EXPECT_EQ(inst.valeur(inst.baseVolume(), "SELECT COUNT(*) FROM MVTS_OVAN").enEntier(), 2);
  EXPECT_EQ(enregistrements(inst), (std::vector<std::pair<double, std::string>>{}));
}

// SQLite tables whose rows no plain ROWID names: a column takes that name
// (or all three names of the rowid), or the table has no rowid. Each row
// reaches the movements once, in identifier order, over several chunks.
TEST(LectureRunSqlite, TablesWithoutAPlainRowidGiveEachRowOnce) {
  const struct {
    const char* nom;
    const char* creation;
    const char* milieu;  // the columns named like the rowid, between ID and V
  } cas[] = {
      {"a column named ROWID", "CREATE TABLE RID (ID DOUBLE, ROWID INTEGER, V TEXT)", "ROWID"},
      {"columns named rowid, oid and _rowid_",
       "CREATE TABLE RID (ID DOUBLE, \"rowid\" TEXT, OID INTEGER, _ROWID_ REAL, V TEXT)",
       "rowid, OID, _ROWID_"},
      {"the same with an INTEGER PRIMARY KEY",
       "CREATE TABLE RID (ID DOUBLE, rowid TEXT, oid INTEGER, _rowid_ REAL, V TEXT, "
       "N INTEGER PRIMARY KEY)",
       "rowid, oid, _rowid_"},
      {"WITHOUT ROWID, a key of two columns",
       "CREATE TABLE RID (ID DOUBLE NOT NULL, V TEXT NOT NULL COLLATE NOCASE, ROWID INTEGER, "
       "PRIMARY KEY (V, ID)) WITHOUT ROWID",
       "ROWID"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    OptionsInstallation o;
    o.tables = {testing::tablePsp(), TableInstallation{"RID", {{"ID", "DOUBLE"}}, {}, true}};
    const Installation inst(o);
    const std::string base = inst.baseVolume();
    inst.execute(base, {"DROP TABLE RID", c.creation});
    const std::string milieu = c.milieu;
    const auto nbMilieu = std::count(milieu.begin(), milieu.end(), ',') + 1;
    // 40 rows, out of order; the columns named like the rowid repeat or are
    // NULL.
    std::vector<double> ids;
    std::string sql = "INSERT INTO RID (ID, " + milieu + ", V) VALUES ";
    for (int i = 0; i < 40; ++i) {
      const int id = (i * 17) % 40 + 1;
      std::string ligne = std::to_string(id);
      for (int k = 0; k < nbMilieu; ++k) ligne += i % 3 == 0 ? ", NULL" : i % 2 ? ", 7" : ", 9";
      ligne += std::string(i % 2 == 0 ? ", 'Élan " : ", 'élan ") + std::to_string(id) + "'";
      sql += (i > 0 ? ", (" : "(") + ligne + ")";
      ids.push_back(id);
    }
    inst.execute(base, {sql});
    testing::FichierSel sel;
    sel.libelle = "Toutes";
    sel.version = 5;
    testing::ecritSel(inst.dossierParam() + "/S.Sel", sel);

    const auto r = inst.lance(REGENERATOR_EXE, inst.ligneDeCommande("RID", "S", {"sansmoi"}));
    ASSERT_EQ(r.status, 0) << r.err << text::fromCp1252(inst.journal());
    std::vector<double> lus;
    const std::string contenu = testing::litFichier(inst.dossierParam() + "/Ovan.Mvt");
    testing::DecodeurMvt decodeur(contenu);
    for (const testing::EnregistrementLu& e : decodeur.tout()) lus.push_back(e.identifiant);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(lus, ids);
    EXPECT_EQ(inst.valeur(base, "SELECT COUNT(*) FROM MVTS_OVAN").enEntier(), 40);
  }
}

INSTANTIATE_TEST_SUITE_P(Cibles, LectureRun, ::testing::ValuesIn(kCibles),
                         [](const auto& essai) { return essai.param.nom; });

}  // namespace
}  // namespace regen
