// The commands around the program as an administrator meets them: the sample
// script run from a folder of one's own, the installed files of
// `cmake --install`, and the progress line of a run on an 80-column terminal.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/provider.h"
#include "platform/verrou.h"
#include "support/process.h"

namespace regen {
namespace {

namespace fs = std::filesystem;
using testing::DossierTemp;
using testing::lanceProgramme;
using testing::litFichier;
using testing::ResultatProcessus;

const std::string kExemple = std::string(REGEN_SOURCE_DIR) + "/tools/exemple.sh";
const std::string kMarque = ".installation-exemple-regenerator";

// Characters of a UTF-8 text as a terminal shows them: every byte that does not
// continue a sequence.
std::size_t colonnes(std::string_view s) {
  std::size_t n = 0;
  for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

bool contient(std::string_view s, std::string_view morceau) {
  return s.find(morceau) != std::string_view::npos;
}

// The script from the caller's folder `appelant`, on the programs of this build.
ResultatProcessus exemple(const std::vector<std::string>& args, const std::string& appelant) {
  return lanceProgramme(kExemple, args, {{"BUILD_DIR", REGEN_BUILD_DIR}}, appelant);
}

TEST(ExempleSh, RefusesAFolderItDidNotMakeAndDeletesNothing) {
  const DossierTemp appelant;
  fs::create_directories(appelant / "doc/sous");
  testing::ecritFichier(appelant / "doc/sous/garde.txt", "à garder");
  testing::ecritFichier(appelant / "fichier", "à garder");
  fs::create_directories(appelant / "marque");
  testing::ecritFichier(appelant / "marque/" + kMarque, "");
  fs::create_directory_symlink(appelant / "marque", appelant / "lien");
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"doc"}, "n'est pas une installation d'exemple"},
      {{"./doc/"}, "n'est pas une installation d'exemple"},
      {{appelant / "doc/sous/.."}, "n'est pas une installation d'exemple"},
      {{"fichier"}, "n'est pas un dossier"},
      {{"lien"}, "lien symbolique"},
      {{"."}, "contient le dossier courant"},
      {{".."}, "contient le dossier courant"},
      {{"/"}, "contient le dossier courant"},
      {{"--tout"}, "option inconnue"},
      {{"a", "10", "b"}, "trop d'arguments"},
  };
  for (const auto& c : cases) {
    const ResultatProcessus r = exemple(c.args, appelant.chemin());
    EXPECT_EQ(r.status, 2) << c.args[0] << "\n" << r.err;
    EXPECT_TRUE(contient(r.err, c.message)) << c.args[0] << ": " << r.err;
    // Refused before the build: nothing of it on standard output.
    EXPECT_EQ(r.out, "") << c.args[0];
  }
  EXPECT_EQ(litFichier(appelant / "doc/sous/garde.txt"), "à garder");
  EXPECT_EQ(litFichier(appelant / "fichier"), "à garder");
  EXPECT_TRUE(fs::exists(appelant / "marque/" + kMarque));
  EXPECT_TRUE(fs::is_symlink(appelant / "lien"));
}

TEST(ExempleSh, WritesTheSampleInTheCallersFolderAndRewritesItOnlyThen) {
  const DossierTemp appelant;
  fs::create_directory(appelant / "vide");
  for (const char* dossier : {"essai", "vide"}) {
    for (int fois = 1; fois <= 2; ++fois) {
      const ResultatProcessus r = exemple({dossier, "30"}, appelant.chemin());
      const std::string quoi = std::string(dossier) + " #" + std::to_string(fois);
      ASSERT_EQ(r.status, 0) << quoi << "\n" << r.out << r.err;
      EXPECT_TRUE(contient(r.out, "statut de sortie : 0")) << r.out;
      EXPECT_TRUE(contient(r.out, "TERMINE OK")) << r.out;
      EXPECT_TRUE(contient(r.out, "CTC")) << r.out;
      EXPECT_TRUE(contient(r.out, "programme construit : ")) << r.out;
      const std::string racine = appelant / dossier;
      EXPECT_TRUE(fs::exists(racine + "/" + kMarque)) << quoi;
      // A fresh installation each time: the journal holds the one run.
      const std::string journal = litFichier(racine + "/programme/Regenerator.jrn");
      EXPECT_EQ(journal.find("Regenerator Le "), journal.rfind("Regenerator Le ")) << quoi;
    }
  }
  EXPECT_FALSE(fs::exists(fs::path(REGEN_SOURCE_DIR) / "essai"));
}

// `cmake --install` into a prefix of the test's own.
TEST(InstallationCMake, PutsBothCommandsAndTheirManualPagesInPlace) {
  const DossierTemp prefixe;
  // As in a folder where only the programs were built (tools/exemple.sh):
  // the install makes the page.
  fs::remove(fs::path(REGEN_BUILD_DIR) / "tools/man/regenerator.1");
  const ResultatProcessus r =
      lanceProgramme(REGEN_CMAKE, {"--install", REGEN_BUILD_DIR, "--prefix", prefixe.chemin()}, {},
                     prefixe.chemin());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (const char* commande : {"regenerator", "lecteur_mvt"}) {
    const std::string binaire = prefixe / "bin/" + commande;
    for (const char* option : {"--version", "-V"}) {
      const ResultatProcessus v = lanceProgramme(binaire, {option}, {}, prefixe.chemin());
      EXPECT_EQ(v.status, 0) << commande << " " << option << "\n" << v.err;
      EXPECT_EQ(v.out.rfind(std::string(commande) + " 1.", 0), 0u) << option << ": " << v.out;
    }

    const std::string page = litFichier(prefixe / "share/man/man1/" + commande + ".1");
    ASSERT_FALSE(page.empty()) << commande;
    EXPECT_TRUE(contient(page, ".SH NAME\n" + std::string(commande) + " \\- ")) << page;
    EXPECT_TRUE(contient(page, ".SH SYNOPSIS")) << commande;
    EXPECT_TRUE(contient(page, ".SH \"SEE ALSO\"")) << commande;
  }
  // Each page holds the command's own usage text, not a copy of it.
  const std::string regenerator = litFichier(prefixe / "share/man/man1/regenerator.1");
  EXPECT_TRUE(contient(regenerator, "volume=")) << regenerator;
  for (const char* section :
       {".SH FILES", ".SH ENVIRONMENT", ".SH \"EXIT STATUS\"", ".SH EXAMPLES"}) {
    EXPECT_TRUE(contient(regenerator, section)) << section << "\n" << regenerator;
  }
  const std::string lecteur = litFichier(prefixe / "share/man/man1/lecteur_mvt.1");
  EXPECT_TRUE(contient(lecteur, "\\-\\-depuis OCTET")) << lecteur;
  EXPECT_TRUE(contient(lecteur, ".SH \"EXIT STATUS\"")) << lecteur;
}

// A child on a pseudo-terminal of `largeur` columns: everything it wrote to it.
class Terminal {
 public:
  Terminal(const std::string& programme, const std::vector<std::string>& args,
           const std::vector<std::pair<std::string, std::string>>& env, const std::string& dossier,
           unsigned short largeur) {
    std::vector<std::string> argv = {programme};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (std::string& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    std::vector<std::string> envs;
    for (char** e = environ; *e != nullptr; ++e) envs.emplace_back(*e);
    for (const auto& [k, v] : env) envs.push_back(k + "=" + v);
    std::vector<char*> cenv;
    for (std::string& e : envs) cenv.push_back(e.data());
    cenv.push_back(nullptr);

    winsize taille{};
    taille.ws_row = 24;
    taille.ws_col = largeur;
    pid_ = forkpty(&maitre_, nullptr, nullptr, &taille);
    if (pid_ == 0) {
      if (chdir(dossier.c_str()) == 0) execve(programme.c_str(), cargv.data(), cenv.data());
      _exit(127);
    }
  }
  ~Terminal() {
    if (pid_ > 0 && status_ == std::nullopt) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (maitre_ >= 0) close(maitre_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool lance() const { return pid_ > 0; }

  // Reads what the child writes until it closes the terminal, at most
  // `limite`; `pendant` is called between reads with the time elapsed.
  template <typename F>
  void lit(std::chrono::seconds limite, F pendant) {
    const auto debut = std::chrono::steady_clock::now();
    for (;;) {
      const auto ecoule = std::chrono::steady_clock::now() - debut;
      if (ecoule > limite) break;
      pendant(ecoule);
      pollfd p{maitre_, POLLIN, 0};
      if (poll(&p, 1, 50) > 0) {
        char buf[4096];
        const ssize_t n = read(maitre_, buf, sizeof buf);
        // EIO once the child's side is closed.
        if (n <= 0) break;
        sortie_.append(buf, static_cast<std::size_t>(n));
      }
    }
    // The terminal closes as the child ends; past the limit, it is ended.
    if (std::chrono::steady_clock::now() - debut > limite) kill(pid_, SIGKILL);
    int st = 0;
    if (waitpid(pid_, &st, 0) == pid_) status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }

  // Types `texte` on the terminal's keyboard.
  void tape(std::string_view texte) const {
    EXPECT_EQ(write(maitre_, texte.data(), texte.size()), static_cast<ssize_t>(texte.size()));
  }

  const std::string& sortie() const { return sortie_; }
  std::optional<int> status() const { return status_; }

 private:
  int maitre_ = -1;
  pid_t pid_ = -1;
  std::string sortie_;
  std::optional<int> status_;
};

TEST(ProgressionTerminal, EightyColumnsShowTheRateAndTheTimeLeft) {
  const DossierTemp dossier;
  const std::string racine = dossier / "exemple";
  const ResultatProcessus installe =
      lanceProgramme(INSTALLATION_EXEMPLE_EXE, {racine, "--lignes", "3000", "--pwd", "exemple"}, {},
                     dossier.chemin());
  ASSERT_EQ(installe.status, 0) << installe.err;

  // The movement file is held for the first 1.5 s of the run: its first row
  // waits, so that the rate is measured before the end even on a fast machine.
  files::LockedFile verrou;
  ASSERT_EQ(verrou.open(racine + "/volume1/prospects/Ovan.Mvt"), files::LockOutcome::Locked);
  Terminal t(REGENERATOR_EXE,
             {"volume=VOLUME1", "tbls=CTC", "ini=ovan.ini,OVAN-CONTACT", "modul=1", "utl=ADMIN",
              "pwd=exemple", "sel=TOUS"},
             {{"REGENERATOR_HOME", racine + "/programme"}, {"LC_ALL", "C.UTF-8"}}, racine, 80);
  ASSERT_TRUE(t.lance());
  t.lit(std::chrono::seconds(60), [&](auto ecoule) {
    if (ecoule > std::chrono::milliseconds(1500)) verrou.close();
  });
  ASSERT_EQ(t.status(), 0) << t.sortie();

  bool debitEtReste = false;
  std::size_t debut = 0;
  const std::string& s = t.sortie();
  while (debut < s.size()) {
    const std::size_t fin = std::min(s.find_first_of("\r\n", debut), s.size());
    const std::string_view ligne = std::string_view(s).substr(debut, fin - debut);
    if (contient(ligne, " %")) {
      EXPECT_LE(colonnes(ligne), 79u) << ligne;
      if (contient(ligne, "/s") && contient(ligne, "reste ")) {
        debitEtReste = true;
        EXPECT_TRUE(contient(ligne, "table CTC")) << ligne;
      }
    }
    debut = fin + 1;
  }
  EXPECT_TRUE(debitEtReste) << s;
}

// A base held by another program while the volume opens: the terminal is
// told that the run waits, on which base and for how long, then the run goes
// on once the base is free.
TEST(ProgressionTerminal, ABaseHeldByAnotherProgramIsShownWithTheWait) {
  const DossierTemp dossier;
  const std::string racine = dossier / "exemple";
  const ResultatProcessus installe =
      lanceProgramme(INSTALLATION_EXEMPLE_EXE, {racine, "--lignes", "30", "--pwd", "exemple"}, {},
                     dossier.chemin());
  ASSERT_EQ(installe.status, 0) << installe.err;
  const std::string base = racine + "/volume1/prospects.mdb";
  db::ParamsConnexion p;
  p.dialecte = 0;
  p.base = base;
  auto autre = db::creeConnexion("sqlite");
  autre->ouvre(p);
  autre->execute("BEGIN IMMEDIATE");
  Terminal t(REGENERATOR_EXE,
             {"volume=VOLUME1", "tbls=CTC", "ini=ovan.ini,OVAN-CONTACT", "modul=1", "utl=ADMIN",
              "pwd=exemple", "sel=TOUS"},
             {{"REGENERATOR_HOME", racine + "/programme"}, {"LC_ALL", "C.UTF-8"}}, racine, 250);
  ASSERT_TRUE(t.lance());
  bool libere = false;
  t.lit(std::chrono::seconds(60), [&](auto) {
    if (!libere && contient(t.sortie(), " depuis 00:00:01")) {
      autre->execute("ROLLBACK");
      libere = true;
    }
  });
  EXPECT_TRUE(libere) << t.sortie();
  EXPECT_EQ(t.status(), 0) << t.sortie();
  EXPECT_TRUE(
      contient(t.sortie(), "table CTC : attend le verrou de la base " + base + " depuis 00:00:01"))
      << t.sortie();
}

// "pwd=-" on a terminal asks for the password and does not show it as it is
// typed; the run then goes on with it.
TEST(MotDePasseTerminal, AskedWithoutEcho) {
  const DossierTemp dossier;
  const std::string racine = dossier / "exemple";
  const std::string mot = "Zq7Tape";
  const ResultatProcessus installe = lanceProgramme(
      INSTALLATION_EXEMPLE_EXE, {racine, "--lignes", "30", "--pwd", mot}, {}, dossier.chemin());
  ASSERT_EQ(installe.status, 0) << installe.err;
  Terminal t(REGENERATOR_EXE,
             {"volume=VOLUME1", "tbls=CTC", "ini=ovan.ini,OVAN-CONTACT", "modul=1", "utl=ADMIN",
              "pwd=-", "sel=TOUS"},
             {{"REGENERATOR_HOME", racine + "/programme"}, {"LC_ALL", "C.UTF-8"}}, racine, 80);
  ASSERT_TRUE(t.lance());
  bool tape = false;
  t.lit(std::chrono::seconds(60), [&](auto) {
    if (!tape && contient(t.sortie(), "Mot de passe : ")) {
      t.tape(mot + "\n");
      tape = true;
    }
  });
  EXPECT_TRUE(tape) << t.sortie();
  EXPECT_EQ(t.status(), 0) << t.sortie();
  EXPECT_FALSE(contient(t.sortie(), mot)) << t.sortie();
  EXPECT_TRUE(contient(t.sortie(), "TERMINE OK")) << t.sortie();
}

}  // namespace
}  // namespace regen
