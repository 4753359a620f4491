#include "main/regenerator.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <optional>
#include <span>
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
#include "platform/terminal.h"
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

// A value the program cannot read: a usage error, told before anything is
// touched. `attendu` says what would do.
class ErreurUsage : public RunError {
 public:
  using RunError::RunError;
};

[[noreturn]] void parametreInvalide(std::string_view nom, std::string_view valeur,
                                    std::string_view attendu) {
  throw ErreurUsage(errnum::kMessage, "",
                    "Paramètre " + std::string(nom) + " invalide : \"" + std::string(valeur) +
                        "\" (" + std::string(attendu) + ")");
}

constexpr std::string_view kModulAttendu = "1 OVAN-Contact, 2 OVAN-Agent ou 4 OVAN-Catalogue";

std::optional<double> nombre(const std::string& valeur) {
  return text::parseNumber(valeur,
                           reglages().sepDecimal.empty() ? '.' : reglages().sepDecimal.front());
}

// A 16-bit integer as the product converts one: rounded, halves to the even one.
std::int16_t litModul(const std::string& valeur) {
  const auto n = nombre(valeur);
  if (!n || *n < -32768.5 || *n >= 32767.5) parametreInvalide("modul", valeur, kModulAttendu);
  return static_cast<std::int16_t>(std::nearbyint(*n));
}

// The rows of a chunk of `lot`: alone, kLotDefaut; else a whole number from
// 1 to kLotMax.
std::int32_t litLot(const std::string& valeur) {
  if (text::trim(valeur).empty()) return kLotDefaut;
  const auto n = nombre(valeur);
  if (!n || *n < 1 || *n > kLotMax || *n != std::floor(*n)) {
    parametreInvalide("lot", valeur,
                      "un nombre entier de lignes par lot, de 1 à " + std::to_string(kLotMax));
  }
  return static_cast<std::int32_t>(*n);
}

double litIdServeurMax(const std::string& valeur) {
  const auto n = nombre(valeur);
  if (!n) parametreInvalide("idserveurmax", valeur, "un identifiant écrit en chiffres, 2000000");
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
    p.idServeurMax = litIdServeurMax(paramsCmd.getP("idserveurmax"));
  }
  p.sansMoi = paramsCmd.existe("sansmoi") > 0;
  p.modul = litModul(paramsCmd.getP("modul"));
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
    avertit(bilan, descriptif + " introuvable, aucune table n'y est déclarée mouvementable",
            std::string(" (dossier du programme : ") +
                (std::getenv("REGENERATOR_HOME") ? "REGENERATOR_HOME"
                                                 : "REGENERATOR_HOME absent, voir --help") +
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

// Whether `tables` changes only tables the resumed run never began, as when
// a misspelt name that failed is corrected: the tables done come first, in
// their order, then the table in hand when some of its rows are written.
bool tablesCorrigees(const PointReprise& depart, const std::vector<std::string>& tables) {
  const std::vector<std::string>& faites = depart.tablesFaites;
  const std::size_t commencees = faites.size() + (depart.position ? 1 : 0);
  return tables.size() >= commencees && std::equal(faites.begin(), faites.end(), tables.begin()) &&
         (!depart.position || tables[faites.size()] == depart.tableEnCours);
}

// The checkpoint's value of the parameter `nom`, as it is written on the
// command line.
std::string valeurReprise(const ParametresReprise& p, const std::string& nom) {
  std::string valeur;
  if (nom == "volume") valeur = p.volume;
  if (nom == "sel") valeur = p.sel;
  if (nom == "modul") valeur = std::to_string(p.modul);
  if (nom == "idserveurmax") valeur = text::formatNumber(p.idServeurMax);
  if (nom == "sansmoi") valeur = p.sansMoi ? "présent" : "absent";
  for (std::size_t i = 0; nom == "tbls" && i < p.tables.size(); ++i) {
    valeur += (i == 0 ? "" : ";") + p.tables[i];
  }
  return valeur;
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
    } else {
      const ParametresReprise courant = parametresReprise(run);
      std::string diff = parametreDifferent(depart->parametres, courant);
      if (diff == "tbls" && tablesCorrigees(*depart, courant.tables)) {
        PointReprise corrige = *depart;
        corrige.parametres.tables = courant.tables;
        diff = parametreDifferent(corrige.parametres, courant);
        if (diff.empty()) {
          avertit(bilan, "reprise : tbls corrigé après les tables déjà traitées, reprise acceptée");
          depart = std::move(corrige);
        }
      }
      if (!diff.empty()) {
        raiseError(errnum::kMessage,
                   "reprise : le paramètre " + diff + " diffère de celui du point de reprise " +
                       chemin + " ; relancez avec les mêmes paramètres (" + diff + " : " +
                       valeurReprise(depart->parametres, diff) +
                       ") et reprise, ou supprimez ce fichier pour tout refaire sans reprise "
                       "(rien n'est perdu que du temps)",
                   programName());
      }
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

// Every parameter the program reads; any other name ends the run.
constexpr std::string_view kParametresConnus[] = {
    "volume",       "tbls",    "ini",       "modul",   "utl",   "pwd",     "sel",
    "idserveurmax", "sansmoi", "silencieu", "reprise", "essai", "rapport", "lot"};
// Those that may stand alone, as a word without "=".
constexpr std::string_view kDrapeaux[] = {"sansmoi", "silencieu", "reprise", "essai", "lot"};

std::string listeParametresConnus() {
  std::string liste;
  for (const std::string_view nom : kParametresConnus) {
    liste += (liste.empty() ? "" : ", ") + std::string(nom);
  }
  return liste;
}

bool parmi(std::string_view nom, std::span<const std::string_view> liste) {
  return std::find(liste.begin(), liste.end(), nom) != liste.end();
}

// Edits (insertion, deletion, substitution, swap of two neighbours) from a to b.
std::size_t distanceEdition(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cout = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cout});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// The known name nearest to `nom`, when it is near enough to be a misspelling.
std::optional<std::string_view> nomProche(std::string_view nom) {
  std::optional<std::string_view> proche;
  std::size_t meilleure = std::min<std::size_t>(2, nom.size() / 2) + 1;
  for (const std::string_view connu : kParametresConnus) {
    const std::size_t d = distanceEdition(nom, connu);
    if (d < meilleure) {
      meilleure = d;
      proche = connu;
    }
  }
  return proche;
}

// A name that may be shown: letters, digits and "_", not a password's.
// Anything else may be a secret typed in the wrong form ("pwd:secret").
bool nomMontrable(std::string_view nom, bool chiffres) {
  const bool mot =
      !nom.empty() &&
      nom.find_first_not_of(chiffres ? "abcdefghijklmnopqrstuvwxyz_0123456789"
                                     : "abcdefghijklmnopqrstuvwxyz_") == std::string_view::npos;
  return mot && !nom.starts_with("pwd");
}

// The message of an unknown parameter: by its name when it may be shown,
// else by its position.
std::string inconnu(const std::string& montre, int position,
                    std::optional<std::string_view> proche) {
  return (montre.empty() ? "paramètre n° " + std::to_string(position) +
                               " inconnu (non montré : ce peut être un mot de passe)"
                         : montre + " : paramètre inconnu") +
         (proche ? " ; vouliez-vous dire " + std::string(*proche) + " ?" : "");
}

// Why each entry of the command line is not understood: a name the program
// does not know, or a word alone that is not a flag. An entry whose text
// might be a secret is named by its position only, never by its value.
std::vector<std::string> parametresNonCompris() {
  std::vector<std::string> refus;
  bool apresPwd = false;  // the word after a lone "pwd" is its value
  for (int i = 1; i <= paramsCmd.nb(); ++i) {
    int k = i;
    const std::string nom = paramsCmd.id(i);
    const std::string mot = nom.empty() ? text::lower(paramsCmd.Str(k)) : "";
    // "=x" has an empty name too: the list reads it as the word x.
    const bool positionnel = nom.empty();
    std::string texte;
    if (positionnel && parmi(mot, kDrapeaux)) {
      // A flag, as it is usually written.
    } else if (positionnel && parmi(mot, kParametresConnus)) {
      texte = mot;
      texte.append(" : valeur attendue (").append(mot).append("=...)");
    } else if (positionnel) {
      const auto proche = apresPwd ? std::nullopt : nomProche(mot);
      texte = inconnu(proche && nomMontrable(mot, false) ? mot : "", i, proche);
    } else if (!parmi(nom, kParametresConnus)) {
      texte = inconnu(nomMontrable(nom, true) ? nom : "", i, nomProche(nom));
    }
    if (!texte.empty()) refus.push_back(texte);
    apresPwd = positionnel && mot == "pwd";
  }
  return refus;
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

// Unless silent (silencieu bit 4, or -q), the closing summary of a
// successful run, then one line per table.
void annonceSucces(const Bilan& bilan, std::chrono::steady_clock::duration temps) {
  if (!progressionDiscrete() && (reglages().modeSilence & kSilenceFenetres) == 0) {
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
    if (paramsCmd.id(k).empty() || valeur.empty()) {
      parametreInvalide("rapport", valeur, "un chemin de fichier, ou - pour la sortie standard");
    }
    destination = valeur;
  }
  return destination;
}

// Raises when the report could not be written at the end of the run: its
// folder missing or not writable, or a folder in its place.
void verifieDossierRapport(const std::string& destination) {
  const std::size_t barre = destination.rfind('/');
  const std::string dossierRapport =
      barre == std::string::npos ? "." : (barre == 0 ? "/" : destination.substr(0, barre));
  std::string essai = files::join(dossierRapport, ".regenerator-rapport-XXXXXX");
  const int fd = ::mkstemp(essai.data());
  std::string cause;
  if (fd < 0) {
    cause = std::strerror(errno);
  } else {
    ::close(fd);
    ::unlink(essai.c_str());
    struct stat etat {};
    if (::stat(destination.c_str(), &etat) == 0 && S_ISDIR(etat.st_mode)) {
      cause = "un dossier porte ce nom";
    }
  }
  if (!cause.empty()) {
    parametreInvalide("rapport", destination, "le fichier ne pourrait pas être écrit : " + cause);
  }
}

// The command that resumes this run, given by the process entry.
std::string& commandeReprise() {
  static std::string commande;
  return commande;
}

// A run that stopped with its checkpoint kept: the command that goes on.
void annonceReprise(const std::string& chemin) {
  if (!commandeReprise().empty() && files::isFile(chemin)) {
    const std::string texte = "pour reprendre : " + commandeReprise();
    journal->add(texte);
    std::cerr << programName() << ": " << texte << "\n";
  }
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
  // Before anything else: a misspelt name would choose other rows, or write
  // where a trial was meant.
  const std::vector<std::string> nonCompris = parametresNonCompris();
  for (const std::string& texte : nonCompris) {
    journal->add(texte);
    std::cerr << programName() << ": " << texte << "\n";
  }
  if (!nonCompris.empty()) {
    std::cerr << programName() << ": paramètres connus : " << listeParametresConnus()
              << " (voir --help)\n";
    journal->add("ECHOUE");
    sortie = kSortieUsage;
  }
  const char* requis[] = {"volume", "tbls", "ini", "modul", "utl", "sel"};
  for (const char* nom : requis) {
    if (sortie == kSortieOk && paramsCmd.existe(nom) == 0) {
      journal->add(texteUsage());
      std::cerr << programName() << ": paramètre obligatoire absent : " << nom
                << " (voir --help)\n";
      sortie = kSortieUsage;
      break;
    }
  }

  if (sortie == kSortieOk) {
    Bilan bilan;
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
      parametres = litParametres();
      if (motDePasse) parametres.pwd = std::move(*motDePasse);
      // Found before any row is written: the report comes after them all.
      if (rapport && *rapport != "-") verifieDossierRapport(*rapport);
      // Without the product settings file in the current folder, the settings
      // would be written into a new one there: nothing is touched.
      if (!iniPresent) {
        raiseError(errnum::kParametrage,
                   "Aucun fichier ovan.ini dans le dossier courant " + files::currentFolder(),
                   programName());
      }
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
      // A trial's plan is its summary.
      if (!parametres.essai) annonceSucces(bilan, std::chrono::steady_clock::now() - debut);
    } catch (const ErreurUsage& e) {
      errCapte(e);
      sortie = kSortieUsage;
    } catch (const RunError& e) {
      errCapte(e);
      sortie = errCourante.numero == errnum::kAbandon ? kSortieAbandon : kSortieEchec;
    } catch (const std::exception& e) {
      errCapte(RunError(errnum::kMessage, programName(), e.what()));
      sortie = kSortieEchec;
    }
    if (sortie != kSortieOk) {
      // A provider may quote the login's password back (a path that holds it).
      if (!parametres.pwd.empty()) {
        errCourante.description =
            text::replaceWholeToken(errCourante.description, parametres.pwd, "****");
      }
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
      if (bilan.reprise) annonceReprise(bilan.reprise->chemin());
      journal->add("ECHOUE");
    } else {
      sortie = succes;
    }
  }
  return sortie;
}

// Out of sight of ps for the rest of the run: every argument that the
// parameter list may read as the password, whatever stands around the name
// (" pwd=S", "pwd =S", "pwd:S", "x pwd=S"), keeps only its words before the
// value; an argument that is "pwd" alone hides the next one, its value.
void cacheMotsDePasse(int argc, char** argv) {
  const auto separateur = [](char c) { return c == ' ' || c == '=' || c == ':' || c == '"'; };
  bool valeurSuivante = false;
  for (int i = 1; i < argc; ++i) {
    char* arg = argv[i];
    const std::size_t n = std::strlen(arg);
    const bool cacheTout = valeurSuivante;
    valeurSuivante = false;
    std::size_t debutValeur = cacheTout ? 0 : n;
    for (std::size_t p = 0; p + 3 <= n && debutValeur == n; ++p) {
      // After "=" or ":" it is a value ("utl=pwd"), not the name.
      const bool debutMot = p == 0 || arg[p - 1] == ' ' || arg[p - 1] == '"';
      const bool nomPwd = debutMot && text::equalsNoCase(std::string_view(arg + p, 3), "pwd") &&
                          (p + 3 == n || !std::isalnum(static_cast<unsigned char>(arg[p + 3])));
      if (nomPwd) {
        std::size_t q = p + 3;
        while (q < n && separateur(arg[q])) ++q;
        debutValeur = q;
        // "pwd=" alone is an empty password: the next argument is not it.
        valeurSuivante = q == n && std::string_view(arg + p + 3) != "=";
      }
    }
    std::fill(arg + debutValeur, arg + n, 'x');
  }
}

// A word as a POSIX shell reads it back.
std::string pourShell(const std::string& mot) {
  const bool nu = !mot.empty() && mot.find_first_not_of(
                                      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnop"
                                      "qrstuvwxyz0123456789_@%+=:,./-") == std::string::npos;
  return nu ? mot : "'" + text::replaceAll(mot, "'", "'\\''") + "'";
}

// The command line that resumes the run of `avant` (the arguments as given):
// the same with "reprise", an argument that held the password replaced by
// "pwd=-" (read again from standard input or the terminal).
std::string ligneDeReprise(const char* programme, const std::vector<std::string>& avant,
                           const std::vector<char*>& caches) {
  std::string commande = pourShell(programme);
  bool pwdDit = false;
  bool reprise = false;
  for (std::size_t i = 0; i < avant.size(); ++i) {
    std::string mot = avant[i];
    if (mot != caches[i + 1]) {
      if (pwdDit) continue;
      pwdDit = true;
      mot = "pwd=-";
    }
    reprise = reprise || text::equalsNoCase(text::trim(mot), "reprise");
    commande += " " + pourShell(mot);
  }
  if (progressionDiscrete()) commande += " -q";
  return reprise ? commande : commande + " reprise";
}

// The usage text of --help: the product's lines, then what a user of this
// system needs to run it.
std::string texteAide() {
  const std::string p = programName();
  return "Usage : " + p +
         " volume=V tbls=T1;T2 ini=fichier,Section modul=1 utl=U [pwd=P] sel=S"
         " [idserveurmax=N] [sansmoi] [silencieu[=N]] [reprise] [essai] [rapport=FICHIER]"
         " [lot[=N]] [-q]\n"
         "   ou : " +
         p +
         " --help | -h | --version | -V\n\n"
         "Paramètres (noms sans égard à la casse ; une valeur avec des blancs se met entre\n"
         "guillemets ; un nom inconnu ou une valeur illisible arrête le passage avant tout,\n"
         "statut 2) :\n"
         "  volume=NOM           le volume à ouvrir (obligatoire)\n"
         "  tbls=T1;T2           les tables à re-mouvementer, dans cet ordre (obligatoire)\n"
         "  ini=FICHIER,SECTION  fichier et section de réglages (obligatoire) ; les réglages\n"
         "                       du passage sont ceux de \"ovan.ini\" du dossier courant\n"
         "  modul=N              module : 1 OVAN-Contact, 2 OVAN-Agent, 4 OVAN-Catalogue\n"
         "                       (obligatoire)\n"
         "  utl=CODE             code utilisateur (obligatoire)\n"
         "  pwd=MOT              mot de passe ; pwd=- le demande sur le terminal, sans\n"
         "                       écho, ou le lit sur l'entrée standard hors terminal ;\n"
         "                       absent : la variable REGENERATOR_PWD, sinon un mot de\n"
         "                       passe vide\n"
         "  sel=NOM              la sélection enregistrée qui choisit les lignes\n"
         "                       (obligatoire)\n"
         "  idserveurmax=N       borne (exclue) des identifiants venus des autres serveurs\n"
         "  sansmoi              ne garde pas la plage propre du volume (voir ci-dessous)\n"
         "  silencieu[=N]        mode silencieux (seul : 7) ; le bit 4 ne pose aucune\n"
         "                       question et ne montre ni progression ni bilan\n"
         "  reprise              reprend le passage interrompu de mêmes paramètres : les\n"
         "                       tables finies sont sautées, la table en cours reprend après\n"
         "                       sa dernière ligne validée (Regenerator.<VOLUME>.reprise du\n"
         "                       dossier du programme) ; un passage arrêté donne la commande\n"
         "  essai                un plan : compte les lignes choisies par table, dit si la\n"
         "                       table est mouvementable et montre le SQL ; rien n'est écrit\n"
         "  rapport=FICHIER      écrit un rapport JSON du passage (rapport=- : sur la sortie\n"
         "                       standard), même en échec ; un dossier où il ne pourrait\n"
         "                       pas être écrit arrête le passage avant toute ligne\n"
         "  lot[=N]              écrit les mouvements par lots de N lignes (seul : 1000, de 1\n"
         "                       à 100000) : une écriture du fichier des mouvements puis une\n"
         "                       transaction par lot ; sans lot, chaque mouvement est validé\n"
         "                       seul\n"
         "  -q                   hors terminal, ni ligne de progression ni bilan (les erreurs\n"
         "                       et avertissements restent)\n"
         "\n"
         "Lignes retenues, en plus de la sélection (la plage propre du volume est celle de\n"
         "Idt.Prm, de son minimum - 1 à son maximum) :\n"
         "  ni idserveurmax ni sansmoi   les identifiants de la plage propre du volume\n"
         "  sansmoi seul                 toutes les lignes de la sélection\n"
         "  idserveurmax=N seul          les identifiants inférieurs à N et ceux de la\n"
         "                               plage propre du volume\n"
         "  idserveurmax=N et sansmoi    les identifiants inférieurs à N seulement\n"
         "\n"
         "Sur un terminal, une ligne d'état montre la table en cours, le nombre de lignes,\n"
         "le débit et l'attente d'un verrou ; hors terminal (cron, systemd), une ligne de\n"
         "progression au plus toutes les 10 secondes, puis le bilan par table.\n"
         "\n"
         "Environnement :\n"
         "  REGENERATOR_HOME     dossier du programme (journal, OvTblMvt.Des, points de\n"
         "                       reprise) ; par défaut, pour un programme installé dans un\n"
         "                       dossier bin, $XDG_STATE_HOME/regenerator (sinon\n"
         "                       ~/.local/state/regenerator), et sinon le dossier de\n"
         "                       l'exécutable\n"
         "  REGENERATOR_PWD      mot de passe quand pwd est absent\n"
         "  XDG_STATE_HOME       voir REGENERATOR_HOME\n"
         "\n"
         "Journal : Regenerator.jrn du dossier du programme, complété à chaque passage\n"
         "(texte Windows-1252 : iconv -f WINDOWS-1252 Regenerator.jrn).\n"
         "Point de reprise : Regenerator.<VOLUME>.reprise du dossier du programme, tenu\n"
         "pendant le passage, supprimé quand il finit par TERMINE OK.\n"
         "\n"
         "Statut de sortie :\n"
         "  0    TERMINE OK : toutes les lignes choisies ont leurs mouvements\n"
         "  1    échec : le journal finit par ECHOUE (ou journal, ovan.ini inutilisables)\n"
         "  2    usage : paramètre obligatoire absent, nom inconnu, valeur illisible\n"
         "  3    TERMINE OK, mais des valeurs sont écrites changées dans le fichier des\n"
         "       mouvements (lignes \"Valeur changée\" du journal, comptes par table sur la\n"
         "       sortie d'erreur), ou des tables n'y ont rien eu faute d'OvTblMvt.Des\n"
         "  130  abandon (Ctrl-C ou SIGTERM) : les mouvements déjà écrits restent\n"
         "\n"
         "Exemple, une seule ligne de commande (le mot de passe demandé sur le terminal) :\n"
         "  " +
         p +
         " volume=VOLUME1 'tbls=CTC;ART' ini=ovan.ini,OVAN-CONTACT modul=1\n"
         "  utl=ADMIN pwd=- sel=PARIS idserveurmax=2000000\n";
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
  if (argc < 2) {
    // Called bare, as one tries a command: nothing is journaled.
    std::cerr << text::replaceAll(texteUsage(), "\r\n", "\n") << "\n(voir " << programName()
              << " --help)\n";
    return kSortieUsage;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << texteAide();
      return kSortieOk;
    }
  }
  // The options are taken out of the arguments that the run decodes.
  std::vector<char*> arguments{argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--version" || arg == "-V") {
      versionInit();
      std::cout << programName() << " " << versionLibelle() << "\n";
      return kSortieOk;
    }
    if (arg == "-q" || arg == "--quiet") {
      progressionDiscrete(true);
    } else if (arg.starts_with("-") && arg != "-") {
      std::cerr << programName() << ": option inconnue : " << arg << " (voir --help)\n";
      return kSortieUsage;
    } else {
      arguments.push_back(argv[i]);
    }
  }
  const int nbArguments = static_cast<int>(arguments.size());
  const std::string ligne = ligneDeCommande(nbArguments, arguments.data());
  const std::vector<std::string> avant(arguments.begin() + 1, arguments.end());
  cacheMotsDePasse(nbArguments, arguments.data());
  commandeReprise() = ligneDeReprise(argv[0], avant, arguments);

  cparams lue;
  lue.decode(text::trim(ligne));
  const int k = lue.existe("pwd");
  std::optional<std::string> motDePasse;
  if (k > 0 && lue.id(k) == "pwd") {
    int i = k;
    if (lue.Str(i) == "-") {
      motDePasse = terminal::readSecret("Mot de passe : ");
      if (!motDePasse) {
        std::cerr << programName()
                  << ": pwd=- : aucun mot de passe sur l'entrée standard (voir --help)\n";
        return kSortieUsage;
      }
    }
  } else if (const char* env = std::getenv("REGENERATOR_PWD"); k == 0 && env != nullptr) {
    motDePasse = env;
  }
  return Main(ligne, std::move(motDePasse));
}

}  // namespace regen
