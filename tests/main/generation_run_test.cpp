// Whole runs that re-journal tables: the MVTS_OVAN rows, the movement-file
// records and the journal's lines, on a complete installation.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "db/types_ado.h"
#include "mvt/decodeur_mvt.h"
#include "platform/texte.h"
#include "support/installation.h"
#include "support/selection_ecriture.h"

namespace regen {
namespace {

using testing::FichierSel;
using testing::Installation;
using testing::LigneConditionSel;
using testing::OptionsInstallation;
using testing::TableInstallation;

// A movementable table with a mix of column types, and a plain one.
TableInstallation tableCtc(std::vector<std::string> lignes) {
  // Movementable (the last field is true). In the file's records the items are numbered Nom=1,
  // Age=2, Solde=3, Note=4, as in the expected strings below.
  return TableInstallation{"CTC",
                           {{"IdCtc", "DOUBLE"},
                            {"Nom", "VARCHAR(30)"},
                            {"Age", "INTEGER"},
                            {"Solde", "DOUBLE"},
                            {"Note", "SMALLINT"}},
                           std::move(lignes),
                           true};
}

// Not movementable: its rows get MVTS_OVAN rows but no record in the movement file.
TableInstallation tableArt(std::vector<std::string> lignes) {
  return TableInstallation{
      "ART", {{"IdArt", "DOUBLE"}, {"Libelle", "VARCHAR(40)"}}, std::move(lignes), false};
}

// The value of an item as a text, decoded from its bytes by the item's type.
std::string texteItem(const testing::ItemLu& item) {
  // Reads the first n bytes as a little-endian unsigned number, the last byte first: for n=2,
  // bytes 2A 00 give 0x002A = 42.
  const auto entier = [&item](std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = n; i-- > 0;) v = (v << 8) | static_cast<unsigned char>(item.valeur[i]);
    return v;
  };
  std::string texte;
  switch (item.type) {
    case db::ado::adSmallInt:
      // The cast to int16 restores the sign: bytes FE FF give 0xFFFE, shown as -2.
      texte = std::to_string(static_cast<std::int16_t>(entier(2)));
      break;
    case db::ado::adInteger:
    case db::ado::adNumeric:
      texte = std::to_string(static_cast<std::int32_t>(entier(4)));
      break;
    case db::ado::adSingle:
      // The 4 bytes are taken as the bit pattern of a float, not as its value.
      texte = text::formatNumber(std::bit_cast<float>(static_cast<std::uint32_t>(entier(4))));
      break;
    case db::ado::adDouble:
    case db::ado::adDate:
    case db::ado::adDBTimeStamp:
    case db::ado::adVarNumeric:
      // Dates and timestamps are shown as the plain double of their 8 bytes.
      texte = text::formatNumber(std::bit_cast<double>(entier(8)));
      break;
    case db::ado::adCurrency:
      // A 64-bit integer in ten-thousandths: 125000 is shown as 12.5.
      texte = text::formatNumber(static_cast<double>(static_cast<std::int64_t>(entier(8))) / 1e4);
      break;
    case db::ado::adChar:
    case db::ado::adWChar:
    case db::ado::adVarChar:
    case db::ado::adLongVarChar:
    case db::ado::adVarWChar:
    case db::ado::adLongVarWChar:
      // Texts are the item's bytes after its first two, converted from CP1252.
      texte = text::fromCp1252(item.valeur.substr(2));
      break;
    default:
      // An unexpected type shows up as "?" and its number, so it stands out in a failed
      // comparison.
      texte = "?" + std::to_string(item.type);
      break;
  }
  return texte;
}

// The records of the movement file, each as "NAME|id|pos=value|...".
std::vector<std::string> fichierMvt(const Installation& inst) {
  std::vector<std::string> lignes;
  const std::string chemin = inst.dossierParam() + "/Ovan.Mvt";
  // No file at all reads as no record, which is what the tests without movements expect.
  if (!std::filesystem::exists(chemin)) return lignes;
  const std::string contenu = testing::litFichier(chemin);
  testing::DecodeurMvt decodeur(contenu);
  for (const testing::EnregistrementLu& e : decodeur.tout()) {
    // The name keeps its padding to 8 characters, e.g. "CTC     ".
    std::string l = e.nom + "|" + text::formatNumber(e.identifiant);
    for (const testing::ItemLu& item : e.items) {
      // Null columns produce no item, so positions can jump, as in "1=Éloïse|3=-7.25".
      l += "|" + std::to_string(item.position) + "=" + texteItem(item);
    }
    lignes.push_back(l);
  }
  return lignes;
}

// The MVTS_OVAN rows, each as "NAME|id|op", in identifier order.
std::vector<std::string> mouvements(const Installation& inst) {
  std::vector<std::string> lignes;
  const std::string base = inst.baseVolume();
  // One query per column per row, each picking row i of the same ORDER BY NOMTBL, IDDOUBLE, so the
  // three values of a line come from the same row and lines come in name-then-identifier order.
  const auto nb = inst.valeur(base, "SELECT COUNT(*) FROM MVTS_OVAN").enEntier();
  for (std::int64_t i = 0; i < nb; ++i) {
    const std::string ordre =
        " FROM MVTS_OVAN ORDER BY NOMTBL, IDDOUBLE LIMIT 1 OFFSET " + std::to_string(i);
    lignes.push_back(inst.valeur(base, "SELECT NOMTBL" + ordre).enTexte() + "|" +
                     text::formatNumber(inst.valeur(base, "SELECT IDDOUBLE" + ordre).enDouble()) +
                     "|" + inst.valeur(base, "SELECT OP" + ordre).enTexte());
  }
  return lignes;
}

// Identifiers of the lines whose name starts with table: "CTC     |1500|T" yields 1500, parsed
// between the first and last '|' with '.' as the decimal point.
std::vector<double> identifiantsJournalises(const Installation& inst, std::string_view table) {
  std::vector<double> ids;
  for (const std::string& m : mouvements(inst)) {
    if (m.starts_with(std::string(table))) {
      const auto a = m.find('|');
      ids.push_back(*text::parseNumber(m.substr(a + 1, m.rfind('|') - a - 1), '.'));
    }
  }
  return ids;
}

// Writes NAME.Sel in the parameter folder, labelled "Sélection NAME"; an empty list of conditions
// chooses every row.
void ecritSelection(const Installation& inst, std::string_view nom,
                    std::vector<LigneConditionSel> conditions, std::int32_t version = 5) {
  FichierSel f;
  f.libelle = "Sélection " + std::string(nom);
  f.version = version;
  f.conditions = std::move(conditions);
  testing::ecritSel(inst.dossierParam() + "/" + std::string(nom) + ".Sel", f);
}

// Selection "S" unless said otherwise; autres follow it on the command line.
testing::ResultatProcessus lance(const Installation& inst, std::string_view tbls,
                                 std::vector<std::string> autres = {}, std::string_view sel = "S") {
  return inst.lance(REGENERATOR_EXE, inst.ligneDeCommande(tbls, sel, std::move(autres)));
}

TEST(GenerationRun, EveryRowGetsItsMovementInBothChannels) {
  OptionsInstallation o;
  // Row 2 has null Age and Note; row 3 has trailing blanks and a quote, doubled in SQL.
  o.tables = {testing::tablePsp(),
              tableCtc({"1, 'Dupont', 42, 12.5, 3", "2, 'Éloïse', NULL, -7.25, NULL",
                        "3, 'O''Hara  ', 0, 0, -2"}),
              tableArt({"10, 'Vis'"})};
  const Installation inst(o);
  ecritSelection(inst, "S", {});
  const auto r = lance(inst, "CTC");
  ASSERT_EQ(r.status, 0) << r.err << text::fromCp1252(inst.journal());
  EXPECT_EQ(mouvements(inst),
            (std::vector<std::string>{"CTC     |1|T", "CTC     |2|T", "CTC     |3|T"}));
  // Null columns write nothing; texts lose their trailing blanks.
  EXPECT_EQ(fichierMvt(inst), (std::vector<std::string>{"CTC     |1|1=Dupont|2=42|3=12.5|4=3",
                                                        "CTC     |2|1=Éloïse|3=-7.25",
                                                        "CTC     |3|1=O'Hara|2=0|3=0|4=-2"}));
  // The run's last three journal lines are the count, the statement, then the final status.
  const auto lignes = testing::lignesJournal(inst);
  ASSERT_GE(lignes.size(), 3u);
  EXPECT_EQ(lignes[lignes.size() - 3], "   Génére 3 lignes pour la table CTC pour la requete S");
  EXPECT_TRUE(lignes[lignes.size() - 2].starts_with("   SSQL = [SELECT [CTC].* FROM [CTC] WHERE "))
      << lignes[lignes.size() - 2];
  EXPECT_EQ(lignes.back(), "   TERMINE OK");
}

TEST(GenerationRun, PlainTableWritesOnlyMovementRows) {
  OptionsInstallation o;
  o.tables = {testing::tablePsp(), tableCtc({"1, 'A', 1, 1, 1"}),
              tableArt({"10, 'Vis'", "11, 'Écrou'"})};
  const Installation inst(o);
  ecritSelection(inst, "S", {});
  // Two separators in a row: the empty name is skipped.
  const auto r = lance(inst, "ART;;CTC");
  ASSERT_EQ(r.status, 0) << r.err << text::fromCp1252(inst.journal());
  EXPECT_EQ(mouvements(inst),
            (std::vector<std::string>{"ART     |10|T", "ART     |11|T", "CTC     |1|T"}));
  // Only CTC, which is movementable, gets records.
  EXPECT_EQ(fichierMvt(inst), (std::vector<std::string>{"CTC     |1|1=A|2=1|3=1|4=1"}));
  const std::string j = text::fromCp1252(inst.journal());
  const auto art = j.find("Génére 2 lignes pour la table ART pour la requete S");
  const auto ctc = j.find("Génére 1 lignes pour la table CTC pour la requete S");
  EXPECT_NE(art, std::string::npos) << j;
  EXPECT_NE(ctc, std::string::npos) << j;
  // The journal follows the order of the command line.
  EXPECT_LT(art, ctc);
}

TEST(GenerationRun, BlanksAroundTableNamesAreNotPartOfTheName) {
  OptionsInstallation o;
  o.tables = {testing::tablePsp(), tableCtc({"1, 'A', 1, 1, 1"}), tableArt({"10, 'Vis'"})};
  const Installation inst(o);
  ecritSelection(inst, "S", {});
  // " ctc " is trimmed and matched without regard to case: the rows go in under "CTC     ", while
  // the journal keeps the name as typed.
  const auto r = lance(inst, "ART;  ctc ");
  ASSERT_EQ(r.status, 0) << r.err << text::fromCp1252(inst.journal());
  EXPECT_EQ(mouvements(inst), (std::vector<std::string>{"ART     |10|T", "CTC     |1|T"}));
  EXPECT_EQ(fichierMvt(inst), (std::vector<std::string>{"CTC     |1|1=A|2=1|3=1|4=1"}));
  EXPECT_NE(text::fromCp1252(inst.journal()).find("Génére 1 lignes pour la table ctc pour"),
            std::string::npos)
      << text::fromCp1252(inst.journal());
}

// Identifiers around the own range 1000..1999 of "Idt.Prm".
struct CasPlage {
  // Name of the case, printed when a check fails.
  const char* quoi;
  // Arguments added after the selection name.
  std::vector<std::string> autres;
  bool avecCondition;  // the selection keeps the rows whose name is "A"
  std::string where;   // the WHERE clause of the journaled statement
  // Identifiers expected in MVTS_OVAN, in ascending order.
  std::vector<double> journalises;
};

TEST(GenerationRun, RangeConditionsChooseTheRows) {
  // Against rows 5, 998, 999, 1000, 1500, 1999, 2000, 20000 with Nom 'A' on 5, 999, 1500, 20000.
  // Own range alone keeps 999..1999. "sansmoi" drops it. idserveurmax=1000 adds "< 1000". The
  // condition intersects: own range with Nom 'A' leaves 999 and 1500.
  const std::vector<CasPlage> cas = {
      {"own range only",
       {},
       false,
       "[CTC].[IdCtc] >= 999 AND [CTC].[IdCtc] <= 1999",
       {999, 1000, 1500, 1999}},
      {"selection alone", {"sansmoi"}, false, "", {5, 998, 999, 1000, 1500, 1999, 2000, 20000}},
      {"other servers below 1000",
       {"idserveurmax=1000", "sansmoi"},
       false,
       "[CTC].[IdCtc] < 1000",
       {5, 998, 999}},
      {"both halves",
       {"idserveurmax=1000"},
       false,
       "[CTC].[IdCtc] < 1000 OR  ([CTC].[IdCtc] >= 999 AND [CTC].[IdCtc] <= 1999)",
       {5, 998, 999, 1000, 1500, 1999}},
      {"own range within the selection",
       {},
       true,
       " ([CTC].[Nom] = 'A') AND [CTC].[IdCtc] >= 999 AND [CTC].[IdCtc] <= 1999",
       {999, 1500}},
      {"selection alone with a condition",
       {"sansmoi=oui"},
       true,
       "[CTC].[Nom] = 'A'",
       {5, 999, 1500, 20000}},
      {"other servers within the selection",
       {"idserveurmax=1000", "sansmoi"},
       true,
       " ([CTC].[Nom] = 'A') AND [CTC].[IdCtc] < 1000",
       {5, 999}},
      {"both halves within the selection",
       {"idserveurmax=1000"},
       true,
       " ([CTC].[Nom] = 'A') AND  ([CTC].[IdCtc] < 1000 OR  ([CTC].[IdCtc] >= 999 AND "
       "[CTC].[IdCtc] <= 1999))",
       {5, 999, 1500}},
  };
  for (const CasPlage& c : cas) {
    OptionsInstallation o;
    // The installation's own identifier range in "Idt.Prm".
    o.idtMin = 1000;
    o.idtMax = 1999;
    o.tables = {testing::tablePsp(),
                tableCtc({"5, 'A', 0, 0, 0", "998, 'B', 0, 0, 0", "999, 'A', 0, 0, 0",
                          "1000, 'B', 0, 0, 0", "1500, 'A', 0, 0, 0", "1999, 'B', 0, 0, 0",
                          "2000, 'B', 0, 0, 0", "20000, 'A', 0, 0, 0"})};
    const Installation inst(o);
    std::vector<LigneConditionSel> conditions;
    // One condition on CTC.Nom equal to "A".
    if (c.avecCondition) conditions.push_back({"", "", "CTC", "Nom", "0", 0, "", "A", ""});
    ecritSelection(inst, "S", conditions);
    const auto r = lance(inst, "CTC", c.autres);
    ASSERT_EQ(r.status, 0) << c.quoi << r.err << text::fromCp1252(inst.journal());
    EXPECT_EQ(identifiantsJournalises(inst, "CTC"), c.journalises) << c.quoi;
    const std::string j = text::fromCp1252(inst.journal());
    // The expected statement has no WHERE when the case has none, and always ends with ORDER BY
    // the identifier.
    const std::string sql = "SSQL = [SELECT [CTC].* FROM [CTC]" +
                            (c.where.empty() ? "" : " WHERE " + c.where) +
                            " ORDER BY [CTC].[IdCtc]]";
    EXPECT_NE(j.find(sql), std::string::npos) << c.quoi << "\n" << j;
    // The count is of selected rows; it equals the journaled ones here because CTC has no
    // "_Mouvement_" column.
    EXPECT_NE(j.find("Génére " + std::to_string(c.journalises.size()) + " lignes"),
              std::string::npos)
        << c.quoi;
  }
}

TEST(GenerationRun, MissingTableEndsTheRunAfterTheTablesBeforeIt) {
  OptionsInstallation o;
  o.tables = {testing::tablePsp(), tableCtc({"1, 'A', 1, 1, 1"}), tableArt({"10, 'Vis'"})};
  const Installation inst(o);
  ecritSelection(inst, "S", {});
  // ABSENTE sits between two existing tables: CTC goes through, ART is never reached.
  const auto r = lance(inst, "CTC;ABSENTE;ART");
  EXPECT_EQ(r.status, 1);
  const std::string j = text::fromCp1252(inst.journal());
  EXPECT_NE(j.find("Génére 1 lignes pour la table CTC"), std::string::npos) << j;
  // The error line is indented under the table, and the hexadecimal and decimal numbers are the
  // same value.
  EXPECT_NE(
      j.find("      erreur critique (F001h / 61441) Table ABSENTE introuvable sur la BDD\r\n"),
      std::string::npos)
      << j;
  EXPECT_TRUE(j.ends_with("\r\n   ECHOUE\r\n")) << j;
  EXPECT_EQ(j.find("table ART"), std::string::npos) << j;
  EXPECT_EQ(mouvements(inst), (std::vector<std::string>{"CTC     |1|T"}));
  // The error is repeated on standard error.
  EXPECT_NE(r.err.find("Table ABSENTE introuvable sur la BDD"), std::string::npos) << r.err;
}

TEST(GenerationRun, SelectionThatDoesNotLoadEndsTheRun) {
  OptionsInstallation o;
  o.tables = {testing::tablePsp(), tableCtc({"1, 'A', 1, 1, 1"})};
  const Installation inst(o);
  // A file of a version the loader does not read, and no file at all.
  testing::ecritFichier(inst.dossierParam() + "/FUTUR.Sel", "\"Futur\",\"\",0,9\r\n");
  // Each case must fail with status 1 before any table: no "Génére" line and no movement.
  for (const std::string sel : {"ABSENTE", "FUTUR"}) {
    const auto r = lance(inst, "CTC", {}, sel);
    EXPECT_EQ(r.status, 1) << sel;
    const std::string j = text::fromCp1252(inst.journal());
    EXPECT_TRUE(j.ends_with("\r\n   ECHOUE\r\n")) << j;
    EXPECT_EQ(j.find("Génére"), std::string::npos) << j;
    EXPECT_EQ(mouvements(inst), std::vector<std::string>{}) << sel;
  }
}

TEST(GenerationRun, SecondRunFindsTheMovementsAlreadyWritten) {
  OptionsInstallation o;
  o.tables = {testing::tablePsp(), tableCtc({"1, 'A', 1, 1, 1", "2, 'B', 2, 2, 2"})};
  const Installation inst(o);
  ecritSelection(inst, "S", {});
  ASSERT_EQ(lance(inst, "CTC").status, 0);
  const auto r = lance(inst, "CTC");
  EXPECT_EQ(r.status, 0) << r.err << text::fromCp1252(inst.journal());
  // MVTS_OVAN keeps one row per identifier: the second run adds none.
  EXPECT_EQ(mouvements(inst), (std::vector<std::string>{"CTC     |1|T", "CTC     |2|T"}));
  // The file is a journal: the second run appends its records again.
  EXPECT_EQ(fichierMvt(inst).size(), 4u);
}

TEST(GenerationRun, MovementColumnDecidesRowByRow) {
  OptionsInstallation o;
  // FLG is not flagged movementable, yet its "_Mouvement_" column decides per row.
  o.tables = {testing::tablePsp(),
              TableInstallation{
                  "FLG",
                  {{"IdFlg", "DOUBLE"}, {"_Mouvement_", "VARCHAR(10)"}},
                  {"1, 'vrai'", "2, 'Non'", "3, '0'", "4, 'TRUE'", "5, NULL", "6, ''", "7, 'Vrai'"},
                  false}};
  const Installation inst(o);
  ecritSelection(inst, "S", {});
  const auto r = lance(inst, "FLG");
  ASSERT_EQ(r.status, 0) << r.err << text::fromCp1252(inst.journal());
  // Only 'vrai', 'TRUE' and 'Vrai' count, whatever their case. 'Non', '0', NULL and '' do not.
  EXPECT_EQ(identifiantsJournalises(inst, "FLG"), (std::vector<double>{1, 4, 7}));
  // The count is the selection's, not the movements written.
  EXPECT_NE(text::fromCp1252(inst.journal()).find("Génére 7 lignes pour la table FLG"),
            std::string::npos);
}

TEST(GenerationRun, EmptySelectionWritesACountOfZero) {
  OptionsInstallation o;
  o.tables = {testing::tablePsp(), tableCtc({})};
  const Installation inst(o);
  ecritSelection(inst, "S", {});
  const auto r = lance(inst, "CTC");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(text::fromCp1252(inst.journal()).find("   Génére 0 lignes pour la table CTC"),
            std::string::npos);
  // Nothing to write: the movement file is not created, not even empty.
  EXPECT_FALSE(std::filesystem::exists(inst.dossierParam() + "/Ovan.Mvt"));
}

TEST(GenerationRun, LongTableIsReadInChunksWithoutLosingARow) {
  OptionsInstallation o;
  std::vector<std::string> lignes;
  // More than two chunks, identifiers not in insertion order.
  for (int i = 0; i < 2345; ++i) {
    // 7919 and 2345 = 5·7·67 share no factor, so the identifiers are 1..2345, each once, in
    // scrambled order: i=0 gives 1, i=1 gives 885.
    lignes.push_back(std::to_string((i * 7919) % 2345 + 1) + ", 'N" + std::to_string(i) + "'");
  }
  o.tables = {testing::tablePsp(), tableArt(lignes)};
  const Installation inst(o);
  ecritSelection(inst, "S", {});
  const auto r = lance(inst, "ART");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto base = inst.baseVolume();
  // Both 2345: no row is lost or read twice across chunk boundaries.
  EXPECT_EQ(inst.valeur(base, "SELECT COUNT(*) FROM MVTS_OVAN").enEntier(), 2345);
  EXPECT_EQ(inst.valeur(base, "SELECT COUNT(DISTINCT IDDOUBLE) FROM MVTS_OVAN").enEntier(), 2345);
  EXPECT_NE(text::fromCp1252(inst.journal()).find("Génére 2345 lignes"), std::string::npos);
}

TEST(GenerationRun, MovementsDisabledWriteNothing) {
  OptionsInstallation o;
  // Movements switched off in the installation: rows are still counted but nothing is written.
  o.mouvementsActifs = false;
  o.tables = {testing::tablePsp(), tableCtc({"1, 'A', 1, 1, 1"})};
  const Installation inst(o);
  ecritSelection(inst, "S", {});
  const auto r = lance(inst, "CTC");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(mouvements(inst), std::vector<std::string>{});
  EXPECT_EQ(fichierMvt(inst), std::vector<std::string>{});
  // The journal still reports the selected row, though nothing was written.
  EXPECT_NE(text::fromCp1252(inst.journal()).find("Génére 1 lignes"), std::string::npos);
}

}  // namespace
}  // namespace regen
