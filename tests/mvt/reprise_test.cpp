// The checkpoint of a run: positions of rows whose identifiers repeat, the
// file's name for any volume, what a damaged file says, which parameter
// differs, and which rows a resumed table passes over.
#include "mvt/reprise.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/erreur_levee.h"
#include "support/process.h"
#include "support/reprise_signee.h"

namespace regen {
namespace {

using testing::DossierTemp;
using testing::erreurLevee;

// Parameters shared by every test; the accented table name brings non-ASCII text into the file and
// into the comparisons.
ParametresReprise parametres() {
  return ParametresReprise{"VOLUME1", {"CTC", "Société"}, "TOUS", 1, 2000000, true, "ADMIN"};
}

// A point halfway through the run: CTC is done and Société is in hand, at the second row of
// identifier 0.1 + 0.2 after 1001 rows. 0.1 + 0.2 is not exactly 0.3 in binary, so any round trip
// that kept fewer digits would change it.
PointReprise pointEnCours() {
  PointReprise p;
  p.parametres = parametres();
  p.tablesFaites = {"CTC"};
  p.tableEnCours = "Société";
  p.position = PositionLigne{0.1 + 0.2, 2, 1001};
  return p;
}

// suivante ranks a row among the consecutive rows sharing its identifier, and starts again at 1
// when the identifier changes: the last -3, which comes after 8, is rank 1, not 3. lignes counts
// every row from 1.
TEST(SuiviPosition, RanksRowsWithinTheirIdentifierAndCountsEveryRow) {
  const double ids[] = {-3, -3, 0, 7.5, 7.5, 7.5, 8, -3};
  const std::int64_t rangs[] = {1, 2, 1, 1, 2, 3, 1, 1};
  SuiviPosition suivi;
  for (std::size_t i = 0; i < std::size(ids); ++i) {
    const PositionLigne p = suivi.suivante(ids[i]);
    EXPECT_EQ(p.identifiant, ids[i]) << i;
    EXPECT_EQ(p.rang, rangs[i]) << i;
    EXPECT_EQ(p.lignes, static_cast<std::int64_t>(i) + 1) << i;
  }
}

// The volume is upper-cased, and spaces, dots, slashes and non-ASCII bytes are written as %XX. So
// "../etc/x" stays a single file name in the folder, and volume1 shares VOLUME1's file. An empty
// volume leaves two dots.
TEST(CheminReprise, AnyVolumeNameGivesOnePlainFileNameInTheFolder) {
  const struct {
    std::string volume;
    std::string nom;
  } cas[] = {
      {"VOLUME1", "Regenerator.VOLUME1.reprise"},
      {"volume1", "Regenerator.VOLUME1.reprise"},  // the same volume whatever its case
      {"Sté Nord", "Regenerator.ST%C3%89%20NORD.reprise"},
      {"../etc/x", "Regenerator.%2E%2E%2FETC%2FX.reprise"},
      {"a.b", "Regenerator.A%2EB.reprise"},
      {"", "Regenerator..reprise"},
  };
  for (const auto& c : cas) {
    EXPECT_EQ(cheminReprise("/prog", c.volume), "/prog/" + c.nom) << c.volume;
  }
  // A long name is cut, and two long names that differ only at their end
  // stay apart.
  const std::string a = cheminReprise("/prog", std::string(300, 'x') + "a");
  // Two 301-character names that differ only in their last character must still give different
  // paths. The file name must stay under 255 bytes, and the first slash after the root must be the
  // one ending "/prog", so the file sits directly in the folder.
  const std::string b = cheminReprise("/prog", std::string(300, 'x') + "b");
  EXPECT_NE(a, b);
  EXPECT_LT(std::filesystem::path(a).filename().string().size(), 255u);
  EXPECT_EQ(a.find('/', 1), std::string("/prog").size());
}

TEST(FichierReprise, WrittenThenReadGivesTheSamePoint) {
  const DossierTemp dossier;
  const std::string chemin = dossier / "Regenerator.VOLUME1.reprise";
  // A missing file gives nullopt rather than an error.
  EXPECT_FALSE(litReprise(chemin).has_value());
  ecritReprise(chemin, pointEnCours());
  const std::optional<PointReprise> lu = litReprise(chemin);
  ASSERT_TRUE(lu.has_value());
  // An empty string means every parameter that chooses rows is equal. utl is not among them (see
  // ParametreDifferent), hence its own check.
  EXPECT_EQ(parametreDifferent(lu->parametres, parametres()), "");
  EXPECT_EQ(lu->parametres.utl, "ADMIN");
  EXPECT_EQ(lu->tablesFaites, std::vector<std::string>{"CTC"});
  EXPECT_EQ(lu->tableEnCours, "Société");
  ASSERT_TRUE(lu->position.has_value());
  // The identifier comes back to the bit.
  EXPECT_EQ(lu->position->identifiant, 0.1 + 0.2);
  EXPECT_EQ(lu->position->rang, 2);
  EXPECT_EQ(lu->position->lignes, 1001);
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dossier.chemin()), {}), 1);
}

// Each damaged content must raise kMessage with the file's path, the word for its cause and
// "supprimez-le". A changed digit breaks the digest ("empreinte"). repriseResignee gives a file
// whose digest matches after the edit, so those cases reach the checks on values and on how
// tables_faites, table_en_cours and position agree.
TEST(FichierReprise, DamagedFilesAreRefusedNamingTheFile) {
  using json = nlohmann::ordered_json;
  const DossierTemp dossier;
  const std::string chemin = dossier / "Regenerator.V.reprise";
  ecritReprise(chemin, pointEnCours());
  const std::string entier = testing::litFichier(chemin);
  const auto remplace = [&](const std::string& avant, const std::string& apres) {
    std::string s = entier;
    // This changes only the first occurrence. The searched text must be in the file: find would
    // return npos, and replace throws std::out_of_range for a position past the end.
    return s.replace(s.find(avant), avant.size(), apres);
  };
  const auto resigne = [&](auto edite) { return testing::repriseResignee(entier, edite); };
  const struct {
    std::string nom;
    std::string contenu;
    std::string cause;
  } cas[] = {
      {"empty", "", "endommagé"},
      {"truncated", entier.substr(0, entier.size() / 2), "endommagé"},
      {"not json", "volume=VOLUME1\r\n", "endommagé"},
      {"another file", "{\"format\": \"autre\"}", "endommagé"},
      {"format not a text", "{\"format\": 5}", "endommagé"},
      {"newer version", "{\"format\": \"Regenerator.reprise\", \"version\": 3}", "version 3"},
      {"version without digest", "{\"format\": \"Regenerator.reprise\", \"version\": 1}",
       "version 1"},
      {"a digit of the position changed", remplace("\"lignes\": 1001", "\"lignes\": 2001"),
       "empreinte"},
      {"no digest", std::string(entier).erase(entier.find(",\n  \"empreinte\"")) + "\n}",
       "empreinte"},
      {"a member twice", remplace("\"position\": {", "\"position\": null, \"position\": {"),
       "\"position\" y est deux fois"},
      {"a member twice, signed",
       std::string(resigne([](json&) {})).replace(1, 0, "\"tables_faites\": [],"), "deux fois"},
      {"nested too deep", std::string(100000, '[') + std::string(100000, ']'), "imbrication"},
      {"nested too deep in a text member",
       remplace("\"sel\": \"TOUS\"", "\"sel\": " + std::string(50, '[') + std::string(50, ']')),
       "imbrication"},
      {"too long", "{\"format\": \"" + std::string(std::size_t{2} << 20, 'x') + "\"}", "octets"},
      {"modul as text", resigne([](json& j) { j["parametres"]["modul"] = "1"; }), "modul"},
      {"modul past 16 bits", resigne([](json& j) { j["parametres"]["modul"] = 65537; }), "modul"},
      {"idserveurmax infinite", resigne([](json& j) { j["parametres"]["idserveurmax"] = -1; }),
       "idserveurmax"},
      {"negative rank", resigne([](json& j) { j["position"]["rang"] = -2; }), "rang"},
      {"rank past the rows", resigne([](json& j) { j["position"]["rang"] = 5000; }), "rang"},
      {"position without table", resigne([](json& j) { j["table_en_cours"] = nullptr; }),
       "position"},
      {"table in hand listed as done",
       resigne([](json& j) { j["tables_faites"].push_back("Société"); }), "table_en_cours"},
      {"a table never begun listed as done",
       resigne([](json& j) { j["tables_faites"] = {"Société"}; }), "tables_faites"},
      {"tables done past tbls", resigne([](json& j) {
         // Three tables done, while the parameters list only two.
         j["tables_faites"] = {"CTC", "Société", "ART"};
         j["table_en_cours"] = nullptr;
         j["position"] = nullptr;
       }),
       "tables_faites"},
      {"table in hand moved to a later one", resigne([](json& j) { j["table_en_cours"] = "ART"; }),
       "table_en_cours"},
  };
  // The same path is rewritten for every case, so each refusal comes from that case's content
  // alone.
  for (const auto& c : cas) {
    testing::ecritFichier(chemin, c.contenu);
    const RunError e = erreurLevee([&] { litReprise(chemin); });
    EXPECT_EQ(e.numero(), errnum::kMessage) << c.nom;
    EXPECT_NE(e.description().find(chemin), std::string::npos) << c.nom << ": " << e.description();
    EXPECT_NE(e.description().find(c.cause), std::string::npos) << c.nom << ": " << e.description();
    // It says what to do.
    EXPECT_NE(e.description().find("supprimez-le"), std::string::npos) << c.nom;
  }
  // A folder in its place.
  std::filesystem::remove(chemin);
  // A folder at the checkpoint's path is reported as not a file instead of being read.
  std::filesystem::create_directory(chemin);
  const RunError dossierAuLieu = erreurLevee([&] { litReprise(chemin); });
  EXPECT_NE(dossierAuLieu.description().find(chemin + " : ce n'est pas un fichier"),
            std::string::npos)
      << dossierAuLieu.description();
  // Signed anew without any change, it reads.
  std::filesystem::remove(chemin);
  // Signing anew with no edit must give a readable file, which shows that the refusals above come
  // from the edits and not from the signing.
  testing::ecritFichier(chemin, resigne([](json&) {}));
  EXPECT_TRUE(litReprise(chemin).has_value());
}

// A checkpoint changed anywhere, by a byte or by bytes cut off, is refused
// or still reads as the point that was written: never as another point.
TEST(FichierReprise, RandomChangesAreRefusedOrChangeNothing) {
  const DossierTemp dossier;
  const std::string chemin = dossier / "R.reprise";
  const PointReprise ecrit = pointEnCours();
  ecritReprise(chemin, ecrit);
  const std::string entier = testing::litFichier(chemin);
  // A fixed seed, so a failure comes back with the same sequence of changes.
  std::mt19937 alea(20261213);
  for (int essai = 0; essai < 2000; ++essai) {
    std::string abime = entier;
    // The written file is never empty, so size() - 1 does not wrap around.
    const std::size_t i = std::uniform_int_distribution<std::size_t>(0, abime.size() - 1)(alea);
    // One try in five cuts the file at i. The others alternate between writing a random byte at i
    // and flipping its lowest bit.
    if (essai % 5 == 4) {
      abime.resize(i);
    } else {
      abime[i] = static_cast<char>(essai % 2 == 0 ? alea() : abime[i] ^ 1);
    }
    testing::ecritFichier(chemin, abime);
    std::optional<PointReprise> lu;
    try {
      lu = litReprise(chemin);
    } catch (const RunError&) {
      // A refusal is an accepted outcome; only a file that still reads must give back exactly the
      // point that was written.
      continue;
    }
    ASSERT_TRUE(lu.has_value()) << abime;
    EXPECT_EQ(parametreDifferent(lu->parametres, ecrit.parametres), "") << abime;
    EXPECT_EQ(lu->tablesFaites, ecrit.tablesFaites) << abime;
    EXPECT_EQ(lu->tableEnCours, ecrit.tableEnCours) << abime;
    ASSERT_TRUE(lu->position.has_value()) << abime;
    EXPECT_EQ(lu->position->identifiant, ecrit.position->identifiant) << abime;
    EXPECT_EQ(lu->position->rang, ecrit.position->rang) << abime;
    EXPECT_EQ(lu->position->lignes, ecrit.position->lignes) << abime;
  }
}

TEST(FichierReprise, AFolderThatCannotBeWrittenIsAnErrorAndLeavesNothing) {
  const DossierTemp dossier;
  // A file where its folder should be: refused even to root.
  const std::string fichier = dossier / "fichier";
  testing::ecritFichier(fichier, "x");
  // The path runs through a regular file, so nothing can be created under it, whatever the
  // permissions. The error names the full path with "écriture impossible".
  const RunError e = erreurLevee([&] { ecritReprise(fichier + "/R.reprise", pointEnCours()); });
  EXPECT_EQ(e.numero(), errnum::kMessage);
  EXPECT_NE(e.description().find(fichier + "/R.reprise : écriture impossible"), std::string::npos)
      << e.description();
  // Only the blocking file remains: the failed write left nothing in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dossier.chemin()), {}), 1);
}

// utl, and the case of volume or sel, do not count. The table list is compared in order and with
// case, so {"CTC", "SOCIÉTÉ"} differs. When several parameters differ, volume is named before sel.
TEST(ParametreDifferent, NamesTheFirstParameterThatChoosesOtherRows) {
  const struct {
    std::string attendu;
    void (*change)(ParametresReprise&);
  } cas[] = {
      {"", [](ParametresReprise&) {}},
      {"", [](ParametresReprise& p) { p.utl = "AUTRE"; }},
      {"", [](ParametresReprise& p) { p.volume = "volume1"; }},
      {"", [](ParametresReprise& p) { p.sel = "tous"; }},
      {"volume", [](ParametresReprise& p) { p.volume = "VOLUME2"; }},
      {"tbls",
       [](ParametresReprise& p) {
         p.tables = {"Société", "CTC"};
       }},
      {"tbls",
       [](ParametresReprise& p) {
         p.tables = {"CTC", "SOCIÉTÉ"};
       }},
      {"tbls", [](ParametresReprise& p) { p.tables.pop_back(); }},
      {"sel", [](ParametresReprise& p) { p.sel = "PARIS"; }},
      {"modul", [](ParametresReprise& p) { p.modul = 2; }},
      {"idserveurmax", [](ParametresReprise& p) { p.idServeurMax = 0; }},
      {"sansmoi", [](ParametresReprise& p) { p.sansMoi = false; }},
      {"volume",
       [](ParametresReprise& p) {
         p.volume = "X";
         p.sel = "Y";
       }},
  };
  for (const auto& c : cas) {
    ParametresReprise autre = parametres();
    c.change(autre);
    EXPECT_EQ(parametreDifferent(parametres(), autre), c.attendu) << c.attendu;
  }
}

// The rows of a table as a resumed run reads them, with the position of the
// run it resumes: which rows it passes over.
std::vector<bool> passees(const std::vector<double>& ids, std::optional<PositionLigne> depart) {
  const DossierTemp dossier;
  std::optional<PointReprise> point;
  if (depart) {
    // No table done and T in hand at the given position, under the same parameters as the run.
    point = PointReprise{parametres(), {}, "T", depart};
  }
  Reprise reprise(dossier / "R.reprise", parametres(), point);
  reprise.commenceTable("T");
  SuiviPosition suivi;
  std::vector<bool> resultat;
  // Each row is ranked by its own SuiviPosition, as a resumed run would rank it, and then asked
  // whether it was already handled.
  for (const double id : ids) resultat.push_back(reprise.dejaTraitee(suivi.suivante(id)));
  return resultat;
}

TEST(Reprise, ResumedTablePassesOverExactlyTheRowsUpToItsPosition) {
  const std::vector<double> ids = {1, 2, 2, 2, 3, 4};
  const struct {
    std::string nom;
    std::optional<PositionLigne> depart;
    std::vector<bool> attendu;
  } cas[] = {
      {"no checkpoint", std::nullopt, {false, false, false, false, false, false}},
      {"within repeated identifiers",
       PositionLigne{2, 2, 3},
       {true, true, true, false, false, false}},
      {"last row", PositionLigne{4, 1, 6}, {true, true, true, true, true, true}},
  };
  // With ids 1,2,2,2,3,4 and position {2, 2, 3}, the rows 1, 2 (rank 1) and 2 (rank 2) are passed
  // over, three rows as lignes says, and reading starts at the third 2.
  for (const auto& c : cas) EXPECT_EQ(passees(ids, c.depart), c.attendu) << c.nom;
  // An order that is not numeric: the position is the row of its rank.
  EXPECT_EQ(passees({1, 9, 2, 3}, PositionLigne{2, 1, 3}),
            (std::vector<bool>{true, true, true, false}));
}

// A position that is not the row of its rank in the table — edited, or the
// table changed since — would pass over rows no run handled: refused at the
// row where it shows, or at the table's end.
TEST(Reprise, APositionThatIsNotTheRowOfItsRankIsRefused) {
  const std::vector<double> ids = {1, 2, 2, 2, 3, 4};
  const struct {
    std::string nom;
    PositionLigne depart;
  } cas[] = {
      {"identifier deleted since", PositionLigne{2.5, 1, 5}},
      {"another rank of its identifier", PositionLigne{2, 3, 3}},
      {"fewer rows before it", PositionLigne{2, 2, 4}},
      {"a digit of the identifier changed", PositionLigne{7, 1, 5}},
      {"past the last row", PositionLigne{4, 1, 7}},
      {"far past every identifier", PositionLigne{1e308, 1, 3}},
  };
  // Each case must throw kMessage naming the path and the table, either while rows are asked about
  // or at termineTable. For instance, {4, 1, 7} only shows at the end, since the table has six
  // rows.
  for (const auto& c : cas) {
    const DossierTemp dossier;
    const std::string chemin = dossier / "R.reprise";
    Reprise reprise(chemin, parametres(), PointReprise{parametres(), {}, "T", c.depart});
    reprise.commenceTable("T");
    SuiviPosition suivi;
    const RunError e = erreurLevee([&] {
      for (const double id : ids) reprise.dejaTraitee(suivi.suivante(id));
      reprise.termineTable();
    });
    EXPECT_EQ(e.numero(), errnum::kMessage) << c.nom;
    EXPECT_NE(e.description().find(chemin), std::string::npos) << c.nom << ": " << e.description();
    EXPECT_NE(e.description().find("table T"), std::string::npos)
        << c.nom << ": " << e.description();
  }
}

TEST(Reprise, OnlyTheInterruptedTableResumesAndCompletedOnesAreKept) {
  const DossierTemp dossier;
  const std::string chemin = dossier / "R.reprise";
  PointReprise depart = pointEnCours();
  Reprise reprise(chemin, parametres(), depart);
  // Stopped before it reaches its tables, it keeps the point it resumes.
  reprise.ecrit();
  const std::optional<PointReprise> avant = litReprise(chemin);
  ASSERT_TRUE(avant.has_value() && avant->position.has_value());
  EXPECT_EQ(avant->tableEnCours, "Société");
  EXPECT_EQ(avant->position->lignes, 1001);
  EXPECT_TRUE(reprise.tableFaite("CTC"));
  EXPECT_FALSE(reprise.tableFaite("Société"));
  // A table the point does not name has no position, so it starts from its first row.
  EXPECT_FALSE(reprise.commenceTable("AUTRE").has_value());
  const std::optional<PositionLigne> p = reprise.commenceTable("Société");
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->lignes, 1001);
  // Stopped while its rows are passed over, it keeps the position resumed.
  reprise.ecrit();
  const std::optional<PointReprise> arrete = litReprise(chemin);
  ASSERT_TRUE(arrete.has_value() && arrete->position.has_value());
  EXPECT_EQ(arrete->position->lignes, 1001);
  // Its rows up to the position are passed over, the last of them being the
  // second of identifier 0.1 + 0.2.
  SuiviPosition suivi;
  // Rows 1 to 999 plus the first two rows of 0.1 + 0.2 make 1001 rows, the position's count, so
  // the third row of that identifier is the first one read.
  for (int i = 1; i < 1000; ++i) EXPECT_TRUE(reprise.dejaTraitee(suivi.suivante(i)));
  EXPECT_TRUE(reprise.dejaTraitee(suivi.suivante(0.1 + 0.2)));
  EXPECT_TRUE(reprise.dejaTraitee(suivi.suivante(0.1 + 0.2)));
  EXPECT_FALSE(reprise.dejaTraitee(suivi.suivante(0.1 + 0.2)));
  // Société joins the done list, and both the table in hand and the position are cleared in the
  // file.
  reprise.termineTable();
  const std::optional<PointReprise> lu = litReprise(chemin);
  ASSERT_TRUE(lu.has_value());
  EXPECT_EQ(lu->tablesFaites, (std::vector<std::string>{"CTC", "Société"}));
  EXPECT_EQ(lu->tableEnCours, "");
  EXPECT_FALSE(lu->position.has_value());
}

TEST(Reprise, WrittenEveryThousandRowsAndAtTheTablesEnd) {
  const DossierTemp dossier;
  const std::string chemin = dossier / "R.reprise";
  Reprise reprise(chemin, parametres(), std::nullopt);
  reprise.commenceTable("CTC");
  SuiviPosition suivi;
  const auto lignesLues = [&] {
    const auto lu = litReprise(chemin);
    return lu && lu->position ? lu->position->lignes : 0;
  };
  for (int i = 1; i < kLignesEntreReprises; ++i) reprise.valide(suivi.suivante(i));
  EXPECT_EQ(lignesLues(), 0);
  // kLignesEntreReprises - 1 rows write nothing, and the next row writes the file.
  reprise.valide(suivi.suivante(kLignesEntreReprises));
  EXPECT_EQ(lignesLues(), kLignesEntreReprises);
  // A chunk committed at once counts all its rows.
  PositionLigne p = suivi.suivante(5000);
  p.lignes += 1500;
  reprise.valide(p);
  EXPECT_EQ(lignesLues(), kLignesEntreReprises + 1501);
  PositionLigne suivante{5001, 1, p.lignes + 1};
  reprise.valide(suivante);
  // One more row after the chunk is not written yet.
  EXPECT_EQ(lignesLues(), kLignesEntreReprises + 1501);
  // An error or an abandon writes what is committed at once.
  reprise.ecrit();
  EXPECT_EQ(lignesLues(), kLignesEntreReprises + 1502);
  // supprime removes the file, so a finished run leaves nothing to resume.
  reprise.supprime();
  EXPECT_FALSE(std::filesystem::exists(chemin));
}

}  // namespace
}  // namespace regen
