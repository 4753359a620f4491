/*
 * Keeps the module's error records and turns the current error into text for the terminal and the
 * journal. errCapte and errCapteLoc fill errCourante and errRT from a RunError, splitting the
 * localisation off the description. errPropage then raises the error again, shows it through
 * afficheErreur, or drops it, according to its action word. afficheErreur writes the journal entry
 * first through journalErreur and then asks on the terminal through msgBox, both building their
 * text with texteErreur. The "once" and kEfface bits act on the last shown and journaled numbers
 * kept in the module state. A single stack, shared by the empile/depile pairs, holds saved errors,
 * so pushes and pops of both kinds must pair in last-in, first-out order.
 */
#include "support/erreurs.h"

#include <array>
#include <cstdio>
#include <vector>

#include "platform/terminal.h"
#include "platform/texte.h"
#include "support/chaines.h"
#include "support/fic_seq.h"
#include "support/program.h"
#include "support/reglages.h"

namespace regen {

// The current error, filled by errCapte and read or cleared by errPropage, afficheErreur and
// journalErreur.
ErrRec errCourante;
ErrRec errBase;
ErrRec errRT;

namespace {

// State behind etat(): the saved-error stack and the numbers last shown and journaled that the
// "once" bit compares with; 0 means nothing recorded.
struct EtatErreurs {
  std::vector<ErrRec> pileErr;
  std::int32_t dernierAffiche = 0;
  std::int32_t dernierJournal = 0;
};

EtatErreurs& etat() {
  static EtatErreurs state;
  return state;
}

// Separator inside a RunError description between the text and its localisation: errPropage joins
// the two with it, and errCapteLoc splits them again at its first occurrence.
constexpr std::string_view kMarqueLocalisation = "\r\n Localisation : ";
constexpr int kDejaSignale = 16;  // answer of a call that the "once" bit silenced
constexpr std::int32_t kMasqueIcone = 0xF0;
constexpr std::int32_t kMasqueGroupe = 0x7;
constexpr std::int32_t kMasqueBoutonDefaut = 0x300;

std::int32_t icone(std::int32_t style) { return style & kMasqueIcone; }
std::int32_t groupe(std::int32_t style) { return style & kMasqueGroupe; }
std::int32_t boutonDefaut(std::int32_t style) { return style & kMasqueBoutonDefaut; }
bool aBit(std::int32_t mot, std::int32_t bits) { return (mot & bits) != 0; }

// True when any of `bits` is set in the settings' silence mode; bit 4 keeps msgBox and
// afficheErreur off the terminal, and errPropage raises under any of 1, 2 or 4 with
// kLeveSiSilence.
bool silencieux(std::int32_t bits) { return aBit(reglages().modeSilence, bits); }

// Upper-case hex of the number read as unsigned, so -1 gives FFFFFFFF; 16 chars hold all 8 digits
// and the terminator.
std::string hexa(std::int32_t numero) {
  std::array<char, 16> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "%X", static_cast<std::uint32_t>(numero));
  return buffer.data();
}

// Journal word for an answer from 0 to 7; at() throws std::out_of_range beyond that, so
// journalErreur calls it only for 1 to 7.
std::string_view motReponse(int reponse) {
  constexpr std::array<std::string_view, 8> kMots{"",          "OK",     "Annule", "Abandonne",
                                                  "Ré-essaye", "Ignore", "Yes",    "Non"};
  return kMots.at(static_cast<std::size_t>(reponse));
}

// Buttons for the style's group; groups 6 and 7 match no case and give an empty span.
std::span<const terminal::Button> boutons(std::int32_t style) {
  static constexpr std::array<terminal::Button, 1> kOk{{{"OK", reponse::kOk}}};
  static constexpr std::array<terminal::Button, 2> kOkAnnule{
      {{"OK", reponse::kOk}, {"Annuler", reponse::kAnnule}}};
  static constexpr std::array<terminal::Button, 3> kAbandon{{{"Abandonner", reponse::kAbandon},
                                                             {"Réessayer", reponse::kReessayer},
                                                             {"Ignorer", reponse::kIgnorer}}};
  static constexpr std::array<terminal::Button, 3> kOuiNonAnnule{
      {{"Oui", reponse::kOui}, {"Non", reponse::kNon}, {"Annuler", reponse::kAnnule}}};
  static constexpr std::array<terminal::Button, 2> kOuiNon{
      {{"Oui", reponse::kOui}, {"Non", reponse::kNon}}};
  static constexpr std::array<terminal::Button, 2> kReessayerAnnule{
      {{"Réessayer", reponse::kReessayer}, {"Annuler", reponse::kAnnule}}};
  std::span<const terminal::Button> result;
  switch (groupe(style)) {
    case style::kOk:
      result = kOk;
      break;
    case style::kOkAnnule:
      result = kOkAnnule;
      break;
    case style::kAbandonReessayerIgnorer:
      result = kAbandon;
      break;
    case style::kOuiNonAnnule:
      result = kOuiNonAnnule;
      break;
    case style::kOuiNon:
      result = kOuiNon;
      break;
    case style::kReessayerAnnule:
      result = kReessayerAnnule;
      break;
    default:
      break;
  }
  return result;
}

// The style's "once" bit against the last number shown or journaled: true
// when the call must do nothing more; otherwise the bit is removed.
bool dejaSignale(std::int32_t& style, std::int32_t dernier) {
  bool deja = false;
  if (aBit(style, style::kUneFois)) {
    // Number 0 never counts as already reported, even when the last recorded number is also 0.
    deja = errCourante.numero == dernier && errCourante.numero != 0;
    // The bit is dropped whether or not it matched, so a later call with this style, such as
    // journalErreur from afficheErreur, does not test it again.
    style &= ~style::kUneFois;
  }
  return deja;
}

}  // namespace

// The description may still hold the localisation text, since errCapteLoc copies the whole
// description into errRT.
RunError runTimeError() { return RunError(errRT.numero, errRT.source, errRT.description); }

void errCapteLoc(ErrRec& rec, const RunError& e, std::string_view place) {
  // errRT gets the whole description, localisation text included, and an empty localisation; only
  // `rec` is split.
  errRT = ErrRec{e.numero(), e.source(), e.description(), ""};
  rec.numero = e.numero();
  rec.source = e.source();
  const std::string& description = e.description();
  const std::size_t pos = description.find(kMarqueLocalisation);
  if (pos == std::string::npos) {
    rec.description = description;
    rec.localisation.clear();
  } else {
    rec.description = description.substr(0, pos);
    rec.localisation = description.substr(pos + kMarqueLocalisation.size());
  }
  // The place is appended after "::" unless the localisation is empty or already ends with it:
  // "Module1" plus place "Proc" gives "Module1::Proc".
  if (!place.empty()) {
    if (!rec.localisation.empty() && !rec.localisation.ends_with("::")) {
      rec.localisation += "::";
    }
    rec.localisation += place;
  }
}

void errCapte(const RunError& e) { errCapteLoc(errCourante, e, ""); }

void errVide(ErrRec& rec) { rec = ErrRec{}; }

// Clears errCourante fully but only errRT's number; errRT keeps its source and description.
void errEfface() {
  errVide(errCourante);
  errRT.numero = 0;
}

// Without kReponseBoutonDefaut the answer is the group's last button (Annuler, Ignorer or Non);
// with it, the default-button bits choose, e.g. kOuiNonAnnule with kDefaut2 gives kNon and with no
// default bits kOui. Groups 6 and 7 give kIgnorer.
int reponseParDefaut(std::int32_t style) {
  const bool boutonParDefaut = aBit(style, style::kReponseBoutonDefaut);
  const std::int32_t defaut = boutonDefaut(style);
  int r = reponse::kIgnorer;
  switch (groupe(style)) {
    case style::kOk:
      r = reponse::kOk;
      break;
    case style::kOkAnnule:
      r = !boutonParDefaut || defaut == style::kDefaut2 ? reponse::kAnnule : reponse::kOk;
      break;
    case style::kAbandonReessayerIgnorer:
      r = !boutonParDefaut || defaut == style::kDefaut3 ? reponse::kIgnorer : reponse::kAbandon;
      break;
    case style::kOuiNonAnnule:
      if (!boutonParDefaut || defaut == style::kDefaut3) {
        r = reponse::kAnnule;
      } else {
        r = defaut == style::kDefaut2 ? reponse::kNon : reponse::kOui;
      }
      break;
    case style::kOuiNon:
      r = !boutonParDefaut || defaut == style::kDefaut2 ? reponse::kNon : reponse::kOui;
      break;
    case style::kReessayerAnnule:
      r = !boutonParDefaut || defaut == style::kDefaut2 ? reponse::kAnnule : reponse::kReessayer;
      break;
    default:
      break;
  }
  return r;
}

// Flag 1 joins parts with CR LF instead of " ; ", flag 2 puts the program name and source before
// the number under an information icon, and flag 4 prefixes "Information : " in the information
// form. That form (kSansEntete, or an information icon with a number from 61441 to 65534) leaves
// out the number and turns an exclamation icon into information in the caller's `style`.
std::string texteErreur(const ErrRec& rec, std::int32_t& style, std::int32_t flags,
                        std::string_view avant, std::string_view apres) {
  const std::string s = aBit(flags, 1) ? "\r\n" : " ; ";
  std::string t = avant.empty() ? "" : std::string(avant) + s;
  const bool formeInformation =
      rec.numero == errnum::kSansEntete ||
      (icone(style) == style::kInformation && rec.numero >= 61441 && rec.numero <= 65534);
  if (formeInformation) {
    if (icone(style) == style::kExclamation) {
      style = (style & ~kMasqueIcone) | style::kInformation;
    }
    if (aBit(flags, 4) && icone(style) == style::kInformation) {
      t = t.empty() ? "Information : " : "Information : \r\n" + t;
    }
  } else {
    if (icone(style) == style::kCritique) {
      t += resTexte(chaine::kErreurCritique);
    } else if (icone(style) != style::kInformation) {
      t += resTexte(chaine::kErreur);
    }
    if (aBit(flags, 2) && icone(style) == style::kInformation) {
      t += programName();
      if (!rec.source.empty()) {
        t += " (" + rec.source + ")";
      }
      t += s;
    } else {
      t += " ";
    }
    // E.g. number 91 gives "(5Bh / 91) " before the description.
    t += "(" + hexa(rec.numero) + "h / " + std::to_string(rec.numero) + ") ";
  }
  t += rec.description;
  if (!rec.localisation.empty()) {
    t += s + rec.localisation;
  }
  if (!apres.empty()) {
    t += s + std::string(apres);
  }
  if (groupe(style) == style::kOkAnnule) {
    t += s + "Annuler pour ignorer l'erreur";
  }
  return t;
}

// Fixed titles from the string table for the rights and input errors; any other number gets the
// program name, with the source in parentheses when there is one.
std::string titreErreur(std::int32_t numero, std::string_view source) {
  std::string titre;
  switch (numero) {
    case errnum::kDroits:
      titre = resTexte(chaine::kDroitsInsuffisants);
      break;
    case errnum::kSansEntete:
      titre = resTexte(chaine::kSaisieIncorrecte);
      break;
    case errnum::kSaisieInterdite:
      titre = resTexte(chaine::kSaisieInterdite);
      break;
    case errnum::kSaisieIncomplete:
      titre = resTexte(chaine::kSaisieIncomplete);
      break;
    default:
      titre = programName();
      if (!source.empty()) {
        titre += " (" + std::string(source) + ")";
      }
      break;
  }
  return titre;
}

// Returns the style's default answer, or kDejaSignale when the once bit matches the last journaled
// number. With no journal nothing is written, but the number is still recorded as journaled.
int journalErreur(std::int32_t style, std::string_view avant, std::string_view apres) {
  EtatErreurs& e = etat();
  int r = reponseParDefaut(style);
  if (dejaSignale(style, e.dernierJournal)) {
    r = kDejaSignale;
  } else {
    const std::string t = texteErreur(errCourante, style, 7, avant, apres);
    // The rule reaches one past the first line of a text of several lines.
    const std::size_t finLigne = t.find("\r\n");
    // E.g. a first line of 20 characters followed by more lines gives a rule of 21 tildes; a
    // single line of 20 gives 20.
    const std::size_t n = text::length(std::string_view(t).substr(0, finLigne)) +
                          (finLigne == std::string::npos ? 0 : 1);
    if (journal) {
      journal->add("");
      journal->commenceP("");
      journal->add(text::repeat("~", n));
      journal->add(t);
      // The default answer is written only when it names a button, 1 to 7.
      if (r >= reponse::kOk && r <= reponse::kNon) {
        journal->add("Réponse par défaut [" + std::string(motReponse(r)) + "]");
      }
      journal->add(text::repeat("~", 38));
      journal->termineP("");
    }
    e.dernierJournal = errCourante.numero;
  }
  // kEfface clears the error after the entry, also after a silenced repeat, and forgets the
  // journaled number so that the next error is written.
  if (aBit(style, style::kEfface)) {
    e.dernierJournal = 0;
    errEfface();
  }
  return r;
}

// Returns kDejaSignale for a repeat under the once bit; the style's default answer when there is
// no error or the box is silenced; otherwise the button chosen on the terminal.
int afficheErreur(std::int32_t style, std::string_view avant, std::string_view apres,
                  std::string_view titre) {
  EtatErreurs& e = etat();
  int r = reponseParDefaut(style);
  if (dejaSignale(style, e.dernierAffiche)) {
    r = kDejaSignale;
  } else if (errCourante.numero != 0) {
    // The journal entry may clear errCourante (bit 40000000) before the box.
    const ErrRec err = errCourante;
    const std::string t = texteErreur(err, style, 1, avant, apres);
    if (journal) {
      // The once bit is already gone from `style`, so the entry is written even if the same number
      // was journaled before; journalErreur's kEfface handling may clear errCourante here.
      r = journalErreur(style, avant, apres);
    }
    if (!silencieux(4)) {
      r = msgBox(t, style,
                 titre.empty() ? titreErreur(err.numero, err.source) : std::string(titre));
      // Information messages reset the last shown number, so a following message is not taken as a
      // repeat of one.
      e.dernierAffiche = err.numero == errnum::kInformation ? 0 : err.numero;
    }
    // A shown information message is consumed, unless the journal already cleared or replaced
    // errCourante.
    if (err.numero == errnum::kInformation && errCourante.numero == errnum::kInformation) {
      errCourante.numero = 0;
    }
  }
  if (aBit(style, style::kEfface)) {
    e.dernierAffiche = 0;
    errEfface();
  }
  return r;
}

// kInformation is at most shown, then dropped and never raised. Otherwise kLeve, or kLeveSiSilence
// while silence bit 1, 2 or 4 is set, raises and wins over kAffiche. kAffiche alone shows the
// error once with an exclamation icon and OK, or OK/Cancel with action::kOkAnnule, returns the
// answer and leaves errCourante set. Returns 0 when nothing is shown.
int errPropage(std::int32_t actionWord) {
  int r = 0;
  bool leve = false;
  if (errCourante.numero == errnum::kInformation) {
    if (aBit(actionWord, action::kAffiche)) {
      afficheErreur(style::kInformation);
    }
    errVide(errCourante);
  } else if ((aBit(actionWord, action::kLeveSiSilence) && silencieux(1 | 2 | 4)) ||
             aBit(actionWord, action::kLeve)) {
    leve = true;
  } else if (aBit(actionWord, action::kAffiche)) {
    const std::int32_t styleAffiche =
        style::kUneFois | style::kExclamation |
        (aBit(actionWord, action::kOkAnnule) ? style::kOkAnnule : style::kOk);
    r = afficheErreur(styleAffiche);
  }
  if (leve) {
    if (errCourante.numero == 0) {
      // Raising "no error" would let the caller take a failure for a success.
      raiseError(errnum::kArgument, "Appel de procédure ou argument incorrect", errCourante.source);
    }
    std::string description = errCourante.description;
    if (!errCourante.localisation.empty()) {
      // The localisation goes back behind the marker so that errCapteLoc splits the same record
      // out of the raised error.
      description += std::string(kMarqueLocalisation) + errCourante.localisation;
    }
    raiseError(errCourante.numero, std::move(description), errCourante.source);
  }
  return r;
}

// Saves errRT without a localisation and clears it; always returns true.
bool empileErr() {
  etat().pileErr.push_back(ErrRec{errRT.numero, errRT.source, errRT.description, ""});
  errRT = ErrRec{};
  return true;
}

// Restores errRT from the top entry, or clears errRT and returns false on an empty stack.
bool depileErr() {
  std::vector<ErrRec>& pile = etat().pileErr;
  const bool ok = !pile.empty();
  if (ok) {
    errRT = ErrRec{pile.back().numero, pile.back().source, pile.back().description, ""};
    pile.pop_back();
  } else {
    errRT = ErrRec{};
  }
  return ok;
}

// Pushes only a record that holds an error; the caller's number is then set to 0 while its texts
// stay.
bool empileRec(ErrRec& rec) {
  const bool ok = rec.numero != 0;
  if (ok) {
    etat().pileErr.push_back(rec);
    rec.numero = 0;
  }
  return ok;
}

// Pops the whole record, localisation included, or empties `rec` and returns false; an entry
// pushed by empileErr comes back with no localisation.
bool depileRec(ErrRec& rec) {
  std::vector<ErrRec>& pile = etat().pileErr;
  const bool ok = !pile.empty();
  if (ok) {
    rec = pile.back();
    pile.pop_back();
  } else {
    errVide(rec);
  }
  return ok;
}

std::string resTexte(int id, std::initializer_list<std::string_view> params) {
  const std::optional<std::string_view> modele = chaineProgramme(id);
  if (!modele) {
    raiseError(errnum::kRessourceIntrouvable, "Ressource " + std::to_string(id) + " introuvable");
  }
  return remplaceParametres(*modele, params);
}

// Under silence bit 4 nothing is asked and the style's default answer is returned; otherwise that
// answer is passed to the terminal as the default.
int msgBox(std::string_view texte, std::int32_t style, std::string_view titre) {
  int r = reponseParDefaut(style);
  if (!silencieux(4)) {
    const std::string titreBoite = titre.empty() ? programName() : std::string(titre);
    r = terminal::ask(texte, titreBoite, boutons(style), r);
  }
  return r;
}

std::int32_t dernierAffiche() { return etat().dernierAffiche; }
std::int32_t dernierJournal() { return etat().dernierJournal; }

void errReinitialise() {
  EtatErreurs& e = etat();
  e.pileErr.clear();
  e.dernierAffiche = 0;
  e.dernierJournal = 0;
  errVide(errCourante);
  errVide(errBase);
  errVide(errRT);
}

}  // namespace regen
