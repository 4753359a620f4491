/*
 * Loads a module's saved selection from its file into a SelDef the caller owns, lists the module's
 * selection files, and builds the questions of the asked conditions. chargeSelection checks the
 * name and looks the file up, ignoring case, in the folder that dossierSelections gets from the
 * installed source. chargeFichier then reads the header and body through selection_fichier, checks
 * the parentheses and calls normaliseSelection. The folder source is one static that every call
 * shares, so fixeRepSelModule must install it before any load or listing.
 */
#include "sel/selection.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>
#include <utility>

#include "db/operateurs.h"
#include "platform/fichiers.h"
#include "platform/texte.h"
#include "sel/dictionnaire.h"
#include "sel/requeteur.h"
#include "sel/selection_fichier.h"
#include "support/erreurs.h"
#include "support/run_error.h"

namespace regen {

namespace {

// Operator codes with two bounds: each asked row using one of them gets two questions.
constexpr std::int32_t kOperateurEntre = 6;
constexpr std::int32_t kOperateurNonEntre = 7;
// Location stored with an error caught by chargeSelection.
constexpr std::string_view kPlace = "chargeSelection";

// A function-local static exists on first use, whatever the order of static initialisation. It
// starts empty, which dossierSelections reports as a module that is not loaded.
SourceRepSel& sourceRepSel() {
  static SourceRepSel source;
  return source;
}

// A selection is named by a file of the folder, never by a path.
void verifieNom(const std::string& nom) {
  // Rejects ".", "..", any slash or backslash and any byte below 0x20, so that the name joined to
  // the folder cannot leave it.
  bool valide = nom != "." && nom != "..";
  for (const char c : nom) {
    valide = valide && c != '/' && c != '\\' && static_cast<unsigned char>(c) >= 0x20;
  }
  if (!valide) raiseError(errnum::kMessage, "Nom de sélection incorrect : " + nom);
}

// Steps run in order: header, version in 0..kVersionSelMax, body, parentheses, questions. Any
// failure raises with sel partly filled, and chargeSelection empties it.
void chargeFichier(const std::string& chemin, SelDef& sel, std::int32_t options) {
  std::ifstream fichier(chemin, std::ios::binary);
  if (!fichier) {
    raiseError(errnum::kMessage, "Impossible de lire le fichier de sélection " + chemin);
  }
  std::int32_t version = 0;
  if (!lisEnteteSel(fichier, sel, version)) {
    raiseError(errnum::kMessage, "L'entête du fichier de sélection " + chemin + " est incorrecte");
  }
  if (version < 0 || version > kVersionSelMax) {
    raiseError(errnum::kVersionFichier,
               resTexte(205, {chemin, std::to_string(version), std::to_string(kVersionSelMax)}));
  }
  const bool questions = lisCorpsSel(fichier, version, chemin, options, sel);
  // Parentheses that the query builder cannot read fail here, where the
  // message can name the file.
  try {
    verifieLiaisons(sel.conditions);
  } catch (const RunError& e) {
    raiseError(e.numero(), "Pb sur le modèle de sélection " + chemin + " : " + e.description());
  }
  // Questions are derived only when the file had a questions part or some row has nonzero flags;
  // otherwise there is nothing to ask.
  bool demandees = false;
  for (const SelCond& c : sel.conditions) demandees = demandees || c.flags != 0;
  if (questions || demandees) normaliseSelection(sel);
}

// Position (from 1) of the value in the value table, added at the end when absent.
std::int16_t positionValeur(SelDef& sel, const std::string& valeur) {
  std::size_t i = 0;
  while (i < sel.valeurs.size() && sel.valeurs[i] != valeur) ++i;
  if (i == sel.valeurs.size()) {
    // Positions are int16 counting from 1, so once 32767 values are present the next one, at
    // 32768, would not fit and raises.
    if (i >= static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max())) {
      raiseError(errnum::kIndice, "Trop de valeurs dans la sélection");
    }
    sel.valeurs.push_back(valeur);
  }
  return static_cast<std::int16_t>(i + 1);
}

}  // namespace

// Assigning a fresh SelDef resets every member to its initialiser.
void SelDef::vide() { *this = SelDef(); }

void fixeRepSelModule(SourceRepSel source) { sourceRepSel() = std::move(source); }

std::string dossierSelections(std::int32_t module) {
  const SourceRepSel& source = sourceRepSel();
  // An empty source and an empty answer both mean that the module has no folder.
  std::string dossier = source ? source(module) : std::string();
  if (dossier.empty()) {
    raiseError(errnum::kGeneral, "Module " + std::to_string(module) + " n'est pas chargé");
  }
  return dossier;
}

bool chargeSelection(std::int32_t module, std::string_view nom, SelDef& sel, std::int32_t options) {
  // Emptied first, so that a blank name or a missing file returns true with a clean record.
  sel.vide();
  const std::string n = text::trim(nom);
  bool ok = true;
  // The selection being edited in memory belongs to the interactive editor,
  // which this program does not have: it is empty.
  if (!n.empty() && n != kSelectionEnEdition) {
    try {
      verifieNom(n);
      const std::string chemin =
          files::findNoCase(files::join(dossierSelections(module), n + std::string(kExtensionSel)));
      if (files::isFile(chemin)) {
        chargeFichier(chemin, sel, options);
      } else if ((options & optsel::kFichierRequis) != 0) {
        raiseError(errnum::kFichierAbsent, "Sélection " + n + " introuvable !");
      }
    } catch (const RunError& e) {
      // The partly filled record is emptied so that the caller never sees half a selection; the
      // error stays in errCourante with kPlace.
      sel.vide();
      errCapteLoc(errCourante, e, kPlace);
      ok = false;
    }
  }
  // Only the raise and show bits reach errPropage; the other bits are load options.
  if (!ok) errPropage(options & (action::kLeve | action::kAffiche));
  return ok;
}

std::shared_ptr<cSousMenus> listeSelections(std::int32_t module,
                                            std::shared_ptr<cSousMenus> liste) {
  if (!liste) liste = std::make_shared<cSousMenus>();
  const std::string dossier = dossierSelections(module);
  std::error_code ec;
  // The error_code overloads do not throw: a folder that cannot be opened or walked ends the list
  // with the items found so far.
  for (std::filesystem::directory_iterator it(dossier, ec), fin; !ec && it != fin;
       it.increment(ec)) {
    const std::string nom = it->path().filename().string();
    const std::size_t point = nom.rfind('.');
    // The extension compares without case, so "Clients.SEL" gives the code "CLIENTS". Only the
    // header is read, so a file whose body is bad is still listed.
    if (point != std::string::npos &&
        text::equalsNoCase(std::string_view(nom).substr(point), kExtensionSel) &&
        files::isFile(it->path().string())) {
      std::ifstream fichier(it->path(), std::ios::binary);
      SelDef entete;
      std::int32_t version = 0;
      if (fichier && lisEnteteSel(fichier, entete, version)) {
        const std::shared_ptr<cSousMenu> item = liste->add();
        item->code = text::upper(nom.substr(0, point));
        item->lib = entete.libelle;
        item->data = module;
      }
    }
  }
  return liste;
}

void normaliseSelection(SelDef& sel) {
  sel.flagsCumul = 0;
  for (const SelCond& c : sel.conditions) sel.flagsCumul |= c.flags;

  // position counts questions across all rows, reusing the existing ones in order and appending
  // new ones. Example: asked rows 2 (operator 6) and 5 give questions 1 and 2 for row 2 and
  // question 3 for row 5.
  std::size_t position = 0;
  for (std::size_t i = 0; i < sel.conditions.size(); ++i) {
    const SelCond& c = sel.conditions[i];
    if (c.estDemandee() && c.champ != 0) {
      const bool bornes = c.operateur == kOperateurEntre || c.operateur == kOperateurNonEntre;
      const auto noCond = static_cast<std::int16_t>(i + 1);
      for (int k = 0; k < (bornes ? 2 : 1); ++k) {
        ++position;
        const bool nouvelle = position > sel.questions.size();
        if (nouvelle) {
          if (sel.questions.size() >=
              static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max())) {
            raiseError(errnum::kIndice, "Trop de questions dans la sélection");
          }
          sel.questions.emplace_back();
        }
        SelQst& q = sel.questions[position - 1];
        // A question is reworked when it is new or fed another row; only then does it gain
        // kModifie and, for a multi-value operator, kListe. A question that stays on its row keeps
        // its kListe unless the operator no longer takes a list.
        const bool reprise = nouvelle || q.noCond != noCond;
        // The question keeps its own bits outside kMasqueQuestion and takes the condition's bits
        // inside it.
        q.flags = (q.flags & ~flagscond::kMasqueQuestion) | (c.flags & flagscond::kMasqueQuestion) |
                  flagscond::kDemande | (reprise ? flagscond::kModifie : 0);
        if (!operateurMultiple(c.operateur)) {
          q.flags &= ~flagscond::kListe;
        } else if (reprise) {
          q.flags |= flagscond::kListe;
        }
        // A computed field has no alias: its question names it by its column number.
        q.alias = aliasChamp(c.champ);
        // champ is never 0 here: a dictionary field gives its lower-case name and noCol 0, and
        // computed field -3 gives no name and noCol 3.
        q.champ = c.champ > 0 ? text::lower(nomChamp(c.champ)) : std::string();
        q.noCol = c.champ > 0 ? 0 : static_cast<std::int16_t>(-c.champ);
        q.noCond = noCond;
        // The label is set only on a new question, so a label read from the file's questions part
        // is kept.
        if (nouvelle) q.libelle = libelleChamp(c.champ);
        q.prompt = q.libelle + " " + libelleOperateur(c.operateur);
        // Both questions of a two-bound row point at the position of valeur1.
        q.noValeur = positionValeur(sel, c.valeur1);
      }
    }
  }
}

void copieConditions(const std::vector<SelCond>& source, int nb, std::vector<SelCond>& cible) {
  // nb equal to source.size() copies every row; nb 0 empties cible.
  if (nb < 0 || static_cast<std::size_t>(nb) > source.size()) {
    raiseError(errnum::kIndice, "L'indice n'appartient pas à la sélection (" + std::to_string(nb) +
                                    " conditions sur " + std::to_string(source.size()) + ")");
  }
  // The copy is built before cible is assigned, so cible may be the same vector as source.
  std::vector<SelCond> copie(source.begin(), source.begin() + nb);
  cible = std::move(copie);
}

}  // namespace regen
