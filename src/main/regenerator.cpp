#include "main/regenerator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "main/cparams.h"
#include "main/erreurs.h"
#include "main/fic_seq.h"
#include "main/program.h"
#include "main/progression.h"
#include "main/reglages.h"
#include "main/run_error.h"
#include "mvt/generation.h"
#include "mvt/utilisateur.h"
#include "mvt/version.h"
#include "mvt/volume.h"
#include "platform/ligne_etat.h"
#include "platform/texte.h"

namespace regen {
namespace {

constexpr const char* kJournal = "Regenerator.jrn";
// Silent bit: nothing is shown to a person.
constexpr std::int32_t kSilenceFenetres = 4;

// The usage text: the product's lines joined by CR LF, no line break at the end.
std::string texteUsage() {
  return "Veuillez indiquez les paramètres suivants :\r\n"
         "      modul=[1 Ovan Contact/2 Agent/4 Catalogue]\r\n"
         "      sel=Sélection\r\n"
         "      volume=nom du volume\r\n"
         "      tbls=Table à re-mouvementer (en AJOUT) séparés par des ;\r\n"
         "      ini=nom du fichier,Section\r\n"
         "      optionel : idserveurmax=Plage maximale (si vous voulez relire les mouvements "
         "du serveur)\r\n"
         "      optionel : sansmoi (ne récupére pas sur ma plage)";
}

// The values of a run, read in step 7.
struct ParametresRun {
  std::string utl, pwd, volume, tbls, sel;
  double idServeurMax = 0;
  bool sansMoi = false;
  std::int16_t modul = 0;
};

[[noreturn]] void parametreInvalide(std::string_view nom, std::string_view valeur) {
  raiseError(errnum::kMessage,
             "Paramètre " + std::string(nom) + " invalide : \"" + std::string(valeur) + "\"");
}

// A 16-bit integer as the product converts one: rounded, halves to the even one.
std::int16_t litEntier16(std::string_view nom, const std::string& valeur) {
  const auto n = text::parseNumber(
      valeur, reglages().sepDecimal.empty() ? '.' : reglages().sepDecimal.front());
  if (!n || *n < -32768.5 || *n >= 32767.5) parametreInvalide(nom, valeur);
  return static_cast<std::int16_t>(std::nearbyint(*n));
}

double litDouble(std::string_view nom, const std::string& valeur) {
  const auto n = text::parseNumber(
      valeur, reglages().sepDecimal.empty() ? '.' : reglages().sepDecimal.front());
  if (!n) parametreInvalide(nom, valeur);
  return *n;
}

ParametresRun litParametres() {
  ParametresRun p;
  p.utl = paramsCmd.getP("utl");
  // A run without a password logs in with an empty one.
  p.pwd = paramsCmd.existe("pwd") > 0 ? paramsCmd.getP("pwd") : "";
  p.volume = paramsCmd.getP("volume");
  p.tbls = paramsCmd.getP("tbls");
  p.sel = paramsCmd.getP("sel");
  if (paramsCmd.existe("idserveurmax") > 0) {
    p.idServeurMax = litDouble("idserveurmax", paramsCmd.getP("idserveurmax"));
  }
  p.sansMoi = paramsCmd.existe("sansmoi") > 0;
  p.modul = litEntier16("modul", paramsCmd.getP("modul"));
  return p;
}

// The names of `tbls`, split at every ";" and kept as written; none for an
// empty text.
std::vector<std::string> tablesDe(const std::string& tbls) {
  std::vector<std::string> tables;
  std::size_t debut = 0;
  while (!tbls.empty() && debut <= tbls.size()) {
    const std::size_t fin = std::min(tbls.find(';', debut), tbls.size());
    tables.push_back(tbls.substr(debut, fin - debut));
    debut = fin + 1;
  }
  return tables;
}

// What a successful run did, for its closing summary.
struct Bilan {
  int tables = 0;
  std::int64_t lignes = 0;
};

// Steps 8 to 13: the registry, the login, the volume and its module, then
// the tables. A failure leaves its error in errCourante and is raised.
void traiteVolume(const ParametresRun& run, Bilan& bilan) {
  vlmOptionControle(modul::kContact, kModuleRequis);
  vlmOptionControle(modul::kAgent, kModuleRequis);
  // The catalogue is checked when present, not required.
  vlmOptionControle(modul::kCatalogue, 2);
  vlmOuvreRegistreIni(reglages().fichierIni, reglages().sectionIni, "", "");

  // Only an error of the login itself may stand for the refusal.
  errVide(errCourante);
  if (!utlLogin(run.utl, run.pwd)) {
    if (errCourante.numero == 0) {
      errCourante =
          ErrRec{errnum::kParametrage, "", "Code utilisateur ou mot de passe incorrecte", ""};
    }
    errPropage(action::kLeve);
  }

  if (!vlmOuvre(run.volume)) {
    if (errCourante.numero == 0) errCourante = errBase;
    errPropage(action::kLeve);
  }

  vlmChoisitModule(run.modul);

  const std::vector<std::string> tables = tablesDe(run.tbls);
  if (!vlmBaseMvt()) {
    errCourante = ErrRec{errnum::kMessage, "", "BDD Mouvementée non initialisée", ""};
    errPropage(action::kLeve);
  }
  // Step 13: each table in order; an error or the abandon of one ends the run,
  // the tables before it keeping their movements. An interrupt between two
  // tables abandons before the next one.
  const ParametresGeneration generation{run.sel, run.modul, run.idServeurMax, run.sansMoi};
  const GardeInterruptions garde;
  for (const std::string& table : tables) {
    if (interruptionRecue()) raiseError(errnum::kAbandon, "Abandon par l'utilisateur");
    if (!table.empty()) {
      const ResultatTable r = genereAjoutsTable(table, generation);
      ++bilan.tables;
      bilan.lignes += r.nbLignes;
    }
  }
}

// Joins the arguments into one command line as the product receives it: an
// argument that holds a blank or a quote keeps its grouping by quoting its
// value (after the first "=" when it has a name).
std::string ligneDeCommande(int argc, char** argv) {
  std::string ligne;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.empty()) continue;
    if (arg.find_first_of(" \"") != std::string::npos) {
      const auto egal = arg.find('=');
      const std::string nom = egal == std::string::npos ? "" : arg.substr(0, egal + 1);
      std::string valeur = egal == std::string::npos ? arg : arg.substr(egal + 1);
      valeur = text::replaceAll(valeur, "^", "^^");
      valeur = text::replaceAll(valeur, "\"", "^\"");
      arg = nom + "\"" + valeur + "\"";
    }
    if (!ligne.empty()) ligne += ' ';
    ligne += arg;
  }
  return ligne;
}

// On a terminal, unless silent, the closing summary of a successful run.
void annonceSucces(const Bilan& bilan, std::chrono::steady_clock::duration duree) {
  if (terminal::statusLineAvailable() && (reglages().modeSilence & kSilenceFenetres) == 0) {
    const auto secondes = std::chrono::duration_cast<std::chrono::seconds>(duree).count();
    char temps[64];
    std::snprintf(
        temps, sizeof temps, "%02lld:%02lld:%02lld", static_cast<long long>(secondes / 3600),
        static_cast<long long>(secondes / 60 % 60), static_cast<long long>(secondes % 60));
    std::cerr << programName() << ": TERMINE OK, " << bilan.tables << " table(s), " << bilan.lignes
              << " ligne(s) en " << temps << "\n";
  }
}

// The one line that tells the outcome on standard error.
void annonceEchec() {
  std::int32_t st = style::kCritique;
  std::cerr << programName() << ": " << texteErreur(errCourante, st, 0, "", "")
            << " (journal : " << (journal ? journal->chemin() : std::string(kJournal)) << ")\n";
}

}  // namespace

int Main(std::string_view ligneCommande) {
  paramsCmd.decode(text::trim(ligneCommande));
  initChemins();
  initAppli();
  initIniProduit();

  journal = std::make_unique<cFicSeqW>();
  journal->Init(dossier::kAppli, kJournal, false);
  journal->add("");
  journal->commenceP("Regenerator " + fmtDateHeure("Le %1 à %2") + " Version " + versionLibelle());

  int sortie = kSortieOk;
  const char* requis[] = {"volume", "tbls", "ini", "modul", "utl", "sel"};
  for (const char* nom : requis) {
    if (paramsCmd.existe(nom) == 0) {
      journal->add(texteUsage());
      std::cerr << programName() << ": paramètre obligatoire absent : " << nom
                << " (voir --help)\n";
      sortie = kSortieUsage;
      break;
    }
  }

  if (sortie == kSortieOk) {
    const auto debut = std::chrono::steady_clock::now();
    Bilan bilan;
    try {
      const ParametresRun run = litParametres();
      traiteVolume(run, bilan);
      journal->add("TERMINE OK");
      annonceSucces(bilan, std::chrono::steady_clock::now() - debut);
    } catch (const RunError& e) {
      errCapte(e);
      sortie = kSortieEchec;
    } catch (const std::exception& e) {
      errCapte(RunError(errnum::kMessage, programName(), e.what()));
      sortie = kSortieEchec;
    }
    if (sortie == kSortieEchec) {
      journalErreur(style::kCritique);
      journal->add("ECHOUE");
      annonceEchec();
    }
  }

  if (etatVolume().registre) {
    vlmFerme();
    vlmFermeRegistre();
  }
  journal->termineP("");
  journal->closeF();
  journal.reset();
  return sortie;
}

int mainProgramme(int argc, char** argv) {
  if (argc == 2) {
    const std::string_view arg = argv[1];
    if (arg == "--help" || arg == "-h") {
      std::cout << "Usage : " << programName()
                << " volume=V tbls=T1;T2 ini=fichier,Section modul=1 utl=U pwd=P sel=S"
                   " [idserveurmax=N] [sansmoi] [silencieu[=N]]\n\n"
                << text::replaceAll(texteUsage(), "\r\n", "\n") << "\n";
      return kSortieOk;
    }
    if (arg == "--version") {
      versionInit();
      std::cout << programName() << " " << versionLibelle() << "\n";
      return kSortieOk;
    }
  }
  return Main(ligneDeCommande(argc, argv));
}

}  // namespace regen
