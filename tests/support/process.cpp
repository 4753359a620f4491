/*
 * Starts child processes with posix_spawn and captures their output through temporary files.
 * demarreProgramme builds argv and an environment of the parent's entries plus extra pairs, opens
 * the three standard streams on files and changes folder in the child. lanceProgramme writes any
 * standard input to a file, starts the child, waits for it, reads back its output and error files
 * and removes every file it made. DossierTemp and EnvTemp are scoped guards: the first for a
 * temporary folder, the second for one environment variable.
 */
#include "support/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace regen::testing {

pid_t demarreProgramme(const std::string& programme, const std::vector<std::string>& args,
                       const std::vector<std::pair<std::string, std::string>>& env,
                       const std::string& dossier, const FluxStandard& flux) {
  std::vector<std::string> argv = {programme};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  // cargv points into the strings of argv, so argv must outlive the spawn call. The trailing null
  // ends the array, as exec-style calls require.
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  std::vector<std::string> envs;
  for (char** e = environ; *e != nullptr; ++e) envs.emplace_back(*e);
  // Extra pairs are appended after the inherited entries, so a name already in the environment
  // appears twice in the child's block.
  for (const auto& [k, v] : env) envs.push_back(k + "=" + v);
  std::vector<char*> cenv;
  for (auto& e : envs) cenv.push_back(e.data());
  cenv.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, flux.entree.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, flux.sortie.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, flux.erreurs.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  // File actions run in order in the child, so the opens above happen before this change of
  // folder. Relative stream paths are therefore taken from the parent's folder.
  posix_spawn_file_actions_addchdir_np(&fa, dossier.c_str());
  pid_t pid = 0;
  // The program path is used as given, because posix_spawn does no PATH search.
  const int rc = posix_spawn(&pid, programme.c_str(), &fa, nullptr, cargv.data(), cenv.data());
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) throw std::runtime_error("cannot start " + programme);
  return pid;
}

ResultatProcessus lanceProgramme(const std::string& programme, const std::vector<std::string>& args,
                                 const std::vector<std::pair<std::string, std::string>>& env,
                                 const std::string& dossier,
                                 const std::optional<std::string>& entree) {
  // The file names are keyed on this process's id, so successive runs in one test process reuse
  // the same names. Each run waits for its child and removes the files before returning.
  const std::string outPath =
      std::filesystem::temp_directory_path() / ("regen-out-" + std::to_string(getpid()));
  const std::string errPath = outPath + ".err";
  const std::string inPath = outPath + ".in";
  if (entree) ecritFichier(inPath, *entree);
  FluxStandard flux{entree ? inPath : "/dev/null", outPath, errPath};
  const pid_t pid = demarreProgramme(programme, args, env, dossier, flux);
  int st = 0;
  waitpid(pid, &st, 0);
  ResultatProcessus r;
  // A child ended by a signal gives -1, the same value as ResultatProcessus's default.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.out = litFichier(outPath);
  r.err = litFichier(errPath);
  std::filesystem::remove(outPath);
  std::filesystem::remove(errPath);
  if (entree) std::filesystem::remove(inPath);
  return r;
}

DossierTemp::DossierTemp() {
  const char* base = std::getenv("TMPDIR");
  std::string modele =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/regen-test-XXXXXX";
  // mkdtemp replaces the six X characters in place, so modele then holds the path of the folder it
  // created.
  if (mkdtemp(modele.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  chemin_ = modele;
}

DossierTemp::~DossierTemp() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(chemin_, ec);
}

// nom_ keeps the pointer, not a copy, so the name passed in must outlive the object.
EnvTemp::EnvTemp(const char* nom, const char* valeur) : nom_(nom) {
  const char* avant = std::getenv(nom);
  // The old value is copied into a string now, because the pointer getenv returns may not survive
  // the setenv below.
  if (avant != nullptr) avant_ = avant;
  if (valeur != nullptr) {
    setenv(nom, valeur, 1);
  } else {
    unsetenv(nom);
  }
}

EnvTemp::~EnvTemp() {
  if (avant_) {
    setenv(nom_, avant_->c_str(), 1);
  } else {
    unsetenv(nom_);
  }
}

std::string litFichier(const std::string& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  std::ostringstream s;
  // When the file cannot be opened nothing is copied, and the result is empty text.
  s << f.rdbuf();
  return s.str();
}

void ecritFichier(const std::string& chemin, const std::string& contenu) {
  std::ofstream f(chemin, std::ios::binary | std::ios::trunc);
  f << contenu;
}

}  // namespace regen::testing
