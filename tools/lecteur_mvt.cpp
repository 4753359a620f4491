// lecteur_mvt: prints the records of a movement file, one line each, for a
// person or as JSON lines, and stops at the first record that is cut short or
// corrupt, naming its offset. Exit status 0 when the whole file was read, 1
// when it could not be, 2 for a wrong command line.
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "main/run_error.h"
#include "mvt/lecture_mvt.h"

namespace {

constexpr int kLuEnEntier = 0;
constexpr int kIllisible = 1;
constexpr int kUsage = 2;
constexpr const char* kNom = "lecteur_mvt";

void aide(std::ostream& out) {
  out << "Usage : " << kNom << " [--json] FICHIER\n\n"
      << "Affiche les enregistrements d'un fichier des mouvements (Ovan.Mvt), un par ligne :\n"
      << "la table, l'identifiant, puis chaque colonne non nulle sous la forme\n"
      << "position:type=valeur.\n\n"
      << "  --json     une ligne JSON par enregistrement\n"
      << "  -h, --help cette aide\n\n"
      << "S'arrête au premier enregistrement tronqué ou corrompu en indiquant l'octet\n"
      << "fautif ; code de sortie 0 quand tout le fichier a été lu, 1 sinon.\n";
}

int lit(const std::string& chemin, bool json) {
  int sortie = kLuEnEntier;
  try {
    std::ifstream in = regen::ouvreLectureMvt(chemin);
    regen::LecteurMvt lecteur(in);
    for (auto e = lecteur.suivant(); e; e = lecteur.suivant()) {
      std::cout << (json ? regen::ligneJson(*e) : regen::ligneLisible(*e)) << '\n';
    }
  } catch (const regen::RunError& e) {
    std::cout.flush();
    std::cerr << kNom << ": " << chemin << " : " << e.description() << '\n';
    sortie = kIllisible;
  }
  return sortie;
}

}  // namespace

int main(int argc, char** argv) {
  bool json = false;
  bool aideDemandee = false;
  std::string chemin;
  std::string erreur;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--json") {
      json = true;
    } else if (arg == "--help" || arg == "-h") {
      aideDemandee = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      erreur = "option inconnue : " + std::string(arg);
    } else if (chemin.empty()) {
      chemin = arg;
    } else {
      erreur = "un seul fichier à la fois";
    }
  }
  if (!aideDemandee && erreur.empty() && chemin.empty()) erreur = "fichier des mouvements attendu";

  int sortie = kLuEnEntier;
  if (aideDemandee) {
    aide(std::cout);
  } else if (!erreur.empty()) {
    std::cerr << kNom << ": " << erreur << " (voir --help)\n";
    sortie = kUsage;
  } else {
    sortie = lit(chemin, json);
  }
  return sortie;
}
