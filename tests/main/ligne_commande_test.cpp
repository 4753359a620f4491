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

// The fixture's command line with each argument named in `remplace` (by the
// text before its "=") replaced, and `ajoute` after it.
std::vector<std::string> ligneModifiee(const Installation& inst,
                                       const std::vector<std::string>& remplace,
                                       const std::vector<std::string>& ajoute) {
  std::vector<std::string> args = inst.ligneDeCommande("PSP", "S");
  for (const std::string& r : remplace) {
    const std::string nom = r.substr(0, r.find('=') + 1);
    for (std::string& a : args) {
      if (a.starts_with(nom)) a = r;
    }
  }
  args.insert(args.end(), ajoute.begin(), ajoute.end());
  return args;
}

// A parameter not understood stops the run before anything is written, with
// the usage status and what was meant; the run reads flags in any case.
TEST(LigneDeCommande, AParameterNotUnderstoodStopsTheRunBeforeAnything) {
  const Installation inst(optionsMotDePasse("secret"));
  ecritSelectionVide(inst);
  const std::string rapportImpossible = inst.racine() + "/absent/rapport.json";
  const struct {
    std::vector<std::string> remplace, ajoute;
    int status;
    std::vector<std::string> attendus;  // on standard error and in the journal
  } cas[] = {
      {{}, {"esai"}, 2, {"esai : paramètre inconnu ; vouliez-vous dire essai ?"}},
      {{}, {"sansmo"}, 2, {"sansmo : paramètre inconnu ; vouliez-vous dire sansmoi ?"}},
      {{},
       {"idserveurmx=5"},
       2,
       {"idserveurmx : paramètre inconnu ; vouliez-vous dire idserveurmax ?"}},
      {{}, {"Reprsie"}, 2, {"reprsie : paramètre inconnu ; vouliez-vous dire reprise ?"}},
      {{}, {"zorglub=1"}, 2, {"zorglub : paramètre inconnu"}},
      // A word alone that is not a flag: "volume VOLUME1" is no volume.
      {{},
       {"volume", "VOLUME2"},
       2,
       {"volume : valeur attendue (volume=...)", "paramètre n° 9 inconnu"}},
      {{}, {"lot=mille"}, 2, {"Paramètre lot invalide : \"mille\"", "de 1 à 100000"}},
      {{}, {"lot=1000000"}, 2, {"Paramètre lot invalide : \"1000000\"", "de 1 à 100000"}},
      {{}, {"lot=0"}, 2, {"Paramètre lot invalide : \"0\""}},
      {{"modul=contact"}, {}, 2, {"Paramètre modul invalide : \"contact\"", "1 OVAN-Contact"}},
      {{}, {"idserveurmax=2M"}, 2, {"Paramètre idserveurmax invalide : \"2M\""}},
      {{},
       {"rapport=" + rapportImpossible},
       2,
       {"Paramètre rapport invalide", "absent/rapport.json"}},
      {{}, {"rapport=" + inst.racine()}, 2, {"un dossier porte ce nom"}},
      // Flags in capitals, and "=x" values of flags, are understood.
      {{}, {"ESSAI", "SansMoi", "lot"}, 0, {}},
      {{}, {"essai", "silencieu=0"}, 0, {}},
  };
  for (const auto& c : cas) {
    const std::vector<std::string> args = ligneModifiee(inst, c.remplace, c.ajoute);
    const std::string quoi = c.remplace.empty() ? c.ajoute.front() : c.remplace.front();
    const std::size_t journalAvant = inst.journal().size();
    const auto r = inst.lance(REGENERATOR_EXE, args);
    EXPECT_EQ(r.status, c.status) << quoi << "\n" << r.err;
    const std::string j = text::fromCp1252(inst.journal().substr(journalAvant));
    for (const std::string& attendu : c.attendus) {
      EXPECT_NE(r.err.find(attendu), std::string::npos) << quoi << ": " << attendu << "\n" << r.err;
      EXPECT_NE(j.find(attendu), std::string::npos) << quoi << ": " << attendu << "\n" << j;
    }
    if (c.status == 2) {
      EXPECT_TRUE(j.ends_with("ECHOUE\r\n")) << quoi << "\n" << j;
    }
    // Nothing written: neither a movement row nor a record.
    EXPECT_EQ(inst.valeur(inst.baseVolume(), "SELECT COUNT(*) FROM MVTS_OVAN").enEntier(), 0)
        << quoi;
    EXPECT_FALSE(std::filesystem::exists(inst.dossierParam() + "/Ovan.Mvt") &&
                 std::filesystem::file_size(inst.dossierParam() + "/Ovan.Mvt") > 0)
        << quoi;
  }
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

// The line of standard error that begins with `debut`, without it.
std::string ligneApres(const std::string& err, const std::string& debut) {
  const std::size_t i = err.find(debut);
  if (i == std::string::npos) return "";
  const std::size_t fin = err.find('\n', i);
  return err.substr(i + debut.size(), fin == std::string::npos ? fin : fin - i - debut.size());
}

// A run whose second table is misspelt fails after the first: standard error
// gives the command that resumes it, which the shell runs as printed (the
// password read again from standard input); corrected where the run never
// began, it is accepted and ends the work without doing the first table
// again. A change of a table already done is refused with what to do.
TEST(LigneDeCommande, AFailedRunSaysTheCommandThatResumesIt) {
  OptionsInstallation o = optionsMotDePasse("mot de passe");
  o.tables.push_back(testing::TableInstallation{
      "Prix", {{"IdPrix", "DOUBLE"}, {"Libellé", "VARCHAR(20)"}}, {"7, 'Sept'", "3, NULL"}, true});
  const Installation inst(o);
  ecritSelectionVide(inst);
  const auto mouvements = [&](const std::string& table) {
    return inst
        .valeur(inst.baseVolume(), "SELECT COUNT(*) FROM MVTS_OVAN WHERE NOMTBL = '" + table + "'")
        .enEntier();
  };
  const auto echec = inst.lance(REGENERATOR_EXE, inst.ligneDeCommande("PSP;PSPP", "S"));
  ASSERT_EQ(echec.status, 1) << echec.err;
  const std::string commande = ligneApres(echec.err, "pour reprendre : ");
  ASSERT_FALSE(commande.empty()) << echec.err;
  EXPECT_TRUE(commande.starts_with(REGENERATOR_EXE)) << commande;
  EXPECT_TRUE(commande.ends_with(" reprise")) << commande;
  EXPECT_EQ(commande.find("mot de passe"), std::string::npos) << commande;
  EXPECT_NE(commande.find("pwd=-"), std::string::npos) << commande;
  EXPECT_NE(text::fromCp1252(inst.journal()).find("pour reprendre : "), std::string::npos);
  EXPECT_EQ(mouvements("PSP     "), 2);

  // A table already done may not change.
  const auto refus =
      testing::lanceProgramme("/bin/sh", {"-c", text::replaceAll(commande, "PSP;PSPP", "Prix;PSP")},
                              inst.environnement(), inst.racine(), "mot de passe\n");
  EXPECT_EQ(refus.status, 1) << refus.err;
  EXPECT_NE(refus.err.find("tbls : PSP;PSPP"), std::string::npos) << refus.err;
  EXPECT_NE(refus.err.find("supprimez"), std::string::npos) << refus.err;

  const auto reprise =
      testing::lanceProgramme("/bin/sh", {"-c", text::replaceAll(commande, "PSP;PSPP", "PSP;Prix")},
                              inst.environnement(), inst.racine(), "mot de passe\n");
  EXPECT_EQ(reprise.status, 0) << reprise.err;
  EXPECT_NE(reprise.err.find("tbls corrigé"), std::string::npos) << reprise.err;
  EXPECT_EQ(mouvements("PSP     "), 2);
  EXPECT_EQ(mouvements("PRIX    "), 2);
}

}  // namespace
}  // namespace regen
