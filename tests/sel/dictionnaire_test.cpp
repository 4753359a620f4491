/*
 * Checks how parametreRequeteur loads OVFLDS.Dct, written here by champs, and OVTBLS.Dct, written
 * by tables, from a folder, and the lookups over the loaded entries. Before each test the fixture
 * resets the error module and empties the loaded dictionary, then points the settings at an
 * ovan.ini in a temporary folder. The tests fix how odd lines are read, when a load writes the
 * settings, which errors stop a load and what stays held afterwards. A derived fixture checks that
 * field types come from the table descriptions of an open base.
 */
#include "sel/dictionnaire.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/bases_ouvertes.h"
#include "db/database.h"
#include "db/dbtbl.h"
#include "db/provider.h"
#include "platform/fichiers.h"
#include "platform/profil_ini.h"
#include "platform/texte.h"
#include "support/db_fixture.h"
#include "support/erreur_levee.h"
#include "support/erreurs.h"
#include "support/process.h"
#include "support/reglages_sauves.h"
#include "support/run_error.h"

namespace regen {
namespace {

using testing::DossierTemp;
using testing::ecritFichier;

// The error a call raises; nothing when it raises none.
using regen::testing::erreurDe;

// Writes the lines as the product does: Windows-1252, CR LF.
void ecritDictionnaire(const std::string& chemin, const std::vector<std::string>& lignes) {
  std::string contenu;
  for (const std::string& l : lignes) contenu += l + "\r\n";
  ecritFichier(chemin, text::toCp1252(contenu));
}

class DictionnaireTest : public ::testing::Test {
 protected:
  void SetUp() override {
    errReinitialise();
    videRequeteur();
    // The settings file lives in the temporary folder, so the telephone tests can read what a load
    // writes there and check that ovan.ini is absent otherwise.
    reglages().fichierIni = dossier / "ovan.ini";
    // A missing file is shown through the error module: never ask on a terminal.
    reglages().modeSilence = 4;
  }
  void TearDown() override { videRequeteur(); }

  void champs(const std::vector<std::string>& lignes) {
    ecritDictionnaire(dossier / "OVFLDS.Dct", lignes);
  }
  void tables(const std::vector<std::string>& lignes) {
    ecritDictionnaire(dossier / "OVTBLS.Dct", lignes);
  }
  void charge() { parametreRequeteur(dossier.chemin()); }

  DossierTemp dossier;

 private:
  testing::ReglagesSauves sauves_;
};

// A field dictionary in the shape the product writes, with the odd lines
// that a hand-edited one may hold.
const std::vector<std::string> kChamps = {
    "PSP\tCTC\tIdCtc\tContact\tIdentifiant\t4\tN",
    "PSP\tCTC\tNom\tContact\tNom\t4\tAN>\t\t\t\t\t\t",
    "  PSP  \t  CTC \t Societe \t Contact \t Société \t 0 \t AN \tCLI\tIdCli\t1\tSOC\tIdSoc\t2",
    "",
    "'PSP\tCTC\tCommente\tContact\tMis de côté\t0",
    "PSP\tCTC\tTel\tContact\tTéléphone\t\tTEL",
    "PSP\tCTC\tDtCreation\tContact\t\t4\t99/99/9999",
    "PSP\tPRS\tType\tProspect\t=P\t0",
    "PSP\tPRS\tType\tProspect\t=Q\t0",
    "PSP\tPRS\tIdCtc\tProspect\tIdentifiant\t4",
    "PSP\tCLI\tType\tClient\t=C\t4",
    "CLI\tCLI\tIdCli\tClient",
};

// The sixth column is read as the number flags. formatSaisie comes from the seventh column, and
// lien holds the six columns after it.
struct EntreeAttendue {
  std::string table, alias, nom, texte1, texte2;
  std::int32_t flags;
  std::string format;
  std::array<std::string, 6> lien;
};

// The expected entries show each rule. Blank lines and lines starting with ' are skipped, and
// columns are trimmed. A leading AN or N is dropped from the format column, so AN> gives > and N
// gives nothing. An empty flags column is 0, and TEL takes the Format téléphone setting. Missing
// trailing columns read as empty. The two =P and =Q lines with flags 0 give no entry, so the last
// two lines become entries 7 and 8.
TEST_F(DictionnaireTest, FieldLinesBecomeEntriesInFileOrder) {
  champs(kChamps);
  tables({});
  profile::write(dossier / "ovan.ini", "Requéteur", "Format téléphone", "99.99.99.99.99");
  charge();

  const std::vector<EntreeAttendue> attendues = {
      {"PSP", "CTC", "IdCtc", "Contact", "Identifiant", 4, "", {}},
      {"PSP", "CTC", "Nom", "Contact", "Nom", 4, ">", {}},
      {"PSP",
       "CTC",
       "Societe",
       "Contact",
       "Société",
       0,
       "",
       {"CLI", "IdCli", "1", "SOC", "IdSoc", "2"}},
      {"PSP", "CTC", "Tel", "Contact", "Téléphone", 0, "99.99.99.99.99", {}},
      {"PSP", "CTC", "DtCreation", "Contact", "", 4, "99/99/9999", {}},
      {"PSP", "PRS", "IdCtc", "Prospect", "Identifiant", 4, "", {}},
      {"PSP", "CLI", "Type", "Client", "=C", 4, "", {}},
      {"CLI", "CLI", "IdCli", "Client", "", 0, "", {}},
  };
  ASSERT_TRUE(requeteurCharge());
  ASSERT_EQ(nbChampsRequeteur(), static_cast<int>(attendues.size()));
  for (std::size_t i = 0; i < attendues.size(); ++i) {
    const EntreeAttendue& a = attendues[i];
    // Entries are numbered from 1 in file order.
    const ChampRequeteur& c = champRequeteur(static_cast<int>(i) + 1);
    SCOPED_TRACE("entry " + std::to_string(i + 1));
    EXPECT_EQ(c.table, a.table);
    EXPECT_EQ(c.alias, a.alias);
    EXPECT_EQ(c.nom, a.nom);
    EXPECT_EQ(c.texte1, a.texte1);
    EXPECT_EQ(c.texte2, a.texte2);
    EXPECT_EQ(c.flags, a.flags);
    EXPECT_EQ(c.formatSaisie, a.format);
    EXPECT_EQ(c.lien, a.lien);
  }
}

// Only the first restriction line of an alias is kept, so PRS holds P and not Q. The =C line of
// CLI has flags 4 and stays an entry, so CLI has no restriction. restrictionAlias trims its
// argument and ignores its case.
TEST_F(DictionnaireTest, RestrictionsFirstLineWinsAndFlagFourKeepsTheEntry) {
  champs(kChamps);
  tables({});
  charge();

  ASSERT_EQ(restrictionsRequeteur().size(), 1u);
  const RestrictionAlias* r = restrictionAlias(" prs ");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->alias, "PRS");
  EXPECT_EQ(r->table, "PSP");
  EXPECT_EQ(r->nom, "Type");
  EXPECT_EQ(r->valeur, "P");
  EXPECT_EQ(restrictionAlias("CLI"), nullptr);
  EXPECT_EQ(restrictionAlias("CTC"), nullptr);
}

// A TEL format with no Format téléphone setting takes kFormatTelephoneParDefaut and also writes it
// into the Requéteur section.
TEST_F(DictionnaireTest, TelephoneFormatDefaultIsWrittenToTheSettings) {
  champs({"PSP\tCTC\tTel\tContact\tTéléphone\t0\tTEL"});
  tables({});
  charge();

  EXPECT_EQ(champRequeteur(1).formatSaisie, kFormatTelephoneParDefaut);
  EXPECT_EQ(profile::read(dossier / "ovan.ini", "Requéteur", "Format téléphone"),
            std::string(kFormatTelephoneParDefaut));
}

// With no TEL field the load writes nothing, so ovan.ini is not even created.
TEST_F(DictionnaireTest, DictionaryWithoutTelephoneLeavesTheSettingsAlone) {
  champs({"PSP\tCTC\tNom\tContact\tNom\t0\tAN"});
  tables({});
  charge();

  EXPECT_FALSE(files::isFile(dossier / "ovan.ini"));
}

// Alias and name are trimmed and matched in any case. A flags argument other than 0 finds only
// entries whose flags hold it, so Societe, with flags 0, is not found with 4. With an empty alias,
// fldN gives -N. The same name under an alias, a bare fld, fld1x or a plain field name all give 0.
// premierChampTable returns the first entry of the alias under the same rule: none of the CTC
// entries holds flag 1, so it returns 0.
TEST_F(DictionnaireTest, Lookups) {
  champs(kChamps);
  tables({});
  charge();

  struct Cas {
    std::string alias, nom;
    std::int32_t flags;
    int attendu;
  };
  const std::vector<Cas> cas = {
      {"CTC", "Nom", 0, 2},     {" ctc ", " NOM ", 0, 2},
      {"CTC", "Societe", 4, 0}, {"CTC", "Societe", 0, 3},
      {"PRS", "IdCtc", 4, 6},   {"PRS", "Type", 0, 0},  // a restriction line is no entry
      {"CLI", "Type", 4, 7},    {"CTC", "Inconnu", 0, 0},
      {"", "fld12", 0, -12},    {"", "FLD3", 0, -3},
      {"CTC", "fld12", 0, 0},   {"", "fld", 0, 0},
      {"", "fld1x", 0, 0},      {"", "Nom", 0, 0},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(trouveChampRequeteur(c.alias, c.nom, c.flags), c.attendu)
        << c.alias << "/" << c.nom << "/" << c.flags;
  }

  struct CasPremier {
    std::string alias;
    std::int32_t flags;
    int attendu;
  };
  const std::vector<CasPremier> premiers = {
      {"CTC", 0, 1}, {" ctc ", 0, 1}, {"CTC", 1, 0}, {"PRS", 0, 6},
      {"CLI", 0, 7}, {"CLI", 4, 7},   {"", 0, 0},    {"   ", 0, 0},
  };
  for (const CasPremier& c : premiers) {
    EXPECT_EQ(premierChampTable(c.alias, c.flags), c.attendu) << c.alias << "/" << c.flags;
  }

  struct CasTextes {
    int no;
    std::string nom, alias, table, libelle;
  };
  // A negative number names result column N as fldN with the label colonne n°N. The label joins
  // texte1 and texte2 with a point, or is texte1 alone when texte2 is empty. Number 0 gives empty
  // texts.
  const std::vector<CasTextes> textes = {
      {0, "", "", "", ""},
      {-7, "fld7", "", "", "colonne n°7"},
      {3, "Societe", "CTC", "PSP", "Contact.Société"},
      {5, "DtCreation", "CTC", "PSP", "Contact"},
      {8, "IdCli", "CLI", "CLI", "Client"},
  };
  for (const CasTextes& c : textes) {
    EXPECT_EQ(nomChamp(c.no), c.nom) << c.no;
    EXPECT_EQ(aliasChamp(c.no), c.alias) << c.no;
    EXPECT_EQ(tableChamp(c.no), c.table) << c.no;
    EXPECT_EQ(libelleChamp(c.no), c.libelle) << c.no;
  }
  // A number past the 8 loaded entries raises error 9.
  for (const int horsListe : {9, 100}) {
    const auto e = erreurDe([&] { nomChamp(horsListe); });
    ASSERT_TRUE(e) << horsListe;
    EXPECT_EQ(e->numero(), 9);
  }
}

// Links are keyed on their first two columns after trimming and without regard to case. A later
// line with the same key is ignored, so of the six data lines only three links remain. The flags
// column gives 1 for -1, 0 when empty and 9 for " 9 ".
TEST_F(DictionnaireTest, LinksAreKeyedOnTheirFirstTwoColumns) {
  champs({});
  tables({
      "' links of the contacts",
      "CTC\tCLI\tIdCli\tIdCli\tPSP\tCLI\t-1",
      "",
      "ctc\tcli\tautre\tautre\t\t\t0",
      "CTC\tSOC\tIdSoc\tIdSoc\t\t\t",
      " CLI \t CTC \tIdCli\tIdCli\t\t\t 9 ",
      "CTC\tSOC\tx\tx\t\t\t5",
  });
  charge();

  const std::vector<LienRequeteur>& liens = liensRequeteur();
  ASSERT_EQ(liens.size(), 3u);
  EXPECT_EQ(liens[0].colonnes,
            (std::array<std::string, 6>{"CTC", "CLI", "IdCli", "IdCli", "PSP", "CLI"}));
  EXPECT_EQ(liens[0].flags, 1);
  EXPECT_EQ(liens[1].alias1(), "CTC");
  EXPECT_EQ(liens[1].alias2(), "SOC");
  EXPECT_EQ(liens[1].flags, 0);
  EXPECT_EQ(liens[2].alias1(), "CLI");
  EXPECT_EQ(liens[2].alias2(), "CTC");
  EXPECT_EQ(liens[2].flags, 9);
}

// A flags column that is not a whole number stops the load with an error naming the file. -1.0 in
// OVTBLS.Dct raises a different number and message from the -1 accepted above. After any of these
// failures requeteurCharge() is false.
TEST_F(DictionnaireTest, BadFlagsStopTheLoad) {
  struct Cas {
    bool dansTables;
    std::string ligne;
    std::int32_t numero;
    std::string message;  // "%p": the file's path
  };
  const std::vector<Cas> cas = {
      {true, "A\tB\t\t\t\t\tvrai", 61441,
       "Le dictionnaire %p ne correspond pas à la version en cours"},
      {true, "A\tB\t\t\t\t\t1.5", 61441,
       "Le dictionnaire %p ne correspond pas à la version en cours"},
      {true, "A\tB\t\t\t\t\t-1.0", 61442, "JoinAdd -1"},
      {false, "PSP\tCTC\tNom\tContact\tNom\tx", 61441,
       "Le dictionnaire %p ne correspond pas à la version en cours"},
  };
  for (const Cas& c : cas) {
    champs(c.dansTables ? std::vector<std::string>{} : std::vector<std::string>{c.ligne});
    tables(c.dansTables ? std::vector<std::string>{c.ligne} : std::vector<std::string>{});
    const std::string chemin = dossier / (c.dansTables ? "OVTBLS.Dct" : "OVFLDS.Dct");
    const auto e = erreurDe([&] { charge(); });
    ASSERT_TRUE(e) << c.ligne;
    EXPECT_EQ(e->numero(), c.numero) << c.ligne;
    EXPECT_EQ(e->description(), text::replaceAll(c.message, "%p", chemin)) << c.ligne;
    EXPECT_FALSE(requeteurCharge()) << c.ligne;
  }
}

TEST_F(DictionnaireTest, MissingFileStopsTheLoadAndKeepsTheDictionaryHeld) {
  champs({"PSP\tCTC\tNom\tContact\tNom\t0"});
  tables({});
  charge();

  // When one file is missing, the load raises 61699 after the error module has recorded the
  // missing path. The dictionary loaded before is still held, with its 1 entry. modeSilence 4 from
  // SetUp keeps this from asking on a terminal.
  for (const std::string manquant : {"OVFLDS.Dct", "OVTBLS.Dct"}) {
    DossierTemp autre;
    const std::string present = manquant == "OVFLDS.Dct" ? "OVTBLS.Dct" : "OVFLDS.Dct";
    ecritDictionnaire(autre / present, {});
    const auto e = erreurDe([&] { parametreRequeteur(autre.chemin()); });
    ASSERT_TRUE(e) << manquant;
    EXPECT_EQ(e->numero(), 61699) << manquant;
    EXPECT_EQ(e->description(), "Lancer OvanDico pour reconstruire les dictionnaires");
    // The error module was told which file is missing before the load stopped.
    EXPECT_EQ(errCourante.description, "Le fichier " + (autre / manquant) + " n'existe pas.");
    EXPECT_EQ(nbChampsRequeteur(), 1) << manquant;
  }
}

// Both file names are matched whatever the case of their letters.
TEST_F(DictionnaireTest, FilesAreFoundWhateverTheirCase) {
  ecritDictionnaire(dossier / "ovflds.dct", {"PSP\tCTC\tNom\tContact\tNom\t0"});
  ecritDictionnaire(dossier / "OvTbls.DCT", {"CTC\tCLI\ta\tb\t\t\t0"});
  charge();

  EXPECT_EQ(nbChampsRequeteur(), 1);
  EXPECT_EQ(liensRequeteur().size(), 1u);
}

TEST_F(DictionnaireTest, LfLineEndsAreAccepted) {
  // A file using LF only, with no line end after its last line, still gives both entries.
  ecritFichier(dossier / "OVFLDS.Dct",
               text::toCp1252("PSP\tCTC\tNom\tContact\tNom\t0\nPSP\tCTC\tVille\tContact\tVille"));
  tables({});
  charge();

  ASSERT_EQ(nbChampsRequeteur(), 2);
  EXPECT_EQ(nomChamp(2), "Ville");
}

// typeChamp reads the live description of the base given at loading.
class DictionnaireBaseTest : public DictionnaireTest {
 protected:
  void SetUp() override {
    DictionnaireTest::SetUp();
    // The base opens in the temporary test file; on failure the message shows the error module's
    // description.
    ASSERT_TRUE(db::ouvreDb(base_, base.fichier(), -1)) << errCourante.description;
    auto t = std::make_unique<db::DbTbl>();
    t->Init(nullptr, "PSP");
    t->AddFld("IdCtc", db::ado::adDouble, 8, db::infofld::kIdtPossible);
    t->AddFld("Nom", db::ado::adVarWChar, 30);
    t->AddFld("Actif", db::ado::adBoolean, 1);
    t->AddIdx("IdCtc", "IdCtc", true, true);
    base_->AddTbl(std::move(t));
    // The dictionary names the three fields of PSP, nom in another case, then a field PSP lacks
    // and a table the base lacks, as entries 4 and 5.
    champs({
        "PSP\tCTC\tIdCtc\tContact\tIdentifiant\t4",
        "PSP\tCTC\tnom\tContact\tNom\t0",
        "PSP\tCTC\tActif\tContact\tActif\t0",
        "PSP\tCTC\tDisparu\tContact\tDisparu\t0",
        "ABSENTE\tABS\tX\tAbsente\tX\t0",
    });
    tables({});
  }
  void TearDown() override {
    db::fermeDb(base_);
    DictionnaireTest::TearDown();
  }

  testing::BaseDeTest base;
  std::shared_ptr<db::DataBase> base_;
};

// Each type is read from the base's table description, and the field name matches in any case.
// Numbers 0 and below give -1. Entry 4 raises 61701 naming the missing field, entry 5 raises 1
// naming the missing table, and 6 is past the entries and raises 9.
TEST_F(DictionnaireBaseTest, TypesComeFromTheTableDescriptions) {
  parametreRequeteur(dossier.chemin(), base_);

  EXPECT_EQ(typeChamp(1), db::ado::adDouble);
  EXPECT_EQ(typeChamp(2), db::ado::adVarWChar);
  EXPECT_EQ(typeChamp(3), db::ado::adBoolean);
  EXPECT_EQ(typeChamp(0), -1);
  EXPECT_EQ(typeChamp(-2), -1);

  struct Cas {
    int no;
    std::int32_t numero;
    std::string message;
  };
  const std::vector<Cas> cas = {
      {4, 61701, "Le champ Disparu de la table PSP n'existe pas"},
      {5, 1, "La table <ABSENTE> n'existe pas"},
      {6, 9, "L'indice n'appartient pas à la sélection (champ 6)"},
  };
  for (const Cas& c : cas) {
    const auto e = erreurDe([&] { typeChamp(c.no); });
    ASSERT_TRUE(e) << c.no;
    EXPECT_EQ(e->numero(), c.numero) << c.no;
    EXPECT_EQ(e->description(), c.message) << c.no;
  }
}

// typeChamp raises 61440 both when the load was given no base and when the base given has since
// been closed.
TEST_F(DictionnaireBaseTest, TypesNeedAnOpenBase) {
  parametreRequeteur(dossier.chemin());
  auto e = erreurDe([] { typeChamp(1); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->numero(), 61440);

  parametreRequeteur(dossier.chemin(), base_);
  db::fermeDb(base_);
  e = erreurDe([] { typeChamp(1); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->numero(), 61440);
}

}  // namespace
}  // namespace regen
