/*
 * Starts a program in the background through demarreProgramme, with its standard error sent to the
 * file "err" in a temporary directory the object owns, and keeps the child's pid until the child
 * is reaped. attend and attendAuPlus reap the child, and statutDe then sets pid_ to -1, so later
 * calls to signale and the destructor do nothing. enCours only peeks at the child and leaves its
 * status for a later wait to collect.
 */
#include "support/execution.h"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <thread>

namespace regen::testing {

ExecutionFond::ExecutionFond(const std::string& programme, const std::vector<std::string>& args,
                             const std::vector<std::pair<std::string, std::string>>& env,
                             const std::string& dossier)
    : sortie_(dossier_ / "err") {
  FluxStandard flux;
  flux.erreurs = sortie_;
  pid_ = demarreProgramme(programme, args, env, dossier, flux);
}

ExecutionFond::~ExecutionFond() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    attend();
  }
}

void ExecutionFond::signale(int signal) const {
  if (pid_ > 0) ::kill(pid_, signal);
}

// A normal exit gives its exit code and a signal gives the negated signal number, so SIGKILL gives
// -9.
int ExecutionFond::statutDe(int etat) {
  pid_ = -1;
  return WIFEXITED(etat) ? WEXITSTATUS(etat) : -WTERMSIG(etat);
}

int ExecutionFond::attend() {
  int etat = 0;
  ::waitpid(pid_, &etat, 0);
  return statutDe(etat);
}

std::optional<int> ExecutionFond::attendAuPlus(std::chrono::milliseconds delai) {
  const auto fin = std::chrono::steady_clock::now() + delai;
  int etat = 0;
  pid_t fini = ::waitpid(pid_, &etat, WNOHANG);
  // fini stays 0 while the child runs. If waitpid fails and returns -1, the loop stops and nothing
  // is returned.
  while (fini == 0 && std::chrono::steady_clock::now() < fin) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    fini = ::waitpid(pid_, &etat, WNOHANG);
  }
  return fini == pid_ ? std::optional<int>(statutDe(etat)) : std::nullopt;
}

bool ExecutionFond::enCours() {
  siginfo_t info{};
  // WNOWAIT leaves an exited child waitable, so attend can still collect its status. si_pid stays
  // 0 while no exit is pending, and a failing waitid counts as not running.
  return pid_ > 0 &&
         ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

std::string ExecutionFond::erreurs() const { return litFichier(sortie_); }

std::string ExecutionFond::argumentsVisibles() const {
  std::string texte = litFichier("/proc/" + std::to_string(pid_) + "/cmdline");
  // /proc separates the arguments with NUL bytes, and each of them becomes a blank here.
  std::replace(texte.begin(), texte.end(), '\0', ' ');
  return texte;
}

}  // namespace regen::testing
