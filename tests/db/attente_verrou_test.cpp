// A statement that meets a lock held by another program waits at most the
// settings' time-out, even where it runs without a limit of its own, and the
// interrupt key ends the wait at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include "db/database.h"
#include "support/db_fixture.h"
#include "support/progression.h"
#include "support/reglages_sauves.h"

namespace regen {
namespace {

using Horloge = std::chrono::steady_clock;

class AttenteVerrou : public testing::DbTest {
 protected:
  void SetUp() override {
    executeTout({"CREATE TABLE T (ID DOUBLE)"});
    std::ofstream(ini_) << "[DATABASE]\r\nCommandTimeout (en seconde)=" << delai_ << "\r\n";
    reglages().fichierIni = ini_;
    base_.typ = db::dialecte::kAccess;
    base_.nom("Data Source=" + base.fichier());
    base_.resolve(true);
    base_.Ouvre();
    // Another program's write transaction holds the file.
    autre_ = base.connecte();
    autre_->execute("BEGIN IMMEDIATE");
    autre_->execute("INSERT INTO T VALUES (1)");
  }
  void TearDown() override {
    autre_->execute("ROLLBACK");
    base_.ferme();
  }
  // Seconds taken by a trapped insert, which must fail as locked.
  double insertionBloquee() {
    const auto debut = Horloge::now();
    EXPECT_EQ(base_.ExecuteSQL("INSERT INTO [T] VALUES (2)",
                               db::optexec::kCourant | db::optexec::kErreurMaj),
              db::optexec::kEchec);
    EXPECT_EQ(db::errMaj.numero, errnum::kVerrou) << db::errMaj.description;
    return std::chrono::duration<double>(Horloge::now() - debut).count();
  }

  testing::ReglagesSauves sauves_;
  int delai_ = 1;
  std::string ini_ = base.dossier() / "ovan.ini";
  db::DataBase base_;
  std::unique_ptr<db::Connexion> autre_;
};

TEST_F(AttenteVerrou, EndsAfterTheSettingsTimeOut) {
  const double secondes = insertionBloquee();
  EXPECT_GE(secondes, 0.9);
  EXPECT_LT(secondes, 2.0);
}

// A wait that the time-out would let last half a minute.
class AttenteVerrouLongue : public AttenteVerrou {
 protected:
  AttenteVerrouLongue() { delai_ = 30; }
};

TEST_F(AttenteVerrouLongue, InterruptEndsTheWaitAtOnce) {
  const GardeInterruptions garde;
  std::thread signal([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(getpid(), SIGTERM);
  });
  const double secondes = insertionBloquee();
  signal.join();
  EXPECT_TRUE(interruptionRecue());
  EXPECT_LT(secondes, 1.5);
}

}  // namespace
}  // namespace regen
