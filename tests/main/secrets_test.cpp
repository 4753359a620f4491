// No output of a run gives away a password: the journal, standard error,
// standard output and every file the run writes are searched for each form
// of the secret, whatever the base description that held it.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "db/brouillage.h"
#include "platform/texte.h"
#include "support/installation.h"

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

}  // namespace
}  // namespace regen
