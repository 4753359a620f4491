// Runs the regenerator executable (or any program) as a child process for
// end-to-end tests: arguments, extra environment, working folder; captures
// the exit status and both output streams.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace regen::testing {

struct ResultatProcessus {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// The files a child's standard streams are opened on.
struct FluxStandard {
  std::string entree = "/dev/null";
  std::string sortie = "/dev/null";
  std::string erreurs = "/dev/null";
};

// Starts `programme` with `args`, this process's environment plus `env`, in
// `dossier`, and returns its process id without waiting for it. Throws
// std::runtime_error when it cannot start.
pid_t demarreProgramme(const std::string& programme, const std::vector<std::string>& args,
                       const std::vector<std::pair<std::string, std::string>>& env,
                       const std::string& dossier, const FluxStandard& flux);

// Standard input is empty unless `entree` gives its content.
ResultatProcessus lanceProgramme(const std::string& programme, const std::vector<std::string>& args,
                                 const std::vector<std::pair<std::string, std::string>>& env,
                                 const std::string& dossier,
                                 const std::optional<std::string>& entree = std::nullopt);

// A fresh empty folder under $TMPDIR (or /tmp), removed by the destructor.
class DossierTemp {
 public:
  DossierTemp();
  ~DossierTemp();
  DossierTemp(const DossierTemp&) = delete;
  DossierTemp& operator=(const DossierTemp&) = delete;
  const std::string& chemin() const { return chemin_; }
  std::string operator/(const std::string& nom) const { return chemin_ + "/" + nom; }

 private:
  std::string chemin_;
};

// Sets an environment variable (nullptr: removes it) for the life of the
// object, then restores what was there.
class EnvTemp {
 public:
  EnvTemp(const char* nom, const char* valeur);
  ~EnvTemp();
  EnvTemp(const EnvTemp&) = delete;
  EnvTemp& operator=(const EnvTemp&) = delete;

 private:
  const char* nom_;
  std::optional<std::string> avant_;
};

std::string litFichier(const std::string& chemin);
void ecritFichier(const std::string& chemin, const std::string& contenu);

}  // namespace regen::testing
