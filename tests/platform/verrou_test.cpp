/*
 * Checks LockedFile, which opens a file under an exclusive lock and reports Locked, Busy or
 * Failed. Enfant forks a child that tries the same lock, so the lock can be seen from another
 * process. Its pipes order the steps: the parent reads the child's outcome only after the child
 * has tried, and reopens only after the child has reported its release. The last tests cover the
 * lock within one process, moves, creation and reads and writes at offsets.
 */
#include "platform/verrou.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <string>

#include "platform/fichiers.h"
#include "support/process.h"

namespace regen::files {
namespace {

using regen::testing::DossierTemp;
using regen::testing::ecritFichier;
using regen::testing::litFichier;

// A child process that opens a file with LockedFile, tells the parent how it
// went ('L' locked, 'B' busy, 'F' failed), then keeps the file until the
// parent says so, and tells when it has let it go ('r').
class Enfant {
 public:
  // aller_ carries the parent's go-ahead to the child, and retour_ carries the child's outcome and
  // its release notice back. Each side closes the ends it does not use, so a read sees end of
  // input once the other side closes its end.
  explicit Enfant(const std::string& chemin) {
    if (::pipe(aller_) != 0 || ::pipe(retour_) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(aller_[1]);
      ::close(retour_[0]);
      char c = 'F';
      {
        // The inner block destroys f, releasing the lock, before 'r' is sent. Meanwhile lit keeps
        // the child holding the lock until the parent writes or closes aller_.
        LockedFile f;
        const LockOutcome issue = f.open(chemin);
        c = issue == LockOutcome::Locked ? 'L' : issue == LockOutcome::Busy ? 'B' : 'F';
        ecrit(retour_[1], c);
        lit(aller_[0]);
      }
      ecrit(retour_[1], 'r');
      ::_exit(0);
    }
    ::close(aller_[0]);
    ::close(retour_[1]);
    // The constructor blocks until the child has written its outcome or closed the pipe, so
    // issue() is set once construction returns.
    issue_ = lit(retour_[0]);
  }
  // Closing aller_[1] lets a child still waiting in lit go on to release and exit, so waitpid
  // returns even when libere was never called.
  ~Enfant() {
    ::close(aller_[1]);
    ::close(retour_[0]);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }

  char issue() const { return issue_; }
  void libere() {
    ecrit(aller_[1], 'x');
    EXPECT_EQ(lit(retour_[0]), 'r');
  }
  // Ends the child without letting it close anything itself.
  void tue() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  // (void)! drops the result of write without a compiler warning about an unused result.
  static void ecrit(int fd, char c) { (void)!::write(fd, &c, 1); }
  static char lit(int fd) {
    char c = 0;
    // The result is '?' when the pipe is closed or the read fails, which matches none of the
    // child's replies.
    return ::read(fd, &c, 1) == 1 ? c : '?';
  }

  int aller_[2] = {-1, -1};
  int retour_[2] = {-1, -1};
  pid_t pid_ = -1;
  char issue_ = '?';
};

TEST(LockedFile, AnotherProcessHoldingTheLockMakesItBusyUntilItLetsGo) {
  DossierTemp dossier;
  const std::string chemin = dossier / "Ovan.Mvt";
  Enfant enfant(chemin);
  ASSERT_EQ(enfant.issue(), 'L');
  LockedFile f;
  // While the child holds the lock, open returns Busy at once and leaves f closed.
  EXPECT_EQ(f.open(chemin), LockOutcome::Busy);
  EXPECT_FALSE(f.isOpen());
  enfant.libere();
  EXPECT_EQ(f.open(chemin), LockOutcome::Locked);
  EXPECT_TRUE(f.isOpen());
}

TEST(LockedFile, OurLockKeepsOtherProcessesOutUntilClosedOrDestroyed) {
  DossierTemp dossier;
  const std::string chemin = dossier / "IdtT.Prm";
  {
    LockedFile f;
    ASSERT_EQ(f.open(chemin), LockOutcome::Locked);
    {
      // A forked child shares our descriptor, and so the lock, until it ends.
      Enfant pendant(chemin);
      EXPECT_EQ(pendant.issue(), 'B');
    }
    // After close, a fresh child gets the lock. The next block shows that destroying a LockedFile
    // releases it too.
    f.close();
    Enfant apres(chemin);
    EXPECT_EQ(apres.issue(), 'L');
  }
  {
    LockedFile f;
    ASSERT_EQ(f.open(chemin), LockOutcome::Locked);
  }
  Enfant apresDestruction(chemin);
  EXPECT_EQ(apresDestruction.issue(), 'L');
}

TEST(LockedFile, LockOfAProcessThatDiesIsReleased) {
  DossierTemp dossier;
  const std::string chemin = dossier / "Ovan.Mvt";
  Enfant enfant(chemin);
  ASSERT_EQ(enfant.issue(), 'L');
  // SIGKILL ends the child before any destructor runs, so only the end of the process can release
  // the lock.
  enfant.tue();
  LockedFile f;
  EXPECT_EQ(f.open(chemin), LockOutcome::Locked);
}

// The lock shuts out a second LockedFile in the same process. A move carries the lock with it: a
// is left closed, and b stays Busy until c is closed.
TEST(LockedFile, TwoOpeningsInOneProcessExcludeEachOther) {
  DossierTemp dossier;
  const std::string chemin = dossier / "Ovan.Mvt";
  LockedFile a, b;
  ASSERT_EQ(a.open(chemin), LockOutcome::Locked);
  EXPECT_EQ(b.open(chemin), LockOutcome::Busy);
  LockedFile c = std::move(a);
  EXPECT_FALSE(a.isOpen());
  EXPECT_EQ(b.open(chemin), LockOutcome::Busy) << "moving the file must keep its lock";
  c.close();
  EXPECT_EQ(b.open(chemin), LockOutcome::Locked);
}

TEST(LockedFile, CreatesAMissingFileButNotAMissingFolder) {
  DossierTemp dossier;
  LockedFile f;
  // open creates a missing file with size 0. It fails with ENOENT in lastError when the folder
  // itself is missing.
  EXPECT_EQ(f.open(dossier / "nouveau"), LockOutcome::Locked);
  EXPECT_EQ(f.size(), 0);
  f.close();
  EXPECT_TRUE(isFile(dossier / "nouveau"));
  EXPECT_EQ(f.open(dossier / "absent/fichier"), LockOutcome::Failed);
  EXPECT_EQ(f.lastError(), ENOENT);
  EXPECT_FALSE(f.isOpen());
}

TEST(LockedFile, ReadsWritesAndCutsAtOffsets) {
  DossierTemp dossier;
  const std::string chemin = dossier / "f";
  ecritFichier(chemin, "abcdef");
  LockedFile f;
  ASSERT_EQ(f.open(chemin), LockOutcome::Locked);
  EXPECT_EQ(f.size(), 6);
  std::size_t ecrits = 0;
  // Offset 6 is the end of "abcdef", so the write extends the file and reports 2 bytes. z then
  // overwrites a. readAt from 4 asks for 10 bytes but returns the 4 there are, "efXY", and
  // truncate(3) leaves "zbc".
  EXPECT_TRUE(f.writeAt("XY", 6, ecrits));
  EXPECT_EQ(ecrits, 2u);
  EXPECT_TRUE(f.writeAt("z", 0, ecrits));
  std::string lu;
  EXPECT_TRUE(f.readAt(4, 10, lu));
  EXPECT_EQ(lu, "efXY");
  EXPECT_TRUE(f.truncate(3));
  EXPECT_EQ(f.size(), 3);
  f.close();
  EXPECT_EQ(litFichier(chemin), "zbc");
}

}  // namespace
}  // namespace regen::files
