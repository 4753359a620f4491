// Whole runs over tables whose rows are 1 MB each: the program's resident
// peak stays under 64 MB on an SQLite volume and on a MariaDB one, whether the
// long value is a binary that the movement file carries or a text that only
// MVTS_OVAN names, and on an SQLite volume reached through its ODBC driver.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "mvt/decodeur_mvt.h"
#include "platform/texte.h"
#include "support/installation.h"
#include "support/pilotes_odbc.h"
#include "support/sanitizer.h"
#include "support/selection_ecriture.h"
#include "support/serveur_mariadb.h"

extern char** environ;

namespace regen {
namespace {

using testing::Installation;
using testing::OptionsInstallation;
using testing::TableInstallation;

constexpr std::size_t kLignes = 200;
constexpr std::size_t kOctetsValeur = 1u << 20;
constexpr std::size_t kPicMax = 64u << 20;

struct Cas {
  std::string nom;
  bool mariadb = false;
  bool binaire = false;  // the long value is a binary of a movementable table
  bool odbc = false;     // the volume's base is reached through its ODBC driver
};

void PrintTo(const Cas& c, std::ostream* os) { *os << c.nom; }

const Cas kCas[] = {{"SqliteBinaire", false, true},
                    {"SqliteTexte", false, false},
                    {"MariaDbBinaire", true, true},
                    {"MariaDbTexte", true, false},
                    {"OdbcSqliteBinaire", false, true, true}};

// The peak of the resident memory of a process that is still running
// (VmHWM); 0 once it is gone.
std::size_t picResident(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string ligne;
  std::size_t ko = 0;
  while (std::getline(status, ligne)) {
    if (ligne.starts_with("VmHWM:")) std::istringstream(ligne.substr(6)) >> ko;
  }
  return ko * 1024;
}

struct Mesure {
  int status = -1;
  std::size_t pic = 0;  // bytes
  std::string err;
};

// Runs the program in the installation's folder and reads its resident peak
// until it ends. The peak is read from the process itself, whose memory
// counts from its start: a child's resource usage would also count the
// memory of this test process, which it began as.
Mesure lanceEtMesure(const Installation& inst, const std::vector<std::string>& args) {
  const testing::DossierTemp sorties;
  std::vector<std::string> argv{REGENERATOR_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  std::vector<std::string> envs;
  for (char** e = environ; *e != nullptr; ++e) envs.emplace_back(*e);
  for (const auto& [cle, valeur] : inst.environnement()) envs.push_back(cle + "=" + valeur);
  std::vector<char*> cenv;
  for (std::string& e : envs) cenv.push_back(e.data());
  cenv.push_back(nullptr);

  const std::string err = sorties / "err";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&fa, inst.racine().c_str());
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, cargv[0], &fa, nullptr, cargv.data(), cenv.data());
  posix_spawn_file_actions_destroy(&fa);
  Mesure m;
  if (rc != 0) {
    m.err = "cannot start " + argv[0];
    return m;
  }
  int st = 0;
  while (waitpid(pid, &st, WNOHANG) == 0) {
    m.pic = std::max(m.pic, picResident(pid));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  m.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  m.err = testing::litFichier(err);
  return m;
}

class MemoireRun : public ::testing::TestWithParam<Cas> {
 protected:
  void SetUp() override {
    if (GetParam().mariadb) {
      REGEN_EXIGE_SERVEUR_MARIADB();
    }
    if (GetParam().odbc && pilote().empty()) {
      const std::string absence = "ODBC driver not found (Debian: libsqliteodbc, odbc-mariadb)";
      if (testing::sousCI()) {
        GTEST_FAIL() << absence;
      } else {
        GTEST_SKIP() << absence << " (under CI=true this fails)";
      }
    }
  }

  std::string pilote() const {
    return GetParam().mariadb ? testing::piloteOdbcMariaDb() : testing::piloteOdbcSqlite();
  }

  OptionsInstallation options() const {
    const bool mariadb = GetParam().mariadb;
    const bool binaire = GetParam().binaire;
    const std::string type =
        binaire ? (mariadb ? "LONGBLOB" : "BLOB") : (mariadb ? "LONGTEXT" : "TEXT");
    OptionsInstallation o;
    o.tables = {testing::tablePsp(),
                TableInstallation{"DOC", {{"IdDoc", "DOUBLE"}, {"Contenu", type}}, {}, binaire}};
    if (mariadb) o.mariadb = testing::baseMariaDbNeuve();
    if (GetParam().odbc) o.piloteOdbc = pilote();
    return o;
  }

  // DOC gets kLignes rows of kOctetsValeur bytes each, made by the base
  // itself: a binary in a movementable table, or a text in a plain one; the
  // selection S takes every row.
  void remplit(const Installation& inst) const {
    const bool mariadb = GetParam().mariadb;
    const bool binaire = GetParam().binaire;
    const std::string n = std::to_string(kLignes);
    const std::string moitie = std::to_string(kOctetsValeur / 2);
    const std::string valeur =
        mariadb ? (binaire ? "REPEAT(UNHEX(MD5(I)), " + std::to_string(kOctetsValeur / 16) + ")"
                           : "REPEAT(CHAR(65 + I MOD 26), " + std::to_string(kOctetsValeur) + ")")
                : (binaire ? "randomblob(" + std::to_string(kOctetsValeur) + ")"
                           : "replace(hex(zeroblob(" + moitie + ")), '0', char(65 + I % 26))");
    inst.execute(inst.baseVolume(),
                 {"INSERT INTO DOC (IdDoc, Contenu) WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL "
                  "SELECT I + 1 FROM N WHERE I < " +
                  n + ") SELECT I, " + valeur + " FROM N"});
    testing::FichierSel sel;
    sel.libelle = "Toutes";
    sel.version = 5;
    testing::ecritSel(inst.dossierParam() + "/S.Sel", sel);
  }
};

TEST_P(MemoireRun, RowsOfOneMegabyteKeepTheRunUnder64Megabytes) {
  // The program run is instrumented too: its resident peak measures the sanitizer.
  REGEN_SAUTE_SOUS_ASAN();
  const Installation inst(options());
  remplit(inst);
  const Mesure m = lanceEtMesure(inst, inst.ligneDeCommande("DOC", "S"));
  ASSERT_EQ(m.status, 0) << m.err << text::fromCp1252(inst.journal());
  EXPECT_GT(m.pic, 0u);
  EXPECT_LT(m.pic, kPicMax) << "resident peak " << m.pic / 1024 << " KB";
  std::cout << "[ MEASURE  ] " << GetParam().nom << ": resident peak " << m.pic / 1024 << " KB\n";

  // Every row went through, whole.
  EXPECT_EQ(
      inst.valeur(inst.baseVolume(), "SELECT COUNT(*) FROM MVTS_OVAN WHERE NOMTBL = 'DOC     '")
          .enEntier(),
      static_cast<std::int64_t>(kLignes));
  if (GetParam().binaire) {
    const std::string contenu = testing::litFichier(inst.dossierParam() + "/Ovan.Mvt");
    const auto lus = testing::DecodeurMvt(contenu).tout();
    ASSERT_EQ(lus.size(), kLignes);
    for (std::size_t i = 0; i < lus.size(); ++i) {
      EXPECT_EQ(lus[i].identifiant, static_cast<double>(i + 1));
      ASSERT_EQ(lus[i].items.size(), 1u);
      EXPECT_EQ(testing::valeurItem(lus[i].items[0]).octets.size(), kOctetsValeur) << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cas, MemoireRun, ::testing::ValuesIn(kCas),
                         [](const auto& essai) { return essai.param.nom; });

}  // namespace
}  // namespace regen
