/*
 * Evaluates a structured formula to a single value. fmlCalcule walks the elements of one level
 * from `position`. Each parenthesised group and each function parameter is evaluated by recursion,
 * and each call goes to CalculeFnc with parameters already evaluated. The values and operators of
 * the level are gathered into a flat list of Items, which reduit resolves. reduit applies NOT from
 * the right and hands the rest to passes, which reduces the binary operators by precedence.
 * Failures become error values that are also written to errFml, and binaire hands them on
 * unchanged, so one bad operand gives the result of the whole level.
 */
#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "fml/conversions.h"
#include "fml/fml.h"
#include "fml/interne.h"

namespace regen {

namespace {

// One item of the flat list of a level: a value or an operator.
struct Item {
  // When estOp is true, `op` holds the operator's canonical text and `val` is unused; otherwise
  // `val` holds a computed value.
  bool estOp = false;
  std::string op;
  cFmlElt val;
};

// Writes the formula error record and builds the returned error value from the same number and
// description, so the two always agree.
cFmlElt erreurCalcul(std::int32_t numero, std::string description) {
  errFml() = ErrRec{numero, "Fml::fmlCalcule", description, ""};
  return cFmlElt::erreur(numero, std::move(description));
}

cFmlElt malStructuree() { return erreurCalcul(errfml::kAnalyse, "Formule mal structurée"); }

// Both operands are read as numbers by the workstation's conventions. A result that is not finite,
// such as 1e308 * 10, becomes an overflow error value rather than reaching nombreGeneral, which
// would raise.
cFmlElt arithmetique(std::string_view op, const cFmlElt& a, const cFmlElt& b) {
  const auto na = fml::nombreDe(a.vVal());
  const auto nb = fml::nombreDe(b.vVal());
  cFmlElt r;
  if (!na || !nb) {
    // The operand's value stays out of the message: it may be a password or
    // personal data, and messages reach the journal.
    r = erreurCalcul(errfml::kCalcul, "Valeur non numérique pour l'opérateur " + std::string(op));
  } else if (op == "/" && *nb == 0) {
    // Tested before dividing, so 0 / 0 also gives this error rather than a NaN.
    r = erreurCalcul(errnum::kDivisionZero, "Division par zéro");
  } else {
    // The last branch serves "-", the only other operator that binaire sends here.
    const double v = op == "*"   ? *na * *nb
                     : op == "/" ? *na / *nb
                     : op == "+" ? *na + *nb
                                 : *na - *nb;
    r = std::isfinite(v) ? cFmlElt::valeur(fml::nombreGeneral(v))
                         : erreurCalcul(errnum::kDepassement, "Dépassement de capacité");
  }
  return r;
}

// Both operands must read as booleans; the result is the logical value -1 for true and 0 for
// false.
cFmlElt logiqueBinaire(std::string_view op, const cFmlElt& a, const cFmlElt& b) {
  const auto ba = fml::booleenDe(a.vVal());
  const auto bb = fml::booleenDe(b.vVal());
  return !ba || !bb ? erreurCalcul(errfml::kCalcul,
                                   "Valeur non logique pour l'opérateur " + std::string(op))
                    : cFmlElt::valeur(fml::logique(op == "&" ? *ba && *bb : *ba || *bb));
}

// Compares as numbers when both operands read as numbers, so "10" > "9" holds. Otherwise it
// compares their text forms byte by byte, so "abc" against "9" is a text comparison.
cFmlElt comparaison(std::string_view op, const cFmlElt& a, const cFmlElt& b) {
  const auto na = fml::nombreDe(a.vVal());
  const auto nb = fml::nombreDe(b.vVal());
  int c = 0;
  if (na && nb) {
    c = *na < *nb ? -1 : *na > *nb ? 1 : 0;
  } else {
    const int t = a.SVal().compare(b.SVal());
    c = t < 0 ? -1 : t > 0 ? 1 : 0;
  }
  // The final branch serves ">=", the one comparison left among those of the last pass.
  const bool vrai = op == "="    ? c == 0
                    : op == "<>" ? c != 0
                    : op == "<"  ? c < 0
                    : op == ">"  ? c > 0
                    : op == "<=" ? c <= 0
                                 : c >= 0;
  return cFmlElt::valeur(fml::logique(vrai));
}

cFmlElt binaire(std::string_view op, const cFmlElt& a, const cFmlElt& b) {
  cFmlElt r;
  // The left operand's error is checked first, so when both sides are errors the one further left
  // is kept.
  if (a.type() == TypeElt::kErreur) {
    r = a;
  } else if (b.type() == TypeElt::kErreur) {
    r = b;
  } else if (op == "*" || op == "/" || op == "+" || op == "-") {
    r = arithmetique(op, a, b);
  } else if (op == "&" || op == "|") {
    r = logiqueBinaire(op, a, b);
  } else {
    r = comparaison(op, a, b);
  }
  return r;
}

// An error operand is returned as it is; otherwise -1 and 0 swap.
cFmlElt non(const cFmlElt& a) {
  cFmlElt r = a;
  if (a.type() != TypeElt::kErreur) {
    const auto b = fml::booleenDe(a.vVal());
    r = b ? cFmlElt::valeur(fml::logique(!*b))
          : erreurCalcul(errfml::kCalcul, "Valeur non logique pour l'opérateur NOT");
  }
  return r;
}

// Reduces a list of values and binary operators, pass after pass from the
// left: "*" "/", then "+" "-", then "&", then "|", then the comparisons.
cFmlElt passes(std::vector<Item> items) {
  // Precedence order, one pass per row; operators in the same row are taken left to right as they
  // appear.
  static const std::vector<std::vector<std::string_view>> kPasses = {
      {"*", "/"}, {"+", "-"}, {"&"}, {"|"}, {"=", "<>", ">", ">=", "<", "<="}};
  // The list must alternate value, operator, value, with an odd count and operators at odd
  // indices, as in [1, +, 2]. An empty level such as "()" fails this check.
  bool valide = !items.empty() && items.size() % 2 == 1;
  for (std::size_t i = 0; valide && i < items.size(); ++i) {
    valide = items[i].estOp == (i % 2 == 1);
  }
  cFmlElt r;
  if (!valide) {
    r = malStructuree();
  } else {
    for (const auto& passe : kPasses) {
      auto dePasse = [&passe](const Item& it) {
        return it.estOp && std::find(passe.begin(), passe.end(), it.op) != passe.end();
      };
      // A pass whose operators are absent is skipped without rebuilding the list.
      if (std::none_of(items.begin(), items.end(), dePasse)) continue;
      std::vector<Item> reste;
      reste.reserve(items.size());
      for (std::size_t i = 0; i < items.size(); ++i) {
        const bool reduit =
            items[i].estOp && std::find(passe.begin(), passe.end(), items[i].op) != passe.end();
        if (reduit) {
          // The operator folds the value already kept with the value after it; the shape check
          // ensures that value exists. ++i skips it, so 8 / 2 / 2 gives (8 / 2) / 2 = 2.
          reste.back().val = binaire(items[i].op, reste.back().val, items[i + 1].val);
          ++i;
        } else {
          reste.push_back(std::move(items[i]));
        }
      }
      items = std::move(reste);
    }
    // An operator that belongs to no pass survives every pass and leaves more than one item, which
    // gives the malformed-formula error.
    r = items.size() == 1 ? items.front().val : malStructuree();
  }
  return r;
}

// NOT applies, last of all, to everything that follows it on its level;
// taking them from the right needs no recursion for a run of them.
cFmlElt reduit(std::vector<Item> items) {
  // For NOT NOT x, i = 1 first turns [NOT, NOT, x] into [NOT, non(x)], then i = 0 gives
  // non(non(x)). NOT a = b negates the whole comparison.
  for (std::size_t i = items.size(); i-- > 0;) {
    if (items[i].estOp && items[i].op == "NOT") {
      std::vector<Item> droite(std::make_move_iterator(items.begin() + static_cast<long>(i) + 1),
                               std::make_move_iterator(items.end()));
      items.resize(i);
      items.push_back(Item{false, "", non(passes(std::move(droite)))});
    }
  }
  return passes(std::move(items));
}

}  // namespace

cFmlElt fmlCalcule(const cFml& fml, int& position, std::string_view finAttendue,
                   const LigneFml* ligne, int profondeur) {
  cFmlElt resultat;
  // Each group and each parameter adds one level, so the depth bounds the recursion.
  if (profondeur > kProfondeurMaxFml) {
    resultat = erreurCalcul(errfml::kAnalyse, "Formule trop imbriquée");
  } else {
    std::vector<Item> items;
    bool fini = false;
    // The loop stops on an end element without consuming it, so `position` is left pointing at the
    // ")" or "," that the caller steps over.
    while (!fini && position <= fml.NbElt()) {
      const cFmlElt& e = fml.ListeElt(position);
      const bool appel = e.type() == TypeElt::kIdentifiant && position < fml.NbElt() &&
                         estOperateur(fml.ListeElt(position + 1), "(");
      // The end test comes first, so a ")" or "," that ends this level is never pushed as an
      // operator.
      if (fml::estFin(e, finAttendue)) {
        fini = true;
      } else if (estOperateur(e, "(")) {
        // Steps over "(", evaluates the group up to its ")", then steps over that ")".
        ++position;
        items.push_back(Item{false, "", fmlCalcule(fml, position, ")", ligne, profondeur + 1)});
        ++position;
      } else if (e.type() == TypeElt::kOperateur) {
        items.push_back(Item{true, e.texte(), {}});
        ++position;
      } else if (appel) {
        // For F(a,b) with F at 5: p starts at 7, a stops at the "," at 8 and p becomes 9, b stops
        // at the ")" at 10, the loop ends and p becomes 11.
        int p = position + 2;
        std::vector<cFmlElt> prms;
        // An empty call F() has no parameters; only its ")" is skipped.
        if (p <= fml.NbElt() && estOperateur(fml.ListeElt(p), ")")) {
          ++p;
        } else {
          bool suite = true;
          while (suite) {
            prms.push_back(fmlCalcule(fml, p, ",)", ligne, profondeur + 1));
            suite = p <= fml.NbElt() && estOperateur(fml.ListeElt(p), ",");
            ++p;
          }
        }
        items.push_back(Item{false, "", CalculeFnc(e.texte(), prms, ligne)});
        position = p;
      } else if (e.type() == TypeElt::kLitteral) {
        items.push_back(Item{false, "", e});
        ++position;
      } else {
        // A bare word that is not a call becomes an error value instead of stopping the loop, so
        // the level still reduces and the error spreads.
        items.push_back(
            Item{false, "", erreurCalcul(errfml::kAnalyse, "Valeur inconnue : " + e.texte())});
        ++position;
      }
    }
    resultat = reduit(std::move(items));
  }
  return resultat;
}

// The top level starts at 1 with no end element. If any element is left unconsumed, the
// malformed-formula error replaces the computed value.
cFmlElt fmlCalcule(const cFml& fml, const LigneFml* ligne) {
  int position = 1;
  cFmlElt resultat = fmlCalcule(fml, position, "", ligne, 0);
  if (position <= fml.NbElt()) resultat = malStructuree();
  return resultat;
}

}  // namespace regen
