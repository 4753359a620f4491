// The command line as a user types it, run on a real installation: the
// password from each of its sources, misspelt names, and what standard error
// tells beside the journal.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/texte.h"
#include "support/installation.h"
#include "support/selection_ecriture.h"

namespace regen {
namespace {

using testing::Installation;
using testing::OptionsInstallation;

// An installation whose user's password holds what a command line mangles
// most easily, with the empty selection "S".
OptionsInstallation optionsMotDePasse(std::string motDePasse) {
  OptionsInstallation o;
  o.utilisateurs = {{1, "ADMIN", std::move(motDePasse), {1}, 1}};
  o.tables = {testing::tablePsp({"1, 'Un'", "2, 'Deux'"})};
  return o;
}

void ecritSelectionVide(const Installation& inst) {
  testing::FichierSel f;
  f.libelle = "Toutes";
  f.version = 5;
  testing::ecritSel(inst.dossierParam() + "/S.Sel", f);
}

// The command line of the fixture with `pwd` in place of its "pwd=".
std::vector<std::string> avecMotDePasse(const Installation& inst,
                                        const std::vector<std::string>& pwd) {
  std::vector<std::string> args;
  for (std::string& a : inst.ligneDeCommande("PSP", "S")) {
    if (!text::lower(a).starts_with("pwd=")) args.push_back(std::move(a));
  }
  args.insert(args.end(), pwd.begin(), pwd.end());
  return args;
}

TEST(LigneDeCommande, ThePasswordReachesTheLoginFromEachSource) {
  const std::string mot = "a=b \"c\" ^d";
  const Installation inst(optionsMotDePasse(mot));
  ecritSelectionVide(inst);
  const struct {
    const char* quoi;
    std::vector<std::string> pwd;                               // added to the command line
    std::vector<std::pair<std::string, std::string>> variable;  // added to the environment
    std::optional<std::string> entree;
    int status;
  } cas[] = {
      {"on the command line", {"pwd=" + mot}, {}, std::nullopt, 0},
      {"on standard input", {"pwd=-"}, {}, mot + "\n", 0},
      {"on standard input, CR LF", {"pwd=-"}, {}, mot + "\r\n", 0},
      {"in the environment", {}, {{"REGENERATOR_PWD", mot}}, std::nullopt, 0},
      {"the command line wins", {"pwd=" + mot}, {{"REGENERATOR_PWD", "faux"}}, std::nullopt, 0},
      {"a wrong one", {"pwd=a"}, {}, std::nullopt, 1},
      {"nothing on standard input", {"pwd=-"}, {}, "", 2},
  };
  for (const auto& c : cas) {
    auto env = inst.environnement();
    env.insert(env.end(), c.variable.begin(), c.variable.end());
    const auto r = testing::lanceProgramme(REGENERATOR_EXE, avecMotDePasse(inst, c.pwd), env,
                                           inst.racine(), c.entree);
    EXPECT_EQ(r.status, c.status) << c.quoi << "\n" << r.err;
    EXPECT_EQ(r.err.find(mot), std::string::npos) << c.quoi << "\n" << r.err;
  }
}

TEST(LigneDeCommande, AMisspeltNameIsReportedAndTheRunGoesOn) {
  const Installation inst(optionsMotDePasse("secret"));
  ecritSelectionVide(inst);
  const auto r =
      inst.lance(REGENERATOR_EXE, inst.ligneDeCommande("PSP", "S", {"idserveurmx=5", "sansmo"}));
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* attendu : {"idserveurmx", "sansmo", "idserveurmax, sansmoi, silencieu"}) {
    EXPECT_NE(r.err.find(attendu), std::string::npos) << attendu << "\n" << r.err;
  }
  const std::string j = text::fromCp1252(inst.journal());
  EXPECT_NE(j.find("Paramètre inconnu ignoré : idserveurmx"), std::string::npos) << j;
  EXPECT_TRUE(j.ends_with("TERMINE OK\r\n")) << j;
}

TEST(LigneDeCommande, StandardErrorTellsTheFailureWithoutInternalPlaces) {
  const Installation inst(optionsMotDePasse("secret"));
  ecritSelectionVide(inst);
  const auto r = inst.lance(REGENERATOR_EXE, inst.ligneDeCommande("INCONNUE", "S"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("table INCONNUE : "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Table INCONNUE introuvable sur la BDD"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Localisation"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("\r"), std::string::npos) << r.err;
}

TEST(LigneDeCommande, AMissingDescriptionFileIsSaidOnStandardError) {
  const Installation inst(optionsMotDePasse("secret"));
  ecritSelectionVide(inst);
  const std::string descriptif = inst.dossierProgramme() + "/OvTblMvt.Des";
  std::filesystem::remove(descriptif);
  const auto r = inst.lance(REGENERATOR_EXE, inst.ligneDeCommande("PSP", "S"));
  // TERMINE OK, but PSP's rows got no movement-file record.
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(r.err.find(descriptif), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("REGENERATOR_HOME"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("pour PSP"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace regen
