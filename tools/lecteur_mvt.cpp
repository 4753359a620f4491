// lecteur_mvt: prints the records of a movement file, one line each, for a
// person or as JSON lines, or their count per table, and stops at the first
// record that is cut short or corrupt, naming its offset. Exit status 0 when
// the whole file was read, 1 when it could not be, 2 for a wrong command line.
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "mvt/lecture_mvt.h"
#include "mvt/version.h"
#include "support/run_error.h"

namespace {

// These match the exit statuses promised in the help.
constexpr int kLuEnEntier = 0;
constexpr int kIllisible = 1;
constexpr int kUsage = 2;
constexpr const char* kNom = "lecteur_mvt";
// A lone "-" is never taken as an option, because option detection needs more than one character;
// it always reaches the path, even after "--".
constexpr std::string_view kEntreeStandard = "-";

struct Demande {
  bool json = false;
  bool resume = false;
  std::uint64_t depuis = 0;
  std::string chemin;
};

void aide(std::ostream& out) {
  out << "Usage : " << kNom << " [--json] [--resume] [--depuis OCTET] FICHIER|-\n\n"
      << "Affiche les enregistrements d'un fichier des mouvements (Ovan.Mvt), un par ligne :\n"
      << "la table, l'identifiant, puis chaque colonne non nulle sous la forme\n"
      << "position:type=valeur. Avec - pour FICHIER, lit l'entrée standard.\n\n"
      << "  --json           une ligne JSON par enregistrement\n"
      << "  --resume         le nombre d'enregistrements par table, puis le total et\n"
      << "                   l'octet de fin, d'où une lecture suivante repart (avec\n"
      << "                   --json : un objet JSON)\n"
      << "  --depuis OCTET   commence à l'octet OCTET (0 : le début) ; avec la taille\n"
      << "                   du fichier notée avant un passage, lit ce qu'il a ajouté\n"
      << "  -h, --help       cette aide\n"
      << "  -V, --version    la version\n\n"
      << "S'arrête au premier enregistrement tronqué ou corrompu en indiquant l'octet\n"
      << "fautif ; code de sortie 0 quand tout le fichier a été lu, 1 sinon, 2 pour\n"
      << "une ligne de commande erronée.\n";
}

// The whole text must be an unsigned decimal number. An empty string, a sign, trailing characters
// such as "12k", or a value beyond 64 bits give nullopt.
std::optional<std::uint64_t> octet(std::string_view texte) {
  std::uint64_t n = 0;
  const auto [fin, ec] = std::from_chars(texte.data(), texte.data() + texte.size(), n);
  return ec == std::errc() && fin == texte.data() + texte.size() ? std::optional(n) : std::nullopt;
}

// What the records read give out; the summary waits for the end.
void lit(std::istream& in, const Demande& d, regen::ResumeMvt& resume) {
  // The reader is given the same offset as its starting position, so its count agrees with the
  // bytes skipped.
  regen::avanceJusqua(in, d.depuis);
  regen::LecteurMvt lecteur(in, d.depuis);
  // Ends when suivant returns nothing. A cut or corrupt record surfaces as an exception, which
  // execute catches.
  for (auto e = lecteur.suivant(); e; e = lecteur.suivant()) {
    if (d.resume) {
      resume.ajoute(*e);
    } else {
      // Each record is printed as soon as it is read, so the lines before a fault are already out.
      std::cout << (d.json ? regen::ligneJson(*e) : regen::ligneLisible(*e)) << '\n';
    }
  }
}

int execute(const Demande& d) {
  const std::string nom = d.chemin == kEntreeStandard ? "entrée standard" : d.chemin;
  regen::ResumeMvt resume;
  // With no record read, the summary starts and ends at the starting offset.
  resume.debut = resume.fin = d.depuis;
  int sortie = kLuEnEntier;
  try {
    if (d.chemin == kEntreeStandard) {
      lit(std::cin, d, resume);
    } else {
      std::ifstream in = regen::ouvreLectureMvt(d.chemin);
      lit(in, d, resume);
    }
  } catch (const regen::RunError& e) {
    std::cerr << kNom << ": " << nom << " : " << e.description() << '\n';
    sortie = kIllisible;
  } catch (const nlohmann::json::exception& e) {
    std::cerr << kNom << ": " << nom << " : " << e.what() << '\n';
    sortie = kIllisible;
  }
  // Also after a fault: the summary of the records read before it.
  if (d.resume) std::cout << (d.json ? regen::resumeJson(resume) : regen::resumeLisible(resume));
  std::cout.flush();
  // The check comes after the flush, so a failed write gives status 1 even when the file was read
  // in full.
  if (!std::cout) {
    std::cerr << kNom << ": écriture impossible sur la sortie standard\n";
    sortie = kIllisible;
  }
  return sortie;
}

}  // namespace

int main(int argc, char** argv) {
  // Standard input is read as the bytes it holds, through its own buffer.
  std::ios::sync_with_stdio(false);
  Demande demande;
  bool aideDemandee = false;
  bool versionDemandee = false;
  bool options = true;
  std::string erreur;
  // Parsing stops at the first error. Example: "--bogus --help" fails with status 2, because
  // --help is never reached.
  for (int i = 1; i < argc && erreur.empty(); ++i) {
    const std::string_view arg = argv[i];
    std::optional<std::string_view> depuis;
    // After "--", every argument, even "--json", is a path.
    if (options && arg == "--") {
      options = false;
    } else if (options && arg == "--json") {
      demande.json = true;
    } else if (options && arg == "--resume") {
      demande.resume = true;
    } else if (options && (arg == "--help" || arg == "-h")) {
      aideDemandee = true;
    } else if (options && (arg == "--version" || arg == "-V")) {
      versionDemandee = true;
    } else if (options && arg == "--depuis") {
      if (i + 1 < argc) {
        depuis = argv[++i];
      } else {
        erreur = "--depuis attend un octet";
      }
    } else if (options && arg.starts_with("--depuis=")) {
      // "--depuis=" leaves an empty text, which octet rejects.
      depuis = arg.substr(arg.find('=') + 1);
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      erreur = "option inconnue : " + std::string(arg);
    } else if (demande.chemin.empty()) {
      demande.chemin = arg;
    } else {
      erreur = "un seul fichier à la fois";
    }
    // Checked after the branches so that both forms of --depuis share the same validation.
    if (depuis) {
      const std::optional<std::uint64_t> n = octet(*depuis);
      if (n) {
        demande.depuis = *n;
      } else {
        erreur = "octet de départ invalide : " + std::string(*depuis);
      }
    }
  }
  // A path is required only when neither help nor version is asked for.
  if (!aideDemandee && !versionDemandee && erreur.empty() && demande.chemin.empty()) {
    erreur = "fichier des mouvements attendu (- : l'entrée standard)";
  }

  int sortie = kLuEnEntier;
  // Help outranks everything: "--help --bogus" prints the help and exits with 0, because help is
  // tested before the error.
  if (aideDemandee) {
    aide(std::cout);
  } else if (versionDemandee) {
    regen::versionInit();
    std::cout << kNom << " " << regen::versionLibelle() << "\n";
  } else if (!erreur.empty()) {
    std::cerr << kNom << ": " << erreur << " (voir --help)\n";
    sortie = kUsage;
  } else {
    sortie = execute(demande);
  }
  return sortie;
}
