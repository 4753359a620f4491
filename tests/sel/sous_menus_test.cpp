/*
 * Checks cSousMenus, a list of cSousMenu items, through its public members: growth and emptying,
 * lookups, the current index courant and how removals and sorts move it, label formatting,
 * serialization and deep cloning. The helper lists label each item by its insertion position, so
 * joining the labels shows the order an operation leaves. Raised errors are checked by number
 * through numeroLeve.
 */
#include "sel/sous_menus.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/erreur_levee.h"
#include "support/run_error.h"

namespace regen {
namespace {

using regen::testing::numeroLeve;

// A list of items with the given codes; each item's label is "L" + its
// position of insertion, to tell items with equal codes apart.
cSousMenus listeDeCodes(const std::vector<std::string>& codes) {
  cSousMenus liste;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const auto item = liste.add();
    item->code = codes[i];
    item->lib = "L" + std::to_string(i);
    // Ids run from 1 to n, so an item's id is its position plus one.
    item->id = static_cast<double>(i + 1);
  }
  return liste;
}

// Each label is followed by a space, hence the trailing space in every expected order and "" for
// an empty list.
std::string libelles(const cSousMenus& liste) {
  std::string s;
  for (std::int16_t i = 0; i < liste.nb(); ++i) s += liste.sousMenu(i)->lib + " ";
  return s;
}

// Storage grows sixteen slots at a time, and 0x100 of etat is set only while the list is empty.
TEST(SousMenus, GrowsByBlocksOfSixteenAndTracksEmptiness) {
  cSousMenus liste;
  EXPECT_EQ(liste.nb(), 0);
  EXPECT_EQ(liste.courant, -1);
  EXPECT_EQ(liste.etat, 256);
  EXPECT_EQ(liste.capacite(), 0u);
  for (int i = 0; i < 16; ++i) liste.add();
  EXPECT_EQ(liste.capacite(), 16u);
  EXPECT_EQ(liste.etat & 0x100, 0);
  liste.add()->code = "dix-sept";
  EXPECT_EQ(liste.nb(), 17);
  EXPECT_EQ(liste.capacite(), 32u);
  EXPECT_EQ(liste.sousMenu(16)->code, "dix-sept");
  EXPECT_EQ(liste.sousMenuLast()->code, "dix-sept");

  liste.courant = 3;
  liste.etat |= 0x1;
  // toEmpty drops the items and the storage and resets courant, setting 0x100 again while the 0x1
  // set above survives it.
  liste.toEmpty();
  EXPECT_EQ(liste.nb(), 0);
  EXPECT_EQ(liste.courant, -1);
  EXPECT_EQ(liste.etat, 0x101);
  EXPECT_EQ(liste.sousMenuLast(), nullptr);
  liste.add();
  EXPECT_EQ(liste.capacite(), 16u);
  EXPECT_EQ(liste.etat, 0x1);
}

TEST(SousMenus, HoldsItemsByReference) {
  cSousMenus liste;
  const auto item = liste.add();
  item->code = "A";
  EXPECT_EQ(liste.sousMenu(0)->code, "A");
  const auto autre = std::make_shared<cSousMenu>();
  liste.addSM(autre);
  autre->lib = "changé après";
  EXPECT_EQ(liste.sousMenu(1)->lib, "changé après");
  EXPECT_EQ(liste.sousMenu(2), nullptr);
  EXPECT_EQ(liste.sousMenu(-1), nullptr);
  // numeroLeve returns the number of the error the call raises; a null item raises 91 and is not
  // added.
  EXPECT_EQ(numeroLeve([&] { liste.addSM(nullptr); }), 91);
  EXPECT_EQ(liste.nb(), 2);
}

// The count is a signed 16-bit value: past 32767 an add raises 6 and changes nothing.
TEST(SousMenus, CountIsSixteenBits) {
  cSousMenus liste;
  for (int i = 0; i < 32767; ++i) liste.add();
  EXPECT_EQ(liste.nb(), 32767);
  EXPECT_EQ(numeroLeve([&] { liste.add(); }), 6);
  EXPECT_EQ(liste.nb(), 32767);
}

// isSep is bit 0x1 and isSel bit 0x2 of flags; infoRest reads the flags without those two bits, so
// 0x13 gives 0x10.
TEST(SousMenu, FlagProperties) {
  cSousMenu m;
  m.flags = 0x10;
  m.isSep(true);
  EXPECT_EQ(m.flags, 0x11);
  m.isSel(true);
  EXPECT_EQ(m.flags, 0x13);
  EXPECT_TRUE(m.isSep());
  EXPECT_TRUE(m.isSel());
  EXPECT_EQ(m.infoRest(), 0x10);
  m.isSep(false);
  EXPECT_EQ(m.flags, 0x12);
  EXPECT_FALSE(m.isSep());
  // Writing ORs the value without the two low bits into the flags.
  m.infoRest(0x41);
  EXPECT_EQ(m.flags, 0x52);
  m.infoRest(0);
  EXPECT_EQ(m.flags, 0x52);
}

// From the cases: 1 shows the code and 2 the label; with both, the label's leading spaces move
// before the code and the label goes in parentheses, so "C1" and "  Nom" give "  C1 (Nom)". 4 puts
// a tab there instead, 128 a space, and 4 wins over 128.
TEST(SousMenu, Format) {
  const auto item = [](const char* code, const char* lib, const char* libCourt) {
    cSousMenu m;
    m.code = code;
    m.lib = lib;
    m.libCourt = libCourt;
    return m;
  };
  // An empty label falls back to the code; 32 shows libCourt instead of lib, or lib when libCourt
  // is empty; 0x4000 adds " °°°" only when lib is shown and libCourt is set.
  const struct {
    cSousMenu m;
    std::int32_t options;
    const char* attendu;
  } cases[] = {
      {item("C1", "  Nom", ""), 1 | 2, "  C1 (Nom)"},
      {item("C1", "  Nom", ""), 1 | 2 | 4, "  C1\tNom"},
      {item("C1", "  Nom", ""), 1 | 2 | 128, "  C1 Nom"},
      {item("C1", "  Nom", ""), 1 | 2 | 4 | 128, "  C1\tNom"},
      {item("C1", "  Nom", ""), 1, "C1"},
      {item("C1", "  Nom", ""), 2, "  Nom"},
      {item("C1", "  Nom", ""), 0, "C1"},
      {item("C1", "", ""), 2, "C1"},
      {item("", "Nom", ""), 1 | 2, " (Nom)"},
      {item("", "  Nom", ""), 1 | 2 | 128, "   Nom"},
      {item("C1", "Nom", "N"), 2, "Nom"},
      {item("C1", "Nom", "N"), 32, "N"},
      {item("C1", "Nom", "N"), 1 | 32, "C1 (N)"},
      {item("C1", "Nom", ""), 32, "Nom"},
      {item("C1", "Nom", "N"), 2 | 0x4000, "Nom °°°"},
      {item("C1", "Nom", ""), 2 | 0x4000, "Nom"},
      {item("C1", "Nom", "N"), 32 | 0x4000, "N"},
      {item("C1", "   ", ""), 1 | 2, "   C1 ()"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.m.format(c.options), c.attendu)
        << "code=" << c.m.code << " lib=" << c.m.lib << " options=" << c.options;
  }
}

// cdToIndice is exact and case-sensitive, cdToIndiceText ignores case, and both it and
// dataToIndice return the first match (1, not 3); posId compares the double id, so 3 is no longer
// found once item 2 holds 2.5.
TEST(SousMenus, Lookups) {
  cSousMenus liste = listeDeCodes({"abc", "B", "ABC", "B"});
  liste.sousMenu(1)->data = 7;
  liste.sousMenu(3)->data = 7;
  liste.sousMenu(2)->id = 2.5;
  EXPECT_EQ(liste.cdToIndice("abc"), 0);
  EXPECT_EQ(liste.cdToIndice("ABC"), 2);
  EXPECT_EQ(liste.cdToIndice("Abc"), -1);
  EXPECT_EQ(liste.cdToIndice("B"), 1);
  EXPECT_EQ(liste.cdToIndice(""), -1);
  EXPECT_EQ(liste.cdToIndiceText("Abc"), 0);
  EXPECT_EQ(liste.cdToIndiceText("b"), 1);
  EXPECT_EQ(liste.dataToIndice(7), 1);
  EXPECT_EQ(liste.dataToIndice(8), -1);
  EXPECT_EQ(liste.posId(2.5), 2);
  EXPECT_EQ(liste.posId(4), 3);
  EXPECT_EQ(liste.posId(3), -1);
  EXPECT_EQ(cSousMenus().cdToIndice("abc"), -1);
}

// An argument of -1 reads the item at courant, any other value the item at that index; outside the
// list, including courant at -1 or 9, the id is 0.
TEST(SousMenus, IdOfTheCurrentItem) {
  cSousMenus liste = listeDeCodes({"A", "B", "C"});
  EXPECT_EQ(liste.idCourant(-1), 0);
  EXPECT_EQ(liste.idCourant(), 0);
  EXPECT_EQ(liste.sousMenuCourant(), nullptr);
  liste.courant = 1;
  EXPECT_EQ(liste.idCourant(-1), 2);
  EXPECT_EQ(liste.sousMenuCourant()->code, "B");
  EXPECT_EQ(liste.idCourant(2), 3);
  EXPECT_EQ(liste.idCourant(3), 0);
  EXPECT_EQ(liste.idCourant(-2), 0);
  liste.courant = 9;
  EXPECT_EQ(liste.idCourant(), 0);
}

// Removing the current item sets courant to -1, removing an earlier one moves it down by one (3 to
// 2), and removing a later one leaves it.
TEST(SousMenus, Remove) {
  const struct {
    std::int16_t indice, courant;
    const char* reste;
    std::int16_t courantApres;
  } cases[] = {
      {0, -1, "L1 L2 L3 ", -1}, {1, 1, "L0 L2 L3 ", -1}, {3, 1, "L0 L1 L2 ", 1},
      {1, 3, "L0 L2 L3 ", 2},   {0, 0, "L1 L2 L3 ", -1},
  };
  for (const auto& c : cases) {
    cSousMenus liste = listeDeCodes({"A", "B", "C", "D"});
    liste.courant = c.courant;
    liste.supprime(c.indice);
    EXPECT_EQ(liste.nb(), 3) << c.indice;
    EXPECT_EQ(libelles(liste), c.reste) << c.indice;
    EXPECT_EQ(liste.courant, c.courantApres) << c.indice;
    EXPECT_EQ(liste.sousMenu(3), nullptr) << c.indice;
  }
  cSousMenus liste = listeDeCodes({"A"});
  // Any index outside 0..nb()-1 raises 9, on an empty list as well.
  EXPECT_EQ(numeroLeve([&] { liste.supprime(1); }), 9);
  EXPECT_EQ(numeroLeve([&] { liste.supprime(-1); }), 9);
  liste.supprime(0);
  EXPECT_EQ(liste.nb(), 0);
  EXPECT_EQ(numeroLeve([&] { liste.supprime(0); }), 9);
  liste.add()->code = "Z";
  EXPECT_EQ(liste.sousMenu(0)->code, "Z");
}

// Codes compare as text ignoring case, so "abc" and "ABC" tie and "10" sorts between "1" and "9".
TEST(SousMenus, SortByCode) {
  const struct {
    std::vector<std::string> codes;
    const char* ordre;
  } cases[] = {
      {{"abc", "ABC"}, "L0 L1 "},
      {{"ABC", "abc"}, "L0 L1 "},
      {{"c", "B", "a"}, "L2 L1 L0 "},
      {{"b", "a", "b", "a"}, "L1 L3 L2 L0 "},
      // The exchange sort moves equal keys past each other.
      {{"B", "b", "A"}, "L2 L1 L0 "},
      {{"10", "9", "1"}, "L2 L0 L1 "},
      {{}, ""},
  };
  for (const auto& c : cases) {
    cSousMenus liste = listeDeCodes(c.codes);
    liste.orderByCode();
    EXPECT_EQ(libelles(liste), c.ordre) << ::testing::PrintToString(c.codes);
  }
}

// courant follows its item under a case-blind order: "Zoé" goes from 0 to 2.
TEST(SousMenus, SortByLabelKeepsTheCurrentItem) {
  cSousMenus liste;
  for (const char* lib : {"Zoé", "alice", "Bob"}) liste.add()->lib = lib;
  liste.courant = 0;
  liste.orderByLib();
  EXPECT_EQ(libelles(liste), "alice Bob Zoé ");
  EXPECT_EQ(liste.courant, 2);
  EXPECT_EQ(liste.sousMenuCourant()->lib, "Zoé");
}

// Whole ids are written without decimals or exponent; serializeWHERE joins the same ids with tabs.
TEST(SousMenus, Serialize) {
  cSousMenus liste = listeDeCodes({"A", "B", "C"});
  EXPECT_EQ(liste.serializeSepCode(";"), "A;B;C");
  EXPECT_EQ(liste.serializeSepCode(", "), "A, B, C");
  liste.sousMenu(0)->id = 9999999999.0;
  liste.sousMenu(1)->id = -2.5;
  EXPECT_EQ(liste.serializeSepId(";"), "9999999999;-2.5;3");
  EXPECT_EQ(liste.serializeWHERE(), "9999999999\t-2.5\t3");
  const cSousMenus vide;
  EXPECT_EQ(vide.serializeSepCode(";"), "");
  EXPECT_EQ(vide.serializeSepId(";"), "");
  EXPECT_EQ(vide.serializeWHERE(), "");
}

// One format(options) line per item, so the first keeps the moved spaces of "  Nom".
TEST(SousMenus, ToListOneFormattedItemPerLine) {
  cSousMenus liste = listeDeCodes({"C1", "C2"});
  liste.sousMenu(0)->lib = "  Nom";
  std::ostringstream sortie;
  liste.toLst(sortie, 1 | 2);
  EXPECT_EQ(sortie.str(), "  C1 (Nom)\nC2 (L1)\n");
  std::ostringstream vide;
  cSousMenus().toLst(vide, 1 | 2);
  EXPECT_EQ(vide.str(), "");
}

// clone copies every field, courant and etat included, and copies nested lists in turn, so edits
// to the copy at either level leave the original as it was.
TEST(SousMenus, CloneSharesNothing) {
  cSousMenus liste = listeDeCodes({"A", "B"});
  liste.courant = 1;
  liste.sousMenu(0)->sousMenus = std::make_shared<cSousMenus>(listeDeCodes({"A1"}));
  liste.sousMenu(1)->flags = 0x22;
  liste.sousMenu(1)->data = 5;
  liste.sousMenu(1)->texte = "t";
  liste.sousMenu(1)->libCourt = "b";

  const auto copie = liste.clone();
  ASSERT_EQ(copie->nb(), 2);
  EXPECT_EQ(copie->courant, 1);
  EXPECT_EQ(copie->etat, liste.etat);
  EXPECT_EQ(libelles(*copie), "L0 L1 ");
  const auto b = copie->sousMenu(1);
  EXPECT_EQ(b->flags, 0x22);
  EXPECT_EQ(b->data, 5);
  EXPECT_EQ(b->texte, "t");
  EXPECT_EQ(b->libCourt, "b");
  EXPECT_EQ(b->id, 2);
  EXPECT_EQ(b->code, "B");
  EXPECT_EQ(b->sousMenus, nullptr);

  EXPECT_NE(copie->sousMenu(0), liste.sousMenu(0));
  ASSERT_NE(copie->sousMenu(0)->sousMenus, nullptr);
  EXPECT_NE(copie->sousMenu(0)->sousMenus, liste.sousMenu(0)->sousMenus);
  copie->sousMenu(0)->sousMenus->sousMenu(0)->code = "changé";
  copie->sousMenu(0)->sousMenus->add();
  copie->add();
  EXPECT_EQ(liste.sousMenu(0)->sousMenus->sousMenu(0)->code, "A1");
  EXPECT_EQ(liste.sousMenu(0)->sousMenus->nb(), 1);
  EXPECT_EQ(liste.nb(), 2);

  const auto seul = liste.sousMenu(0)->clone();
  EXPECT_NE(seul->sousMenus, liste.sousMenu(0)->sousMenus);
  EXPECT_EQ(seul->sousMenus->sousMenu(0)->code, "A1");
}

}  // namespace
}  // namespace regen
