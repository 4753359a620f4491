#include "mvt/fichier_mvt.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "db/provider.h"
#include "decodeur_mvt.h"
#include "enfant.h"
#include "mvt/enregistrement_mvt.h"
#include "platform/terminal.h"
#include "reponse_apres.h"
#include "support/erreurs.h"
#include "support/process.h"
#include "support/reglages.h"
#include "support/run_error.h"

namespace regen {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;
using testing::DecodeurMvt;
using testing::DossierTemp;
using testing::Enfant;
using testing::ReponseApres;
using testing::TeneurDeVerrou;

// The record of row `id` of table "ctc" with a text of `taille` characters.
std::string enregistrement(double id, std::size_t taille) {
  const db::Valeur identifiant(id);
  const db::Valeur texte(std::string(taille, static_cast<char>('a' + static_cast<int>(id) % 26)));
  const ColonneMvt colonnes[] = {{db::ado::adDouble, &identifiant}, {db::ado::adVarWChar, &texte}};
  std::vector<ValeurChangee> changees;
  return enregistrementMvt("ctc", colonnes, changees);
}

void ajoute(const std::string& chemin, const std::string& e) {
  files::LockedFile f = ouvreFichierMvt(chemin);
  ajouteEnregistrementMvt(f, e);
}

class FichierMvt : public ::testing::Test {
 protected:
  void SetUp() override {
    silenceAvant_ = reglages().modeSilence;
    reglages().modeSilence = 0;
    errReinitialise();
  }
  void TearDown() override { reglages().modeSilence = silenceAvant_; }

  DossierTemp dossier;
  const std::string chemin = dossier / "Ovan.Mvt";

 private:
  std::int32_t silenceAvant_ = 0;
};

TEST_F(FichierMvt, RecordsAreAppendedAtTheEndOfAnExistingFile) {
  const std::string avant = enregistrement(1, 3);
  testing::ecritFichier(chemin, avant);
  const std::string e = enregistrement(2, 5);
  ajoute(chemin, e);
  EXPECT_EQ(testing::litFichier(chemin), avant + e);
}

TEST_F(FichierMvt, WriterWaitsForALockThatIsLetGo) {
  TeneurDeVerrou teneur(chemin, milliseconds(350));
  const auto debut = steady_clock::now();
  ajoute(chemin, enregistrement(1, 3));
  const auto duree = steady_clock::now() - debut;
  EXPECT_GE(duree, milliseconds(250));
  EXPECT_LT(duree, milliseconds(4000));
  EXPECT_EQ(testing::litFichier(chemin), enregistrement(1, 3));
}

TEST_F(FichierMvt, LockedFileWithoutTerminalEndsInCancelAfterTheRetries) {
  const std::string avant = enregistrement(1, 3);
  testing::ecritFichier(chemin, avant);
  TeneurDeVerrou teneur(chemin);
  std::istringstream in;
  std::ostringstream out;
  const terminal::ConsoleOverride console(in, out, false);
  const auto debut = steady_clock::now();
  try {
    ajoute(chemin, enregistrement(2, 3));
    FAIL() << "écrit malgré le verrou";
  } catch (const RunError& e) {
    EXPECT_EQ(e.numero(), 70);
    EXPECT_EQ(e.description(), "accès bloqué pour " + chemin);
  }
  const auto duree = steady_clock::now() - debut;
  EXPECT_GE(duree, kEssaisVerrouMvt * kPauseVerrouMvt);
  EXPECT_LT(duree, kEssaisVerrouMvt * kPauseVerrouMvt + milliseconds(3000));
  EXPECT_TRUE(out.str().empty());
  teneur.libere();
  EXPECT_EQ(testing::litFichier(chemin), avant);
}

TEST_F(FichierMvt, RetryAfterTheRetriesOpensAgain) {
  TeneurDeVerrou teneur(chemin);
  ReponseApres reponse("1\n", [&] { teneur.libere(); });
  std::istream in(&reponse);
  std::ostringstream out;
  const terminal::ConsoleOverride console(in, out, true);
  ajoute(chemin, enregistrement(1, 3));
  EXPECT_NE(out.str().find("accès bloqué pour " + chemin), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("Reéssayer ?"), std::string::npos) << out.str();
  EXPECT_EQ(testing::litFichier(chemin), enregistrement(1, 3));
}

TEST_F(FichierMvt, MissingFolderIsAskedAtOnceAndCancelled) {
  const std::string absent = dossier / "absent/Ovan.Mvt";
  std::istringstream in("2\n");
  std::ostringstream out;
  const terminal::ConsoleOverride console(in, out, true);
  const auto debut = steady_clock::now();
  try {
    ajoute(absent, enregistrement(1, 3));
    FAIL() << "écrit dans un dossier absent";
  } catch (const RunError& e) {
    EXPECT_EQ(e.numero(), 76);
    EXPECT_TRUE(e.description().starts_with("accès bloqué pour " + absent)) << e.description();
  }
  EXPECT_LT(steady_clock::now() - debut, milliseconds(1000));
  EXPECT_NE(out.str().find("accès bloqué pour " + absent), std::string::npos);
}

TEST_F(FichierMvt, TwoProcessesAppendingAtOnceNeitherInterleaveNorLoseRecords) {
  constexpr int kParEnfant = 300;
  int depart[2];
  ASSERT_EQ(::pipe(depart), 0);
  // Each writer appends records of its own identifiers, 1000 apart, of varied
  // sizes; both start when the pipe is closed.
  auto ecrivain = [&](int premier) {
    return [&, premier] {
      ::close(depart[1]);
      char c;
      (void)!::read(depart[0], &c, 1);
      for (int i = 0; i < kParEnfant; ++i) {
        ajoute(chemin, enregistrement(premier + i, static_cast<std::size_t>(i * 37 % 4000)));
      }
      return 0;
    };
  };
  Enfant a(ecrivain(1000));
  Enfant b(ecrivain(2000));
  ::close(depart[0]);
  ::close(depart[1]);
  ASSERT_EQ(a.attend(), 0);
  ASSERT_EQ(b.attend(), 0);

  const std::string contenu = testing::litFichier(chemin);
  std::vector<testing::EnregistrementLu> lus;
  ASSERT_NO_THROW(lus = DecodeurMvt(contenu).tout());
  ASSERT_EQ(lus.size(), 2u * kParEnfant);
  int suivant[2] = {1000, 2000};
  for (const auto& e : lus) {
    const int qui = e.identifiant >= 2000 ? 1 : 0;
    ASSERT_EQ(e.identifiant, suivant[qui]) << "à l'octet " << e.debut;
    const std::string attendu =
        enregistrement(e.identifiant, static_cast<std::size_t>((suivant[qui] % 1000) * 37 % 4000));
    ASSERT_EQ(contenu.substr(e.debut, e.taille), attendu) << "à l'octet " << e.debut;
    ++suivant[qui];
  }
}

TEST_F(FichierMvt, ShortWriteIsCutBackAndReported) {
  const std::string avant = enregistrement(1, 3);
  testing::ecritFichier(chemin, avant);
  // The child may not grow the file by more than 10 bytes: the write of a
  // 19-byte record falls short.
  Enfant enfant([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limite{avant.size() + 10, avant.size() + 10};
    if (::setrlimit(RLIMIT_FSIZE, &limite) != 0) return 2;
    int code = 3;
    try {
      ajoute(chemin, enregistrement(2, 0));
    } catch (const RunError& e) {
      code = e.numero() == 61 ? 0 : 4;
    }
    return code;
  });
  EXPECT_EQ(enfant.attend(), 0);
  EXPECT_EQ(testing::litFichier(chemin), avant);
}

// A write of several pages stopped by a SIGKILL leaves the file ending inside
// a record; the next append removes it, and only it.
TEST_F(FichierMvt, ARecordCutShortAtTheEndIsRemovedBeforeTheNextAppend) {
  const std::string a = enregistrement(1, 3);
  const std::string b = enregistrement(2, 40);
  const std::string c = enregistrement(3, 7);
  struct Cas {
    const char* nom;
    std::string avant;    // the file before the append
    std::string attendu;  // what stays of it
    std::size_t retires;  // bytes reported removed
  };
  const Cas cas[] = {
      {"whole", a + b, a + b, 0},
      {"cut in the last record", a + b + c.substr(0, 10), a + b, 10},
      {"cut in the first record", b.substr(0, 1), "", 1},
      {"cut after the name", a + c.substr(0, 12), a, 12},
      {"cut one byte before its end", a + b.substr(0, b.size() - 1), a, b.size() - 1},
  };
  for (const Cas& k : cas) {
    SCOPED_TRACE(k.nom);
    const std::string fichier = dossier / (std::string(k.nom) + ".mvt");
    testing::ecritFichier(fichier, k.avant);
    const std::size_t coupuresAvant = coupuresMvt().size();
    const std::string nouveau = enregistrement(4, 5);
    ajoute(fichier, nouveau);
    EXPECT_EQ(testing::litFichier(fichier), k.attendu + nouveau);
    if (k.retires == 0) {
      EXPECT_EQ(coupuresMvt().size(), coupuresAvant);
    } else {
      ASSERT_EQ(coupuresMvt().size(), coupuresAvant + 1);
      EXPECT_EQ(coupuresMvt().back().chemin, fichier);
      EXPECT_EQ(coupuresMvt().back().debut, k.attendu.size());
      EXPECT_EQ(coupuresMvt().back().octets, k.retires);
    }
  }
}

// Damage is no cut write: a spoilt length field makes a record run over the
// committed records after it, a spoilt type code stops every reader. The file
// is left as it is, nothing is appended, and the error names the file and the
// record at fault.
TEST_F(FichierMvt, DamageFurtherBackThanOneCutRecordIsRefusedAndLeftAsItIs) {
  std::vector<std::string> records;
  std::vector<std::size_t> debuts;
  std::string entier;
  for (int i = 0; i < 40; ++i) {
    records.push_back(enregistrement(i + 1, static_cast<std::size_t>(5 + i % 7)));
    debuts.push_back(entier.size());
    entier += records.back();
  }
  // The item of the text starts after the record's head: its length field
  // follows the type code and the position.
  const std::size_t longueurTexte = 1 + 1 + 8 + 8 + 1 + 2;
  const auto longueurMise = [&](std::size_t record, std::uint16_t longueur) {
    std::string f = entier;
    f[debuts[record] + longueurTexte] = static_cast<char>(longueur & 0xFF);
    f[debuts[record] + longueurTexte + 1] = static_cast<char>(longueur >> 8);
    return f;
  };
  std::string typeFaux = entier;
  typeFaux[debuts[10] + longueurTexte - 3] = static_cast<char>(0x99);
  std::string versionAutre = entier;
  versionAutre[debuts[25] + 1] = 3;
  struct Cas {
    const char* nom;
    std::string avant;
    std::size_t record;  // the first that does not read
  };
  const Cas cas[] = {
      {"length spoilt one record before the end", longueurMise(38, 0x7FFF), 38},
      {"length spoilt far back", longueurMise(3, 0x7FFF), 3},
      {"length spoilt by a little", longueurMise(20, 400), 20},
      {"type code spoilt", typeFaux, 10},
      {"record of another version", versionAutre, 25},
      {"length spoilt far back, then a cut record",
       longueurMise(5, 0x7FFF) + records[0].substr(0, 9), 5},
  };
  for (const Cas& k : cas) {
    SCOPED_TRACE(k.nom);
    const std::string fichier = dossier / (std::string(k.nom) + ".mvt");
    testing::ecritFichier(fichier, k.avant);
    const std::size_t coupuresAvant = coupuresMvt().size();
    try {
      ajoute(fichier, enregistrement(99, 5));
      ADD_FAILURE() << "appended after damage";
    } catch (const RunError& e) {
      EXPECT_EQ(e.numero(), 61441);
      const std::string voir =
          "lecteur_mvt --depuis " + std::to_string(debuts[k.record]) + " " + fichier;
      EXPECT_NE(e.description().find(voir), std::string::npos) << e.description();
    }
    EXPECT_EQ(testing::litFichier(fichier), k.avant);
    EXPECT_EQ(coupuresMvt().size(), coupuresAvant);
  }

  // Spoilt in the last record, the damage cannot be told from a cut write:
  // that record, and only it, goes.
  const std::string fichier = dossier / "last.mvt";
  testing::ecritFichier(fichier, longueurMise(39, 0x7FFF));
  const std::string nouveau = enregistrement(99, 5);
  ajoute(fichier, nouveau);
  EXPECT_EQ(testing::litFichier(fichier), entier.substr(0, debuts[39]) + nouveau);
}

// Random damage of every kind — a byte changed, a length field spoilt, bytes
// cut off or slipped in — never makes an append remove more than the bytes of
// one record: it either refuses and leaves the file as it was, or removes at
// most one cut record from the end before appending.
TEST_F(FichierMvt, RandomDamageNeverShortensTheFileByMoreThanOneRecord) {
  std::string entier;
  std::size_t plusLong = 0;
  for (int i = 0; i < 30; ++i) {
    const std::string r = enregistrement(i + 1, static_cast<std::size_t>((i * 37) % 90));
    plusLong = std::max(plusLong, r.size());
    entier += r;
  }
  const unsigned graine = 20261213;
  std::mt19937 alea(graine);
  const auto position = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(alea);
  };
  const std::string nouveau = enregistrement(99, 4);
  for (int essai = 0; essai < 1500; ++essai) {
    std::string abime = entier;
    switch (essai % 4) {
      case 0:
        abime[position(abime.size())] = static_cast<char>(alea());
        break;
      case 1: {
        const std::size_t i = position(abime.size() - 1);
        abime[i] = static_cast<char>(alea());
        abime[i + 1] = static_cast<char>(alea() & 0x7F);
        break;
      }
      case 2:
        abime.resize(position(abime.size()));
        break;
      default:
        abime.insert(position(abime.size()),
                     std::string(1 + position(8), static_cast<char>(alea())));
    }
    SCOPED_TRACE("graine " + std::to_string(graine) + ", essai " + std::to_string(essai));
    const std::string fichier = dossier / ("abime" + std::to_string(essai) + ".mvt");
    testing::ecritFichier(fichier, abime);
    try {
      ajoute(fichier, nouveau);
    } catch (const RunError& e) {
      EXPECT_EQ(testing::litFichier(fichier), abime) << e.description();
      continue;
    }
    const std::string apres = testing::litFichier(fichier);
    ASSERT_GE(apres.size(), nouveau.size());
    const std::size_t garde = apres.size() - nouveau.size();
    EXPECT_EQ(apres.substr(garde), nouveau);
    EXPECT_EQ(apres.substr(0, garde), abime.substr(0, garde));
    EXPECT_LE(abime.size() - garde, plusLong + 8) << "removed " << abime.size() - garde;
  }
}

// Between two appends of this process, another writer's whole records are
// kept and its cut record removed; a file emptied and written again is read
// from its start, so that none of its records is taken for a cut one.
TEST_F(FichierMvt, WhatOthersWroteSinceTheLastAppendIsCheckedFromWhereItBegan) {
  const std::string a = enregistrement(1, 3);
  const std::string b = enregistrement(2, 40);
  const std::string c = enregistrement(3, 7);
  ajoute(chemin, a);
  testing::ecritFichier(chemin, a + b + c.substr(0, 9));
  ajoute(chemin, a);
  EXPECT_EQ(testing::litFichier(chemin), a + b + a);

  // Emptied, then records of other lengths: the old end falls inside one.
  testing::ecritFichier(chemin, c + b + b);
  ajoute(chemin, c);
  EXPECT_EQ(testing::litFichier(chemin), c + b + b + c);
  const std::string contenu = testing::litFichier(chemin);
  DecodeurMvt decodeur(contenu);
  EXPECT_EQ(decodeur.tout().size(), 4u);
}

}  // namespace
}  // namespace regen
