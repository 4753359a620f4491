/*
 * Keeps parameters in two parallel vectors, values and names, indexed from 1 with slot 0 as a
 * placeholder; both vectors are empty exactly when nb_ is 0. decode parses a whole text into fresh
 * vectors and swaps them in, and chaine writes them back with guillemette quoting. add, del and
 * Str edit single entries through insere and retire, keeping nbPos_ as the count of leading
 * positional entries. A name that reads as a number is taken as a position, and lookups go through
 * existe.
 */
#include "support/cparams.h"

#include <cmath>
#include <optional>
#include <utility>

#include "platform/texte.h"
#include "support/run_error.h"

namespace regen {

cparams paramsCmd;

namespace {

// Entry numbers are 16-bit.
constexpr int kMaxEntrees = 32767;

// The integer value of a name that reads as a number (halves to even, as the
// language converts), nothing for any other name.
std::optional<long long> valeurEntiere(std::string_view nom) {
  const auto v = text::parseNumber(nom);
  if (!v) return std::nullopt;
  // Example: "2.5" gives 2 and "3.5" gives 4 under the default rounding mode; names beyond ±1e9
  // clamp there, and add and del then reject them as out of range.
  const double r = std::nearbyint(*v);
  if (r > 1e9) return 1000000000LL;
  if (r < -1e9) return -1000000000LL;
  return static_cast<long long>(r);
}

[[noreturn]] void horsLimites(long long i) {
  raiseError(errnum::kIndice, "Indice " + std::to_string(i) + " hors de la liste des paramètres");
}

[[noreturn]] void tropDEntrees() {
  raiseError(errnum::kDepassement,
             "Trop de paramètres : " + std::to_string(kMaxEntrees) + " au plus");
}

}  // namespace

void cparams::verifieIndice(int i) const {
  if (i < 1 || i > nb_) horsLimites(i);
}

void cparams::insere(int k, std::string nom, std::string valeur) {
  if (nb_ >= kMaxEntrees) tropDEntrees();
  // Creates the unused slot 0 on the first insert, so entry k lands at vector index k.
  if (valeurs_.empty()) {
    valeurs_.emplace_back();
    noms_.emplace_back();
  }
  valeurs_.insert(valeurs_.begin() + k, std::move(valeur));
  noms_.insert(noms_.begin() + k, std::move(nom));
  ++nb_;
}

void cparams::retire(int k) {
  valeurs_.erase(valeurs_.begin() + k);
  noms_.erase(noms_.begin() + k);
  --nb_;
  // Dropping the placeholder with the last entry keeps the vectors empty exactly when nb_ is 0;
  // insere creates it again.
  if (nb_ == 0) {
    valeurs_.clear();
    noms_.clear();
    nbPos_ = 0;
  }
}

std::string cparams::id(int i) const {
  verifieIndice(i);
  return noms_[i];
}

std::string cparams::Str(int& i, bool supprime) {
  verifieIndice(i);
  // Copied first, because del removes the slot it comes from.
  std::string valeur = valeurs_[i];
  if (supprime) {
    // The index text sends del down its numeric path, which also lowers nbPos_ for a positional
    // entry; i then becomes 0 so the caller's index points at no shifted entry.
    del(std::to_string(i));
    i = 0;
  }
  return valeur;
}

std::unique_ptr<cparams> cparams::clone() const {
  // A plain copy: re-adding entry by entry would merge entries that share a
  // name (or unnamed entries after the named ones) into one.
  return std::make_unique<cparams>(*this);
}

std::string cparams::getP(std::string_view nom, bool supprime) {
  int i = existe(nom, 1);
  if (i == 0) raiseError(errnum::kGeneral, "Paramètre " + std::string(nom) + " introuvable !!!");
  return Str(i, supprime);
}

std::string cparams::chaine() const {
  std::string out;
  for (int i = 1; i <= nb_; ++i) {
    if (i > 1) out += sep_;
    // A positional entry is written as its value alone: a positional a b and a named x with value
    // 1 give "a b" x=1, the first quoted because of the blank.
    if (!noms_[i].empty()) {
      out += noms_[i];
      out += egal_;
    }
    out += guillemette(valeurs_[i]);
  }
  return out;
}

int cparams::add(std::string_view nom, std::string_view valeur, int position, int* indice) {
  int resultat = 0;
  const auto k = valeurEntiere(nom);
  if (k) {
    // A numeric name always inserts, shifting later entries up, and only at 1..nbPos_+1, so
    // positional entries stay ahead of named ones. Example: with nbPos_ 2, "3" appends after them
    // and "4" raises.
    if (*k > nbPos_ + 1) raiseError(errnum::kGeneral, "impossible d'insérer à + 2 de la fin");
    if (*k < 1) horsLimites(*k);
    resultat = static_cast<int>(*k);
    insere(resultat, "", std::string(valeur));
    ++nbPos_;
  } else {
    // i is the entry existe found, or 0 for a new name, which goes at the end.
    int i = existe(nom, 1);
    const bool nouveau = i == 0;
    const int dernier = nouveau ? nb_ + 1 : nb_;
    // Only moves into the named region count, and the default position -1 never moves. Example:
    // nb_ 4, nbPos_ 1, a new name at position 2 is inserted as entry 5, then removed and
    // re-inserted as entry 2.
    const bool deplace = position > nbPos_ && position != (nouveau ? dernier : i);
    if (deplace && position > dernier) horsLimites(position);
    if (nouveau) {
      insere(dernier, std::string(nom), std::string(valeur));
      i = dernier;
    } else {
      noms_[i] = std::string(nom);
      valeurs_[i] = std::string(valeur);
    }
    if (deplace) {
      std::string n = std::move(noms_[i]);
      std::string v = std::move(valeurs_[i]);
      retire(i);
      insere(position, std::move(n), std::move(v));
      i = position;
    }
    resultat = i;
  }
  if (indice != nullptr) *indice = resultat;
  return resultat;
}

void cparams::del(std::string_view nom) {
  int k = 0;
  const auto n = valeurEntiere(nom);
  if (n) {
    // An index name must lie in 1..nb_; a name that is not found is ignored without error.
    if (*n > nb_) raiseError(errnum::kGeneral, "impossible de supprimer apres la fin");
    if (*n < 1) horsLimites(*n);
    k = static_cast<int>(*n);
  } else {
    k = existe(nom, 1);
  }
  if (k > 0) {
    // Removing a positional entry shrinks the positional region, so named entries still start at
    // nbPos_+1.
    if (k <= nbPos_) --nbPos_;
    retire(k);
  }
}

std::string cparams::addParamPourChaine(std::string_view nom, std::string_view defaut,
                                        bool supprime, std::string_view alias) {
  const int k = existe(nom, 1);
  std::string valeur(defaut);
  if (k > 0) {
    valeur = valeurs_[k];
    // By index: a name that reads as a number would otherwise be taken as one.
    if (supprime) del(std::to_string(k));
  }
  std::string resultat;
  if (!valeur.empty()) {
    // Example: value a b under name user gives user="a b"; an absent entry with an empty default
    // gives "".
    resultat = std::string(alias.empty() ? nom : alias) + egal_ + guillemette(valeur);
  }
  return resultat;
}

void cparams::decode(std::string_view texte) {
  std::vector<std::string> valeurs;
  std::vector<std::string> noms;
  int nbPos = -1;
  int nb = 0;
  // Entries are built in local vectors and moved in only at the end, so a raise for too many
  // entries leaves the object unchanged.
  if (!texte.empty()) {
    valeurs.assign(2, "");
    noms.assign(2, "");
    nb = 1;
    bool entreGuillemets = false;
    bool echappe = false;
    bool aUnNom = false;
    std::size_t i = 0;
    // One character (a whole UTF-8 sequence) at position i, advancing i.
    auto suivant = [&texte](std::size_t& pos) {
      std::size_t fin = pos + 1;
      while (fin < texte.size() && (static_cast<unsigned char>(texte[fin]) & 0xC0) == 0x80) ++fin;
      const std::string_view c = texte.substr(pos, fin - pos);
      pos = fin;
      return c;
    };
    while (i < texte.size()) {
      const std::string_view c = suivant(i);
      // The escape character makes the next character literal only inside quotes; outside them it
      // is ordinary text, and quote characters only toggle the quoted state and never reach the
      // value.
      if (echappe) {
        valeurs[nb] += c;
        echappe = false;
      } else if (c == echap_ && entreGuillemets) {
        echappe = true;
      } else if (c == guillemet_) {
        entreGuillemets = !entreGuillemets;
      } else if (c == sep_ && !entreGuillemets) {
        // One entry more than allowed may be the empty one a final separator opens.
        if (nb > kMaxEntrees) tropDEntrees();
        ++nb;
        valeurs.emplace_back();
        noms.emplace_back();
        aUnNom = false;
        // Skips any further separators, so a run of them splits once: "a   b" gives two entries.
        std::size_t j = i;
        while (j < texte.size() && suivant(j) == sep_) i = j;
      } else if (c == egal_ && !entreGuillemets) {
        aUnNom = true;
        // The text read so far becomes the name; the first "=" fixes nbPos at the number of
        // entries before this one, and without any "=" every entry counts as positional.
        noms[nb] = minuscules_ ? text::lower(valeurs[nb]) : valeurs[nb];
        valeurs[nb].clear();
        if (nbPos == -1) nbPos = nb - 1;
      } else {
        valeurs[nb] += c;
      }
    }
    // Drops the empty unnamed entry that a trailing separator opens: "a b " gives 2 entries.
    if (!aUnNom && valeurs[nb].empty()) {
      --nb;
      valeurs.pop_back();
      noms.pop_back();
    }
    if (nb > kMaxEntrees) tropDEntrees();
  }
  if (nbPos == -1) nbPos = nb;
  // A text such as "" yields no entry; the vectors are emptied so they are empty exactly when nb_
  // is 0.
  if (nb == 0) {
    valeurs.clear();
    noms.clear();
    nbPos = 0;
  }
  valeurs_ = std::move(valeurs);
  noms_ = std::move(noms);
  nb_ = nb;
  nbPos_ = nbPos;
}

int cparams::existe(std::string_view nom, int premier) const {
  int trouve = 0;
  for (int i = premier < 1 ? 1 : premier; i <= nb_ && trouve == 0; ++i) {
    // nom is compared as given, so a mixed-case nom never matches a name that decode lowered.
    const bool egalNom = noms_[i] == nom;
    const bool egalValeur =
        noms_[i].empty() && (minuscules_ ? text::lower(valeurs_[i]) : valeurs_[i]) == nom;
    if (egalNom || egalValeur) trouve = i;
  }
  return trouve;
}

bool cparams::paramRemplace(std::string_view cherche, std::string_view remplace) {
  bool trouve = false;
  if (!cherche.empty()) {
    for (int i = 1; i <= nb_; ++i) {
      // Search and replacement ignore case and touch values only, never names; an empty search
      // text changes nothing and returns false.
      if (text::findNoCase(valeurs_[i], cherche) != std::string::npos) {
        trouve = true;
        valeurs_[i] = text::replaceAllNoCase(valeurs_[i], cherche, remplace);
      }
    }
  }
  return trouve;
}

void cparams::initSep(std::string_view sep, std::string_view egal, std::string_view guillemet,
                      std::string_view echap, bool minuscules) {
  // The new delimiters apply to later decode, chaine and guillemette calls; stored entries are not
  // parsed again.
  sep_ = sep;
  egal_ = egal;
  guillemet_ = guillemet;
  echap_ = echap;
  minuscules_ = minuscules;
}

std::string cparams::guillemette(std::string_view valeur) const {
  auto contient = [&valeur](const std::string& s) {
    return !s.empty() && valeur.find(s) != std::string_view::npos;
  };
  std::string resultat(valeur);
  // A value is quoted only when it holds a delimiter, and empty delimiters are ignored; a value
  // holding only the escape character is written unchanged.
  if (!guillemet_.empty() && (contient(egal_) || contient(sep_) || contient(guillemet_))) {
    if (!echap_.empty()) {
      // Escapes are doubled before quotes are escaped, so the escapes added for quotes are not
      // doubled in turn. Example with the defaults: a"b becomes "a^"b".
      resultat = text::replaceAll(resultat, echap_, echap_ + echap_);
      resultat = text::replaceAll(resultat, guillemet_, echap_ + guillemet_);
    }
    resultat = guillemet_ + resultat + guillemet_;
  }
  return resultat;
}

}  // namespace regen
