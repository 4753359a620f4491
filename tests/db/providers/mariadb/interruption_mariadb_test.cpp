// The interrupt key during a wait on a MariaDB server: a wait for a lock held
// by another connection, or for a server that does not answer, ends within a
// fraction of a second as the abandon, while a statement that waits for
// nothing still finishes. The client's own time-outs stay in force.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "db/provider.h"
#include "platform/texte.h"
#include "support/ecoute_muette.h"
#include "support/erreur_levee.h"
#include "support/progression.h"
#include "support/run_error.h"
#include "support/serveur_mariadb.h"

namespace regen::testing {
namespace {

using Horloge = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The interrupt ends a wait within this time; the time-out it cuts short
// is 30 s.
constexpr milliseconds kDelaiAbandon{1000};
constexpr milliseconds kAvantSignal{300};

db::ParamsConnexion paramsServeur() {
  db::ParamsConnexion p = paramsMariaDb();
  p.delaiConnexion = 30;
  p.delaiAttente = 30;
  return p;
}
// What `f` raised and how long it took, the interrupt key being taken and
// `signal` sent to the process after kAvantSignal (0: none).
struct Issue {
  std::optional<RunError> erreur;
  Horloge::duration duree{};
  bool interrompu = false;
};

Issue sousSignal(int signal, const std::function<void()>& f) {
  const GardeInterruptions garde;
  std::thread envoi([signal] {
    if (signal != 0) {
      std::this_thread::sleep_for(kAvantSignal);
      kill(getpid(), signal);
    }
  });
  Issue r;
  const auto debut = Horloge::now();
  r.erreur = erreurDe(f);
  r.duree = Horloge::now() - debut;
  envoi.join();
  r.interrompu = interruptionRecue();
  return r;
}

class InterruptionMariadb : public ::testing::Test {
 protected:
  void SetUp() override {
    REGEN_EXIGE_SERVEUR_MARIADB();
    tenante_ = db::creeConnexion("mariadb");
    tenante_->ouvre(paramsServeur());
    table_ = "ATTENTE_" + std::to_string(getpid());
    tenante_->execute("CREATE TABLE " + table_ + " (ID INT PRIMARY KEY, TXT VARCHAR(20))");
    tenante_->execute("INSERT INTO " + table_ + " VALUES (1, 'un')");
  }
  void TearDown() override {
    if (tenante_ && tenante_->estOuverte()) {
      tenante_->execute("UNLOCK TABLES");
      tenante_->execute("ROLLBACK");
      tenante_->execute("DROP TABLE IF EXISTS " + table_);
    }
  }

  std::unique_ptr<db::Connexion> tenante_;  // holds the locks
  std::string table_;
};

TEST_F(InterruptionMariadb, AWaitForALockEndsAtTheInterruptAsTheAbandon) {
  const struct {
    const char* quoi;
    const char* verrou;  // taken by the other connection; {T} is the table
    const char* attente;
    bool lecture;  // read through a cursor rather than run
    int signal;
  } cas[] = {
      {"table locked, read", "LOCK TABLES {T} WRITE", "SELECT * FROM {T}", true, SIGINT},
      {"table locked, statement", "LOCK TABLES {T} WRITE", "UPDATE {T} SET TXT = 'x'", false,
       SIGTERM},
      {"row locked, insert", "INSERT INTO {T} VALUES (2, 'tenue')",
       "INSERT INTO {T} VALUES (2, 'deux')", false, SIGTERM},
  };
  for (const auto& c : cas) {
    const auto t = [&](std::string_view sql) { return text::replaceAll(sql, "{T}", table_); };
    SCOPED_TRACE(c.quoi);
    tenante_->execute("START TRANSACTION");
    tenante_->execute(t(c.verrou));
    auto attendante = db::creeConnexion("mariadb");
    attendante->ouvre(paramsServeur());
    const Issue r = sousSignal(c.signal, [&] {
      if (c.lecture) {
        attendante->lit(t(c.attente))->suivant();
      } else {
        attendante->execute(t(c.attente));
      }
    });
    tenante_->execute("UNLOCK TABLES");
    tenante_->execute("ROLLBACK");
    ASSERT_TRUE(r.erreur.has_value());
    EXPECT_EQ(r.erreur->numero(), errnum::kAbandon) << r.erreur->description();
    EXPECT_TRUE(r.interrompu);
    EXPECT_LT(r.duree, kAvantSignal + kDelaiAbandon);
    // The server may still be answering the call given up: the connection
    // serves no more.
    EXPECT_FALSE(attendante->estOuverte());
    EXPECT_EQ(numeroLeve([&] { attendante->execute("SELECT 1"); }), 3704);
  }
}

TEST_F(InterruptionMariadb, AStatementThatWaitsForNothingStillFinishesAfterTheInterrupt) {
  // The interrupt came before the statement: the row in progress finishes.
  const Issue r = sousSignal(0, [&] {
    raise(SIGINT);
    tenante_->execute("UPDATE " + table_ + " SET TXT = 'fini' WHERE ID = 1");
    auto curseur = tenante_->lit("SELECT TXT FROM " + table_);
    ASSERT_TRUE(curseur->suivant());
    EXPECT_EQ(curseur->valeur(0).enTexte(), "fini");
  });
  EXPECT_FALSE(r.erreur.has_value()) << r.erreur->description();
  EXPECT_TRUE(r.interrompu);
  EXPECT_TRUE(tenante_->estOuverte());
}

TEST_F(InterruptionMariadb, AServerThatDoesNotAnswerEndsAtTheInterruptOrAtTheTimeOut) {
  const EcouteMuette muette;
  ASSERT_FALSE(muette.port().empty());
  db::ParamsConnexion p = paramsServeur();
  p.motsCles = {{"Server", "127.0.0.1"}, {"Port", muette.port()}};
  auto c = db::creeConnexion("mariadb");

  const Issue interrompue = sousSignal(SIGTERM, [&] { c->ouvre(p); });
  ASSERT_TRUE(interrompue.erreur.has_value());
  EXPECT_EQ(interrompue.erreur->numero(), errnum::kAbandon);
  EXPECT_LT(interrompue.duree, kAvantSignal + kDelaiAbandon);
  EXPECT_FALSE(c->estOuverte());

  // Without the interrupt, the connection time-out still ends the wait.
  p.delaiConnexion = 1;
  const Issue expiree = sousSignal(0, [&] { c->ouvre(p); });
  ASSERT_TRUE(expiree.erreur.has_value());
  EXPECT_EQ(expiree.erreur->numero(), static_cast<std::int32_t>(0x80004005u))
      << expiree.erreur->description();
  EXPECT_GE(expiree.duree, milliseconds(900));
  EXPECT_LT(expiree.duree, std::chrono::seconds(5));
  ASSERT_FALSE(c->erreurs().empty());
  EXPECT_EQ(c->erreurs()[0].natif, 2013);
}

}  // namespace
}  // namespace regen::testing
