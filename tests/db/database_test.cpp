/*
 * Tests DataBase and the registry of opened bases against the fixture's file base. Resolving turns
 * a description into a dialect, user, password, name and name key, and the strings built back from
 * option words are checked alongside. Further tests cover the sharing and closing of bases in the
 * registry, the trapping and translation of statement errors, time-outs and lock waits, nested
 * transactions, and momentary closing. SetUp points the start-up folder and the settings file at
 * the base's own folder, and it clears the global user session and error records. reglage must
 * therefore run before ouvre for a setting to be read when the base opens.
 */
#include "db/database.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "db/bases_ouvertes.h"
#include "db/brouillage.h"
#include "db/dbtbl.h"
#include "db/recordset.h"
#include "db/session_utilisateur.h"
#include "platform/profil_ini.h"
#include "platform/texte.h"
#include "support/db_fixture.h"
#include "support/erreur_levee.h"
#include "support/erreurs.h"
#include "support/process.h"
#include "support/reglages.h"
#include "support/reglages_sauves.h"

namespace regen::db {
namespace {

namespace fs = std::filesystem;

// The fixture's base, holding table T(ID key, NOM) with one row, in a
// start-up folder of its own with its settings file.
class DataBaseTest : public testing::DbTest {
 protected:
  void SetUp() override {
    // Relative base names such as "base.mdb" resolve against repInitial, and the settings are read
    // from ovan.ini in that same folder.
    reglages().repInitial = base.dossier().chemin();
    reglages().fichierIni = base.dossier() / "ovan.ini";
    // The session and error records are global, so a previous test's login or error would
    // otherwise show here.
    sessionUtilisateur() = SessionUtilisateur{};
    errReinitialise();
    errMaj = ErrRec{};
    executeTout({"CREATE TABLE T (ID INTEGER PRIMARY KEY, NOM TEXT(30))",
                 "INSERT INTO T VALUES (1, 'un')"});
  }

  void TearDown() override {
    // fermeDb is called on the first registered base until none remain. Each call must therefore
    // remove one base from the registry, or this loop would never end.
    while (nbBasesOuvertes() > 0) {
      auto db = baseOuverte(1);
      fermeDb(db);
    }
    sessionUtilisateur() = SessionUtilisateur{};
  }

  fs::path dossier() const { return base.dossier().chemin(); }

  void reglage(std::string_view cle, std::string_view valeur) {
    // ASSERT_TRUE inside a helper only returns from the helper, so a failed write is reported
    // while the calling test goes on.
    ASSERT_TRUE(profile::write(reglages().fichierIni, "DATABASE", cle, valeur));
  }

  // Another empty file base of the fixture's provider in the same folder.
  std::string autreBase(std::string_view nom) {
    ParamsConnexion p = base.params();
    p.base = base.dossier() / std::string(nom);
    // creer makes ouvre create the file. The connection is closed at once, leaving an empty base
    // in the fixture's folder.
    p.creer = true;
    auto c = creeConnexion(base.provider());
    c->ouvre(p);
    c->ferme();
    return p.base;
  }

  std::unique_ptr<DataBase> ouvre(std::string_view description) {
    auto db = std::make_unique<DataBase>();
    db->typ = dialecte::kInconnu;
    db->nom(description);
    // resolve(true) raises on a bad description. Ouvre's answer is not checked here, and the tests
    // that need it check it themselves.
    db->resolve(true);
    db->Ouvre();
    return db;
  }

  // Counts through the fixture's own connection, not through a DataBase opened by the test.
  std::int64_t nbLignesT() { return valeurDe("SELECT COUNT(*) FROM T").enEntier(); }

 private:
  testing::ReglagesSauves reglagesSauves_;
};

struct CasResolve {
  const char* description;
  std::int32_t typ;          // given to the object before resolve
  bool utilisateurConnecte;  // a user is logged in (name "session", password "motsession")
  std::int32_t typAttendu;
  const char* nomBase;
  const char* uid;
  const char* pwd;
  const char* serveur;
  const char* cleNom;
  const char* erreur;  // description of the error raised, "" when none
};

TEST_F(DataBaseTest, ResolveWorksOutDialectUserPasswordAndName) {
  reglage("Compte administrateur", "admin");
  reglage("Mot de passe administrateur", brouille("motadmin"));
  // Traced cases: with UID and PASSWORD in capitals, the administrator's account from the settings
  // is used. Without a user, the logged-in session's user and password are used. A given typ of 1
  // outranks Ovan Provider=3, and the unknown provider 9 leaves the dialect to the .mdb name.
  const CasResolve cas[] = {
      {"base.mdb;Ovan ID=jean", -1, false, 0, "base.mdb", "jean", "", "", "Data Source", ""},
      {"Provider=sqloledb;Data Source=SRV;Initial Catalog=CAT;Uid=bob;Pwd=pw", -1, false, 1, "CAT",
       "bob", "pw", "SRV", "Initial Catalog", ""},
      {"Provider=SQLOLEDB;Data Source=SRV;Initial Catalog=CAT;User Id=bob;Password=pw", -1, false,
       1, "CAT", "bob", "pw", "SRV", "Initial Catalog", ""},
      {"Provider=Microsoft.SQLSERVER.MOBILE.OLEDB.3.0;Data Source=x.sdf", -1, false, -1, "", "", "",
       "", "", "Typ non Résolu"},
      {"Provider=Microsoft.SQLSERVER.MOBILE.OLEDB.3.0;Data Source=x.MDB", -1, false, 0, "x.MDB", "",
       "", "", "Data Source", ""},
      {"Provider=sqloledb;Data Source=S;Initial Catalog=C;UID=bob;PASSWORD=pw", -1, false, 1, "C",
       "admin", "motadmin", "S", "Initial Catalog", ""},
      {"Provider=sqloledb;Data Source=S;Initial Catalog=C", -1, true, 1, "C", "session",
       "motsession", "S", "Initial Catalog", ""},
      {"base.mdb", -1, true, 0, "base.mdb", "session", "motsession", "", "Data Source", ""},
      {"base.mdb", -1, false, 0, "base.mdb", "", "", "", "Data Source", ""},
      {"Ovan Provider=2;Server=ORA1;Ovan ID=u;Ovan PWD=p", -1, false, 2, "ORA1", "u", "p", "",
       "Server", ""},
      {"Ovan Provider=2;Data Source=ORA2;Server=ORA1;Ovan ID=u", -1, false, 2, "ORA2", "u",
       "motadmin", "", "Data Source", ""},
      {"Ovan Provider=2;Ovan ID=u", -1, false, 2, "", "", "", "", "", "Nom Introuvable"},
      {"Ovan ID=x", -1, false, -1, "", "", "", "", "", "Nom Introuvable"},
      {"Provider=MySQLProv;Database=db;Server=h;Uid=m", -1, false, 3, "db", "m", "motadmin", "",
       "Database", ""},
      {"dossier.x/base", -1, false, -1, "", "", "", "", "", "Typ non Résolu"},
      {"Ovan Provider=3;Initial Catalog=C;Data Source=S", 1, false, 1, "C", "admin", "motadmin",
       "S", "Initial Catalog", ""},
      {"b.mdb;Ovan Provider=9", -1, false, 0, "b.mdb", "", "", "", "Data Source", ""},
  };
  for (const CasResolve& c : cas) {
    SCOPED_TRACE(c.description);
    // The session is set for each case, since only some cases are resolved with a user logged in.
    sessionUtilisateur() = c.utilisateurConnecte ? SessionUtilisateur{"session", "motsession", true}
                                                 : SessionUtilisateur{};
    DataBase db;
    db.typ = c.typ;
    db.nom(c.description);
    // Each error case is checked twice. resolve(true) raises RunError number 1, and then a fresh
    // object given resolve(false) answers false and leaves the same description in errCourante.
    if (*c.erreur != '\0') {
      try {
        db.resolve(true);
        ADD_FAILURE() << "no error";
      } catch (const RunError& e) {
        EXPECT_EQ(e.numero(), 1);
        EXPECT_EQ(e.description(), c.erreur);
      }
      // The current error is cleared first, so the description compared below can only come from
      // the second resolve.
      errEfface();
      DataBase encore;
      encore.typ = c.typ;
      encore.nom(c.description);
      EXPECT_FALSE(encore.resolve(false));
      EXPECT_EQ(errCourante.description, c.erreur);
    } else {
      ASSERT_TRUE(db.resolve(true));
      EXPECT_EQ(db.typ, c.typAttendu);
      EXPECT_EQ(db.nomSeul(), c.nomBase);
      EXPECT_EQ(db.UID(), c.uid);
      EXPECT_EQ(db.Pwd(), c.pwd);
      EXPECT_EQ(db.serveur(), c.serveur);
      EXPECT_EQ(db.cleNom, c.cleNom);
    }
  }
}

TEST_F(DataBaseTest, ScrambledPasswordOfTheDescriptionIsUnscrambled) {
  DataBase db;
  db.typ = dialecte::kInconnu;
  // The password given under "Ovan pwd" is scrambled with brouille, and resolve hands it back in
  // the clear.
  db.nom("base.mdb;Ovan pwd=" + brouille("s3cret") + ";Ovan ID=jean");
  ASSERT_TRUE(db.resolve(true));
  EXPECT_EQ(db.Pwd(), "s3cret");
}

TEST_F(DataBaseTest, AccessBaseIsNamedByItsAbsolutePathAndConnectsWithDataSourceOnly) {
  DataBase db;
  db.typ = dialecte::kInconnu;
  db.nom("base.mdb;Ovan ID=jean");
  ASSERT_TRUE(db.resolve(true));
  const std::string absolu = (dossier() / "base.mdb").string();
  // "base.mdb" is resolved against repInitial, the fixture's folder, into an absolute path.
  EXPECT_EQ(db.nomComplet, absolu);
  // The connection string built with kConnexion holds Data Source only, without the user that Ovan
  // ID gave.
  EXPECT_EQ(db.nom(optnom::kChaine | optnom::kConnexion | optnom::kAbsolu),
            "Data Source=" + absolu);
  EXPECT_EQ(db.Provider(), "Microsoft.Jet.OLEDB.4.0");
  ASSERT_TRUE(db.Ouvre());
  EXPECT_EQ(db.UID(), "jean");
  EXPECT_EQ(db.carDebNom, "[");
  EXPECT_EQ(db.sDelete, "DELETE *");
  EXPECT_EQ(db.VERSION(), "5");
}

TEST_F(DataBaseTest, SameOracleDataSourceWithOtherUsersIsOneIdentity) {
  DataBase a;
  a.typ = dialecte::kInconnu;
  a.nom("Provider=OraOLEDB.Oracle;Data Source=PROD;User Id=alice;Password=x");
  DataBase b;
  b.typ = dialecte::kInconnu;
  b.nom("Provider=OraOLEDB.Oracle;Data Source=prod;User Id=bob;Password=y");
  ASSERT_TRUE(a.resolve(true));
  ASSERT_TRUE(b.resolve(true));
  // The Data Sources PROD and prod are compared without regard to case, and the differing users do
  // not change the identity.
  EXPECT_TRUE(text::equalsNoCase(a.nomComplet, b.nomComplet));
  EXPECT_EQ(a.tblBidon, "");
}

TEST_F(DataBaseTest, DescriptionStringsByOptionWord) {
  DataBase db;
  db.typ = dialecte::kInconnu;
  db.nom("Provider=sqloledb;Data Source=S;Initial Catalog=C;Uid=bob;Pwd=pw");
  ASSERT_TRUE(db.resolve(true));
  struct Cas {
    std::int32_t options;
    std::string attendu;
  };
  // kConnexion leaves out the user and password. kStockable writes them under Ovan keys with the
  // password scrambled and adds Ovan Provider. kNomBase gives the catalog alone.
  const Cas cas[] = {
      {optnom::kChaine | optnom::kConnexion, "Provider=sqloledb;Data Source=S;Initial Catalog=C"},
      {optnom::kChaine | optnom::kConnexion | optnom::kAvecProvider,
       "Provider=sqloledb;Data Source=S;Initial Catalog=C"},
      {optnom::kChaine,
       "Provider=sqloledb;Data Source=S;Initial Catalog=C;User ID=bob;Password=pw"},
      {optnom::kChaine | optnom::kStockable,
       "Provider=sqloledb;Data Source=S;Initial Catalog=C;Ovan ID=bob;Ovan Provider=1;Ovan pwd=" +
           brouille("pw")},
      {optnom::kNomBase, "C"},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(db.nom(c.options), c.attendu) << c.options;
  }

  DataBase sansProvider;
  sansProvider.typ = dialecte::kInconnu;
  sansProvider.nom("Ovan Provider=1;Data Source=S;Initial Catalog=C;Uid=bob;Pwd=pw");
  ASSERT_TRUE(sansProvider.resolve(true));
  // This description gives the dialect only through Ovan Provider. kAvecProvider adds a Provider
  // key derived from the dialect, and the string without it has none.
  EXPECT_EQ(sansProvider.nom(optnom::kChaine | optnom::kConnexion | optnom::kAvecProvider),
            "Provider=sqloledb;Data Source=S;Initial Catalog=C");
  EXPECT_EQ(sansProvider.nom(optnom::kChaine | optnom::kConnexion),
            "Data Source=S;Initial Catalog=C");

  // The stored form describes the same base again.
  DataBase relue;
  relue.typ = dialecte::kInconnu;
  // The stored form, read back as a description, must give the same dialect, user, password and
  // identity.
  relue.nom(db.nom(optnom::kChaine | optnom::kStockable));
  ASSERT_TRUE(relue.resolve(true));
  EXPECT_EQ(relue.typ, dialecte::kSqlServer);
  EXPECT_EQ(relue.UID(), "bob");
  EXPECT_EQ(relue.Pwd(), "pw");
  EXPECT_EQ(relue.nomComplet, db.nomComplet);
}

TEST_F(DataBaseTest, NomProviderNamesEveryDialectAndRefusesOthers) {
  const std::pair<std::int32_t, std::string> cas[] = {{0, "Microsoft.Jet.OLEDB.4.0"},
                                                      {1, "sqloledb"},
                                                      {2, "OraOLEDB.Oracle"},
                                                      {3, "MySQLProv"},
                                                      {4, "Microsoft.SQLSERVER.MOBILE.OLEDB.3.0"},
                                                      {-1, ""}};
  // Codes 0 to 4 name a provider, and -1 answers an empty name.
  for (const auto& [code, nom] : cas) EXPECT_EQ(nomProvider(code), nom) << code;
  try {
    // 5 is beyond the dialects and raises the not-implemented number with the code in its text.
    nomProvider(5);
    ADD_FAILURE();
  } catch (const RunError& e) {
    EXPECT_EQ(e.numero(), static_cast<std::int32_t>(0x80004001u));
    EXPECT_EQ(e.description(), "Provider inconnu pour ce typDb 5");
  }
}

TEST_F(DataBaseTest, RegistrySharesOneBaseWhateverItsSpelling) {
  const std::string absolu = base.fichier();
  std::shared_ptr<DataBase> a;
  std::shared_ptr<DataBase> b;
  std::shared_ptr<DataBase> c;
  ASSERT_TRUE(ouvreDb(a, "base.mdb", dialecte::kInconnu));
  ASSERT_TRUE(ouvreDb(b, absolu, dialecte::kInconnu));
  // A relative name, the absolute path, and a path through "./sous/.." with the name in capitals
  // all share one registered object.
  ASSERT_TRUE(ouvreDb(c, "./sous/../BASE.mdb", dialecte::kInconnu));
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(a.get(), c.get());
  EXPECT_EQ(nbBasesOuvertes(), 1);
  EXPECT_TRUE(a->AvecMvt());
  // trouveDb answers the registry position of the base, 1 here, by name or by object, and 0 for a
  // base that is not open.
  EXPECT_EQ(trouveDb(absolu), 1);
  EXPECT_EQ(trouveDb("", a.get()), 1);
  EXPECT_EQ(trouveDb("autre.mdb"), 0);

  // b is cleared, but because a is the base to keep, the shared base stays registered.
  fermeDb(b, a.get());
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(nbBasesOuvertes(), 1) << "the base to keep stays registered";

  libereDb(c);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(nbBasesOuvertes(), 1) << "only the virtual base is closed by libereDb";
  EXPECT_NE(a->Connection(), nullptr);

  // garde keeps the object alive after fermeDb clears a, so the test can check that its connection
  // is gone.
  std::shared_ptr<DataBase> garde = a;
  fermeDb(a);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(nbBasesOuvertes(), 0);
  EXPECT_EQ(garde->Connection(), nullptr);
}

TEST_F(DataBaseTest, RegistryDropsABaseThatFailsToOpen) {
  std::shared_ptr<DataBase> db;
  // The missing base never enters the registry, db stays null, and the failure is left in
  // errCourante.
  EXPECT_FALSE(ouvreDb(db, "absente.mdb;Ovan PWD=s3cr3tPW", dialecte::kInconnu));
  EXPECT_EQ(db, nullptr);
  EXPECT_EQ(nbBasesOuvertes(), 0);
  EXPECT_NE(errCourante.numero, 0);
  EXPECT_FALSE(fs::exists(dossier() / "absente.mdb")) << "a missing base is never created";
}

TEST_F(DataBaseTest, VirtualBaseIsClosedByLibereDb) {
  autreBase("BVIRTUEL.MDB");
  std::shared_ptr<DataBase> db;
  ASSERT_TRUE(ouvreDb(db, "BVIRTUEL.MDB", dialecte::kInconnu));
  // Only a base opened under this name carries kVirtuelle, which is what lets libereDb close it.
  ASSERT_NE(db->etat & etatdb::kVirtuelle, 0);
  libereDb(db);
  EXPECT_EQ(db, nullptr);
  EXPECT_EQ(nbBasesOuvertes(), 0);
}

TEST_F(DataBaseTest, PasswordsNeverReachErrorTextsOrDisplayedStrings) {
  const std::string secret = "s3cr3tPW";
  // The cases cover the plain password, the scrambled password under "Ovan pwd", and the Pwd, PWD
  // and Password keys. Resolving succeeds on the bare name, and Ouvre then fails because the file
  // is absent.
  const std::string descriptions[] = {
      "absente.mdb;Ovan PWD=" + secret,
      "absente.mdb;Ovan pwd=" + brouille(secret),
      "absente.mdb;Pwd=" + secret,
      "absente.mdb;PWD=" + secret,
      "Provider=sqloledb;Data Source=S;Initial Catalog=C;Uid=u;Password=" + secret,
  };
  for (const std::string& description : descriptions) {
    SCOPED_TRACE(description);
    DataBase db;
    db.typ = dialecte::kInconnu;
    db.nom(description);
    ASSERT_TRUE(db.resolve(true));
    const std::string affiche = db.ConnectionString();
    EXPECT_EQ(affiche.find(secret), std::string::npos) << affiche;
    EXPECT_EQ(affiche.find(brouille(secret)), std::string::npos) << affiche;
    try {
      db.Ouvre();
      ADD_FAILURE() << "opened";
    } catch (const RunError& e) {
      EXPECT_EQ(e.description().find(secret), std::string::npos) << e.description();
      EXPECT_EQ(e.description().find(brouille(secret)), std::string::npos) << e.description();
    }
  }
}

TEST_F(DataBaseTest, TrappedStatementFailuresAnswerMinusThreeAndFillTheErrorRecords) {
  const std::string chemin = base.fichier();
  auto db = ouvre(chemin);
  const std::string doublon = "INSERT INTO [T] ([ID], [NOM]) VALUES (1, 'bis')";

  // errMaj is preloaded with 7 to show whether a call overwrites it.
  errMaj = ErrRec{7, "avant", "avant", ""};
  // With 143 a failing statement answers kEchec instead of raising, and the duplicate number is
  // written to errMaj, errBase and errCourante.
  EXPECT_EQ(db->ExecuteSQL(doublon, 143), optexec::kEchec);
  EXPECT_EQ(errMaj.numero, errnum::kDoublon);
  EXPECT_EQ(errBase.numero, errnum::kDoublon);
  EXPECT_EQ(errCourante.numero, errnum::kDoublon);
  // On the file base, traduitErrOnUpdate leaves the duplicate number as it was.
  EXPECT_TRUE(db->traduitErrOnUpdate(nullptr, "T"));
  EXPECT_EQ(errMaj.numero, errnum::kDoublon);

  errMaj = ErrRec{7, "avant", "avant", ""};
  errBase = ErrRec{};
  EXPECT_EQ(db->ExecuteSQL(doublon, 4096), optexec::kEchec);
  EXPECT_EQ(errMaj.numero, 7) << "0x1000 alone leaves the update error record alone";
  EXPECT_EQ(errBase.numero, errnum::kDoublon);
  EXPECT_EQ(errCourante.numero, errnum::kDoublon);

  // kCourant does not trap the failure, so the duplicate raises.
  EXPECT_THROW(db->ExecuteSQL(doublon, optexec::kCourant), RunError);

  EXPECT_EQ(db->ExecuteSQL("UPDATE [T] SET [NOM]='x'", optexec::kCourant), 0);
  // With kLignes, ExecuteSQL answers the number of rows changed, 1 for the single row. Without it,
  // it answers 0.
  EXPECT_EQ(db->ExecuteSQL("UPDATE [T] SET [NOM]='y'", optexec::kCourant | optexec::kLignes), 1);
  EXPECT_EQ(db->ExecuteSQL("INSERT INTO [T] ([ID], [NOM]) VALUES (2, 'deux')", 143), 0);
  EXPECT_EQ(nbLignesT(), 2);
}

TEST_F(DataBaseTest, DuplicateKeysOfServerDialectsAreTranslatedTo3022) {
  auto db = ouvre(base.fichier());
  const DbTbl* t = db->trouveTbl("T");
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->idxIdt(), nullptr);
  // The messages below quote T's key index by this lower-cased name.
  const std::string index = text::lower(t->idxIdt()->nom());
  const std::int32_t violation = static_cast<std::int32_t>(0x80040E2Fu);
  std::int32_t options = optexec::kCourant;
  auto rs = db->OpenRecordSet("SELECT * FROM [T] WHERE [ID] > 0", modeouv::kStatique, options);
  struct Cas {
    std::int32_t typ;
    std::int32_t numero;
    std::string description;
    std::string table;
    bool avecRs;
    std::int32_t attendu;
  };
  const Cas cas[] = {
      {1, violation, "Violation of PRIMARY KEY constraint '" + index + "'", "T", false, 3022},
      {1, violation, "Violation of PRIMARY KEY constraint '" + index + "'", "", true, 3022},
      {1, violation, "Violation of PRIMARY KEY constraint '" + index + "'", "", false, violation},
      {1, violation, "Violation of UNIQUE KEY constraint 'AUTRE'", "T", false, violation},
      {1, violation, "Violation of PRIMARY KEY constraint '" + index + "'", "ABSENTE", false,
       violation},
      {2, 1, "ORA-00001: unique constraint (X.PK) violated", "", false, 3022},
      {2, 1, "ORA-01400: cannot insert NULL", "", false, 1},
      {0, violation, "Violation of PRIMARY KEY constraint '" + index + "'", "T", false, violation},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.description + " / " + c.table);
    db->Connection()->effaceErreurs();
    // The dialect is changed for each case, and it is set back to kAccess before the set is closed
    // and again after the last check.
    db->typ = c.typ;
    errMaj = ErrRec{c.numero, "provider", c.description, ""};
    // A named table or a record set, whose table comes from its source, must be given for a
    // primary-key message to be translated. The Oracle duplicate message is translated without
    // either, while other constraints, an unknown table and the Access dialect keep the number.
    EXPECT_TRUE(db->traduitErrOnUpdate(c.avecRs ? rs.get() : nullptr, c.table));
    EXPECT_EQ(errMaj.numero, c.attendu);
  }
  db->typ = dialecte::kAccess;
  rsFerme(rs);

  // A record set of another base: nothing is done.
  testing::BaseDeTest autre;
  auto autreDb = ouvre(autre.fichier());
  options = optexec::kCourant;
  auto rsAutre = autreDb->OpenRecordSet("SELECT * FROM [$TBLOVAN$]", modeouv::kStatique, options);
  db->typ = dialecte::kOracle;
  errMaj = ErrRec{1, "provider", "ORA-00001: unique constraint", ""};
  // The record set belongs to another base, so even the Oracle duplicate message keeps its number.
  EXPECT_TRUE(db->traduitErrOnUpdate(rsAutre.get(), "T"));
  EXPECT_EQ(errMaj.numero, 1);
  db->typ = dialecte::kAccess;
}

TEST_F(DataBaseTest, MajListesTblSavesEveryChangedBaseButTheVirtualOne) {
  autreBase("BVIRTUEL.MDB");
  std::shared_ptr<DataBase> normale;
  std::shared_ptr<DataBase> virtuelle;
  ASSERT_TRUE(ouvreDb(normale, "base.mdb", dialecte::kInconnu));
  ASSERT_TRUE(ouvreDb(virtuelle, "BVIRTUEL.MDB", dialecte::kInconnu));
  normale->etat |= etatdb::kDescChangee;
  virtuelle->etat |= etatdb::kDescChangee;
  // The virtual base keeps kDescChangee, which shows it was not saved.
  majListesTbl();
  EXPECT_EQ(normale->etat & etatdb::kDescChangee, 0);
  EXPECT_NE(virtuelle->etat & etatdb::kDescChangee, 0);
}

TEST_F(DataBaseTest, CommandTimeOutComesBackAfterEveryStatement) {
  const std::string chemin = base.fichier();
  // The time-outs are read from the settings when the base opens, so they are written before
  // ouvre.
  reglage("CommandTimeout (en seconde)", "45");
  reglage("ConnectionTimeout (en seconde)", "7");
  auto db = ouvre(chemin);
  EXPECT_EQ(db->CommandTimeout(), 45);
  EXPECT_EQ(db->ConnectionTimeout(), 7);
  db->ExecuteSQL("UPDATE [T] SET [NOM]='a'", optexec::kCourant);
  EXPECT_EQ(db->CommandTimeout(), 45);
  // The time-out must be 45 again after a statement that succeeds, one trapped with 143, and one
  // that raises.
  db->ExecuteSQL("INSERT INTO [T] ([ID]) VALUES (1)", 143);
  EXPECT_EQ(db->CommandTimeout(), 45);
  EXPECT_THROW(db->ExecuteSQL("INSERT INTO [T] ([ID]) VALUES (1)", optexec::kCourant), RunError);
  EXPECT_EQ(db->CommandTimeout(), 45);
}

// A statement of ExecuteSQL waits for a lock as long as it takes; the next
// reading of the base waits no longer than the settings' time-out.
// A statement runs without limit of its own, but a lock held by another
// program is waited for no longer than the settings' time-out.
TEST_F(DataBaseTest, StatementsAndReadingsWaitForALockAtMostTheSettingsTimeOut) {
  // A one-second time-out against a lock held for 2500 ms lets the timings below tell waiting for
  // the time-out apart from waiting for the release.
  reglage("CommandTimeout (en seconde)", "1");
  auto db = ouvre(base.fichier());
  using Horloge = std::chrono::steady_clock;
  // Another connection updates T inside a transaction and keeps the lock until its thread commits
  // after duree.
  const auto verrouille = [&](std::chrono::milliseconds duree) {
    auto autre = creeConnexion(base.provider());
    autre->ouvre(base.params());
    autre->debutTransaction();
    autre->execute("UPDATE T SET NOM = 'verrou'");
    return std::thread([c = std::move(autre), duree]() mutable {
      std::this_thread::sleep_for(duree);
      c->valideTransaction();
    });
  };
  const std::chrono::milliseconds tenu{2500};
  // The same lock is met first by a plain statement and then by a prepared one with parameters.
  for (const bool prepare : {false, true}) {
    std::thread liberation = verrouille(tenu);
    const auto debut = Horloge::now();
    EXPECT_EQ(testing::numeroLeve([&] {
                if (prepare) {
                  db->ExecuteSQL("INSERT INTO [T] ([ID], [NOM]) VALUES (?, ?)", {2, "deux"},
                                 optexec::kCourant);
                } else {
                  db->ExecuteSQL("UPDATE [T] SET [NOM]='un'", optexec::kCourant);
                }
              }),
              3260)
        << prepare;
    // The statement must fail with 3260 after at least 900 ms, close to the one-second time-out,
    // and well before the lock's 2500 ms.
    EXPECT_GE(Horloge::now() - debut, std::chrono::milliseconds(900)) << prepare;
    EXPECT_LT(Horloge::now() - debut, tenu - std::chrono::milliseconds(500)) << prepare;
    // Joining lets the lock go before the next one is taken, so the two waits do not overlap.
    liberation.join();

    liberation = verrouille(tenu);
    const auto lecture = Horloge::now();
    // BeginTrans answers false while the lock is held, and it too gives up long before the lock is
    // released.
    EXPECT_FALSE(db->BeginTrans()) << prepare;
    EXPECT_LT(Horloge::now() - lecture, tenu - std::chrono::milliseconds(500)) << prepare;
    liberation.join();
  }
  // Neither the update nor the insert went through, so T still holds its single row.
  EXPECT_EQ(nbLignesT(), 1);
}

TEST_F(DataBaseTest, DefaultTimeOutsAndLockLimitWhenTheSettingsAreSilent) {
  const std::string chemin = base.fichier();
  auto db = ouvre(chemin);
  EXPECT_EQ(db->ConnectionTimeout(), 15);
  EXPECT_EQ(db->CommandTimeout(), 30);
  // With no settings written, these defaults apply, and the command time-out is still 30 after a
  // statement.
  EXPECT_EQ(db->maxLocksParFichier(), 12000);
  db->ExecuteSQL("UPDATE [T] SET [NOM]='a'", optexec::kCourant);
  EXPECT_EQ(db->CommandTimeout(), 30);
}

TEST_F(DataBaseTest, TransactionsCommitRollBackAndNest) {
  const std::string chemin = base.fichier();
  auto db = ouvre(chemin);

  ASSERT_TRUE(db->BeginTrans());
  EXPECT_TRUE(db->inTransaction());
  db->ExecuteSQL("INSERT INTO [T] ([ID], [NOM]) VALUES (2, 'deux')", optexec::kCourant);
  // RollBack at the outermost level cancels row 2 and ends the transaction.
  db->RollBack();
  EXPECT_FALSE(db->inTransaction());
  EXPECT_EQ(nbLignesT(), 1);

  ASSERT_TRUE(db->BeginTrans());
  db->ExecuteSQL("INSERT INTO [T] ([ID], [NOM]) VALUES (2, 'deux')", optexec::kCourant);
  ASSERT_TRUE(db->BeginTrans());
  EXPECT_EQ(db->niveauTrans(), 2);
  db->ExecuteSQL("INSERT INTO [T] ([ID], [NOM]) VALUES (3, 'trois')", optexec::kCourant);
  // The inner RollBack cancels row 3 and lowers the level from 2 to 1, and a new inner transaction
  // then adds row 4.
  db->RollBack();
  EXPECT_EQ(db->niveauTrans(), 1);
  ASSERT_TRUE(db->BeginTrans());
  db->ExecuteSQL("INSERT INTO [T] ([ID], [NOM]) VALUES (4, 'quatre')", optexec::kCourant);
  db->CommitTrans();
  db->CommitTrans();
  EXPECT_EQ(errCourante.numero, 0);
  EXPECT_EQ(db->niveauTrans(), 0);
  EXPECT_EQ(nbLignesT(), 3) << "rows 1, 2 and 4: the inner rollback cancelled row 3 only";

  // A further CommitTrans or RollBack at level 0 leaves the level at 0.
  db->CommitTrans();
  EXPECT_EQ(db->niveauTrans(), 0);
  db->RollBack();
  EXPECT_EQ(db->niveauTrans(), 0);
}

TEST_F(DataBaseTest, RollBackWithReloadForgetsTablesOfTheCancelledTransaction) {
  const std::string chemin = base.fichier();
  auto db = ouvre(chemin);
  ASSERT_NE(db->trouveTbl("T"), nullptr);
  ASSERT_TRUE(db->BeginTrans());
  db->ExecuteSQL("CREATE TABLE [NOUVELLE] ([ID] INTEGER PRIMARY KEY)", optexec::kCourant);
  // The list is emptied, the catalogue refreshed and the list loaded again, in that order, so that
  // NOUVELLE is known before the rollback.
  db->videListeTbl();
  db->catalogue->rafraichit();
  db->chargeListeTbl();
  ASSERT_NE(db->trouveTbl("NOUVELLE"), nullptr);
  // RollBack(4) must also reload the list, since NOUVELLE disappears while T stays.
  db->RollBack(4);
  EXPECT_EQ(db->trouveTbl("NOUVELLE"), nullptr);
  EXPECT_NE(db->trouveTbl("T"), nullptr);
}

TEST_F(DataBaseTest, StatementIsCommittedAtOnceWhileARecordSetIsOpen) {
  const std::string chemin = base.fichier();
  auto db = ouvre(chemin);
  db->ExecuteSQL("INSERT INTO [T] ([ID], [NOM]) VALUES (2, 'deux')", optexec::kCourant);
  std::int32_t options = 15;
  auto rs = db->OpenRecordSet("SELECT * FROM [T] ORDER BY [ID]", modeouv::kAvantSeul, options);
  ASSERT_FALSE(rs->Eof());
  // The insert is trapped with 143 while a forward-only set is open. It is visible at once through
  // the fixture's own connection, and the set still moves on to row 2.
  db->ExecuteSQL("INSERT INTO [T] ([ID], [NOM]) VALUES (3, 'trois')", 143);
  EXPECT_EQ(valeurDe("SELECT COUNT(*) FROM T WHERE ID = 3").enEntier(), 1);
  rs->MoveNext();
  EXPECT_EQ(rs->valeur("ID").enEntier(), 2);
  rsFerme(rs);
}

TEST_F(DataBaseTest, ClosingTheBaseClosesItsRecordSetsAndMomentaryCloseKeepsTheTables) {
  const std::string chemin = base.fichier();
  auto db = ouvre(chemin);
  std::int32_t options = 15;
  auto rs = db->OpenRecordSet("SELECT * FROM [T]", modeouv::kStatique, options);
  EXPECT_EQ(db->nbRecordsets(), 1);
  // fermeMomently closes the set and drops the connection but keeps the table list. Statements
  // raise until reouvre.
  db->fermeMomently();
  EXPECT_FALSE(rs->estOuvert());
  EXPECT_EQ(db->Connection(), nullptr);
  EXPECT_NE(db->trouveTbl("T"), nullptr);
  EXPECT_THROW(db->ExecuteSQL("DELETE * FROM [T]", optexec::kCourant), RunError);
  db->reouvre();
  EXPECT_EQ(db->ExecuteSQL("DELETE * FROM [T]", optexec::kCourant | optexec::kLignes), 1);
  // ferme, unlike fermeMomently, also empties the table list.
  db->ferme();
  EXPECT_EQ(db->nbTbl(), 0);
  EXPECT_EQ(db->Connection(), nullptr);
}

TEST_F(DataBaseTest, ReadingsOfAnOpenFileBase) {
  const std::string chemin = base.fichier();
  DataBase db;
  db.typ = dialecte::kInconnu;
  db.nom(chemin);
  ASSERT_TRUE(db.resolve(true));
  // Before Ouvre the cursor location is the server's. After Ouvre it can be switched to the
  // client.
  EXPECT_EQ(db.cursorLocation(), kCurseurServeur);
  db.Ouvre();
  db.cursorLocation(kCurseurClient);
  EXPECT_EQ(db.cursorLocation(), kCurseurClient);
  EXPECT_TRUE(db.PrivilegeOK("CREATE TABLE"));
  EXPECT_FALSE(db.SupporteTable());
  EXPECT_EQ(db.reservedWord(), ";DATE;");
  // The displayed connection string names the Jet provider and the absolute path given to nom.
  EXPECT_EQ(db.ConnectionString(), "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + chemin);
}

}  // namespace
}  // namespace regen::db
