/*
 * Implements coded item lists. cSousMenu holds one entry's code, labels, id, data word and bit
 * flags, and builds its display text. cSousMenus keeps its items in a vector that grows in blocks
 * of 16, with nb_ counting the used slots and courant tracking a current index that removal and
 * sorting keep on the same item. Items enter only through add or addSM, which reject null, so
 * every slot below nb_ holds an item. Lookups scan from the start and return the first match or
 * -1, and clone on either type copies deeply, sub-lists included.
 */
#include "sel/sous_menus.h"

#include <limits>
#include <utility>

#include "platform/texte.h"
#include "support/run_error.h"

namespace regen {

namespace {

// Bits 0 and 1 of cSousMenu::flags; kBloc is the growth step of the item array.
constexpr std::int32_t kSep = 1;
constexpr std::int32_t kSel = 2;
constexpr std::int16_t kBloc = 16;

std::int32_t avecBit(std::int32_t flags, std::int32_t bit, bool valeur) {
  return valeur ? (flags | bit) : (flags & ~bit);
}

}  // namespace

bool cSousMenu::isSep() const { return (flags & kSep) != 0; }
void cSousMenu::isSep(bool valeur) { flags = avecBit(flags, kSep, valeur); }
bool cSousMenu::isSel() const { return (flags & kSel) != 0; }
void cSousMenu::isSel(bool valeur) { flags = avecBit(flags, kSel, valeur); }
std::int32_t cSousMenu::infoRest() const { return flags & ~(kSep | kSel); }
void cSousMenu::infoRest(std::int32_t valeur) { flags |= valeur & ~(kSep | kSel); }

std::shared_ptr<cSousMenu> cSousMenu::clone() const {
  auto copie = std::make_shared<cSousMenu>(*this);
  // The member-wise copy above shares the sub-list pointer; replacing it with a clone keeps the
  // two items independent.
  if (sousMenus) copie->sousMenus = sousMenus->clone();
  return copie;
}

std::string cSousMenu::format(std::int32_t options) const {
  std::string libelle;
  // A set short label wins under kLibCourt; when the short label is empty, kLibCourt falls back to
  // the long label just as kLib does.
  if (!libCourt.empty() && (options & optFormat::kLibCourt) != 0) {
    libelle = libCourt;
  } else if ((options & (optFormat::kLib | optFormat::kLibCourt)) != 0) {
    libelle = lib;
    // The mark only shows that a short label exists; it never appears when the short label itself
    // was chosen above.
    if ((options & optFormat::kMarqueCourt) != 0 && !libCourt.empty()) libelle += " °°°";
  }

  std::string resultat;
  // Without kCode the label stands alone and the code only fills in for an empty label, so an item
  // with no labels formats as its bare code.
  if ((options & optFormat::kCode) == 0) {
    resultat = libelle.empty() ? code : libelle;
  } else {
    resultat = code;
    if (!libelle.empty()) {
      // Example: code "N", label "  Nord" and options kCode | kLib give "  N (Nord)"; with kTab
      // added, "  N\tNord". With an empty code the label keeps its blanks after the joiner: " (
      // Nord)".
      if (!code.empty()) {
        // The label keeps its indentation at the left of the line.
        const std::size_t blancs = libelle.find_first_not_of(' ');
        const std::size_t n = blancs == std::string::npos ? libelle.size() : blancs;
        resultat = libelle.substr(0, n) + code;
        libelle.erase(0, n);
      }
      if ((options & optFormat::kTab) != 0) {
        resultat += "\t" + libelle;
      } else if ((options & optFormat::kBlanc) != 0) {
        resultat += " " + libelle;
      } else {
        resultat += " (" + libelle + ")";
      }
    }
  }
  return resultat;
}

std::shared_ptr<cSousMenu> cSousMenus::add() {
  auto item = std::make_shared<cSousMenu>();
  addSM(item);
  return item;
}

void cSousMenus::addSM(std::shared_ptr<cSousMenu> item) {
  if (!item)
    raiseError(errnum::kObjetNonDefini, "Variable objet ou variable de bloc With non définie");
  // Counts are 16-bit, so a list holds at most 32,767 items.
  if (nb_ == std::numeric_limits<std::int16_t>::max())
    raiseError(errnum::kDepassement, "Dépassement de capacité");
  // The array grows only when every slot is used: at 0, 16, 32... items it gains 16 slots. After
  // supprime the spare slots remain, and a resize at a multiple of 16 then keeps the same size.
  if (nb_ % kBloc == 0) items_.resize(static_cast<std::size_t>(nb_) + kBloc);
  ++nb_;
  // Cleared by any add; supprime leaves it cleared even when the list becomes empty, only toEmpty
  // sets it again.
  etat &= ~kEtatVide;
  items_[static_cast<std::size_t>(nb_ - 1)] = std::move(item);
}

std::shared_ptr<cSousMenu> cSousMenus::sousMenu(std::int16_t indice) const {
  return indice >= 0 && indice < nb_ ? items_[static_cast<std::size_t>(indice)] : nullptr;
}

std::shared_ptr<cSousMenu> cSousMenus::sousMenuCourant() const { return sousMenu(courant); }

std::shared_ptr<cSousMenu> cSousMenus::sousMenuLast() const {
  return sousMenu(static_cast<std::int16_t>(nb_ - 1));
}

void cSousMenus::toEmpty() {
  items_.clear();
  nb_ = 0;
  courant = -1;
  etat |= kEtatVide;
}

void cSousMenus::supprime(std::int16_t indice) {
  if (indice < 0 || indice >= nb_) {
    raiseError(errnum::kIndice,
               "L'indice n'appartient pas à la sélection (" + std::to_string(indice) + ")");
  }
  for (std::int16_t i = indice; i < nb_ - 1; ++i) {
    items_[static_cast<std::size_t>(i)] = std::move(items_[static_cast<std::size_t>(i + 1)]);
  }
  --nb_;
  // When the removed item was last, this releases it; otherwise it clears the moved-from slot, so
  // no slot past nb_ holds an item.
  items_[static_cast<std::size_t>(nb_)].reset();
  // Example: with courant 3, removing index 1 leaves courant 2; removing index 3 leaves no current
  // item.
  if (courant == indice) {
    courant = -1;
  } else if (courant > indice) {
    --courant;
  }
}

std::int16_t cSousMenus::cdToIndice(std::string_view code) const {
  std::int16_t trouve = -1;
  // The loop stops at the first match, so a later item with the same code is never returned.
  for (std::int16_t i = 0; i < nb_ && trouve < 0; ++i) {
    if (items_[static_cast<std::size_t>(i)]->code == code) trouve = i;
  }
  return trouve;
}

std::int16_t cSousMenus::cdToIndiceText(std::string_view code) const {
  std::int16_t trouve = -1;
  for (std::int16_t i = 0; i < nb_ && trouve < 0; ++i) {
    if (text::equalsNoCase(items_[static_cast<std::size_t>(i)]->code, code)) trouve = i;
  }
  return trouve;
}

std::int16_t cSousMenus::dataToIndice(std::int32_t data) const {
  std::int16_t trouve = -1;
  for (std::int16_t i = 0; i < nb_ && trouve < 0; ++i) {
    if (items_[static_cast<std::size_t>(i)]->data == data) trouve = i;
  }
  return trouve;
}

std::int16_t cSousMenus::posId(double id) const {
  std::int16_t trouve = -1;
  for (std::int16_t i = 0; i < nb_ && trouve < 0; ++i) {
    // Ids are compared with exact floating-point equality.
    if (items_[static_cast<std::size_t>(i)]->id == id) trouve = i;
  }
  return trouve;
}

double cSousMenus::idCourant(std::int16_t indice) const {
  // With no current item this asks for index -1 and yields 0, the same result as an item whose id
  // is 0.
  const auto item = sousMenu(indice == -1 ? courant : indice);
  return item ? item->id : 0;
}

// An exchange sort: items i and j swap when the key of i compares greater,
// so equal keys are never swapped.
template <typename Cle>
void cSousMenus::trie(Cle cle) {
  // The current item is remembered by pointer and found again after the sort; with no current item
  // the pointer is null and courant stays -1.
  const auto courantAvant = sousMenuCourant();
  for (std::int16_t i = 0; i < nb_; ++i) {
    for (std::int16_t j = static_cast<std::int16_t>(i + 1); j < nb_; ++j) {
      auto& a = items_[static_cast<std::size_t>(i)];
      auto& b = items_[static_cast<std::size_t>(j)];
      // The order of equal keys is still not kept: keys B1, B2, A end as A, B2, B1, because B1
      // swaps past B2 when A moves to the front.
      if (text::compareNoCase(cle(*a), cle(*b)) > 0) std::swap(a, b);
    }
  }
  for (std::int16_t i = 0; i < nb_ && courantAvant; ++i) {
    if (items_[static_cast<std::size_t>(i)] == courantAvant) courant = i;
  }
}

void cSousMenus::orderByCode() {
  trie([](const cSousMenu& m) -> const std::string& { return m.code; });
}

void cSousMenus::orderByLib() {
  trie([](const cSousMenu& m) -> const std::string& { return m.lib; });
}

std::string cSousMenus::serializeSepCode(std::string_view separateur) const {
  std::string resultat;
  for (std::int16_t i = 0; i < nb_; ++i) {
    if (i > 0) resultat += separateur;
    resultat += items_[static_cast<std::size_t>(i)]->code;
  }
  return resultat;
}

std::string cSousMenus::serializeSepId(std::string_view separateur) const {
  std::string resultat;
  for (std::int16_t i = 0; i < nb_; ++i) {
    if (i > 0) resultat += separateur;
    // No separator follows the last id, and an empty list gives an empty string.
    resultat += text::formatNumber(items_[static_cast<std::size_t>(i)]->id);
  }
  return resultat;
}

std::string cSousMenus::serializeWHERE() const { return serializeSepId("\t"); }

void cSousMenus::toLst(std::ostream& liste, std::int32_t options) const {
  for (std::int16_t i = 0; i < nb_; ++i) {
    // Every item, the last included, ends with '\n'.
    liste << items_[static_cast<std::size_t>(i)]->format(options) << '\n';
  }
}

std::shared_ptr<cSousMenus> cSousMenus::clone() const {
  auto copie = std::make_shared<cSousMenus>();
  copie->courant = courant;
  copie->etat = etat;
  copie->nb_ = nb_;
  // The copy keeps the same array room; items are cloned one by one so the lists share no item,
  // and slots past nb_ stay null.
  copie->items_.resize(items_.size());
  for (std::int16_t i = 0; i < nb_; ++i) {
    copie->items_[static_cast<std::size_t>(i)] = items_[static_cast<std::size_t>(i)]->clone();
  }
  return copie;
}

}  // namespace regen
