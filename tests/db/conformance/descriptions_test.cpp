// Conformance: table, field and index descriptions created by the program
// (AddTbl, AddFld, AddIdx) or found in the catalog, written to the
// dictionary tables and found the same after the base is opened again, on
// every target.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "db/database.h"
#include "db/dbtbl.h"
#include "db/recordset.h"
#include "platform/texte.h"
#include "support/conformance.h"
#include "support/run_error.h"

namespace regen::testing {
namespace {

using db::DataBase;
using db::DbFld;
using db::DbIdx;
using db::DbTbl;
namespace ado = db::ado;
namespace infofld = db::infofld;

// What must survive closing and opening a base, one line per element. A
// primary index is named `nomPrimaire` when that is not empty.
std::string resume(const DbTbl& t, std::string_view nomPrimaire = "") {
  // Header line: name, movement flag, identifier fields joined by ';' and the counter's field
  // number. For the CPT test table it ends "idt=no cpt=0".
  std::string s = t.nom() + " mvt=" + (t.AvecMvt() ? "1" : "0") + " idt=" + t.idtS(";") +
                  " cpt=" + std::to_string(t.noFldCpt()) + "\n";
  for (int i = 0; i < t.NbFld(); ++i) {
    const DbFld& f = *t.ListeFld(i);
    // Only the kSauves and kIdentifiant bits of info are compared, so other bits may differ
    // between a created and a reread description.
    s += "  " + std::to_string(f.No()) + " " + f.nom() + " " + std::to_string(f.typ()) + "/" +
         std::to_string(f.Lg()) + (f.EstCpt() ? " cpt" : "") + (f.Obg() ? " obg" : "") +
         " bits=" + std::to_string(f.info & (infofld::kSauves | infofld::kIdentifiant)) + "\n";
  }
  std::vector<std::string> index;
  for (int i = 0; i < t.NbIdx(); ++i) {
    const DbIdx& x = *t.ListeIdx(i);
    // On a target that names the primary key itself on reread, that name is used for both
    // summaries, so the comparison does not fail on the name alone.
    const std::string nom =
        x.Primary() && !nomPrimaire.empty() ? std::string(nomPrimaire) : x.nom();
    index.push_back("  idx " + nom + " (" + x.SFld() + ")" + (x.Primary() ? " primary" : "") +
                    (x.Unique() ? " unique" : "") + "\n");
  }
  // Indexes are sorted because their order after reopening need not match the creation order.
  // Fields keep their order because their numbers are compared.
  std::sort(index.begin(), index.end());
  for (const std::string& ligne : index) s += ligne;
  return s;
}

class DescriptionsConformance : public ConformanceTest {
 protected:
  // The summary of a description as it must read once the base is opened again.
  std::string resumeRelu(const DbTbl& t) {
    // Shows the target's stated reason whenever a comparison inside fails.
    SCOPED_TRACE(ecarts().raisonNomClePrimaire);
    return resume(t, ecarts().nomClePrimaire);
  }

  // The rows of the dictionary tables that describe `table`.
  std::vector<std::vector<std::string>> dico(DataBase& db, std::string_view dicoTable,
                                             std::string_view colonneTable,
                                             std::string_view colonnes, std::string_view table) {
    // Rows are ordered by the selected columns, so comparisons do not depend on the order in which
    // the base returns them.
    return lignes(db, "SELECT " + std::string(colonnes) + " FROM [" + std::string(dicoTable) +
                          "] WHERE [" + std::string(colonneTable) + "] = '" + std::string(table) +
                          "' ORDER BY " + std::string(colonnes));
  }

  // CTC: an identifier double under a primary key, every common type, a
  // descending index and a unique one.
  std::unique_ptr<DbTbl> descriptionCtc(const std::string& table) {
    auto d = std::make_unique<DbTbl>();
    d->Init(nullptr, table);
    // kIdtPossible lets Id become the identifier once the primary index on it is added. The test
    // below finds idtS "id".
    d->AddFld("Id", ado::adDouble, 15, infofld::kIdtPossible);
    d->AddFld("Nom", ado::adVarWChar, 30);
    d->AddFld("Dt", ado::adDate, 8);
    d->AddFld("Actif", ado::adBoolean, 1);
    d->AddFld("Note", ado::adLongVarWChar, 0);
    d->AddFld("Qte", ado::adInteger, 4);
    d->AddFld("Petit", ado::adSmallInt, 2);
    d->AddFld("Prix", ado::adDouble, 8);
    d->AddFld("Code", ado::adWChar, 5);
    // Name, fields separated by ';', then the primary and unique flags, as the summaries of the
    // later tests show.
    d->AddIdx("PK", "id", true, true);
    // A leading '-' marks dt descending. SFld keeps it as written (see the AJNB index).
    d->AddIdx("DTNOM", "-dt;nom", false, false);
    d->AddIdx("UNOM", "nom", false, true);
    return d;
  }
};

TEST_P(DescriptionsConformance, ACreatedTableIsFoundTheSameAfterReopening) {
  auto db = ouvre();
  const std::string table = t("CTC");
  const DbTbl* cree = db->AddTbl(descriptionCtc(table));
  ASSERT_NE(cree, nullptr);
  // Names given as "Id" come back lower-cased.
  EXPECT_EQ(cree->idtS(";"), "id");
  EXPECT_EQ(cree->NbIdt(), 1);
  EXPECT_TRUE(db->ExisteTbl(table, true));
  EXPECT_TRUE(db->ExisteTbl(table));
  // Taken before reopening, so that equality afterwards proves the description survived the round
  // trip.
  const std::string avant = resumeRelu(*cree);

  db = rouvre(db);
  const DbTbl* relue = db->trouveTbl(table);
  ASSERT_NE(relue, nullptr);
  EXPECT_EQ(resumeRelu(*relue), avant);
  // Field lookup ignores case.
  EXPECT_EQ(relue->ListeFld("nom")->typ(), ado::adVarWChar);
  EXPECT_EQ(relue->ListeFld("NOM")->Lg(), 30);
  // Field 0, id, must carry the primary-identifier bit.
  EXPECT_NE(relue->ListeFld(0)->info & infofld::kIdtPrimaire, 0);

  EXPECT_EQ(dico(*db, "$TBLOVAN$", "NOM", "[NOM]", table),
            (std::vector<std::vector<std::string>>{{table}}));
  // Types are stored as ADO numbers: 5 double, 202 variable wide text, 7 date, 11 boolean, 203
  // long text, 3 integer, 2 small integer, 130 fixed wide text. The length column keeps 15 for id,
  // 30 for nom, 8 for prix and 5 for code. Date, boolean, long text, integer and small integer
  // store 0, whatever length AddFld was given (dt was given 8, qte 4).
  EXPECT_EQ(dico(*db, "$FLDOVAN$", "TABLE", "[NO], [NOM], [TYP], [LG]", table),
            (std::vector<std::vector<std::string>>{{"0", "id", "5", "15"},
                                                   {"1", "nom", "202", "30"},
                                                   {"2", "dt", "7", "0"},
                                                   {"3", "actif", "11", "0"},
                                                   {"4", "note", "203", "0"},
                                                   {"5", "qte", "3", "0"},
                                                   {"6", "petit", "2", "0"},
                                                   {"7", "prix", "5", "8"},
                                                   {"8", "code", "130", "5"}}));
  // One row per AddIdx call.
  EXPECT_EQ(dico(*db, "$IDXOVAN$", "TABLE", "[NOM], [CHAMPS], [PRIMAIRE], [UNIQUE]", table).size(),
            3u);

  // The catalog holds the same columns and keys.
  std::vector<std::string> colonnes;
  // Lower-cased, since targets differ in the case they report.
  for (const db::InfoChamp& c : db->catalogue->colonnes(table)) {
    colonnes.push_back(text::lower(c.nom));
  }
  EXPECT_EQ(colonnes, (std::vector<std::string>{"id", "nom", "dt", "actif", "note", "qte", "petit",
                                                "prix", "code"}));
  bool primaire = false;
  // Any primary catalog index over the single field id counts, whatever name the target gave it.
  for (const db::InfoIndex& i : db->catalogue->index(table)) {
    primaire =
        primaire || (i.primaire && i.champs.size() == 1 && text::equalsNoCase(i.champs[0], "id"));
  }
  EXPECT_TRUE(primaire);
}

TEST_P(DescriptionsConformance, ACounterWithItsOwnIndexIdentifiesTheTable) {
  auto db = ouvre();
  const std::string table = t("CPT");
  auto d = std::make_unique<DbTbl>();
  d->Init(nullptr, table);
  d->AddFld("No", ado::adInteger, 4, infofld::kCompteur);
  d->AddFld("Code", ado::adVarWChar, 10);
  d->AddFld("Ligne", ado::adSmallInt, 2);
  d->AddIdx("PK", "code;ligne", true, true);
  // The unique index on the counter alone makes it the identifier in place of the two-field
  // primary key, as idtS shows below.
  d->AddIdx("NO", "no", false, true);
  const DbTbl* cree = db->AddTbl(std::move(d));
  // The counter is field 0.
  EXPECT_EQ(cree->noFldCpt(), 0);
  EXPECT_EQ(cree->idtS(";"), "no");
  const std::string avant = resumeRelu(*cree);
  db = rouvre(db);
  ASSERT_NE(db->trouveTbl(table), nullptr);
  EXPECT_EQ(resumeRelu(*db->trouveTbl(table)), avant);
}

TEST_P(DescriptionsConformance, ATableMadeWithoutTheProgramIsDescribedFromTheCatalog) {
  auto db = ouvre();
  const std::string table = t("EXT");
  // Made by SQL alone, so no dictionary row describes it before reopening.
  db->ExecuteSQL("CREATE TABLE [" + table +
                     "] ([REF] INTEGER NOT NULL, [LIBELLE] VARCHAR(40), [MONTANT] DOUBLE,"
                     " [QUAND] DATETIME, PRIMARY KEY ([REF]))",
                 15);
  db->ExecuteSQL("CREATE UNIQUE INDEX [" + t("ULIB") + "] ON [" + table + "] ([LIBELLE])", 15);
  db = rouvre(db);
  const DbTbl* decrite = db->trouveTbl(table);
  ASSERT_NE(decrite, nullptr);
  ASSERT_EQ(decrite->NbFld(), 4);
  std::vector<std::string> champs;
  for (int i = 0; i < decrite->NbFld(); ++i) {
    champs.push_back(decrite->ListeFld(i)->nom() + "/" +
                     std::to_string(decrite->ListeFld(i)->typ()));
  }
  // Catalog types map to the same numbers as the dictionary: INTEGER 3, VARCHAR 202, DOUBLE 5,
  // DATETIME 7. Names come back lower-cased.
  EXPECT_EQ(champs, (std::vector<std::string>{"ref/3", "libelle/202", "montant/5", "quand/7"}));
  EXPECT_EQ(decrite->ListeFld("libelle")->Lg(), 40);
  // The primary key of the catalog gives the identifier.
  EXPECT_EQ(decrite->idtS(";"), "ref");
  EXPECT_NE(decrite->ListeFld("ref")->info & infofld::kIdtPrimaire, 0);
  // A negative result means not found.
  const int unique = decrite->trouveIdx("libelle");
  ASSERT_GE(unique, 0);
  EXPECT_TRUE(decrite->ListeIdx(unique)->Unique());
  EXPECT_FALSE(decrite->ListeIdx(unique)->Primary());

  // The description found is written to the dictionary and read from it next time.
  const std::string avant = resumeRelu(*decrite);
  // Four $FLDOVAN$ rows show that the description taken from the catalog was written to the
  // dictionary on opening.
  EXPECT_EQ(dico(*db, "$FLDOVAN$", "TABLE", "[NOM]", table).size(), 4u);
  db = rouvre(db);
  ASSERT_NE(db->trouveTbl(table), nullptr);
  EXPECT_EQ(resumeRelu(*db->trouveTbl(table)), avant);
}

TEST_P(DescriptionsConformance, WithoutItsDictionaryRowsATableIsReadFromTheCatalog) {
  auto db = ouvre();
  const std::string table = t("CAT");
  db->AddTbl(descriptionCtc(table));
  // Removing the table's rows from all three dictionary tables forces the next opening to read the
  // catalog.
  for (const auto& [dicoTable, colonne] :
       {std::pair{"$TBLOVAN$", "NOM"}, std::pair{"$FLDOVAN$", "TABLE"},
        std::pair{"$IDXOVAN$", "TABLE"}}) {
    db->ExecuteSQL(
        "DELETE FROM [" + std::string(dicoTable) + "] WHERE [" + colonne + "] = '" + table + "'",
        15);
  }
  db = rouvre(db);
  const DbTbl* relue = db->trouveTbl(table);
  ASSERT_NE(relue, nullptr);
  SCOPED_TRACE(ecarts().raisonTypesCatalogue);
  // The text and identifier types the catalog reports differ by target and are taken from
  // ecarts(); the length of nom must still be 30.
  EXPECT_EQ(relue->ListeFld("nom")->typ(), ecarts().typeCatalogueTexte);
  EXPECT_EQ(relue->ListeFld("nom")->Lg(), 30);
  EXPECT_EQ(relue->ListeFld("id")->typ(), ecarts().typeCatalogueIdentifiant);
  EXPECT_EQ(relue->ListeFld("dt")->typ(), ado::adDate);
  EXPECT_EQ(relue->ListeFld("qte")->typ(), ado::adInteger);
  EXPECT_EQ(relue->ListeFld("petit")->typ(), ado::adSmallInt);
  // The identifier comes back with the primary key.
  EXPECT_EQ(relue->idtS(";"), "id");
  // The unique and descending indexes come back too. "dt;nom" is found without the '-' of its
  // descending field.
  EXPECT_GE(relue->trouveIdx("nom", 2), 0);
  EXPECT_GE(relue->trouveIdx("dt;nom"), 0);
}

TEST_P(DescriptionsConformance, FieldsAndIndexesAddedLaterAreKept) {
  auto db = ouvre();
  const std::string table = t("AJT");
  auto d = std::make_unique<DbTbl>();
  d->Init(nullptr, table);
  d->AddFld("Id", ado::adDouble, 15, infofld::kIdtPossible);
  d->AddIdx("PK", "id", true, true);
  DbTbl* cree = db->AddTbl(std::move(d));
  // Fields and indexes added after AddTbl must reach the base and the dictionary like the first
  // ones.
  cree->AddFld("Ajout", ado::adVarWChar, 20);
  cree->AddFld("Nb", ado::adInteger, 4);
  cree->AddIdx("AJNB", "ajout;-nb", false, false);
  // Flags changed after creation must be kept as well.
  cree->AvecMvt(true);
  cree->ListeFld("ajout")->Obg(true);
  const std::string avant = resumeRelu(*cree);
  // A row in the added columns shows the base table itself was altered, not only its description.
  db->ExecuteSQL("INSERT INTO [" + table + "] ([ID], [AJOUT], [NB]) VALUES (1, 'un', 1)", 15);

  db = rouvre(db);
  const DbTbl* relue = db->trouveTbl(table);
  ASSERT_NE(relue, nullptr);
  EXPECT_EQ(resumeRelu(*relue), avant);
  EXPECT_TRUE(relue->AvecMvt());
  EXPECT_TRUE(relue->ListeFld("ajout")->Obg());
  EXPECT_EQ(lignes(*db, "SELECT [AJOUT], [NB] FROM [" + table + "]"),
            (std::vector<std::vector<std::string>>{{"un", "1"}}));
  // The lookup ignores the '-' of a descending field, while SFld keeps it.
  const int idx = relue->trouveIdx("ajout;nb");
  ASSERT_GE(idx, 0);
  EXPECT_EQ(relue->ListeIdx(idx)->SFld(), "ajout;-nb");
}

TEST_P(DescriptionsConformance, ADroppedTableLeavesNeitherDescriptionNorDictionaryRows) {
  // Skipped on targets that do not accept the program's own SQL forms; the target gives the
  // reason.
  if (ecarts().sansSqlMaison) {
    GTEST_SKIP() << "SupTbl deletes its dictionary rows with \"DELETE *\": "
                 << ecarts().sansSqlMaison.raison;
  }
  auto db = ouvre();
  const std::string table = t("SUP");
  db->AddTbl(descriptionCtc(table));
  // SupTbl must remove the description in memory, the table in the base and the dictionary rows.
  db->SupTbl(table);
  EXPECT_EQ(db->trouveTbl(table), nullptr);
  EXPECT_FALSE(db->ExisteTbl(table, true));
  for (const auto& [dicoTable, colonne] :
       {std::pair{"$TBLOVAN$", "NOM"}, std::pair{"$FLDOVAN$", "TABLE"},
        std::pair{"$IDXOVAN$", "TABLE"}}) {
    // Each of the three dictionary tables must hold no row naming the table.
    EXPECT_TRUE(dico(*db, dicoTable, colonne, "[" + std::string(colonne) + "]", table).empty())
        << dicoTable;
  }
  db = rouvre(db);
  EXPECT_EQ(db->trouveTbl(table), nullptr);
}

TEST_P(DescriptionsConformance, NamesAreFoundWhateverTheirCase) {
  auto db = ouvre();
  const std::string table = t("Casse");
  db->AddTbl(descriptionCtc(table));
  db = rouvre(db);
  std::string auCatalogue;
  // Finds the name as the catalog stores it, compared without case.
  for (const db::InfoTable& info : db->catalogue->tables()) {
    if (text::equalsNoCase(info.nom, table)) auCatalogue = info.nom;
  }
  // The catalog holds the name upper-cased unless the target folds names to lower case.
  EXPECT_EQ(auCatalogue, ecarts().nomsCatalogueMinuscules ? text::lower(table) : text::upper(table))
      << ecarts().nomsCatalogueMinuscules.raison;
  // Lower, upper and space-padded forms. The padded one is trimmed for ExisteTbl with true, and
  // passed as it stands to the other lookups, which must accept the padding.
  for (const std::string& nom : {text::lower(table), text::upper(table), " " + table + " "}) {
    SCOPED_TRACE(nom);
    EXPECT_TRUE(db->ExisteTbl(text::trim(nom), true));
    EXPECT_TRUE(db->ExisteTbl(nom));
    ASSERT_NE(db->trouveTbl(nom), nullptr);
    // Descriptions keep the table name upper-cased, whatever form was used to find it.
    EXPECT_EQ(db->trouveTbl(nom)->nom(), text::upper(table));
    // Field names are trimmed and matched without case; nom is field 1.
    EXPECT_EQ(db->trouveTbl(nom)->GetNoFld(" NOM "), 1);
  }
  std::int32_t options = 15;
  // Mixed-case field names and a lower-case table name must still reach the columns of the record
  // set.
  auto rs = db->OpenRecordSet("select [Id], [nOm] from [" + text::lower(table) + "]", 0, options);
  ASSERT_NE(rs, nullptr);
  EXPECT_TRUE(db::rsExisteFld(*rs, "NOM"));
  EXPECT_TRUE(db::rsExisteFld(*rs, "id"));
}

// A table made by another program with lower-case accented names: the base
// opens, and the statements the program builds (names upper-cased by the
// dialect rewriting, fields lower-cased by the descriptions) reach it.
TEST_P(DescriptionsConformance, AccentedTablesAndFieldsAreReachedWhateverTheirCase) {
  if (ecarts().sansSqlMaison) GTEST_SKIP() << ecarts().sansSqlMaison.raison;
  auto db = ouvre();
  const std::string table = t("Société");
  // Written with backquotes on the connection itself, so the names keep their accents and mixed
  // case in the base.
  db->Connection()->execute("CREATE TABLE `" + table +
                            "` (`Réf` INTEGER NOT NULL, `Libellé ça` VARCHAR(40), `œuvre` "
                            "VARCHAR(20), PRIMARY KEY (`Réf`))");
  db->Connection()->execute("INSERT INTO `" + table +
                            "` (`Réf`, `Libellé ça`, `œuvre`) VALUES (1, 'Élodie', 'ÿ'), "
                            "(2, 'Zoé', NULL)");
  db = rouvre(db);
  const DbTbl* decrite = db->trouveTbl(text::lower(table));
  ASSERT_NE(decrite, nullptr);
  // Upper-casing covers accented letters too.
  EXPECT_EQ(decrite->nom(), text::upper(table));
  ASSERT_EQ(decrite->NbFld(), 3);
  // Field names are lower-cased with their accents and inner space kept.
  EXPECT_EQ(decrite->ListeFld(1)->nom(), "libellé ça");
  EXPECT_EQ(decrite->GetNoFld("ŒUVRE"), 2);
  EXPECT_EQ(decrite->idtS(";"), "réf");
  for (const std::string& nom : {table, text::upper(table), text::lower(table)}) {
    SCOPED_TRACE(nom);
    // Bracketed names in any case must reach the accented columns; only Zoé's row has a null
    // œuvre.
    EXPECT_EQ(lignes(*db, "SELECT [RÉF], [libellé ÇA] FROM [" + nom + "] WHERE [ŒUVRE] IS NULL"),
              (std::vector<std::vector<std::string>>{{"2", "Zoé"}}));
    // The upper-case literal must still match 'Élodie', so the comparison must ignore case on each
    // target.
    EXPECT_EQ(valeur(*db, "SELECT COUNT(*) FROM [" + nom + "] WHERE [LIBELLÉ ÇA] = 'ÉLODIE'"), "1");
  }
  // Must return 1; only one row has RÉF 2.
  EXPECT_EQ(db->ExecuteSQL("UPDATE [" + text::upper(table) + "] SET [ŒUVRE] = 'Ça' WHERE [RÉF] = 2",
                           15 | 0x400),
            1);
  EXPECT_EQ(valeur(*db, "SELECT [œuvre] FROM [" + table + "] WHERE [réf] = 2"), "Ça");

  // Read from the dictionary the next time, the same.
  db = rouvre(db);
  ASSERT_NE(db->trouveTbl(table), nullptr);
  EXPECT_EQ(db->trouveTbl(table)->idtS(";"), "réf");
}

// Registers the fixture for every conformance target.
REGEN_CONFORMANCE(DescriptionsConformance);

}  // namespace
}  // namespace regen::testing
