/*
 * Turns a formula's text into a checked list of elements in two passes. fmlDecoupe cuts the text
 * into quoted texts, operators, words and numbers, while the Decoupeur decides whether each "-" is
 * an operator or a sign. Structure then walks the elements from position 1, alternating between
 * expecting a value and expecting an operator, and recurses into groups and call parameters. It
 * stamps each call with its function entry, parameter count and closing position, and outside
 * calculation it pre-translates the parameters to SQL. Each failure is recorded in errFml through
 * echec. fmlAnalyse clears that record first, catches any RunError from either pass, and reports a
 * failure by raising it, by a message box or silently, according to its options.
 */
#include <cctype>
#include <string>
#include <vector>

#include "fml/fml.h"
#include "fml/interne.h"
#include "platform/texte.h"
#include "support/run_error.h"

namespace regen {

namespace {

constexpr std::string_view kCrLf = "\r\n";

// Records the analysis error in errFml and returns false, so a check can write ok = echec(...) and
// end its loop; a later echec replaces the earlier record.
bool echec(std::string description) {
  errFml() = ErrRec{errfml::kAnalyse, "Fml", std::move(description), ""};
  return false;
}

bool estOperateurBinaire(const cFmlElt& e) {
  static constexpr std::string_view kBinaires[] = {"*", "/",  "+", "-", "&",  "|",
                                                   "=", "<>", "<", ">", "<=", ">="};
  bool binaire = false;
  for (const std::string_view op : kBinaires) binaire = binaire || estOperateur(e, op);
  return binaire;
}

bool estArithmetique(std::string_view op) {
  return op == "*" || op == "/" || op == "+" || op == "-";
}

// A number written without quotes; a quoted literal never counts.
bool estNombreLitteral(const cFmlElt& e) {
  return e.type() == TypeElt::kLitteral && !e.bAvecGuillemet() && e.vVal().estNombre();
}

// What the cutting has produced so far ends with a value: a "-" that follows
// it is the operator, otherwise a sign.
bool finitParValeur(const cFml& fml) {
  // An empty list, or one ending with an operator other than ")", ends without a value: "(-" or
  // "*-" start a sign, "x-" and ")-" subtract.
  const int n = fml.NbElt();
  return n > 0 &&
         (fml.ListeElt(n).type() != TypeElt::kOperateur || estOperateur(fml.ListeElt(n), ")"));
}

// Appends the cut pieces to fml_ and holds at most one pending sign in signe_, which the next
// piece, or termine, resolves.
class Decoupeur {
 public:
  explicit Decoupeur(cFml& fml) : fml_(fml) {}

  void ajoute(std::string texte) {
    if (signe_) {
      signe_ = false;
      const char c = texte[0];
      // A sign before a number joins it: "-" then "5" becomes the literal "-5".
      if ((c >= '0' && c <= '9') || c == '.') {
        texte = "-" + texte;
      } else if (texte == "(" || c == '"' || c == '\'' ||
                 std::isalpha(static_cast<unsigned char>(c)) ||
                 static_cast<unsigned char>(c) >= 0x80) {
        // A sign before a group, a call or a word: minus one times it.
        pousse("-1");
        pousse("*");
      } else {
        pousse("-");
      }
    }
    pousse(std::move(texte));
  }

  void vide(std::string& courant) {
    // Only a nonempty word is added, so ajoute can read texte[0].
    if (!courant.empty()) ajoute(std::move(courant));
    courant.clear();
  }

  // A "-" at a place where no value precedes it is a sign; two signs cancel.
  void moins() {
    if (signe_) {
      signe_ = false;
    } else if (finitParValeur(fml_)) {
      pousse("-");
    } else {
      signe_ = true;
    }
  }

  void termine() {
    // A sign left at the end becomes a "-" element, which Structure then reports as lacking its
    // value.
    if (signe_) pousse("-");
    signe_ = false;
  }

 private:
  void pousse(std::string texte) {
    cFmlElt e = cFmlElt::brut(std::move(texte));
    e.resolveTypeEtSansGuillemet();
    fml_.AddElt(std::move(e));
  }

  cFml& fml_;
  bool signe_ = false;
};

// The reference of a call's parameter range, for the pre-translation.
struct Plage {
  // debut is the parameter's first element; fin is the "," or ")" that ends it, excluded.
  // Positions count from 1.
  int debut;
  int fin;
};

class Structure {
 public:
  Structure(const cFmlClc& clc, cFml& fml) : clc_(clc), fml_(fml) {}

  // Validates elements from position up to the first element at this level that fins lists,
  // leaving position on it without consuming it; with fins empty it must run to the end. opAttente
  // keeps the last operator for messages and literal checks.
  bool expression(int profondeur, int& position, std::string_view fins) {
    if (profondeur > kProfondeurMaxFml) {
      return echec("Formule trop imbriquée (" + std::to_string(kProfondeurMaxFml) +
                   " niveaux au plus)");
    }
    bool ok = true;
    bool fini = false;
    bool attendValeur = true;
    std::string opAttente;
    const cFmlElt* dernierLitteral = nullptr;
    while (ok && !fini) {
      // Positions run from 1 to NbElt, so passing NbElt means the elements ran out.
      if (position > fml_.NbElt()) {
        if (attendValeur) {
          ok = echec(!opAttente.empty() ? "Valeur attendue à droite de l'opérateur : " + opAttente
                                        : "Valeur attendue à droite de l'opérateur");
        } else if (!fins.empty()) {
          ok = echec(fins.find(')') != std::string_view::npos ? "Parenthèse fermante attendue"
                                                              : "Fin de formule inattendue");
        } else {
          fini = true;
        }
      } else if (attendValeur) {
        ok = valeur(profondeur, position, opAttente, dernierLitteral, attendValeur);
      } else {
        const cFmlElt& e = fml_.ListeElt(position);
        if (fml::estFin(e, fins)) {
          fini = true;
        } else if (estOperateur(e, ",")) {
          ok = echec(", inattendue");
        } else if (estOperateur(e, ")")) {
          ok = echec(") inattendue");
        } else if (estOperateurBinaire(e)) {
          // A non-numeric literal left of an arithmetic operator fails here ("'a' + 1"); on its
          // right it fails in valeur ("1 + 'a'").
          if (estArithmetique(e.texte()) && dernierLitteral != nullptr &&
              !estNombreLitteral(*dernierLitteral)) {
            ok = echec(dernierLitteral->texte() + " n'est pas numérique");
          }
          opAttente = e.texte();
          attendValeur = true;
          ++position;
        } else {
          ok = echec("Opérateur attendu avant : " + e.texte());
        }
      }
    }
    return ok;
  }

 private:
  bool valeur(int profondeur, int& position, std::string& opAttente,
              const cFmlElt*& dernierLitteral, bool& attendValeur) {
    bool ok = true;
    const cFmlElt& e = fml_.ListeElt(position);
    // Reset so that only a bare literal, never a group or a call, is checked against the next
    // operator.
    dernierLitteral = nullptr;
    if (estOperateur(e, "(")) {
      ++position;
      ok = expression(profondeur + 1, position, ")");
      // The recursive call stops on the ")" without consuming it; this step passes it.
      ++position;
      attendValeur = false;
    } else if (estOperateur(e, "NOT")) {
      // NOT is unary: the state stays on expecting a value, and that value is checked against NOT
      // rather than an arithmetic operator.
      opAttente = "NOT";
      ++position;
    } else if (estOperateur(e, ",")) {
      ok = echec(", inattendue");
    } else if (e.type() == TypeElt::kOperateur) {
      ok = echec(!opAttente.empty()     ? "Valeur attendue à droite de l'opérateur : " + opAttente
                 : estOperateur(e, ")") ? std::string("Valeur attendue")
                                        : "Valeur attendue à gauche de l'opérateur : " + e.texte());
    } else if (e.type() == TypeElt::kIdentifiant) {
      // position < NbElt makes sure an element follows the name before it is read; a bare name is
      // refused.
      const bool appel = position < fml_.NbElt() && estOperateur(fml_.ListeElt(position + 1), "(");
      ok = appel ? this->appel(profondeur, position) : echec("Valeur inconnue : " + e.texte());
      attendValeur = false;
    } else if (e.type() == TypeElt::kLitteral) {
      if (estArithmetique(opAttente) && !estNombreLitteral(e)) {
        ok = echec(e.texte() + " n'est pas numérique");
      }
      dernierLitteral = &e;
      ++position;
      attendValeur = false;
    } else {
      ok = echec("Valeur inconnue : " + e.texte());
    }
    return ok;
  }

  bool appel(int profondeur, int& position) {
    // Parses the call whose name is at position and leaves position just after its closing ")".
    const int debut = position;
    const std::string nom = fml_.ListeElt(debut).texte();
    int entree = 0;
    bool ok = clc_.existeFnc(nom, entree);
    if (!ok) echec("Fonction " + nom + " inexistante");
    // The name is at debut and "(" at debut + 1, so the parameters start at debut + 2.
    int p = debut + 2;
    std::vector<Plage> prms;
    // "f()" has no parameters; p steps past its ")".
    if (ok && p <= fml_.NbElt() && estOperateur(fml_.ListeElt(p), ")")) {
      ++p;
    } else {
      bool suite = ok;
      while (suite) {
        const int debutPrm = p;
        ok = expression(profondeur + 1, p, ",)");
        suite = false;
        if (ok) {
          prms.push_back(Plage{debutPrm, p});
          // expression stopped on "," or ")"; a "," goes on to the next parameter, and either one
          // is stepped over.
          suite = estOperateur(fml_.ListeElt(p), ",");
          ++p;
        }
      }
    }
    // The parameter count is checked against the function's entry only once every parameter has
    // parsed.
    if (ok && !clc_.verifPrms(entree, static_cast<int>(prms.size()))) {
      ok = echec("Pb de paramêtre");
    }
    if (ok) {
      cFmlElt& f = fml_.ListeElt(debut);
      f.entreeFnc = entree;
      f.nbPrms = static_cast<int>(prms.size());
      // finAppel is the position of the closing ")", one before p.
      f.finAppel = p - 1;
      // Pre-translation happens only when the calculator is not calculating.
      if (!clc_.enCalcul()) ok = pretraduit(debut, prms, profondeur);
    }
    position = p;
    return ok;
  }

  bool pretraduit(int debut, const std::vector<Plage>& prms, int profondeur) {
    bool ok = true;
    cFmlElt& f = fml_.ListeElt(debut);
    try {
      // Raising here, rather than calling echec, sends this case through the same catch that
      // prefixes the message.
      if (clc_.base == nullptr) {
        raiseError(errfml::kAnalyse, "Pas de base pour la traduction", "Fml::fmlTraduitFnc");
      }
      std::vector<std::string> sql;
      sql.reserve(prms.size());
      for (const Plage& p : prms) {
        // Each parameter range is translated one level deeper than the call.
        sql.push_back(
            fml::traduitPlage(fml_, p.debut, p.fin, *clc_.base, clc_.colonnes, profondeur + 1));
      }
      fmlTraduitFnc(fml_, debut, sql, *clc_.base, clc_.colonnes);
    } catch (const RunError& e) {
      ErrRec& rec = errFml();
      errCapteLoc(rec, e, "");
      // The captured description is kept after a line naming the failed function.
      rec.description = "la pré-traduction pour la Fonction " + f.texte() + " a échoué" +
                        std::string(kCrLf) + rec.description;
      ok = false;
    }
    return ok;
  }

  const cFmlClc& clc_;
  cFml& fml_;
};

}  // namespace

namespace fml {

// Only "," and ")" end an expression, each only when fins lists it.
bool estFin(const cFmlElt& e, std::string_view fins) {
  return (estOperateur(e, ",") && fins.find(',') != std::string_view::npos) ||
         (estOperateur(e, ")") && fins.find(')') != std::string_view::npos);
}

}  // namespace fml

bool fmlDecoupe(std::string_view formule, cFml& fml, char delimiteur) {
  fml.libere();
  bool ok = text::length(formule) <= kLongueurMaxFml;
  if (!ok) {
    echec("Formule trop longue (" + std::to_string(kLongueurMaxFml) + " caractères au plus)");
  }
  Decoupeur decoupeur(fml);
  std::string courant;
  std::size_t i = 0;
  while (ok && i < formule.size()) {
    const char c = formule[i];
    // A quoted text runs to the next occurrence of the same quote character, with no escape, and
    // both quotes stay in the piece, so "a b" in quotes is one element.
    if (c == '"' || c == delimiteur) {
      decoupeur.vide(courant);
      const std::size_t fin = formule.find(c, i + 1);
      if (fin == std::string_view::npos) {
        ok = echec("Texte non terminé : " + std::string(formule.substr(i)));
      } else {
        decoupeur.ajoute(std::string(formule.substr(i, fin - i + 1)));
        i = fin + 1;
      }
    } else if (std::string_view("(),*/+&|=<>").find(c) != std::string_view::npos) {
      decoupeur.vide(courant);
      const char suivant = i + 1 < formule.size() ? formule[i + 1] : '\0';
      // Only "<>", "<=" and ">=" are joined; "=<" or "><" give two pieces.
      if ((c == '<' && (suivant == '>' || suivant == '=')) || (c == '>' && suivant == '=')) {
        decoupeur.ajoute(std::string{c, suivant});
        i += 2;
      } else {
        decoupeur.ajoute(std::string(1, c));
        ++i;
      }
    } else if (c == '-') {
      // The word before the "-" is flushed first, since moins decides by what fml already holds.
      decoupeur.vide(courant);
      decoupeur.moins();
      ++i;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      decoupeur.vide(courant);
      ++i;
    } else {
      // Anything else (letters, digits, '.', non-ASCII bytes) extends the current word.
      courant += c;
      ++i;
    }
  }
  // On failure the pending word and sign are dropped.
  if (ok) {
    decoupeur.vide(courant);
    decoupeur.termine();
  }
  return ok;
}

bool fmlStructure(const cFmlClc& clc, int profondeur, int& position, std::string_view finAttendue,
                  cFml& fml) {
  return Structure(clc, fml).expression(profondeur, position, finAttendue);
}

std::optional<cFml> fmlAnalyse(const cFmlClc& clc, std::string_view formule, std::int32_t options) {
  ErrRec& err = errFml();
  errVide(err);
  cFml fml;
  fml.texte = std::string(formule);
  bool ok = false;
  try {
    ok = fmlDecoupe(formule, fml, clc.delimiteur);
    // A text of blanks alone cuts to no elements and is refused here.
    if (ok && fml.NbElt() == 0) ok = echec("Formule vide");
    int position = 1;
    // The top level starts at position 1 and depth 0 with no end element, so it must consume every
    // element.
    if (ok) ok = fmlStructure(clc, 0, position, "", fml);
  } catch (const RunError& e) {
    // A RunError raised by either pass becomes the analysis error.
    errCapteLoc(err, e, "Fml::fmlAnalyse");
    ok = false;
  }
  std::optional<cFml> resultat;
  if (ok) {
    resultat = std::move(fml);
  } else {
    const std::string detail = err.description;
    // Unless the error is shown, the formula is put before the description; a shown message names
    // the formula itself.
    if ((options & optfml::kAffiche) == 0) {
      err.description = "Formule <" + std::string(formule) + "> " + std::string(kCrLf) + detail;
    }
    // The error becomes the current one before it is raised or shown.
    errCourante = err;
    // kLeve takes precedence over kAffiche; with neither, the failure is silent and only the empty
    // result reports it.
    if ((options & optfml::kLeve) != 0) {
      errPropage(action::kLeve);
    } else if ((options & optfml::kAffiche) != 0) {
      std::string message =
          "La formule <" + std::string(formule) + "> est incorrecte." + std::string(kCrLf) + detail;
      if ((options & optfml::kIgnore) != 0) {
        message += std::string(kCrLf) + "Elle sera ignorée.";
      } else if ((options & optfml::kSaisie) != 0) {
        message += std::string(kCrLf) + "Saisie incorrecte.";
      }
      msgBox(message, style::kExclamation, "");
    }
  }
  return resultat;
}

}  // namespace regen
