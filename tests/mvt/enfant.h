// Child processes for the tests of the shared files: a body run in a forked
// child whose result is its exit status, and a child that holds a file's
// lock until told to let it go or for a given time.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/verrou.h"

namespace regen::testing {

// Runs `corps` in a forked child; an exception there is exit status 99.
class Enfant {
 public:
  explicit Enfant(const std::function<int()>& corps) {
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      int code = 99;
      try {
        code = corps();
      } catch (...) {
        code = 99;
      }
      ::_exit(code);
    }
  }
  ~Enfant() {
    if (pid_ > 0) attend();
  }
  Enfant(const Enfant&) = delete;
  Enfant& operator=(const Enfant&) = delete;

  // The child's exit status; -1 when it did not exit normally.
  int attend() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
};

// A child that locks the file (LockedFile) and keeps it until libere() or,
// when given, until `duree` has passed. The constructor returns once the
// lock is held.
class TeneurDeVerrou {
 public:
  explicit TeneurDeVerrou(const std::string& chemin,
                          std::optional<std::chrono::milliseconds> duree = std::nullopt) {
    if (::pipe(aller_) != 0 || ::pipe(retour_) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(aller_[1]);
      ::close(retour_[0]);
      {
        files::LockedFile f;
        const bool ok = f.open(chemin) == files::LockOutcome::Locked;
        ecrit(retour_[1], ok ? 'L' : 'X');
        if (duree) {
          std::this_thread::sleep_for(*duree);
        } else {
          lit(aller_[0]);
        }
      }
      ecrit(retour_[1], 'r');
      ::_exit(0);
    }
    ::close(aller_[0]);
    ::close(retour_[1]);
    if (lit(retour_[0]) != 'L') throw std::runtime_error("verrou non pris par l'enfant");
  }
  ~TeneurDeVerrou() {
    ::close(aller_[1]);
    ::close(retour_[0]);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  TeneurDeVerrou(const TeneurDeVerrou&) = delete;
  TeneurDeVerrou& operator=(const TeneurDeVerrou&) = delete;

  // Lets the file go and returns once it is released.
  void libere() {
    ecrit(aller_[1], 'x');
    lit(retour_[0]);
  }

 private:
  static void ecrit(int fd, char c) { (void)!::write(fd, &c, 1); }
  static char lit(int fd) {
    char c = 0;
    return ::read(fd, &c, 1) == 1 ? c : '?';
  }

  int aller_[2] = {-1, -1};
  int retour_[2] = {-1, -1};
  pid_t pid_ = -1;
};

}  // namespace regen::testing
