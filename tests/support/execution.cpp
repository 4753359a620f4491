#include "support/execution.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <stdexcept>
#include <thread>

extern char** environ;

namespace regen::testing {

ExecutionFond::ExecutionFond(const std::string& programme, const std::vector<std::string>& args,
                             const std::vector<std::pair<std::string, std::string>>& env,
                             const std::string& dossier)
    : sortie_(dossier_ / "err") {
  std::vector<std::string> argv = {programme};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  std::vector<std::string> envs;
  for (char** e = environ; *e != nullptr; ++e) envs.emplace_back(*e);
  for (const auto& [k, v] : env) envs.push_back(k + "=" + v);
  std::vector<char*> cenv;
  for (auto& e : envs) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, sortie_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&fa, dossier.c_str());
  const int rc = posix_spawn(&pid_, programme.c_str(), &fa, nullptr, cargv.data(), cenv.data());
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) throw std::runtime_error("cannot start " + programme);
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
  while (fini == 0 && std::chrono::steady_clock::now() < fin) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    fini = ::waitpid(pid_, &etat, WNOHANG);
  }
  return fini == pid_ ? std::optional<int>(statutDe(etat)) : std::nullopt;
}

bool ExecutionFond::enCours() {
  siginfo_t info{};
  return pid_ > 0 &&
         ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

std::string ExecutionFond::erreurs() const { return litFichier(sortie_); }

}  // namespace regen::testing
