// No output of a run gives away a password: the journal, standard error,
// standard output and every file the run writes are searched for each form
// of the secret, whatever the base description that held it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "db/brouillage.h"
#include "db/provider.h"
#include "platform/texte.h"
#include "support/execution.h"
#include "support/installation.h"
#include "support/selection_ecriture.h"

namespace regen {
namespace {

using testing::Installation;

// The files of the installation that hold one of `secrets`.
std::set<std::string> fichiersAvec(const Installation& inst,
                                   const std::vector<std::string>& secrets) {
  std::set<std::string> trouves;
  for (const auto& f : std::filesystem::recursive_directory_iterator(inst.racine())) {
    if (f.is_regular_file()) {
      const std::string contenu = installation::litFichier(f.path().string());
      for (const std::string& s : secrets) {
        if (contenu.find(s) != std::string::npos) trouves.insert(f.path().string());
      }
    }
  }
  return trouves;
}

// Runs the program and checks that no secret reached an output: the files
// that held one before the run (the settings, the registry) are the only
// ones that hold one after it.
testing::ResultatProcessus lanceSansFuite(const Installation& inst,
                                          const std::vector<std::string>& secrets,
                                          const std::string& cas) {
  const std::set<std::string> avant = fichiersAvec(inst, secrets);
  const auto r = inst.lance(REGENERATOR_EXE, inst.ligneDeCommande(""));
  for (const std::string& s : secrets) {
    EXPECT_EQ(r.err.find(s), std::string::npos) << cas << ": " << r.err;
    EXPECT_EQ(r.out.find(s), std::string::npos) << cas << ": " << r.out;
    EXPECT_EQ(inst.journal().find(s), std::string::npos) << cas;
  }
  EXPECT_EQ(fichiersAvec(inst, secrets), avant) << cas;
  return r;
}

const std::string kClair = "Pw-Clair-73";

// Server descriptions whose account a file kind must never read as a path.
struct CasDescription {
  std::string nom;
  std::string description;
  std::vector<std::string> secrets;
};

std::vector<CasDescription> descriptionsServeur() {
  const std::string brouille = db::brouille(kClair);
  const std::string serveur = "Provider=MySQLProv;Server=db.example.org;Database=ovan;";
  return {
      {"Pwd", serveur + "Uid=regen;Pwd=" + kClair, {kClair}},
      {"Password", serveur + "User Id=regen;Password=" + kClair, {kClair}},
      {"Ovan PWD", serveur + "Ovan ID=regen;Ovan PWD=" + kClair, {kClair}},
      {"Ovan pwd brouillé", serveur + "Ovan ID=regen;Ovan pwd=" + brouille, {kClair, brouille}},
  };
}

TEST(Secrets, ServerDescriptionOfTheRegistryReadWithAFileKind) {
  for (const CasDescription& c : descriptionsServeur()) {
    const Installation inst;
    inst.ecritIni("OVAN-CONTACT", "BaseVlm", c.description);
    inst.ecritIni("OVAN-CONTACT", "TypeBaseVlm", "0");
    const auto r = lanceSansFuite(inst, c.secrets, c.nom);
    EXPECT_EQ(r.status, 1) << c.nom;
    EXPECT_NE(inst.journal().find("Nom Introuvable"), std::string::npos) << c.nom;
  }
}

TEST(Secrets, ServerDescriptionOfAVolumeRowOfTypeZero) {
  for (const CasDescription& c : descriptionsServeur()) {
    const Installation inst;
    inst.execute(inst.registre(),
                 {"UPDATE VLMDET SET Nom = '" + text::replaceAll(c.description, "'", "''") +
                  "', Type = 0 WHERE Module = 0 AND Groupe = 0"});
    const auto r = lanceSansFuite(inst, c.secrets, c.nom);
    EXPECT_EQ(r.status, 1) << c.nom;
  }
}

// A missing file named with a password beside it: the message names the
// path alone.
TEST(Secrets, MissingFileOfADescriptionNamesThePathAlone) {
  const Installation inst;
  const std::string manquant = inst.racine() + "/absent/vlm.Mdb";
  inst.ecritIni("OVAN-CONTACT", "BaseVlm",
                "Data Source=" + manquant + ";Provider=Microsoft.Jet.OLEDB.4.0;Pwd=" + kClair);
  const auto r = lanceSansFuite(inst, {kClair}, "fichier absent");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(inst.journal().find(manquant), std::string::npos) << inst.journal();
}

// The documented file forms open the base they name.
TEST(Secrets, FileFormDescriptionsOpen) {
  const struct {
    std::string nom, registre, volume;
  } cas[] = {
      {"Data Source", "Data Source=@R;Provider=Microsoft.Jet.OLEDB.4.0",
       "Data Source=@V;Provider=Microsoft.Jet.OLEDB.4.0"},
      {"positionnel", "@R;Provider=Microsoft.Jet.OLEDB.4.0", "@V;Ovan Provider=0"},
      {"chemin seul", "@R", "@V"},
  };
  for (const auto& c : cas) {
    const Installation inst;
    const auto remplace = [&](const std::string& modele) {
      return text::replaceAll(text::replaceAll(modele, "@R", inst.registre()), "@V",
                              inst.baseVolume());
    };
    inst.ecritIni("OVAN-CONTACT", "BaseVlm", remplace(c.registre));
    inst.execute(inst.registre(), {"UPDATE VLMDET SET Nom = '" + remplace(c.volume) +
                                   "' WHERE Module = 0 AND Groupe = 0"});
    const auto r = inst.lance(REGENERATOR_EXE, inst.ligneDeCommande(""));
    EXPECT_EQ(r.status, 0) << c.nom << ": " << r.err;
    EXPECT_TRUE(inst.journal().ends_with("\r\n   TERMINE OK\r\n")) << c.nom;
  }
}

// The user's password is the secret; the selection "S" takes every row.
const std::string kMotUtl = "Zq7Secret";

testing::OptionsInstallation optionsSecret() {
  testing::OptionsInstallation o;
  o.utilisateurs = {{1, "ADMIN", kMotUtl, {1}, 1}};
  return o;
}

void ecritSelectionToutes(const Installation& inst) {
  testing::FichierSel f;
  f.libelle = "Toutes";
  f.version = 5;
  testing::ecritSel(inst.dossierParam() + "/S.Sel", f);
}

// The fixture's command line with `pwd` in place of its "pwd=".
std::vector<std::string> avecPwd(const Installation& inst, const std::vector<std::string>& pwd,
                                 const std::vector<std::string>& autres = {}) {
  std::vector<std::string> args;
  for (std::string& a : inst.ligneDeCommande("PSP", "S", autres)) {
    if (!text::lower(a).starts_with("pwd=")) args.push_back(std::move(a));
  }
  args.insert(args.end(), pwd.begin(), pwd.end());
  return args;
}

// Forms of the password that the parameter list does not read as `pwd`: the
// run stops with the usage status and the secret, as typed or lower-cased,
// reaches no output; the entry is named by its position.
TEST(Secrets, APasswordInAFormNotUnderstoodIsNeverEchoed) {
  const std::vector<std::vector<std::string>> formes = {
      {"pwd " + kMotUtl}, {"pwd", kMotUtl},   {"pwd =" + kMotUtl},       {"pwd", "=" + kMotUtl},
      {"pwd:" + kMotUtl}, {"PWD:" + kMotUtl}, {"pwd:" + kMotUtl + "=x"}, {"pwd", "essai"},
  };
  const Installation inst(optionsSecret());
  ecritSelectionToutes(inst);
  const std::string rapport = inst.racine() + "/rapport.json";
  const std::vector<std::string> secrets = {kMotUtl, text::lower(kMotUtl)};
  for (const auto& forme : formes) {
    const std::string quoi = forme.front() + (forme.size() > 1 ? " " + forme.back() : "");
    const auto r = inst.lance(REGENERATOR_EXE, avecPwd(inst, forme, {"rapport=" + rapport}));
    EXPECT_EQ(r.status, 2) << quoi << "\n" << r.err;
    EXPECT_NE(r.err.find("paramètre"), std::string::npos) << quoi << "\n" << r.err;
    const std::string rapportEcrit = testing::litFichier(rapport);
    for (const std::string& secret : secrets) {
      if (forme.back() == "essai") continue;
      EXPECT_EQ(r.err.find(secret), std::string::npos) << quoi << "\n" << r.err;
      EXPECT_EQ(r.out.find(secret), std::string::npos) << quoi;
      EXPECT_EQ(text::lower(inst.journal()).find(text::lower(secret)), std::string::npos) << quoi;
      EXPECT_EQ(rapportEcrit.find(secret), std::string::npos) << quoi;
    }
    EXPECT_EQ(inst.valeur(inst.baseVolume(), "SELECT COUNT(*) FROM MVTS_OVAN").enEntier(), 0)
        << quoi;
  }
}

// A run held by a lock on the registry: while it waits, every form that the
// parameter list reads as `pwd` is out of sight of ps, and standard error (a
// log here) says what the run waits for; once the lock goes, the run ends
// TERMINE OK and tells its summary, unless -q.
TEST(Secrets, AcceptedPasswordFormsAreHiddenWhileTheRunWaitsForALock) {
  const struct {
    std::vector<std::string> pwd;
    bool discret;
  } cas[] = {
      {{" pwd=" + kMotUtl}, false},
      {{"  PWD=" + kMotUtl}, false},
      {{"pwd=" + kMotUtl, "-q"}, true},
  };
  for (const auto& c : cas) {
    const Installation inst(optionsSecret());
    ecritSelectionToutes(inst);
    inst.ecritIni("DATABASE", "CommandTimeout (en seconde)", "30");
    db::ParamsConnexion p;
    p.dialecte = 0;
    p.base = inst.registre();
    p.journalSqlite = "DELETE";
    auto autre = db::creeConnexion("sqlite");
    autre->ouvre(p);
    autre->execute("BEGIN EXCLUSIVE");
    autre->execute("UPDATE VLM SET Nom = Nom");

    testing::ExecutionFond run(REGENERATOR_EXE, avecPwd(inst, c.pwd), inst.environnement(),
                               inst.racine());
    const std::string quoi = c.pwd.front();
    if (c.discret) {
      ASSERT_TRUE(
          run.attendQue([&] { return inst.journal().find("Regenerator Le ") != std::string::npos; },
                        std::chrono::seconds(30)))
          << quoi << "\n"
          << run.erreurs();
      std::this_thread::sleep_for(std::chrono::milliseconds(2500));
      EXPECT_TRUE(run.enCours()) << quoi;
    } else {
      EXPECT_TRUE(run.attendQue(
          [&] { return run.erreurs().find("attend le verrou de la base ") != std::string::npos; },
          std::chrono::seconds(20)))
          << quoi << "\n"
          << run.erreurs();
      EXPECT_NE(run.erreurs().find(inst.registre()), std::string::npos) << run.erreurs();
    }
    const std::string vus = run.argumentsVisibles();
    EXPECT_NE(text::lower(vus).find("pwd="), std::string::npos) << vus;
    EXPECT_EQ(vus.find(kMotUtl), std::string::npos) << vus;
    autre->execute("ROLLBACK");
    autre->ferme();
    EXPECT_EQ(run.attend(), 0) << quoi << "\n" << run.erreurs();
    const std::string err = run.erreurs();
    EXPECT_EQ(err.find(kMotUtl), std::string::npos) << err;
    if (c.discret) {
      EXPECT_EQ(err.find("attend "), std::string::npos) << err;
    }
    EXPECT_EQ(err.find("TERMINE OK") != std::string::npos, !c.discret) << quoi << "\n" << err;
  }
}

// A provider's message that quotes the login's password inside a path (the
// registry named with it) shows it masked as a whole token.
TEST(Secrets, TheLoginPasswordInAPathOfAMessageIsMasked) {
  const Installation inst(optionsSecret());
  ecritSelectionToutes(inst);
  const std::string manquant = inst.racine() + "/" + kMotUtl + "/vlm.Mdb";
  inst.execute(inst.registre(),
               {"UPDATE VLMDET SET Nom = '" + manquant + "' WHERE Module = 0 AND Groupe = 0"});
  const auto r = inst.lance(REGENERATOR_EXE, inst.ligneDeCommande("PSP", "S"));
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err.find(kMotUtl), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(inst.racine() + "/****/"), std::string::npos) << r.err;
  EXPECT_EQ(inst.journal().find(kMotUtl), std::string::npos) << inst.journal();
}

}  // namespace
}  // namespace regen
