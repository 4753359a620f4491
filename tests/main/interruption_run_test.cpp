// Ctrl-C or SIGTERM while a run waits for a base that another program holds:
// the registry or the volume's base while the volume opens, a table read or
// a movement row on a MariaDB server. The run ends within about a second by
// the abandon (exit status 130, "Abandon par l'utilisateur", ECHOUE), not at
// the end of the 30 s lock time-out, and not killed with its journal open.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "db/provider.h"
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
using Horloge = std::chrono::steady_clock;
using std::chrono::milliseconds;

// From the signal to the end of the program; the wait it cuts short would
// last 30 s.
constexpr milliseconds kDelaiAbandon{1500};
constexpr auto kDelaiAttente = std::chrono::seconds(60);

TableInstallation tableAtt() {
  return TableInstallation{
      "ATT", {{"IdAtt", "DOUBLE"}, {"Libelle", "VARCHAR(20)"}}, {"1, 'un'", "2, 'deux'"}, true};
}

OptionsInstallation options(bool mariadb) {
  OptionsInstallation o;
  o.tables = {testing::tablePsp(), tableAtt()};
  if (mariadb) o.mariadb = testing::baseMariaDbNeuve();
  return o;
}

// Every row of the table, and a lock time-out of 30 s.
void prepare(const Installation& inst) {
  testing::FichierSel f;
  f.libelle = "Toutes";
  f.version = 5;
  testing::ecritSel(inst.dossierParam() + "/S.Sel", f);
  inst.ecritIni("DATABASE", "CommandTimeout (en seconde)", "30");
}

std::string journal(const Installation& inst) { return text::fromCp1252(inst.journal()); }

// The signal, then the end of the run as an abandon within kDelaiAbandon,
// told in the journal after `ou`.
void verifieAbandon(const Installation& inst, ExecutionFond& run, int signal,
                    const std::string& ou) {
  const auto debut = Horloge::now();
  run.signale(signal);
  const std::optional<int> statut = run.attendAuPlus(kDelaiAbandon);
  ASSERT_TRUE(statut.has_value()) << "still running "
                                  << std::chrono::duration_cast<milliseconds>(kDelaiAbandon).count()
                                  << " ms after the signal";
  EXPECT_EQ(*statut, 130) << run.erreurs();
  EXPECT_LT(Horloge::now() - debut, kDelaiAbandon);
  EXPECT_NE(run.erreurs().find("Abandon par l'utilisateur"), std::string::npos) << run.erreurs();
  const std::string j = journal(inst);
  const auto lieu = j.find(ou);
  const auto bloc = j.find("erreur critique (F099h / 61593) Abandon par l'utilisateur\r\n");
  EXPECT_NE(lieu, std::string::npos) << j;
  EXPECT_NE(bloc, std::string::npos) << j;
  EXPECT_LT(lieu, bloc) << j;
  EXPECT_TRUE(j.ends_with("\r\n   ECHOUE\r\n")) << j;
  EXPECT_EQ(j.find("TERMINE OK"), std::string::npos) << j;
}

TEST(InterruptionRun, TheRegistryHeldByAnotherProgramWhileTheVolumeOpens) {
  const Installation inst(options(false));
  prepare(inst);
  // Another program's write transaction on the registry, in a journal mode
  // where it keeps readers out.
  db::ParamsConnexion p;
  p.dialecte = 0;
  p.base = inst.registre();
  p.journalSqlite = "DELETE";
  auto autre = db::creeConnexion("sqlite");
  autre->ouvre(p);
  autre->execute("BEGIN EXCLUSIVE");
  autre->execute("UPDATE VLM SET Nom = Nom");

  ExecutionFond run(REGENERATOR_EXE, inst.ligneDeCommande("ATT"), inst.environnement(),
                    inst.racine());
  ASSERT_TRUE(run.attendQue(
      [&] { return journal(inst).find("Regenerator Le ") != std::string::npos; }, kDelaiAttente))
      << run.erreurs();
  // Well into the wait for the registry.
  std::this_thread::sleep_for(milliseconds(500));
  ASSERT_TRUE(run.enCours()) << run.erreurs() << journal(inst);
  verifieAbandon(inst, run, SIGTERM, "Abandon pendant l'ouverture du volume VOLUME1");
  autre->execute("ROLLBACK");
}

// What another connection holds on the server while the run waits for it.
struct CasServeur {
  std::string nom;
  std::vector<std::string> verrou;
  int signal = SIGINT;
  std::string ou;  // where the journal says the run was abandoned
};

void PrintTo(const CasServeur& c, std::ostream* os) { *os << c.nom; }

const CasServeur kCasServeur[] = {
    {"MovementTableLockedWhileTheVolumeOpens",
     {"LOCK TABLES MVTS_OVAN WRITE"},
     SIGTERM,
     "Abandon pendant l'ouverture du volume VOLUME1"},
    {"TableLockedWhileItIsRead",
     {"LOCK TABLES ATT WRITE"},
     SIGINT,
     "Abandon pendant la table ATT : 0 mouvement(s) écrit(s) pour cette table"},
    {"MovementRowHeldByAnOpenTransaction",
     {"START TRANSACTION",
      "INSERT INTO MVTS_OVAN (NOMTBL, IDDOUBLE, DT, OP) VALUES "
      "('ATT     ', 1, NOW(), 'T')"},
     SIGTERM,
     "Abandon pendant la table ATT : 0 mouvement(s) écrit(s) pour cette table"},
};

class InterruptionServeur : public ::testing::TestWithParam<CasServeur> {
 protected:
  void SetUp() override { REGEN_EXIGE_SERVEUR_MARIADB(); }
};

TEST_P(InterruptionServeur, EndsTheWaitAsTheAbandon) {
  const CasServeur& c = GetParam();
  const Installation inst(options(true));
  prepare(inst);
  auto autre = db::creeConnexion("mariadb");
  autre->ouvre(testing::paramsMariaDb(*inst.options().mariadb));
  for (const std::string& sql : c.verrou) autre->execute(sql);

  ExecutionFond run(REGENERATOR_EXE, inst.ligneDeCommande("ATT"), inst.environnement(),
                    inst.racine());
  // A statement of the run, other than the holder's, that has waited a while.
  const auto attend = [&] {
    return inst.valeur(inst.baseVolume(),
                       "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = DATABASE() "
                       "AND ID <> CONNECTION_ID() AND COMMAND <> 'Sleep' AND TIME_MS >= 300")
               .enEntier() > 0;
  };
  ASSERT_TRUE(run.attendQue(attend, kDelaiAttente)) << run.erreurs() << journal(inst);
  verifieAbandon(inst, run, c.signal, c.ou);
  autre->execute("UNLOCK TABLES");
  autre->execute("ROLLBACK");
}

INSTANTIATE_TEST_SUITE_P(Verrous, InterruptionServeur, ::testing::ValuesIn(kCasServeur),
                         [](const auto& essai) { return essai.param.nom; });

}  // namespace
}  // namespace regen
