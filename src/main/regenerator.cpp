#include "main/regenerator.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "db/operateurs.h"
#include "mvt/enregistrement_mvt.h"
#include "mvt/fichier_mvt.h"
#include "mvt/generation.h"
#include "mvt/identifiants.h"
#include "mvt/mouvement.h"
#include "mvt/rapport.h"
#include "mvt/reprise.h"
#include "mvt/utilisateur.h"
#include "mvt/version.h"
#include "mvt/volume.h"
#include "platform/fichiers.h"
#include "platform/ligne_etat.h"
#include "platform/texte.h"
#include "support/cparams.h"
#include "support/erreurs.h"
#include "support/fic_seq.h"
#include "support/program.h"
#include "support/progression.h"
#include "support/reglages.h"
#include "support/run_error.h"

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

// The values of a run, read from the command line once the settings are known.
struct ParametresRun {
  std::string utl, pwd, volume, tbls, sel;
  double idServeurMax = 0;
  bool sansMoi = false;
  std::int16_t modul = 0;
  bool reprise = false;  // resume the checkpoint of the volume
  bool essai = false;    // a plan: nothing is written
  std::int32_t lot = 0;  // rows whose movements are written together; 0: row by row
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

// The rows of a chunk of `lot`: alone, kLotDefaut; else a whole number from
// 1 to kLotMax.
std::int32_t litLot(const std::string& valeur) {
  if (text::trim(valeur).empty()) return kLotDefaut;
  const auto n = text::parseNumber(
      valeur, reglages().sepDecimal.empty() ? '.' : reglages().sepDecimal.front());
  if (!n || *n < 1 || *n > kLotMax || *n != std::floor(*n)) parametreInvalide("lot", valeur);
  return static_cast<std::int32_t>(*n);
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
  p.reprise = paramsCmd.existe("reprise") > 0;
  p.essai = paramsCmd.existe("essai") > 0;
  // "lot" alone is a lone word: paramVal gives it no value.
  if (paramsCmd.existe("lot") > 0) p.lot = litLot(paramVal("lot", ""));
  return p;
}

// The names of `tbls`, split at every ";" and trimmed: "CTC; PSP" names PSP,
// which the movements must carry without the blank. None for an empty text.
std::vector<std::string> tablesDe(const std::string& tbls) {
  std::vector<std::string> tables;
  std::size_t debut = 0;
  while (!tbls.empty() && debut <= tbls.size()) {
    const std::size_t fin = std::min(tbls.find(';', debut), tbls.size());
    tables.push_back(text::trim(tbls.substr(debut, fin - debut)));
    debut = fin + 1;
  }
  return tables;
}

// What a run did, for its closing summary and its report.
struct Bilan {
  int tables = 0;
  std::int64_t lignes = 0;
  std::string sansFichier;                  // tables whose rows got no movement-file record
  std::string enCours;                      // the table in hand, for a failure's message
  std::vector<ResultatTable> resultats;     // the tables begun, in order
  std::vector<std::string> avertissements;  // as said on standard error
  std::optional<Reprise> reprise;           // the checkpoint, unless a trial
  std::size_t coupuresDites = 0;            // of coupuresMvt(), those already warned of
};

// A warning: on standard error, in the report, and in the journal unless
// the journal never said it.
void avertit(Bilan& bilan, const std::string& texte, const std::string& precision = "",
             bool auJournal = true) {
  if (auJournal) journal->add("Attention : " + texte);
  std::cerr << programName() << ": attention : " << texte << precision << "\n";
  bilan.avertissements.push_back(texte);
}

// The cut records removed from the movement file, each once, whether the run
// succeeds or fails; the journal got them when they were removed.
void annonceCoupures(Bilan& bilan) {
  const std::vector<CoupureMvt>& coupures = coupuresMvt();
  for (; bilan.coupuresDites < coupures.size(); ++bilan.coupuresDites) {
    const CoupureMvt& c = coupures[bilan.coupuresDites];
    avertit(bilan,
            "enregistrement incomplet retiré de la fin de " + c.chemin + " (" +
                std::to_string(c.octets) + " octet(s) à partir de l'octet " +
                std::to_string(c.debut) + ", écriture interrompue)",
            "", false);
  }
}

// The values carried changed, counted per table, once each table is done
// (the journal has one line per value).
void annonceChangees(Bilan& bilan) {
  for (const ResultatTable& r : bilan.resultats) {
    if (r.valeursChangees > 0) {
      avertit(bilan,
              "table " + r.table + " : " + std::to_string(r.valeursChangees) +
                  " valeur(s) changée(s) dans le fichier des mouvements (lignes \"Valeur "
                  "changée\" du journal)",
              "", false);
    }
  }
}

// TERMINE OK with every value as it was, or not.
int sortieSucces(const Bilan& bilan) {
  bool changee = !bilan.sansFichier.empty();
  for (const ResultatTable& r : bilan.resultats) changee = changee || r.valeursChangees > 0;
  return changee ? kSortieChangee : kSortieOk;
}

constexpr std::string_view kAbandon = "Abandon par l'utilisateur";

// Tells on the journal and standard error where the run was abandoned.
void annonceAbandon(const std::string& texte) {
  journal->add(texte);
  std::cerr << programName() << ": " << texte << "\n";
}

// Whether `e` ends the run as abandoned: the abandon itself, or any error
// met after an interrupt, such as a wait for a lock that the interrupt cut.
bool estAbandon(const RunError& e) { return e.numero() == errnum::kAbandon || interruptionRecue(); }

// The registry, the login, the volume and its module. A failure leaves its
// error in errCourante and is raised.
void ouvreVolume(const ParametresRun& run, Bilan& bilan) {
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
  const std::string& descriptif = etatMvt().descriptifAbsent;
  if (!descriptif.empty()) {
    avertit(
        bilan, descriptif + " introuvable, aucune table n'y est déclarée mouvementable",
        std::string(" (dossier du programme : ") +
            (std::getenv("REGENERATOR_HOME") ? "REGENERATOR_HOME"
                                             : "celui de l'exécutable, REGENERATOR_HOME absent") +
            ")",
        false);
  }
  if (!vlmBaseMvt()) {
    errCourante = ErrRec{errnum::kMessage, "", "BDD Mouvementée non initialisée", ""};
    errPropage(action::kLeve);
  }
}

// The parameters that choose the rows, as the checkpoint keeps them.
ParametresReprise parametresReprise(const ParametresRun& run) {
  ParametresReprise p{run.volume, {}, run.sel, run.modul, run.idServeurMax, run.sansMoi, run.utl};
  for (const std::string& t : tablesDe(run.tbls)) {
    if (!t.empty()) p.tables.push_back(t);
  }
  return p;
}

// The checkpoint a run resumes: with `reprise`, the volume's checkpoint of
// the same parameters; none without `reprise`, or when there is none (said).
std::optional<PointReprise> repriseDeDepart(const ParametresRun& run, const std::string& chemin,
                                            Bilan& bilan) {
  std::optional<PointReprise> depart;
  if (run.reprise) {
    depart = litReprise(chemin);
    if (!depart) {
      avertit(bilan,
              "reprise : aucun point de reprise " + chemin + ", toutes les lignes sont traitées");
    } else if (const std::string diff =
                   parametreDifferent(depart->parametres, parametresReprise(run));
               !diff.empty()) {
      raiseError(
          errnum::kMessage,
          "reprise : le paramètre " + diff + " diffère de celui du point de reprise " + chemin,
          programName());
    }
  }
  return depart;
}

// One line of the plan of a trial.
std::string lignePlan(const ResultatTable& r, const std::optional<PointReprise>& depart) {
  std::string ligne = r.table + " : ";
  if (r.faiteAvant) return ligne + "déjà traitée (reprise), ignorée";
  ligne += std::to_string(r.lignesChoisies) + " ligne(s) choisie(s)";
  if (r.colonneMouvement) ligne += " (la colonne _Mouvement_ décide ligne à ligne)";
  ligne += r.mouvementable ? ", mouvementable (MVTS_OVAN et fichier des mouvements)"
                           : ", non mouvementable (MVTS_OVAN seulement)";
  if (depart && depart->tableEnCours == r.table && depart->position) {
    ligne += ", reprise après l'identifiant " + text::formatNumber(depart->position->identifiant) +
             " (" + std::to_string(depart->position->lignes) + " ligne(s) déjà traitée(s))";
  }
  return ligne + " ; SQL : " + r.sql;
}

// The volume, then its tables. A failure leaves its error in errCourante
// and is raised.
void traiteVolume(const ParametresRun& run, Bilan& bilan, bool planSurErreur) {
  const std::string chemin = cheminReprise(getChemin(dossier::kAppli), run.volume);
  const std::optional<PointReprise> depart = repriseDeDepart(run, chemin, bilan);
  if (run.essai) {
    journal->add(
        "Essai : rien n'est écrit (MVTS_OVAN, fichier des mouvements, compteurs, reprise)");
  }
  idtLectureSeule(run.essai);
  // Taken before the registry opens: an interrupt while a base is opened
  // ends the run as abandoned, as in a table, instead of killing it with its
  // journal unfinished.
  const GardeInterruptions garde;
  try {
    ouvreVolume(run, bilan);
    if (interruptionRecue()) raiseError(errnum::kAbandon, std::string(kAbandon));
  } catch (const RunError& e) {
    if (!estAbandon(e)) throw;
    annonceAbandon("Abandon pendant l'ouverture du volume " + run.volume);
    raiseError(errnum::kAbandon, std::string(kAbandon));
  }

  if (!run.essai) {
    bilan.reprise.emplace(chemin, parametresReprise(run), depart);
    // Replaced at once: a checkpoint of an earlier run no longer tells this one.
    bilan.reprise->ecrit();
  }
  const std::string& descriptif = etatMvt().descriptifAbsent;
  const std::vector<std::string> tables = tablesDe(run.tbls);
  // Each table in order; an error or the abandon of one ends the run,
  // the tables before it keeping their movements. An interrupt between two
  // tables abandons before the next one.
  ParametresGeneration generation{run.sel, run.modul, run.idServeurMax, run.sansMoi};
  generation.essai = run.essai;
  generation.lot = run.lot;
  generation.reprise = bilan.reprise ? &*bilan.reprise : nullptr;
  for (const std::string& table : tables) {
    if (interruptionRecue()) raiseError(errnum::kAbandon, std::string(kAbandon));
    if (table.empty()) continue;
    ResultatTable& r = bilan.resultats.emplace_back();
    r.table = table;
    if (depart && std::find(depart->tablesFaites.begin(), depart->tablesFaites.end(), table) !=
                      depart->tablesFaites.end()) {
      r.faiteAvant = true;
      r.mouvementable = etatMvt().mvtActifs && estTblMouvementable(nomMvt(table));
      if (!run.essai) journal->add("Table " + table + " déjà traitée par le run repris : ignorée");
    } else {
      const std::int64_t avant = etatMvt().nbInseres;
      bilan.enCours = table;
      try {
        genereAjoutsTable(table, generation, r);
      } catch (const RunError& e) {
        if (!estAbandon(e)) throw;
        // What was written stays: tell how far the table went.
        annonceAbandon("Abandon pendant la table " + table + " : " +
                       std::to_string(etatMvt().nbInseres - avant) +
                       " mouvement(s) écrit(s) pour cette table");
        if (e.numero() == errnum::kAbandon) throw;
        raiseError(errnum::kAbandon, std::string(kAbandon));
      }
      bilan.enCours.clear();
    }
    if (run.essai) {
      journal->add("Essai : " + lignePlan(r, depart));
      std::ostream& plan = planSurErreur ? std::cerr : std::cout;
      plan << lignePlan(r, depart) << "\n" << std::flush;
      if (!plan) {
        raiseError(errnum::kMessage, "Essai : le plan n'a pas pu être écrit sur la sortie standard",
                   programName());
      }
    }
    ++bilan.tables;
    bilan.lignes += r.nbLignes;
    if (!run.essai && !descriptif.empty() && r.nbLignes > 0 &&
        !estTblMouvementable(nomMvt(table))) {
      bilan.sansFichier += (bilan.sansFichier.empty() ? "" : ", ") + table;
    }
  }
  annonceCoupures(bilan);
  annonceChangees(bilan);
  if (!bilan.sansFichier.empty()) {
    avertit(bilan,
            "aucun enregistrement dans le fichier des mouvements pour " + bilan.sansFichier + " (" +
                descriptif + " introuvable)",
            "", false);
  }
}

// Every parameter the program reads; any other name is reported.
constexpr std::string_view kParametresConnus[] = {
    "volume",       "tbls",    "ini",       "modul",   "utl",   "pwd",     "sel",
    "idserveurmax", "sansmoi", "silencieu", "reprise", "essai", "rapport", "lot"};

std::string listeParametresConnus() {
  std::string liste;
  for (const std::string_view nom : kParametresConnus) {
    liste += (liste.empty() ? "" : ", ") + std::string(nom);
  }
  return liste;
}

// The names of the command line that the program does not know: a misspelt
// optional name would otherwise choose another set of rows without a word.
std::vector<std::string> parametresInconnus() {
  std::vector<std::string> inconnus;
  for (int i = 1; i <= paramsCmd.nb(); ++i) {
    std::string nom = paramsCmd.id(i);
    if (nom.empty()) {
      int k = i;
      nom = text::lower(paramsCmd.Str(k));
    }
    bool connu = false;
    for (const std::string_view c : kParametresConnus) connu = connu || nom == c;
    if (!connu) inconnus.push_back(nom);
  }
  return inconnus;
}

// Joins the arguments into one command line as the product receives it: a
// value that holds a blank, a quote or an "=" is quoted (after the first "="
// when it has a name), so that the decoded value is the one the shell gave.
std::string ligneDeCommande(int argc, char** argv) {
  std::string ligne;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.empty()) continue;
    const auto egal = arg.find('=');
    const std::string nom = egal == std::string::npos ? "" : arg.substr(0, egal + 1);
    std::string valeur = egal == std::string::npos ? arg : arg.substr(egal + 1);
    if (valeur.find_first_of(" \"=^") != std::string::npos) {
      valeur = text::replaceAll(valeur, "^", "^^");
      valeur = text::replaceAll(valeur, "\"", "^\"");
      arg = nom;
      arg.append(1, '"').append(valeur).append(1, '"');
    }
    if (!ligne.empty()) ligne += ' ';
    ligne += arg;
  }
  return ligne;
}

std::string duree(std::int64_t secondes) {
  char temps[64];
  std::snprintf(temps, sizeof temps, "%02lld:%02lld:%02lld",
                static_cast<long long>(secondes / 3600), static_cast<long long>(secondes / 60 % 60),
                static_cast<long long>(secondes % 60));
  return temps;
}

// On a terminal, unless silent, the closing summary of a successful run,
// then one line per table.
void annonceSucces(const Bilan& bilan, std::chrono::steady_clock::duration temps) {
  if (terminal::statusLineAvailable() && (reglages().modeSilence & kSilenceFenetres) == 0) {
    std::cerr << programName() << ": TERMINE OK, " << bilan.tables << " table(s), " << bilan.lignes
              << " ligne(s) en "
              << duree(std::chrono::duration_cast<std::chrono::seconds>(temps).count()) << "\n";
    for (const ResultatTable& r : bilan.resultats) {
      std::cerr << "  " << r.table << " : ";
      if (r.faiteAvant) {
        std::cerr << "déjà traitée (reprise)\n";
        continue;
      }
      std::cerr << r.nbLignes << " ligne(s)";
      if (r.lignesAvant > 0) std::cerr << " (+ " << r.lignesAvant << " avant la reprise)";
      std::cerr << ", " << r.enregistrements << " enregistrement(s), " << r.doublons
                << " doublon(s), " << duree(static_cast<std::int64_t>(r.secondes)) << "\n";
    }
  }
}

// The error as standard error tells it: the places it went through stay in
// the journal.
ErrRec erreurAffichee() {
  ErrRec affichee = errCourante;
  affichee.localisation.clear();
  const std::size_t lieu = affichee.description.find("\r\n Localisation : ");
  if (lieu != std::string::npos) affichee.description.resize(lieu);
  return affichee;
}

// The one line that tells the outcome on standard error. The places the
// error went through stay in the journal: they mean nothing to the user.
void annonceEchec(const std::string& cheminJournal, const std::string& table = "") {
  const ErrRec affichee = erreurAffichee();
  std::int32_t st = style::kCritique;
  std::cerr << programName() << ": " << (table.empty() ? "" : "table " + table + " : ")
            << text::replaceAll(texteErreur(affichee, st, 0, "", ""), "\r\n", " ")
            << " (journal : " << cheminJournal << ")\n";
}

// Why the journal cannot be appended to, or nothing when it can. Checked
// before anything else: a run that leaves no trace must not report success.
std::optional<std::string> journalInutilisable(const std::string& chemin) {
  std::optional<std::string> cause;
  const int fd = ::open(chemin.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    cause = std::strerror(errno);
  } else {
    ::close(fd);
  }
  return cause;
}

// Where `rapport` sends the report, or nothing when it is not asked for.
std::optional<std::string> destinationRapport() {
  std::optional<std::string> destination;
  const int k = paramsCmd.existe("rapport");
  if (k > 0) {
    int i = k;
    const std::string valeur = paramsCmd.Str(i);
    if (paramsCmd.id(k).empty() || valeur.empty()) parametreInvalide("rapport", valeur);
    destination = valeur;
  }
  return destination;
}

// An ISO 8601 local time with its offset.
std::string horodatage(std::chrono::system_clock::time_point t) {
  const std::time_t secondes = std::chrono::system_clock::to_time_t(t);
  std::tm local{};
  localtime_r(&secondes, &local);
  char texte[64];
  std::strftime(texte, sizeof texte, "%Y-%m-%dT%H:%M:%S%z", &local);
  std::string iso = texte;
  if (iso.size() > 2) iso.insert(iso.size() - 2, ":");
  return iso;
}

// The command line's parameters for the report, the password left out.
std::vector<std::pair<std::string, std::string>> parametresDuRapport() {
  std::vector<std::pair<std::string, std::string>> parametres;
  for (int i = 1; i <= paramsCmd.nb(); ++i) {
    int k = i;
    const std::string nom = paramsCmd.id(i);
    const std::string valeur = paramsCmd.Str(k);
    if (nom == "pwd") continue;
    if (nom.empty()) {
      parametres.emplace_back(text::lower(valeur), "");
    } else {
      parametres.emplace_back(nom, valeur);
    }
  }
  return parametres;
}

RapportRun rapportDe(const Bilan& bilan, const ParametresRun& parametres,
                     std::chrono::system_clock::time_point debut, std::string statut, int sortie) {
  RapportRun r;
  r.version = versionLibelle();
  const auto fin = std::chrono::system_clock::now();
  r.debut = horodatage(debut);
  r.fin = horodatage(fin);
  r.secondes = std::chrono::duration<double>(fin - debut).count();
  r.volume = parametres.volume;
  r.utilisateur = parametres.utl;
  r.parametres = parametresDuRapport();
  r.statut = std::move(statut);
  r.sortie = sortie;
  if (sortie != kSortieOk && sortie != kSortieChangee) {
    const ErrRec e = erreurAffichee();
    r.erreur = ErreurRapport{e.numero, e.source, e.description};
  }
  r.avertissements = bilan.avertissements;
  r.tables = bilan.resultats;
  return r;
}

// The run once the journal is known to be usable. Journal write errors are
// raised out of it.
int run(bool iniPresent, std::optional<std::string> motDePasse) {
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
    Bilan bilan;
    for (const std::string& nom : parametresInconnus()) {
      const std::string texte = "Paramètre inconnu ignoré : " + nom;
      journal->add(texte);
      std::cerr << programName() << ": " << texte
                << " (paramètres connus : " << listeParametresConnus() << ")\n";
      bilan.avertissements.push_back(texte);
    }
    const auto debut = std::chrono::steady_clock::now();
    const auto debutHorloge = std::chrono::system_clock::now();
    std::optional<std::string> rapport;
    bool rapportTente = false;  // a report that failed is not tried again
    int succes = kSortieOk;     // the status of a run that ends TERMINE OK
    ParametresRun parametres;
    parametres.volume = paramsCmd.getP("volume");
    parametres.utl = paramsCmd.getP("utl");
    try {
      rapport = destinationRapport();
      // Without the product settings file in the current folder, the settings
      // would be written into a new one there: nothing is touched.
      if (!iniPresent) {
        raiseError(errnum::kParametrage,
                   "Aucun fichier ovan.ini dans le dossier courant " + files::currentFolder(),
                   programName());
      }
      parametres = litParametres();
      if (motDePasse) parametres.pwd = std::move(*motDePasse);
      traiteVolume(parametres, bilan, rapport == "-");
      succes = sortieSucces(bilan);
      if (rapport) {
        rapportTente = true;
        ecritRapport(*rapport, rapportDe(bilan, parametres, debutHorloge,
                                         parametres.essai ? "ESSAI" : "TERMINE OK", succes));
      }
      // Only once everything is said: a failure above leaves it to resume.
      if (bilan.reprise) bilan.reprise->supprime();
      if (parametres.essai) journal->add("Essai : aucun mouvement écrit");
      journal->add("TERMINE OK");
      annonceSucces(bilan, std::chrono::steady_clock::now() - debut);
    } catch (const RunError& e) {
      errCapte(e);
      sortie = errCourante.numero == errnum::kAbandon ? kSortieAbandon : kSortieEchec;
    } catch (const std::exception& e) {
      errCapte(RunError(errnum::kMessage, programName(), e.what()));
      sortie = kSortieEchec;
    }
    if (sortie != kSortieOk) {
      annonceCoupures(bilan);
      annonceEchec(journal->chemin(), bilan.enCours);
      journalErreur(style::kCritique);
      // What is said after the error block must not replace the run's error.
      const ErrRec erreur = errCourante;
      const auto tente = [&](const auto& ecriture) {
        try {
          ecriture();
        } catch (const RunError& e) {
          journal->add(e.description());
          std::cerr << programName() << ": " << e.description() << "\n";
        }
        errCourante = erreur;
      };
      // The rows committed since it was last written are not done again.
      if (bilan.reprise) tente([&] { bilan.reprise->ecrit(); });
      if (rapport && !rapportTente) {
        tente([&] {
          ecritRapport(*rapport,
                       rapportDe(bilan, parametres, debutHorloge,
                                 sortie == kSortieAbandon ? "ABANDON" : "ECHOUE", sortie));
        });
      }
      journal->add("ECHOUE");
    } else {
      sortie = succes;
    }
  }
  return sortie;
}

// Reads the password that "pwd=-" announces: the first line of standard input.
std::optional<std::string> litMotDePasse() {
  std::optional<std::string> mot;
  std::string ligne;
  if (std::getline(std::cin, ligne)) {
    if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
    mot = std::move(ligne);
  }
  return mot;
}

// The usage text of --help: the product's lines, then what a user of this
// system needs to run it.
std::string texteAide() {
  const std::string p = programName();
  return "Usage : " + p +
         " volume=V tbls=T1;T2 ini=fichier,Section modul=1 utl=U [pwd=P] sel=S"
         " [idserveurmax=N] [sansmoi] [silencieu[=N]] [reprise] [essai] [rapport=FICHIER]"
         " [lot[=N]]\n\n" +
         text::replaceAll(texteUsage(), "\r\n", "\n") +
         "\n\n"
         "Paramètres (noms sans égard à la casse ; une valeur avec des blancs se met entre "
         "guillemets) :\n"
         "  volume=NOM           le volume à ouvrir (obligatoire)\n"
         "  tbls=T1;T2           les tables à re-mouvementer, dans cet ordre (obligatoire)\n"
         "  ini=FICHIER,SECTION  fichier et section de réglages (obligatoire) ; les réglages\n"
         "                       du run sont ceux de \"ovan.ini\" du dossier courant\n"
         "  modul=N              module : 1 OVAN-Contact, 2 OVAN-Agent, 4 OVAN-Catalogue "
         "(obligatoire)\n"
         "  utl=CODE             code utilisateur (obligatoire)\n"
         "  pwd=MOT              mot de passe ; pwd=- le lit sur l'entrée standard ; absent :\n"
         "                       la variable REGENERATOR_PWD, sinon un mot de passe vide\n"
         "  sel=NOM              la sélection enregistrée qui choisit les lignes "
         "(obligatoire)\n"
         "  idserveurmax=N       borne (exclue) des identifiants lus des autres serveurs\n"
         "  sansmoi              la plage d'identifiants du volume n'est pas reprise\n"
         "  silencieu[=N]        mode silencieux (seul : 7) ; le bit 4 ne pose aucune "
         "question\n"
         "  reprise              reprend le passage interrompu de mêmes paramètres : les\n"
         "                       tables finies sont sautées, la table en cours reprend après\n"
         "                       sa dernière ligne validée (Regenerator.<VOLUME>.reprise du\n"
         "                       dossier du programme)\n"
         "  essai                un plan : compte les lignes choisies par table, dit si la\n"
         "                       table est mouvementable et montre le SQL ; rien n'est écrit\n"
         "  rapport=FICHIER      écrit un rapport JSON du passage (rapport=- : sur la sortie\n"
         "                       standard), même en échec\n"
         "  lot[=N]              écrit les mouvements par lots de N lignes (seul : 1000, au\n"
         "                       plus 100000) : une écriture du fichier des mouvements puis\n"
         "                       une transaction par lot ; sans lot, chaque mouvement est\n"
         "                       validé seul\n"
         "\n"
         "Environnement :\n"
         "  REGENERATOR_HOME     dossier du programme (journal, OvTblMvt.Des) ; par défaut\n"
         "                       le dossier de l'exécutable\n"
         "  REGENERATOR_PWD      mot de passe quand pwd est absent\n"
         "\n"
         "Journal : Regenerator.jrn du dossier du programme, complété à chaque run (texte\n"
         "Windows-1252 : iconv -f WINDOWS-1252 Regenerator.jrn).\n"
         "Point de reprise : Regenerator.<VOLUME>.reprise du dossier du programme, tenu\n"
         "pendant le run, supprimé quand il finit par TERMINE OK.\n"
         "\n"
         "Statut de sortie :\n"
         "  0    TERMINE OK : toutes les lignes choisies ont leurs mouvements\n"
         "  1    échec : le journal finit par ECHOUE (ou journal, ovan.ini inutilisables)\n"
         "  2    paramètre obligatoire absent\n"
         "  3    TERMINE OK, mais des valeurs sont écrites changées dans le fichier des\n"
         "       mouvements (lignes \"Valeur changée\" du journal, comptes par table sur la\n"
         "       sortie d'erreur), ou des tables n'y ont rien eu faute d'OvTblMvt.Des\n"
         "  130  abandon (Ctrl-C ou SIGTERM) : les mouvements déjà écrits restent\n"
         "\n"
         "Exemple :\n"
         "  " +
         p +
         " volume=VOLUME1 'tbls=CTC;ART' ini=ovan.ini,OVAN-CONTACT modul=1 utl=ADMIN \\\n"
         "      sel=PARIS idserveurmax=2000000\n";
}

}  // namespace

int Main(std::string_view ligneCommande, std::optional<std::string> motDePasse) {
  paramsCmd.decode(text::trim(ligneCommande));
  initChemins();
  const std::string cheminJournal = files::join(getChemin(dossier::kAppli), kJournal);
  if (const auto cause = journalInutilisable(cheminJournal)) {
    std::cerr << programName() << ": journal " << cheminJournal << " inutilisable : " << *cause
              << "\n";
    return kSortieEchec;
  }

  int sortie = kSortieEchec;
  try {
    const bool iniPresent = ficExiste(iniProduitInitial());
    if (iniPresent) {
      initAppli();
    } else {
      // Reading the settings of `ini` would write their defaults there.
      initSilence("silencieu");
    }
    versionInit();
    initOperateurs();
    initIniProduit();
    journal = std::make_unique<cFicSeqW>();
    journal->Init(dossier::kAppli, kJournal, false);
    sortie = run(iniPresent, std::move(motDePasse));
  } catch (const RunError& e) {
    // Only the journal fails here: the run's own errors are caught within.
    std::cerr << programName() << ": " << e.description() << "\n";
    sortie = kSortieEchec;
  } catch (const std::exception& e) {
    std::cerr << programName() << ": " << e.what() << "\n";
    sortie = kSortieEchec;
  }

  if (etatVolume().registre) {
    vlmFerme();
    vlmFermeRegistre();
  }
  if (journal) {
    try {
      journal->termineP("");
      journal->closeF();
    } catch (const RunError& e) {
      std::cerr << programName() << ": " << e.description() << "\n";
      sortie = kSortieEchec;
    }
    journal.reset();
  }
  return sortie;
}

int mainProgramme(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << texteAide();
      return kSortieOk;
    }
  }
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--version") {
      versionInit();
      std::cout << programName() << " " << versionLibelle() << "\n";
      return kSortieOk;
    }
    if (arg.starts_with("-") && arg != "-") {
      std::cerr << programName() << ": option inconnue : " << arg << " (voir --help)\n";
      return kSortieUsage;
    }
  }

  std::optional<std::string> motDePasse;
  bool pwdDonne = false;
  const std::string ligne = ligneDeCommande(argc, argv);
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.size() >= 4 && text::equalsNoCase(arg.substr(0, 4), "pwd=")) {
      pwdDonne = true;
      if (arg.substr(4) == "-") {
        motDePasse = litMotDePasse();
        if (!motDePasse) {
          std::cerr << programName()
                    << ": pwd=- : aucun mot de passe sur l'entrée standard (voir --help)\n";
          return kSortieUsage;
        }
      } else {
        // Out of sight of ps for the rest of the run.
        std::fill(argv[i] + 4, argv[i] + std::strlen(argv[i]), 'x');
      }
    }
  }
  const char* env = std::getenv("REGENERATOR_PWD");
  if (!pwdDonne && env != nullptr) motDePasse = env;
  return Main(ligne, std::move(motDePasse));
}

}  // namespace regen
