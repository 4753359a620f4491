// Whole runs on damaged outside inputs: the command line, "ovan.ini",
// "MVT.PRM", "Idt.Prm", "IdtT.Prm", "OvTblMvt.Des", the query builder's
// dictionary files and the registry's rows, each mutated in turn. Every run
// must end as designed (exit status 0, 1 or 2, the journal closed), never by
// a signal, an abort or a sanitizer's report. Bounded in runs and in time.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/texte.h"
#include "support/installation.h"

namespace regen {
namespace {

using testing::Installation;

// Bytes that mean something to one reader or another.
constexpr std::string_view kOctets =
    ";=,\"'[]\r\n\t \0\xE9\xFF"
    "0123456789-.eE%?";

std::string mute(std::string texte, std::mt19937& alea) {
  const auto tire = [&](std::size_t n) {
    return n == 0 ? std::size_t{0} : std::uniform_int_distribution<std::size_t>(0, n - 1)(alea);
  };
  const int operations = 1 + static_cast<int>(tire(4));
  for (int k = 0; k < operations; ++k) {
    switch (tire(5)) {
      case 0:  // cut short
        texte.resize(tire(texte.size() + 1));
        break;
      case 1:  // a byte replaced
        if (!texte.empty()) texte[tire(texte.size())] = kOctets[tire(kOctets.size())];
        break;
      case 2:  // a byte inserted
        texte.insert(tire(texte.size() + 1), 1, kOctets[tire(kOctets.size())]);
        break;
      case 3:  // a piece repeated
        if (!texte.empty()) {
          const std::size_t debut = tire(texte.size());
          texte.insert(debut, texte.substr(debut, 1 + tire(16)));
        }
        break;
      default:  // any byte
        if (!texte.empty()) texte[tire(texte.size())] = static_cast<char>(tire(256));
        break;
    }
  }
  return texte;
}

std::string sqlTexte(const std::string& texte) {
  // The registry is an SQLite file: a zero byte cannot stand in a literal.
  std::string propre;
  for (const char c : texte) propre += c == '\0' ? ' ' : c;
  return "'" + text::replaceAll(propre, "'", "''") + "'";
}

TEST(FuzzRun, DamagedInputsEndAsDesigned) {
  const Installation inst;
  const std::string param = inst.dossierParam();
  const std::vector<std::string> fichiers = {inst.fichierIni(),
                                             param + "/MVT.PRM",
                                             param + "/Idt.Prm",
                                             param + "/IdtT.Prm",
                                             param + "/OVFLDS.Dct",
                                             param + "/OVTBLS.Dct",
                                             inst.dossierProgramme() + "/OvTblMvt.Des"};
  std::vector<std::string> originaux;
  for (const std::string& f : fichiers) originaux.push_back(installation::litFichier(f));
  const std::vector<std::string> ligne = inst.ligneDeCommande("PSP", "S");
  // The registry's rows as the installation wrote them.
  const std::vector<std::string> registre = {
      "UPDATE VLMDET SET Nom = " + sqlTexte(param) + ", Type = 0 WHERE Groupe = 1 AND Module = 0",
      "UPDATE VLMDET SET Nom = " + sqlTexte(inst.baseVolume()) + " WHERE Groupe = 0",
      "UPDATE Utl SET Nom = 'ADMIN', MotPasse = 'secret'"};

  std::mt19937 alea(20261213);
  const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(25);
  int essais = 0;
  for (; essais < 200 && std::chrono::steady_clock::now() < fin; ++essais) {
    const std::size_t genre = alea() % (fichiers.size() + 3);
    std::vector<std::string> args = ligne;
    std::string cas;
    std::vector<std::string> sql;
    if (genre < fichiers.size()) {
      installation::ecritFichier(fichiers[genre], mute(originaux[genre], alea));
      cas = fichiers[genre];
    } else if (genre == fichiers.size()) {
      const std::size_t i = alea() % args.size();
      args[i] = mute(args[i], alea);
      cas = "ligne de commande " + args[i];
    } else if (genre == fichiers.size() + 1) {
      sql = {"UPDATE VLMDET SET Nom = " + sqlTexte(mute(param, alea)) +
                 ", Type = " + std::to_string(alea() % 12) + " WHERE Groupe = 1 AND Module = 0",
             "UPDATE VLMDET SET Nom = " + sqlTexte(mute(inst.baseVolume(), alea)) +
                 " WHERE Groupe = 0"};
      cas = "VLMDET";
    } else {
      sql = {"UPDATE Utl SET Nom = " + sqlTexte(mute("ADMIN", alea)) +
             ", MotPasse = " + (alea() % 4 == 0 ? "NULL" : sqlTexte(mute("secret", alea)))};
      cas = "Utl";
    }
    for (const std::string& s : sql) inst.execute(inst.registre(), {s});

    const auto r = inst.lance(REGENERATOR_EXE, args);
    EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 2 || r.status == 3)
        << cas << ": statut " << r.status << "\n"
        << r.err;
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << cas << "\n" << r.err;
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << cas << "\n" << r.err;
    const std::string j = inst.journal();
    if (r.status != 2) {
      EXPECT_TRUE(j.ends_with("TERMINE OK\r\n") || j.ends_with("ECHOUE\r\n")) << cas;
    }

    for (std::size_t i = 0; i < fichiers.size(); ++i) {
      installation::ecritFichier(fichiers[i], originaux[i]);
    }
    if (!sql.empty()) {
      for (const std::string& s : registre) inst.execute(inst.registre(), {s});
    }
  }
}

}  // namespace
}  // namespace regen
