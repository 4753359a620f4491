// The volume registry and the opening of a volume, against a complete
// installation in a temporary folder (tests/support/installation.h).
#include "mvt/volume.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "db/bases_ouvertes.h"
#include "db/brouillage.h"
#include "db/database.h"
#include "db/provider.h"
#include "db/recordset.h"
#include "mvt/identifiants.h"
#include "mvt/mouvement.h"
#include "mvt/utilisateur.h"
#include "platform/profil_ini.h"
#include "sel/dictionnaire.h"
#include "support/erreurs.h"
#include "support/installation.h"
#include "support/reglages.h"

namespace regen {
namespace {

namespace fs = std::filesystem;
using testing::Installation;
using testing::OptionsInstallation;

// Each test gets a fresh Installation. TearDown closes the volume and the registry, forgets the
// user and the error, sets the check options back to kModuleRequis for contact and agent and to 0
// for catalogue, and resets every setting, since tests change all of these.
class Volume : public ::testing::Test {
 protected:
  void SetUp() override { prepare(OptionsInstallation{}); }

  void TearDown() override {
    vlmFerme();
    vlmFermeRegistre();
    utlOublie();
    errReinitialise();
    for (std::int16_t m : {modul::kContact, modul::kAgent}) vlmOptionControle(m, kModuleRequis);
    vlmOptionControle(modul::kCatalogue, 0);
    reglages() = Reglages{};
  }

  // A fresh installation; the settings of the process point at it and its
  // registry is open with the first user logged in.
  void prepare(OptionsInstallation options) {
    // Closing first lets prepare run again inside a test, as the loops do, without a volume or
    // registry left open on the installation being replaced.
    vlmFerme();
    vlmFermeRegistre();
    inst = std::make_unique<Installation>(std::move(options));
    inst->appliqueReglages();
    // The registry opens from the installation's ini section, and then the first declared user
    // logs in, with a missing password taken as empty.
    ASSERT_TRUE(vlmOuvreRegistreIni(inst->fichierIni(), "OVAN-CONTACT", "", ""));
    const auto& u = inst->options().utilisateurs.at(0);
    ASSERT_TRUE(utlLogin(u.nom, u.motPasse.value_or("")));
  }

  // A statement on the registry or the main base while nothing holds them.
  void registre(std::string_view sql) { inst->execute(inst->registre(), {sql}); }

  // The value of one statement through a base of the program.
  static db::Valeur lit(db::DataBase& base, const std::string& sql) {
    std::int32_t options = db::optexec::kCourant;
    auto rs = base.OpenRecordSet(sql, db::modeouv::kAvantSeul, options);
    // No row gives an empty Valeur instead of reading past the end, and the recordset is closed
    // before returning so no cursor stays on the base.
    db::Valeur v = rs->Eof() ? db::Valeur() : rs->valeur(0);
    db::rsFerme(rs);
    return v;
  }

  std::unique_ptr<Installation> inst;
};

// An empty BaseVlm falls back to vlm.Mdb only for type 0; for type 3 it stays empty. Given values
// pass through unchanged, and the network key lands in the volume state, not in the returned
// parameters.
TEST(VolumeIni, KeysOfTheRegistryAndTheirDefaults) {
  const struct {
    std::string base, type;
    std::string attenduBase;
  } cas[] = {
      {"", "0", "vlm.Mdb"},
      {"", "3", ""},
      {"/srv/ovan/registre.mdb", "0", "/srv/ovan/registre.mdb"},
      {"Database=VLM;Server=db1", "3", "Database=VLM;Server=db1"},
  };
  for (const auto& c : cas) {
    testing::DossierTemp d;
    const std::string ini = d / "ovan.ini";
    profile::write(ini, "OVAN-CONTACT", "BaseVlm", c.base);
    profile::write(ini, "OVAN-CONTACT", "TypeBaseVlm", c.type);
    profile::write(ini, "OVAN-CONTACT", "UtlBaseVlm", "gestion");
    profile::write(ini, "OVAN-CONTACT", "PwdBaseVlm", "s3cr3t");
    profile::write(ini, "OVAN-CONTACT", "Réseau (NT..)", "RESEAU1");
    const ParamsRegistre p = vlmLitIni(ini, "OVAN-CONTACT");
    EXPECT_EQ(p.base, c.attenduBase) << c.base << " " << c.type;
    EXPECT_EQ(p.type, std::stoi(c.type));
    EXPECT_EQ(p.utilisateur, "gestion");
    EXPECT_EQ(p.motPasse, "s3cr3t");
    EXPECT_EQ(etatVolume().reseau, "RESEAU1");
  }
}

// Reading an ini without the keys writes TypeBaseVlm "0" and an empty BaseVlm back into it, while
// the returned base is still the default vlm.Mdb.
TEST(VolumeIni, MissingKeysAreWrittenBackWithTheirDefaults) {
  testing::DossierTemp d;
  const std::string ini = d / "ovan.ini";
  const ParamsRegistre p = vlmLitIni(ini, "OVAN-CONTACT");
  EXPECT_EQ(p.base, "vlm.Mdb");
  EXPECT_EQ(p.type, 0);
  EXPECT_EQ(profile::read(ini, "OVAN-CONTACT", "TypeBaseVlm"), "0");
  EXPECT_EQ(profile::read(ini, "OVAN-CONTACT", "BaseVlm"), "");
}

// The registry's Utl table turns user management on with a name length of 20; after the table is
// dropped and the registry reopened, it is off.
TEST_F(Volume, RegistryNotesItsUsersTable) {
  EXPECT_TRUE(etatVolume().gestionUtl);
  EXPECT_EQ(etatVolume().longueurNomUtl, 20);

  vlmFermeRegistre();
  registre("DROP TABLE Utl");
  ASSERT_TRUE(vlmOuvreRegistreIni(inst->fichierIni(), "OVAN-CONTACT", "", ""));
  EXPECT_FALSE(etatVolume().gestionUtl);
}

// With the registry file deleted, opening raises 61440, whose description starts with the product
// message and contains the path, and no registry is kept in the state.
TEST_F(Volume, RegistryThatCannotBeOpenedStopsTheProgram) {
  vlmFermeRegistre();
  fs::remove(inst->registre());
  try {
    vlmOuvreRegistreIni(inst->fichierIni(), "OVAN-CONTACT", "", "");
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.numero(), 61440);
    // The product's message first, then the provider's cause (a missing file base).
    EXPECT_TRUE(e.description().starts_with(
        "Impossible d'ouvrir la base des volumes.\r\nProgramme interrompu\r\n"))
        << e.description();
    EXPECT_NE(e.description().find(inst->registre()), std::string::npos) << e.description();
  }
  EXPECT_EQ(etatVolume().registre, nullptr);
}

// A server-type registry (3) whose password is a single space counts as no identification and
// raises before anything opens.
TEST_F(Volume, ServerRegistryNeedsAnAccount) {
  vlmFermeRegistre();
  utlOublie();
  try {
    vlmOuvreRegistre(ParamsRegistre{"Database=VLM;Server=db1", 3, "gestion", " "});
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.numero(), 61440);
    EXPECT_EQ(e.description(), "Pas d'identification (paramètre sans doute)");
  }
}

// The account is stored before the connection fails: the user name is kept and becomes the current
// user, and the password is held only in scrambled form, readable through debrouille.
TEST_F(Volume, ServerRegistryPasswordIsHeldScrambled) {
  vlmFermeRegistre();
  utlOublie();
  // The base is a file named as a server would be: the opening fails after
  // the account is taken.
  EXPECT_THROW(
      vlmOuvreRegistre(ParamsRegistre{"Database=VLM;Server=/nonexistent", 3, "gestion", "pw1"}),
      RunError);
  EXPECT_EQ(etatVolume().utilisateurRegistre, "gestion");
  EXPECT_NE(etatVolume().motPasseRegistre, "pw1");
  EXPECT_EQ(db::debrouille(etatVolume().motPasseRegistre), "pw1");
  EXPECT_EQ(utlNom(), "gestion");
}

// Opening VOLUME1 gives id 1, the contact module as current module, no suffix, and every module
// folder at the parameter folder. It also readies the identifiers, the movement module and the
// query builder on a virtual base that is separate from bases[0].
TEST_F(Volume, OpensTheVolumeAndModuleOne) {
  ASSERT_TRUE(vlmOuvre("VOLUME1")) << errCourante.description;
  const EtatVolume& e = etatVolume();
  EXPECT_EQ(errCourante.numero, 0);
  EXPECT_EQ(e.idVlm, 1);
  EXPECT_EQ(e.nom, "VOLUME1");
  EXPECT_EQ(e.repParam, inst->dossierParam());
  EXPECT_EQ(e.moduleCourant, modul::kContact);
  EXPECT_EQ(e.suffixe, "");
  EXPECT_EQ(reglages().repModule, inst->dossierParam());
  EXPECT_EQ(repSelModule(0), inst->dossierParam());
  EXPECT_EQ(repSelModule(1), inst->dossierParam());

  // The movement base is the virtual base, which reaches the volume's tables.
  const auto mvt = vlmBaseMvt();
  ASSERT_NE(mvt, nullptr);
  EXPECT_NE(mvt.get(), e.bases[0].get());
  EXPECT_NE(mvt->etat & db::etatdb::kVirtuelle, 0);
  EXPECT_NE(mvt->trouveTbl("PSP"), nullptr);
  EXPECT_EQ(lit(*mvt, "SELECT COUNT(*) FROM PSP").enEntier(), 0);

  // Identifier files, movement module and query builder are ready.
  EXPECT_EQ(etatIdt().chemin, inst->dossierParam() + "/IdtT.Prm");
  EXPECT_TRUE(etatMvt().initialise);
  EXPECT_EQ(etatMvt().db, mvt);
  EXPECT_TRUE(etatMvt().tblMvtsPresente);
  EXPECT_TRUE(estTblMouvementable("PSP"));
  EXPECT_TRUE(requeteurCharge());
  EXPECT_EQ(premierChampTable("PSP", 4), 1);
}

// The same movement inserted twice leaves one row in the main base after closing, while the
// virtual base's own sqlite_master stays empty, so the writes go through to the main base.
TEST_F(Volume, MovementsWrittenThroughTheVirtualBaseReachTheMainBase) {
  ASSERT_TRUE(vlmOuvre("VOLUME1")) << errCourante.description;
  mvtInsere("PSP     ", 12, "T");
  mvtInsere("PSP     ", 12, "T");
  vlmFerme();
  EXPECT_EQ(inst->valeur(inst->baseVolume(), "SELECT COUNT(*) FROM MVTS_OVAN").enEntier(), 1);
  EXPECT_EQ(inst->valeur(inst->baseVolume(), "SELECT IDDOUBLE FROM MVTS_OVAN").enDouble(), 12);
  // The virtual base holds no table of its own.
  EXPECT_EQ(inst->valeur(inst->baseVirtuelle(), "SELECT COUNT(*) FROM sqlite_master").enEntier(),
            0);
}

// A file base added to VLMDET for the module becomes bases[1], and its table is readable through
// the movement base.
TEST_F(Volume, EveryFileBaseOfTheModuleIsAttached) {
  const std::string autre = inst->dossierVolume() + "/autre.mdb";
  {
    // The scope closes this connection before the volume opens the same file.
    db::ParamsConnexion p;
    p.base = autre;
    p.creer = true;
    auto cnx = db::creeConnexion("sqlite");
    cnx->ouvre(p);
    cnx->execute("CREATE TABLE EXTRA (ID DOUBLE)");
    cnx->execute("INSERT INTO EXTRA VALUES (7)");
  }
  registre("INSERT INTO VLMDET VALUES (1, 0, 4, '" + autre + "', 0)");
  ASSERT_TRUE(vlmOuvre("VOLUME1")) << errCourante.description;
  EXPECT_EQ(etatVolume().bases[1]->nomComplet, autre);
  EXPECT_EQ(lit(*vlmBaseMvt(), "SELECT ID FROM EXTRA").enDouble(), 7);
}

// An ANXMOD_PSP table in the main base makes the suffix "_PSP".
TEST_F(Volume, AnnexDescriptionOfProspectsGivesTheSuffix) {
  inst->execute(inst->baseVolume(),
                {"CREATE TABLE ANXMOD_PSP (Anx VARCHAR(30), Libelle VARCHAR(50), EstTabulR BIT, "
                 "UNIQ SMALLINT, HtEntete INTEGER, ANXTAB VARCHAR(30))"});
  ASSERT_TRUE(vlmOuvre("VOLUME1")) << errCourante.description;
  EXPECT_EQ(etatVolume().suffixe, "_PSP");
}

// While the volume is open, the registry and the main base are open. Closing drops only the main
// base, resets the application name and module folder, and un-initialises movements and the query
// builder, and a second opening then works.
TEST_F(Volume, ClosingForgetsTheVolumeAndAllowsOpeningAgain) {
  ASSERT_TRUE(vlmOuvre("VOLUME1")) << errCourante.description;
  EXPECT_EQ(db::nbBasesOuvertes(), 2);  // the registry and the main base
  EXPECT_TRUE(vlmFerme());
  const EtatVolume& e = etatVolume();
  EXPECT_EQ(e.idVlm, 0);
  EXPECT_EQ(vlmBaseMvt(), nullptr);
  EXPECT_EQ(e.bases[0], nullptr);
  EXPECT_EQ(db::nbBasesOuvertes(), 1);
  EXPECT_EQ(reglages().nomApplication, "SANS APPLICATION");
  EXPECT_EQ(reglages().repModule, "");
  EXPECT_FALSE(etatMvt().initialise);
  EXPECT_FALSE(requeteurCharge());
  EXPECT_THROW(repSelModule(0), RunError);
  ASSERT_TRUE(vlmOuvre("VOLUME1")) << errCourante.description;
  EXPECT_NE(vlmBaseMvt(), nullptr);
}

// Unknown names, names with quotes or SQL text, and the empty name all fail with error 1 "Volume
// <name> introuvable" and id 0, so the name is compared only as a literal.
TEST_F(Volume, NameIsALiteralOfTheQuery) {
  const std::string noms[] = {"INCONNU", "O'Neil", "x' OR '1'='1", "VOLUME1'--", ""};
  for (const std::string& nom : noms) {
    EXPECT_FALSE(vlmOuvre(nom)) << nom;
    EXPECT_EQ(errCourante.numero, 1) << nom;
    EXPECT_EQ(errCourante.description, "Volume " + nom + " introuvable");
    EXPECT_EQ(etatVolume().idVlm, 0);
  }
}

// A volume named with a quote and brackets is found and kept exactly as written.
TEST_F(Volume, NameHoldingAQuoteIsFound) {
  OptionsInstallation o;
  o.volume = "L'Isle [2]";
  prepare(o);
  ASSERT_TRUE(vlmOuvre("L'Isle [2]")) << errCourante.description;
  EXPECT_EQ(etatVolume().nom, "L'Isle [2]");
}

// prepare logs in the first user, STAGIAIRE, whose volume list is empty, so opening fails with
// 61453 and no movement base.
TEST_F(Volume, UserNotDeclaredOnTheVolume) {
  OptionsInstallation o;
  o.utilisateurs = {{2, "STAGIAIRE", "x", {}, 1}, {1, "ADMIN", "secret", {1}, 1}};
  prepare(o);
  EXPECT_FALSE(vlmOuvre("VOLUME1"));
  EXPECT_EQ(errCourante.numero, 61453);
  EXPECT_EQ(errCourante.description, "Utilisateur non référencé pour ce volume");
  EXPECT_EQ(vlmBaseMvt(), nullptr);
}

// Each case rebuilds the installation, changes VLMDET, sets the catalogue check option and runs
// vlmControle on volume 1. On failure the error is 1 with source "Controle du volume", and
// vlmOuvre then fails with the same message. Module 2 rows with a NULL path pass under options 0
// and 2 but fail under 1.
TEST_F(Volume, ChecksTheFoldersOfTheModules) {
  const std::string absent = inst->dossierVolume() + "/absent";
  const struct {
    std::string sql;         // changes the registry
    std::int32_t catalogue;  // check option of module 4
    std::string message;     // "" when the volume passes
  } cas[] = {
      {"UPDATE VLMDET SET Nom='" + absent + "' WHERE Module=0 AND Groupe=1", 0,
       "Chemin " + absent + " introuvable !"},
      {"UPDATE VLMDET SET Nom=NULL WHERE Module=0 AND Groupe=1", 0, "Chemin vide !"},
      {"UPDATE VLMDET SET Nom='  ' WHERE Module=1 AND Groupe=1", 0, "Chemin vide !"},
      {"DELETE FROM VLMDET WHERE Module=0 AND Groupe=1", 0, "base sans prospect"},
      {"DELETE FROM VLMDET WHERE Module=1", 0, "base sans agent"},
      {"INSERT INTO VLMDET VALUES (1, 2, 1, NULL, 0)", 0, ""},
      {"INSERT INTO VLMDET VALUES (1, 2, 1, NULL, 0)", 2, ""},
      {"INSERT INTO VLMDET VALUES (1, 2, 1, NULL, 0)", 1, "Chemin vide !"},
      {"INSERT INTO VLMDET VALUES (1, 2, 1, '" + absent + "', 0)", 0,
       "Chemin " + absent + " introuvable !"},
      {"DELETE FROM VLMDET WHERE Module=2", 1, "base sans catalogue"},
      // The first failure in module order is the one reported.
      {"DELETE FROM VLMDET WHERE Groupe=1", 0, "base sans prospect"},
  };
  for (const auto& c : cas) {
    prepare(OptionsInstallation{});
    registre(c.sql);
    vlmOptionControle(modul::kCatalogue, c.catalogue);
    // The error is preset so that a passing volume must be seen to reset it to 0.
    errCourante = ErrRec{99, "", "avant", ""};
    EXPECT_EQ(vlmControle(1, true), c.message.empty()) << c.sql;
    if (c.message.empty()) {
      EXPECT_EQ(errCourante.numero, 0) << c.sql;
    } else {
      EXPECT_EQ(errCourante.numero, 1) << c.sql;
      EXPECT_EQ(errCourante.source, "Controle du volume") << c.sql;
      EXPECT_EQ(errCourante.description, c.message) << c.sql;
      EXPECT_FALSE(vlmOuvre("VOLUME1")) << c.sql;
      EXPECT_EQ(errCourante.description, c.message) << c.sql;
    }
  }
}

// Each case breaks one part of a fresh installation. Opening must fail with the given number and
// description start, and leave no volume, module, movement base or main base, no movement
// initialisation and reset settings, with only the registry still open.
TEST_F(Volume, FailedOpeningClosesTheBasesAndForgetsTheVolume) {
  const struct {
    std::string cas;
    std::function<void(const Installation&)> casse;
    std::int32_t numero;
    std::string debut;  // of the description
  } cas[] = {
      {"virtual base missing", [](const Installation& i) { fs::remove(i.baseVirtuelle()); }, 3024,
       "Impossible d'ouvrir BVIRTUEL.MDB\r\n"},
      {"main base missing", [](const Installation& i) { fs::remove(i.baseVolume()); }, 3024, ""},
      {"prospects without idCtc",
       [](const Installation& i) {
         i.execute(i.baseVolume(),
                   {"DROP TABLE PSP", "CREATE TABLE PSP (Id DOUBLE, Nom VARCHAR(20))"});
       },
       61441, "Champ idCtc inexistant sur la table PSP\r\n lancer niveleur"},
      {"movement in the future",
       [](const Installation& i) {
         i.execute(i.baseVolume(),
                   {"INSERT INTO MVTS_OVAN VALUES ('PSP     ', 1, '2999-01-01 00:00:00', 'T')"});
       },
       61441, "Décalage entre l'heure de l'ordinateur"},
      {"counter file of another version",
       [](const Installation& i) {
         // Four raw bytes replace the counter file, and the opening rejects them with a version
         // message.
         testing::ecritFichier(i.dossierParam() + "/IdtT.Prm", std::string("\x02\0\0\0", 4));
       },
       1, "Version 2 différent de 1 sur "},
      {"dictionary missing",
       [](const Installation& i) { fs::remove(i.dossierParam() + "/OVFLDS.Dct"); }, 61699, ""},
  };
  for (const auto& c : cas) {
    prepare(OptionsInstallation{});
    c.casse(*inst);
    EXPECT_FALSE(vlmOuvre("VOLUME1")) << c.cas;
    EXPECT_EQ(errCourante.numero, c.numero) << c.cas << ": " << errCourante.description;
    EXPECT_TRUE(errCourante.description.starts_with(c.debut))
        << c.cas << ": " << errCourante.description;
    const EtatVolume& e = etatVolume();
    EXPECT_EQ(e.idVlm, 0) << c.cas;
    EXPECT_EQ(e.moduleCourant, 0) << c.cas;
    EXPECT_EQ(vlmBaseMvt(), nullptr) << c.cas;
    EXPECT_EQ(e.bases[0], nullptr) << c.cas;
    EXPECT_EQ(db::nbBasesOuvertes(), 1) << c.cas;
    EXPECT_EQ(reglages().nomApplication, "SANS APPLICATION") << c.cas;
    EXPECT_FALSE(etatMvt().initialise) << c.cas;
  }
}

// Choosing contact, 0 or 5 raises nothing and leaves contact current. Modules 2 to 4 raise error 1
// "n'est pas chargé" and leave it current too, and opening module 2 raises 61442.
TEST_F(Volume, OnlyModuleOneCanBeOpenedOrMadeCurrent) {
  ASSERT_TRUE(vlmOuvre("VOLUME1")) << errCourante.description;
  vlmChoisitModule(modul::kContact);
  vlmChoisitModule(0);
  vlmChoisitModule(5);
  EXPECT_EQ(etatVolume().moduleCourant, modul::kContact);
  const struct {
    std::int16_t module;
    std::int32_t numero;
    std::string message;
  } cas[] = {{2, 1, "Module 2 n'est pas chargé"},
             {3, 1, "Module 3 n'est pas chargé"},
             {4, 1, "Module 4 n'est pas chargé"}};
  for (const auto& c : cas) {
    try {
      vlmChoisitModule(c.module);
      ADD_FAILURE() << c.module;
    } catch (const RunError& e) {
      EXPECT_EQ(e.numero(), c.numero);
      EXPECT_EQ(e.description(), c.message);
    }
    EXPECT_EQ(etatVolume().moduleCourant, modul::kContact);
  }
  try {
    vlmOuvreModule(2);
    ADD_FAILURE() << "module 2 opened";
  } catch (const RunError& e) {
    EXPECT_EQ(e.numero(), 61442);
    EXPECT_EQ(e.description(), "Impossible d'ouvrir le modul 2");
  }
}

// Before any volume opens, asking for the folder of module 0, 1 or 2 raises "not loaded", and no
// IdtT.Prm appears at the installation root.
TEST_F(Volume, NoModuleIsLoadedBeforeAVolumeOpens) {
  const std::int16_t modules[] = {0, 1, 2};
  for (const std::int16_t m : modules) {
    try {
      repSelModule(m);
      ADD_FAILURE() << m;
    } catch (const RunError& e) {
      EXPECT_EQ(e.description(), "Module " + std::to_string(m) + " n'est pas chargé");
    }
  }
  EXPECT_FALSE(fs::exists(inst->racine() + "/IdtT.Prm"));
}

}  // namespace
}  // namespace regen
