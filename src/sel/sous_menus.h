// Coded item lists: cSousMenus, an ordered list of cSousMenu items, each with
// a code, labels, a numeric identifier, a data word, display flags and an
// optional sub-list. The pick list of the program (saved selections of a
// module, annex modules, choice lists). Both have reference semantics: a list
// holds its items through shared pointers, and an item its sub-list; clone
// makes a copy that shares nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace regen {

class cSousMenus;

// Options of cSousMenu::format and cSousMenus::toLst.
namespace optFormat {
inline constexpr std::int32_t kCode = 1;              // the code first
inline constexpr std::int32_t kLib = 2;               // the label
inline constexpr std::int32_t kTab = 4;               // code, tab, label
inline constexpr std::int32_t kLibCourt = 32;         // the second label when it is set
inline constexpr std::int32_t kBlanc = 128;           // code, blank, label
inline constexpr std::int32_t kMarqueCourt = 0x4000;  // " °°°" after a label that has a second one
}  // namespace optFormat

class cSousMenu {
 public:
  std::string lib;
  std::string libCourt;
  std::string texte;
  double id = 0;
  std::int32_t data = 0;
  std::string code;
  // Bit 0: separator; bit 1: selected; the other bits: free information.
  std::int32_t flags = 0;
  std::shared_ptr<cSousMenus> sousMenus;

  bool isSep() const;
  void isSep(bool valeur);
  bool isSel() const;
  void isSel(bool valeur);
  // The flags without bits 0 and 1; writing ORs the value, without those
  // bits, into the flags.
  std::int32_t infoRest() const;
  void infoRest(std::int32_t valeur);

  // A copy that shares nothing: the sub-list is cloned too.
  std::shared_ptr<cSousMenu> clone() const;

  // The display text for the options of optFormat.
  std::string format(std::int32_t options) const;
};

class cSousMenus {
 public:
  static constexpr std::int32_t kEtatVide = 0x100;  // empty since creation or toEmpty

  std::int16_t courant = -1;  // index of the current item, -1 when none
  std::int32_t etat = kEtatVide;

  // Appends a new empty item and returns it.
  std::shared_ptr<cSousMenu> add();
  // Appends the given item (raises error 91 for none).
  void addSM(std::shared_ptr<cSousMenu> item);

  std::int16_t nb() const { return nb_; }
  // Room of the item array: grows by blocks of 16.
  std::size_t capacite() const { return items_.size(); }

  // The item at the index; none outside 0..nb-1.
  std::shared_ptr<cSousMenu> sousMenu(std::int16_t indice) const;
  // The current item; none when there is no current item.
  std::shared_ptr<cSousMenu> sousMenuCourant() const;
  // The last item; none when the list is empty.
  std::shared_ptr<cSousMenu> sousMenuLast() const;

  // Removes every item.
  void toEmpty();
  // Removes the item at the index, the following ones move down by one
  // (raises error 9 outside 0..nb-1). The current index follows its item.
  void supprime(std::int16_t indice);

  // Index of the first item whose code equals exactly (case counts), -1 when none.
  std::int16_t cdToIndice(std::string_view code) const;
  // The same, comparing without regard to case.
  std::int16_t cdToIndiceText(std::string_view code) const;
  // Index of the first item whose data equals, -1 when none.
  std::int16_t dataToIndice(std::int32_t data) const;
  // Index of the first item whose id equals, -1 when none.
  std::int16_t posId(double id) const;
  // The id of the item at the index (-1: the current item); 0 out of range.
  double idCourant(std::int16_t indice = -1) const;

  // Sort by code or by label without regard to case; the current index
  // follows its item.
  void orderByCode();
  void orderByLib();

  // The codes, or the ids in the general numeric form, joined by the separator.
  std::string serializeSepCode(std::string_view separateur) const;
  std::string serializeSepId(std::string_view separateur) const;
  // The ids joined by tab characters.
  std::string serializeWHERE() const;

  // Writes the formatted items, one per line.
  void toLst(std::ostream& liste, std::int32_t options) const;

  // A deep copy: every item, and their sub-lists, cloned.
  std::shared_ptr<cSousMenus> clone() const;

 private:
  template <typename Cle>
  void trie(Cle cle);

  std::int16_t nb_ = 0;
  std::vector<std::shared_ptr<cSousMenu>> items_;  // items 0..nb_-1 set
};

}  // namespace regen
