// Conformance of the providers themselves: the provider interface
// (db::Connexion: statements, cursors, transactions, catalog, errors) on the
// base of every target, below DataBase.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/provider.h"
#include "platform/texte.h"
#include "support/conformance.h"
#include "support/conformance_provider.h"
#include "support/db_fixture.h"
#include "support/erreur_levee.h"
#include "support/numeros_erreur.h"
#include "support/run_error.h"

namespace regen::testing {
namespace {

using db::Valeur;

// What the providers answer differently for the same behaviour.
struct Attendu {
  std::string provider;      // nomProvider() and the source of its errors
  std::int32_t natifCle;     // native code of a duplicate primary key
  std::int32_t natifUnique;  // native code of a duplicate of a unique index
  std::string etatDoublon;   // SQL state of a duplicate; empty when the client gives none
  std::int32_t numeroNul;    // a NULL in a NOT NULL column
  std::string clePrimaire;   // the primary index's name; empty: any name
  bool uneErreur;            // a failure leaves exactly one error record
  // A SELECT run by execute() answers its row count.
  Ecart selectCompteSesLignes;
  // A time-out given to a connection never opened is refused.
  Ecart delaiAvantOuvertureRefuse;
  // The catalog calls a counter that is the primary key nullable.
  Ecart compteurDitNullable;
};

const Attendu& attendu(const Cible& cible) {
  // ODBC reads a broken constraint by its SQL state alone, which does not
  // tell a missing value from another integrity failure.
  static const Ecart kCompteurNullable{
      true, "the ODBC catalog (SQLColumns) does not tell a counter's primary key NOT NULL"};
  static const std::map<std::string, Attendu> parCible{
      {"Sqlite", {"SQLite", 1555, 2067, "", errnum::kNullInterdit, "PrimaryKey", true, {}, {}, {}}},
      {"MariaDb",
       {"MariaDB",
        1062,
        1062,
        "23000",
        errnum::kNullInterdit,
        "PRIMARY",
        true,
        {},
        {true, "the MariaDB provider sets a time-out on the open session only"},
        {}}},
      {"OdbcSqlite",
       {"ODBC",
        19,
        19,
        "HY000",
        errnum::kViolationIntegrite,
        "",
        false,
        {},
        {},
        kCompteurNullable}},
      {"OdbcMariaDb",
       {"ODBC",
        1062,
        1062,
        "23000",
        errnum::kViolationIntegrite,
        "",
        false,
        {true, "the MariaDB ODBC driver answers SQLRowCount of a SELECT with its rows"},
        {},
        kCompteurNullable}},
  };
  return parCible.at(cible.nom());
}

class ProviderConformance : public ConformanceTest {
 protected:
  bool mysql() const { return cible().dialecte() == db::dialecte::kMySql; }
  const Attendu& attendu() const { return regen::testing::attendu(cible()); }

  std::unique_ptr<db::Connexion> connecte() const {
    const AccesProvider& acces = accesProvider(base());
    auto c = db::creeConnexion(acces.provider);
    c->ouvre(acces.params);
    return c;
  }

  std::int64_t compte(db::Connexion& c, const std::string& table) {
    auto curseur = c.lit("SELECT COUNT(*) FROM " + table);
    return curseur->suivant() ? curseur->valeur(0).enEntier() : -1;
  }
};

TEST_P(ProviderConformance, ExecuteAnswersTheRowsAStatementMatched) {
  auto cnx = connecte();
  const std::string tab = t("T");
  EXPECT_EQ(cnx->execute("CREATE TABLE " + tab + " (ID INTEGER, NOM VARCHAR(20))"), 0);
  EXPECT_EQ(cnx->execute("INSERT INTO " + tab + " VALUES (1, 'a')"), 1);
  EXPECT_EQ(cnx->execute("INSERT INTO " + tab + " SELECT ID + 1, NOM FROM " + tab +
                         " UNION ALL SELECT 3, 'c'"),
            2);
  EXPECT_EQ(cnx->execute("UPDATE " + tab + " SET NOM = 'x' WHERE ID >= 2"), 2);
  // Rows whose values do not change still count: the update found them.
  EXPECT_EQ(cnx->execute("UPDATE " + tab + " SET NOM = 'x' WHERE ID >= 2"), 2);
  // The count of the previous statement must not leak into these.
  EXPECT_EQ(cnx->execute("UPDATE " + tab + " SET NOM = 'y' WHERE ID > 100"), 0);
  EXPECT_EQ(cnx->execute("CREATE INDEX " + t("IX") + " ON " + tab + " (NOM)"), 0);
  EXPECT_EQ(cnx->execute("SELECT * FROM " + tab), attendu().selectCompteSesLignes ? 3 : 0)
      << attendu().selectCompteSesLignes.raison;
  EXPECT_EQ(cnx->execute("DELETE FROM " + tab + " WHERE ID = 99"), 0);
  EXPECT_EQ(cnx->execute("DELETE FROM " + tab), 3);
  EXPECT_EQ(cnx->execute("INSERT INTO " + tab + " VALUES (1, 'a'), (2, 'b'), (3, 'c')"), 3);
  EXPECT_EQ(cnx->execute("DELETE FROM " + tab), 3);
  EXPECT_EQ(cnx->execute("DELETE FROM " + tab), 0);
  for (const char* vide : {"", "   ", "  ;\n"}) {
    EXPECT_EQ(numeroLeve([&] { cnx->execute(vide); }), errnum::kInstructionVide) << "'" << vide;
  }
  EXPECT_EQ(numeroLeve([&] { cnx->lit(""); }), errnum::kInstructionVide);
}

TEST_P(ProviderConformance, AClosedConnectionRefusesWorkAndOpensAgain) {
  const AccesProvider& acces = accesProvider(base());
  auto jamaisOuverte = db::creeConnexion(acces.provider);
  EXPECT_FALSE(jamaisOuverte->estOuverte());
  EXPECT_EQ(numeroLeve([&] { jamaisOuverte->execute("SELECT 1"); }), errnum::kObjetFerme);
  EXPECT_EQ(numeroLeve([&] { jamaisOuverte->tables(); }), errnum::kObjetFerme);
  // A time-out is kept for the opening to come.
  EXPECT_EQ(numeroLeve([&] { jamaisOuverte->delaiCommande(5); }),
            attendu().delaiAvantOuvertureRefuse ? errnum::kObjetFerme : 0)
      << attendu().delaiAvantOuvertureRefuse.raison;

  auto cnx = connecte();
  EXPECT_TRUE(cnx->estOuverte());
  EXPECT_EQ(cnx->nomProvider(), attendu().provider);
  cnx->ferme();
  EXPECT_FALSE(cnx->estOuverte());
  EXPECT_EQ(numeroLeve([&] { cnx->execute("SELECT 1"); }), errnum::kObjetFerme);
  EXPECT_EQ(numeroLeve([&] { cnx->lit("SELECT 1"); }), errnum::kObjetFerme);
  EXPECT_EQ(numeroLeve([&] { cnx->tables(); }), errnum::kObjetFerme);
  EXPECT_EQ(numeroLeve([&] { cnx->debutTransaction(); }), errnum::kObjetFerme);
  cnx->ouvre(acces.params);
  EXPECT_EQ(lignesDe(*cnx, "SELECT 1"), (std::vector<std::vector<Valeur>>{{Valeur(1)}}));
}

TEST_P(ProviderConformance, ACursorEndsOnceAndGuardsItsColumns) {
  auto cnx = connecte();
  const std::string tab = t("T");
  cnx->execute("CREATE TABLE " + tab + " (A INTEGER)");
  cnx->execute("INSERT INTO " + tab + " VALUES (1)");
  auto curseur = cnx->lit("SELECT A FROM " + tab);
  EXPECT_TRUE(curseur->valeur(0).estNull());
  ASSERT_TRUE(curseur->suivant());
  EXPECT_EQ(curseur->valeur(0), Valeur(1));
  EXPECT_EQ(numeroLeve([&] { curseur->valeur(1); }), errnum::kElementIntrouvable);
  EXPECT_FALSE(curseur->suivant());
  // Past the end it stays at the end rather than reading the rows again.
  EXPECT_FALSE(curseur->suivant());
  EXPECT_TRUE(curseur->valeur(0).estNull());
  curseur.reset();
  // A statement without result reads as an empty cursor.
  auto vide = cnx->lit("UPDATE " + tab + " SET A = 2");
  EXPECT_TRUE(vide->champs().empty());
  EXPECT_FALSE(vide->suivant());
  vide.reset();
  EXPECT_EQ(lignesDe(*cnx, "SELECT A FROM " + tab),
            (std::vector<std::vector<Valeur>>{{Valeur(2)}}));
}

TEST_P(ProviderConformance, ACursorOutlivesItsConnection) {
  struct Cas {
    const char* quoi;
    bool fermeeAvantLaPremiereLigne;  // else destroyed after the first row
  };
  const Cas cas[] = {{"closed before the first row", true},
                     {"destroyed after the first row", false}};
  const std::string tab = t("T");
  connecte()->execute("CREATE TABLE " + tab + " (A INTEGER)");
  connecte()->execute("INSERT INTO " + tab + " VALUES (1), (2)");
  for (const Cas& c : cas) {
    auto cnx = connecte();
    auto curseur = cnx->lit("SELECT A FROM " + tab + " ORDER BY A");
    if (c.fermeeAvantLaPremiereLigne) {
      cnx->ferme();
      ASSERT_TRUE(curseur->suivant()) << c.quoi;
    } else {
      ASSERT_TRUE(curseur->suivant()) << c.quoi;
      cnx.reset();
    }
    ASSERT_TRUE(curseur->suivant()) << c.quoi;
    EXPECT_EQ(curseur->valeur(0), Valeur(2)) << c.quoi;
    EXPECT_FALSE(curseur->suivant()) << c.quoi;
  }
}

TEST_P(ProviderConformance, TransactionsCommitOrRollBack) {
  auto cnx = connecte();
  const std::string tab = t("T");
  cnx->execute("CREATE TABLE " + tab + " (A INTEGER PRIMARY KEY)");
  auto autre = connecte();
  cnx->debutTransaction();
  cnx->execute("INSERT INTO " + tab + " VALUES (1)");
  // A cursor inside the transaction sees its own rows; another connection does not.
  EXPECT_EQ(lignesDe(*cnx, "SELECT A FROM " + tab),
            (std::vector<std::vector<Valeur>>{{Valeur(1)}}));
  EXPECT_EQ(compte(*autre, tab), 0);
  EXPECT_EQ(numeroLeve([&] { cnx->debutTransaction(); }), errnum::kEchecProvider);
  cnx->annuleTransaction();
  EXPECT_EQ(compte(*cnx, tab), 0);

  cnx->debutTransaction();
  cnx->execute("INSERT INTO " + tab + " VALUES (2)");
  cnx->valideTransaction();
  EXPECT_EQ(compte(*autre, tab), 1);
  EXPECT_EQ(numeroLeve([&] { cnx->valideTransaction(); }), errnum::kEchecProvider);
  EXPECT_EQ(numeroLeve([&] { cnx->annuleTransaction(); }), errnum::kEchecProvider);

  // Back in autocommit: each statement is durable at once.
  cnx->execute("INSERT INTO " + tab + " VALUES (3)");
  EXPECT_EQ(compte(*autre, tab), 2);
}

// Each movement must be durable at once, while the rows it comes from are
// still being read on the same connection; more rows than one chunk of a
// server's cursor.
TEST_P(ProviderConformance, AStatementCommitsWhileACursorOfTheConnectionIsRead) {
  constexpr int kLignes = 1234;
  auto cnx = connecte();
  const std::string source = t("SOURCE");
  const std::string mvts = t("MVTS");
  cnx->execute("CREATE TABLE " + source + " (ID DECIMAL(15,0) PRIMARY KEY)");
  cnx->execute("CREATE TABLE " + mvts + " (ID DECIMAL(15,0) PRIMARY KEY)");
  std::string valeurs;
  for (int i = 1; i <= kLignes; ++i) valeurs += (i > 1 ? ", (" : "(") + std::to_string(i) + ")";
  cnx->execute("INSERT INTO " + source + " VALUES " + valeurs);
  auto observateur = connecte();

  auto curseur = cnx->lit("SELECT ID FROM " + source + " ORDER BY ID");
  int n = 0;
  while (curseur->suivant()) {
    ++n;
    const std::string id = std::to_string(curseur->valeur(0).enEntier());
    EXPECT_EQ(cnx->execute("INSERT INTO " + mvts + " VALUES (" + id + ")"), 1);
    ASSERT_EQ(compte(*observateur, mvts), n) << "row " << n;
    // Another read may run on the same connection between two rows.
    if (n % 400 == 1) {
      EXPECT_EQ(compte(*cnx, mvts), n);
    }
  }
  EXPECT_EQ(n, kLignes);
}

TEST_P(ProviderConformance, TheCatalogListsTablesAndViewsOfTheBaseOnly) {
  auto cnx = connecte();
  const std::string table = t("CLIENTS");
  const std::string vue = t("V_CLIENTS");
  cnx->execute("CREATE TABLE " + table + " (ID INTEGER)");
  cnx->execute("CREATE VIEW " + vue + " AS SELECT * FROM " + table);
  std::map<std::string, std::string> types;
  for (const db::InfoTable& info : cnx->tables()) {
    types[text::upper(info.nom)] = info.type;
    if (text::equalsNoCase(info.nom, table) && ecarts().nomsCatalogueMinuscules) {
      EXPECT_EQ(info.nom, text::lower(table)) << ecarts().nomsCatalogueMinuscules.raison;
    } else if (text::equalsNoCase(info.nom, table)) {
      EXPECT_EQ(info.nom, table);
    }
  }
  EXPECT_EQ(types[table], "TABLE");
  EXPECT_EQ(types[vue], "VIEW");
  // Another database of the server is not part of this base.
  EXPECT_EQ(types.count("TABLES"), 0u);
}

TEST_P(ProviderConformance, CatalogColumnsFindTheTableByItsExactNameFirst) {
  auto cnx = connecte();
  const std::string ab = t("A_B");
  const std::string axb = t("AXB");
  cnx->execute("CREATE TABLE " + ab +
               (mysql() ? " (ID INTEGER AUTO_INCREMENT PRIMARY KEY, "
                        : " (ID INTEGER PRIMARY KEY AUTOINCREMENT, ") +
               "NOM VARCHAR(30) NOT NULL, PRIX DECIMAL(12,3), NOTE TEXT)");
  // "_" of a search pattern matches this one's "X" too.
  cnx->execute("CREATE TABLE " + axb + " (AUTRE INTEGER)");
  for (const std::string& nom : {ab, text::lower(ab)}) {
    const std::vector<db::InfoChamp> champs = cnx->colonnes(nom);
    ASSERT_EQ(champs.size(), 4u) << nom;
    EXPECT_EQ(text::upper(champs[0].nom), "ID");
    EXPECT_TRUE(champs[0].autoIncrement);
    EXPECT_EQ(champs[0].nullable, attendu().compteurDitNullable.present)
        << attendu().compteurDitNullable.raison;
    EXPECT_EQ(text::upper(champs[1].nom), "NOM");
    EXPECT_FALSE(champs[1].autoIncrement);
    EXPECT_FALSE(champs[1].nullable);
    EXPECT_EQ(champs[1].taille, 30);
    EXPECT_EQ(text::upper(champs[2].nom), "PRIX");
    EXPECT_TRUE(champs[2].nullable);
    EXPECT_EQ(champs[2].precision, 12);
    EXPECT_EQ(champs[2].echelle, 3);
    EXPECT_EQ(text::upper(champs[3].nom), "NOTE");
    EXPECT_EQ(champs[3].type, db::ado::adLongVarWChar);
  }
  EXPECT_EQ(cnx->colonnes(axb).size(), 1u);
  const std::string absente = t("ABSENTE");
  EXPECT_EQ(numeroLeve([&] { cnx->colonnes(absente); }), errnum::kTableIntrouvable);
  EXPECT_EQ(numeroLeve([&] { cnx->index(absente); }), errnum::kTableIntrouvable);
  // A name is a value, never SQL.
  EXPECT_EQ(numeroLeve([&] { cnx->colonnes(ab + "' OR '1'='1"); }), errnum::kTableIntrouvable);
  EXPECT_EQ(numeroLeve([&] { cnx->index(ab + "`; DROP TABLE `" + ab); }),
            errnum::kTableIntrouvable);
  EXPECT_EQ(cnx->colonnes(ab).size(), 4u);
}

TEST_P(ProviderConformance, IndexesPutThePrimaryKeyFirstThenTheOthersByName) {
  auto cnx = connecte();
  const std::string a = t("A");
  const std::string b = t("B");
  const std::string c = t("C");
  const std::string ux = t("UX_NOM");
  const std::string ix = t("IX_VILLE_NOM");
  cnx->execute("CREATE TABLE " + a +
               " (ID1 INTEGER NOT NULL, ID2 VARCHAR(5) NOT NULL, NOM VARCHAR(20), "
               "VILLE VARCHAR(20), PRIMARY KEY (ID2, ID1))");
  // Created out of the order of their names.
  cnx->execute("CREATE UNIQUE INDEX " + ux + " ON " + a + " (NOM)");
  cnx->execute("CREATE INDEX " + ix + " ON " + a + " (VILLE, NOM)");
  cnx->execute("CREATE TABLE " + b + " (ID INTEGER PRIMARY KEY, X VARCHAR(5))");
  cnx->execute("CREATE TABLE " + c + " (X VARCHAR(5))");

  const auto idxA = cnx->index(a);
  ASSERT_EQ(idxA.size(), 3u);
  EXPECT_TRUE(idxA[0].primaire);
  EXPECT_TRUE(idxA[0].unique);
  if (attendu().clePrimaire.empty()) {
    EXPECT_FALSE(idxA[0].nom.empty());
  } else {
    EXPECT_EQ(idxA[0].nom, attendu().clePrimaire);
  }
  EXPECT_TRUE(text::equalsNoCase(idxA[0].table, a)) << idxA[0].table;
  ASSERT_EQ(idxA[0].champs.size(), 2u);
  EXPECT_EQ(text::upper(idxA[0].champs[0]), "ID2");
  EXPECT_EQ(text::upper(idxA[0].champs[1]), "ID1");
  EXPECT_TRUE(text::equalsNoCase(idxA[1].nom, ix)) << idxA[1].nom;
  EXPECT_FALSE(idxA[1].unique);
  EXPECT_FALSE(idxA[1].primaire);
  ASSERT_EQ(idxA[1].champs.size(), 2u);
  EXPECT_EQ(text::upper(idxA[1].champs[0]), "VILLE");
  EXPECT_EQ(text::upper(idxA[1].champs[1]), "NOM");
  EXPECT_TRUE(text::equalsNoCase(idxA[2].nom, ux)) << idxA[2].nom;
  EXPECT_TRUE(idxA[2].unique);
  EXPECT_FALSE(idxA[2].primaire);

  const auto idxB = cnx->index(b);
  ASSERT_EQ(idxB.size(), 1u);
  EXPECT_TRUE(idxB[0].primaire);
  ASSERT_EQ(idxB[0].champs.size(), 1u);
  EXPECT_EQ(text::upper(idxB[0].champs[0]), "ID");
  EXPECT_TRUE(cnx->index(c).empty());
}

TEST_P(ProviderConformance, DuplicateKeysRead3022WithTheNativeCodeKept) {
  struct Cas {
    const char* colonnes;
    bool cleUnique;  // the duplicate breaks a unique index, not the primary key
  };
  const Cas cas[] = {
      {"ID DOUBLE PRIMARY KEY, X VARCHAR(5)", false},
      {"ID INTEGER PRIMARY KEY, X VARCHAR(5)", false},
      {"ID1 INTEGER NOT NULL, ID2 VARCHAR(5) NOT NULL, PRIMARY KEY (ID1, ID2)", false},
      {"ID INTEGER, X VARCHAR(5) UNIQUE", true},
  };
  auto cnx = connecte();
  int n = 0;
  for (const Cas& c : cas) {
    const std::string table = t("D" + std::to_string(n++));
    const std::string insertion = "INSERT INTO " + table + " VALUES (1, 'x')";
    cnx->execute("CREATE TABLE " + table + " (" + c.colonnes + ")");
    cnx->execute(insertion);
    const std::optional<RunError> e = erreurDe([&] { cnx->execute(insertion); });
    ASSERT_TRUE(e.has_value()) << c.colonnes;
    EXPECT_EQ(e->numero(), errnum::kDoublon) << c.colonnes << ": " << e->description();
    EXPECT_EQ(e->source(), attendu().provider);
    ASSERT_FALSE(cnx->erreurs().empty()) << c.colonnes;
    if (attendu().uneErreur) {
      EXPECT_EQ(cnx->erreurs().size(), 1u) << c.colonnes;
    }
    const db::ErreurProvider& premiere = cnx->erreurs()[0];
    EXPECT_EQ(premiere.numero, errnum::kDoublon);
    EXPECT_EQ(premiere.natif, c.cleUnique ? attendu().natifUnique : attendu().natifCle)
        << c.colonnes;
    if (!attendu().etatDoublon.empty()) {
      EXPECT_EQ(premiere.etat, attendu().etatDoublon) << c.colonnes;
    }
    EXPECT_EQ(premiere.description, e->description());
    EXPECT_EQ(compte(*cnx, table), 1) << c.colonnes;
  }
  const std::string requis = t("REQUIS");
  cnx->execute("CREATE TABLE " + requis + " (ID INTEGER PRIMARY KEY, X VARCHAR(5) NOT NULL)");
  EXPECT_EQ(numeroLeve([&] { cnx->execute("INSERT INTO " + requis + " VALUES (2, NULL)"); }),
            attendu().numeroNul);
  cnx->effaceErreurs();
  EXPECT_TRUE(cnx->erreurs().empty());
  EXPECT_EQ(compte(*cnx, requis), 0);
}

// Long values are read in pieces: a character cut between two pieces must
// come back whole, and the rows after a long one stay right.
TEST_P(ProviderConformance, LongValuesAreReadWholeAndTheNextRowsStayRight) {
  std::string texte;
  for (int i = 0; texte.size() < 100000; ++i) texte += i % 7 == 0 ? "é" : "ab";
  std::string octets;
  std::string hexa;
  for (int i = 0; i < 70000; ++i) {
    const auto octet = static_cast<unsigned char>(i * 31 % 256);
    octets += static_cast<char>(octet);
    constexpr char kChiffres[] = "0123456789ABCDEF";
    hexa += kChiffres[octet >> 4];
    hexa += kChiffres[octet & 15];
  }
  auto cnx = connecte();
  const std::string tab = t("LONGS");
  cnx->execute("CREATE TABLE " + tab +
               (mysql() ? " (N INTEGER PRIMARY KEY, TX LONGTEXT, BL LONGBLOB)"
                        : " (N INTEGER PRIMARY KEY, TX TEXT, BL BLOB)"));
  cnx->execute("INSERT INTO " + tab + " VALUES (1, '" + texte + "', X'" + hexa + "')");
  cnx->execute("INSERT INTO " + tab + " VALUES (2, 'court', X'01'), (3, NULL, NULL)");
  const auto l = lignesDe(*cnx, "SELECT TX, BL FROM " + tab + " ORDER BY N");
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0][0], Valeur(texte));
  EXPECT_EQ(l[0][1], Valeur(db::Binaire{octets}));
  EXPECT_EQ(l[1][0], Valeur("court"));
  EXPECT_EQ(l[1][1], Valeur(db::Binaire{"\x01"}));
  EXPECT_TRUE(l[2][0].estNull());
  EXPECT_TRUE(l[2][1].estNull());
}

REGEN_CONFORMANCE(ProviderConformance);

}  // namespace
}  // namespace regen::testing
