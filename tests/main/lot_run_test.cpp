// Runs that write their movements by chunks (lot=N), killed at random
// moments, interrupted, or given a wrong chunk size, with the volume's main
// base in an SQLite file and on a MariaDB server. After a kill, every
// MVTS_OVAN row has its record and at most one chunk of records lacks its
// row; a next run completes the table.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "mvt/decodeur_mvt.h"
#include "platform/texte.h"
#include "support/execution.h"
#include "support/installation.h"
#include "support/selection_ecriture.h"
#include "support/serveur_mariadb.h"

namespace regen {
namespace {

using testing::ExecutionFond;
using testing::Installation;
using testing::OptionsInstallation;
using testing::TableInstallation;

constexpr auto kDelaiMax = std::chrono::seconds(60);

struct Cible {
  std::string nom;
  bool mariadb = false;
  int lignes = 0;  // enough for a kill to land mid-table, few enough to take seconds
  int lot = 0;
};

void PrintTo(const Cible& c, std::ostream* os) { *os << c.nom; }

const Cible kCibles[] = {
    {"Sqlite", false, 60000, 500},
    {"MariaDb", true, 12000, 100},
};

TableInstallation tableNumerotee(std::string nom, int n) {
  std::vector<std::string> lignes;
  lignes.reserve(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) {
    lignes.push_back(std::to_string(i) + ", 'Lé" + std::to_string(i) + "'");
  }
  return TableInstallation{
      nom, {{"Id" + nom, "DOUBLE"}, {"Libellé", "VARCHAR(20)"}}, std::move(lignes), true};
}

void ecritSelectionVide(const Installation& inst) {
  testing::FichierSel f;
  f.libelle = "Toutes";
  f.version = 5;
  testing::ecritSel(inst.dossierParam() + "/S.Sel", f);
}

std::string journal(const Installation& inst) { return text::fromCp1252(inst.journal()); }

std::string cheminMvt(const Installation& inst) { return inst.dossierParam() + "/Ovan.Mvt"; }

std::int64_t tailleFichier(const std::string& chemin) {
  std::error_code ec;
  const auto taille = std::filesystem::file_size(chemin, ec);
  return ec ? 0 : static_cast<std::int64_t>(taille);
}

// The identifiers of the records of `nom` in the movement file, which must
// hold whole records only, or after a kill may end inside one (a write of
// several pages that the kill stopped; the next run removes it).
std::vector<double> idsFichier(const Installation& inst, std::string_view nom,
                               bool finCoupeeAdmise = false) {
  std::vector<double> ids;
  try {
    const std::string contenu = testing::litFichier(cheminMvt(inst));
    testing::DecodeurMvt decodeur(contenu);
    for (const auto& e : finCoupeeAdmise ? decodeur.entiers() : decodeur.tout()) {
      if (text::trim(e.nom) == nom) ids.push_back(e.identifiant);
    }
  } catch (const std::exception& e) {
    ADD_FAILURE() << "fichier de mouvements illisible : " << e.what();
  }
  return ids;
}

std::vector<double> idsBase(const Installation& inst, std::string_view nom) {
  const std::string padded = std::string(nom) + std::string(8 - nom.size(), ' ');
  std::vector<double> ids;
  const std::int64_t n =
      inst.valeur(inst.baseVolume(),
                  "SELECT COUNT(*) FROM MVTS_OVAN WHERE NOMTBL = '" + padded + "'")
          .enEntier();
  // Read as one text so that no row is missed between two statements.
  const std::string tout =
      n == 0 ? ""
             : inst.valeur(inst.baseVolume(),
                           "SELECT GROUP_CONCAT(IDDOUBLE) FROM (SELECT IDDOUBLE FROM MVTS_OVAN "
                           "WHERE NOMTBL = '" +
                               padded + "' ORDER BY IDDOUBLE) AS M")
                   .enTexte();
  std::size_t debut = 0;
  while (debut < tout.size()) {
    const std::size_t fin = std::min(tout.find(',', debut), tout.size());
    ids.push_back(std::stod(tout.substr(debut, fin - debut)));
    debut = fin + 1;
  }
  EXPECT_EQ(static_cast<std::int64_t>(ids.size()), n);
  std::sort(ids.begin(), ids.end());
  return ids;
}

// A server finishes the statement of a client killed in the middle of it.
void attendLaBaseAuRepos(const Installation& inst) {
  const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (inst.valeur(inst.baseVolume(),
                     "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = DATABASE() "
                     "AND ID <> CONNECTION_ID()")
                 .enEntier() > 0 &&
         std::chrono::steady_clock::now() < fin) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

class LotRun : public ::testing::TestWithParam<Cible> {
 protected:
  void SetUp() override {
    if (GetParam().mariadb) {
      REGEN_EXIGE_SERVEUR_MARIADB();
    }
  }

  Installation installation(int lignes) const {
    OptionsInstallation o;
    o.tables = {testing::tablePsp(), tableNumerotee("GRD", lignes)};
    if (GetParam().mariadb) o.mariadb = testing::baseMariaDbNeuve();
    return Installation(o);
  }

  std::vector<std::string> ligne(const Installation& inst) const {
    return inst.ligneDeCommande("GRD", "S", {"lot=" + std::to_string(GetParam().lot)});
  }
};

// What a killed run leaves: rows 1 to m in MVTS_OVAN, records of rows 1 to k
// (each row once per run that wrote it), m <= k <= m + one chunk.
void verifieGarantie(const Installation& inst, int lot) {
  const std::vector<double> base = idsBase(inst, "GRD");
  const std::vector<double> fichier = idsFichier(inst, "GRD", true);
  const std::set<double> distincts(fichier.begin(), fichier.end());
  ASSERT_EQ(std::set<double>(base.begin(), base.end()).size(), base.size()) << "duplicate rows";
  for (std::size_t i = 0; i < base.size(); ++i) {
    ASSERT_EQ(base[i], static_cast<double>(i + 1)) << "MVTS_OVAN is not a prefix of the table";
  }
  for (const double id : base) {
    ASSERT_TRUE(distincts.contains(id)) << "row " << id << " has no record";
  }
  if (!distincts.empty()) {
    EXPECT_EQ(*distincts.rbegin(), static_cast<double>(distincts.size()))
        << "the records are not a prefix of the table";
  }
  EXPECT_LE(distincts.size(), base.size() + static_cast<std::size_t>(lot))
      << "more than one chunk of records without their rows";
}

TEST_P(LotRun, KilledAtRandomMomentsKeepsTheChunkGuaranteeAndTheNextRunCompletes) {
  const Cible& c = GetParam();
  const Installation inst = installation(c.lignes);
  ecritSelectionVide(inst);
  std::mt19937 hasard(std::random_device{}());
  // Each run starts where the last one was killed: its file grows past a
  // random point of the rest of the table, then it is killed after a random
  // pause of up to a few milliseconds.
  for (int tuee = 0; tuee < 3; ++tuee) {
    SCOPED_TRACE("kill " + std::to_string(tuee + 1));
    const std::int64_t avant = tailleFichier(cheminMvt(inst));
    const std::int64_t seuil =
        avant + std::uniform_int_distribution<std::int64_t>(1, c.lignes / 6)(hasard) * 20;
    ExecutionFond run(REGENERATOR_EXE, ligne(inst), inst.environnement(), inst.racine());
    const auto fin = std::chrono::steady_clock::now() + kDelaiMax;
    while (tailleFichier(cheminMvt(inst)) < seuil && run.enCours() &&
           std::chrono::steady_clock::now() < fin) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int>(0, 5000)(hasard)));
    run.signale(SIGKILL);
    const int statut = run.attend();
    ASSERT_EQ(statut, -SIGKILL) << "the run ended before the kill: " << run.erreurs()
                                << journal(inst);
    if (c.mariadb) attendLaBaseAuRepos(inst);
    verifieGarantie(inst, c.lot);
    if (::testing::Test::HasFatalFailure()) return;
  }

  const auto r = inst.lance(REGENERATOR_EXE, ligne(inst));
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string j = journal(inst);
  EXPECT_TRUE(j.ends_with("\r\n   TERMINE OK\r\n"))
      << j.substr(j.size() > 2000 ? j.size() - 2000 : 0);
  const std::vector<double> base = idsBase(inst, "GRD");
  ASSERT_EQ(base.size(), static_cast<std::size_t>(c.lignes));
  const std::vector<double> fichier = idsFichier(inst, "GRD");
  EXPECT_EQ(std::set<double>(fichier.begin(), fichier.end()).size(),
            static_cast<std::size_t>(c.lignes));
}

TEST_P(LotRun, InterruptWritesTheChunkInHandAndTellsWhatWasWritten) {
  const Cible& c = GetParam();
  const Installation inst = installation(c.lignes);
  ecritSelectionVide(inst);
  {
    ExecutionFond run(REGENERATOR_EXE, ligne(inst), inst.environnement(), inst.racine());
    const auto fin = std::chrono::steady_clock::now() + kDelaiMax;
    while (tailleFichier(cheminMvt(inst)) < 2000 && run.enCours() &&
           std::chrono::steady_clock::now() < fin) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    run.signale(SIGINT);
    EXPECT_EQ(run.attend(), 130) << run.erreurs();
  }
  // Nothing handed to a chunk is left behind: both channels hold the same rows.
  const std::vector<double> base = idsBase(inst, "GRD");
  const std::vector<double> fichier = idsFichier(inst, "GRD");
  EXPECT_EQ(fichier, base);
  EXPECT_GT(base.size(), 0u);
  EXPECT_LT(base.size(), static_cast<std::size_t>(c.lignes)) << "not interrupted mid-table";
  const std::string j = journal(inst);
  EXPECT_NE(j.find("Abandon pendant la table GRD : " + std::to_string(base.size()) +
                   " mouvement(s) écrit(s) pour cette table"),
            std::string::npos)
      << j.substr(j.size() > 2000 ? j.size() - 2000 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cibles, LotRun, ::testing::ValuesIn(kCibles),
                         [](const auto& cas) { return cas.param.nom; });

TEST(LotParametre, AWrongChunkSizeIsRefusedAsTheOtherNumbers) {
  OptionsInstallation o;
  o.tables = {testing::tablePsp({"1, 'a'", "2, 'b'"})};
  const Installation inst(o);
  ecritSelectionVide(inst);
  struct Cas {
    std::string valeur;
    int statut;
  };
  const Cas cas[] = {{"lot=0", 2},   {"lot=-5", 2}, {"lot=1,5", 2}, {"lot=100001", 2},
                     {"lot=abc", 2}, {"LOT=2", 0},  {"lot", 0},     {"lot=100000", 0}};
  for (const Cas& k : cas) {
    const auto r = inst.lance(REGENERATOR_EXE, inst.ligneDeCommande("PSP", "S", {k.valeur}));
    EXPECT_EQ(r.status, k.statut) << k.valeur << "\n" << r.err;
    if (k.statut != 0) {
      const std::string valeur = k.valeur.substr(k.valeur.find('=') + 1);
      EXPECT_NE(r.err.find("Paramètre lot invalide : \"" + valeur + "\""), std::string::npos)
          << k.valeur << "\n"
          << r.err;
    }
  }
  EXPECT_EQ(inst.valeur(inst.baseVolume(), "SELECT COUNT(*) FROM MVTS_OVAN").enEntier(), 2);
}

}  // namespace
}  // namespace regen
