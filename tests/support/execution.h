// A run of a program started in the background, with no terminal, for the
// tests that signal a run or start several at once: standard input empty,
// standard output dropped, standard error kept for the failure messages.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/process.h"

namespace regen::testing {

class ExecutionFond {
 public:
  ExecutionFond(const std::string& programme, const std::vector<std::string>& args,
                const std::vector<std::pair<std::string, std::string>>& env,
                const std::string& dossier);
  // A run still going is killed.
  ~ExecutionFond();
  ExecutionFond(const ExecutionFond&) = delete;
  ExecutionFond& operator=(const ExecutionFond&) = delete;

  void signale(int signal) const;
  // The exit status, or -signal when a signal ended the program.
  int attend();
  // The same, or nothing when the run is still going after `delai`.
  std::optional<int> attendAuPlus(std::chrono::milliseconds delai);
  bool enCours();
  // Polls `condition` while the run goes on; false when the run ended first
  // or `delai` passed.
  template <typename Condition>
  bool attendQue(Condition condition, std::chrono::milliseconds delai) {
    const auto fin = std::chrono::steady_clock::now() + delai;
    bool vrai = condition();
    while (!vrai && enCours() && std::chrono::steady_clock::now() < fin) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      vrai = condition();
    }
    return vrai;
  }
  std::string erreurs() const;
  // The arguments as ps shows them, separated by blanks.
  std::string argumentsVisibles() const;

 private:
  int statutDe(int etat);

  DossierTemp dossier_;
  std::string sortie_;
  pid_t pid_ = -1;
};

}  // namespace regen::testing
