// The identifier-range rows added to a selection and the journal flag of a
// row, as tables of cases.
#include "mvt/generation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace regen {
namespace {

// A row as "liaison|champ|operateur|valeur1|valeur2".
std::string texte(const SelCond& c) {
  return c.liaison + "|" + std::to_string(c.champ) + "|" + std::to_string(c.operateur) + "|" +
         c.valeur1 + "|" + c.valeur2 + (c.connecteur.empty() ? "" : "|" + c.connecteur);
}

TEST(GenerationPlage, RowsAddedForEachCombination) {
  const struct {
    const char* quoi;
    bool selectionAvecCondition;
    double idServeurMax;
    bool sansMoi;
    std::vector<std::string> attendu;
  } cas[] = {
      {"own range alone", false, 0, false, {"|7|6|99|1999"}},
      {"nothing asked", false, 0, true, {}},
      {"other servers alone", false, 1000, true, {"|7|2|1000|"}},
      {"both, no selection condition",
       false,
       1000,
       false,
       {"|7|2|1000|", "Ou (|7|6|99|1999", ")|0|-1||"}},
      {"own range after the selection", true, 0, false, {"(|3|0|A|", ") Et|7|6|99|1999"}},
      {"selection alone", true, 0, true, {"|3|0|A|"}},
      {"other servers after the selection", true, 1000, true, {"(|3|0|A|", ") Et|7|2|1000|"}},
      {"both after the selection",
       true,
       1000,
       false,
       {"(|3|0|A|", ") Et (|7|2|1000|", "Ou (|7|6|99|1999", ")|0|-1||", ")|0|-1||"}},
      {"a fractional maximum", false, 1234.5, true, {"|7|2|1234.5|"}},
  };
  for (const auto& c : cas) {
    std::vector<SelCond> conditions;
    if (c.selectionAvecCondition) {
      conditions.push_back(SelCond{.champ = 3, .operateur = 0, .valeur1 = "A"});
    }
    ajouteConditionsPlage(conditions, 7, c.idServeurMax, c.sansMoi, 100, 1999);
    std::vector<std::string> obtenu;
    for (const SelCond& l : conditions) obtenu.push_back(texte(l));
    EXPECT_EQ(obtenu, c.attendu) << c.quoi;
  }
}

TEST(GenerationPlage, SelectionOpeningParenthesisIsKept) {
  std::vector<SelCond> conditions = {SelCond{.liaison = "(", .champ = 3, .operateur = 0},
                                     SelCond{.liaison = ")", .connecteur = "Ou", .champ = 4}};
  ajouteConditionsPlage(conditions, 7, 0, false, 1, 9999999999.0);
  ASSERT_EQ(conditions.size(), 3u);
  EXPECT_EQ(conditions[0].liaison, "((");
  EXPECT_EQ(texte(conditions[2]), ") Et|7|6|0|9999999999");
}

TEST(GenerationPlage, LiaisonOfFlags) {
  const struct {
    std::int32_t flags;
    bool premiere;
    std::string attendu;
  } cas[] = {
      {0x38, false, ") Et ("}, {0x28, false, ") Et"}, {0x14, false, "Ou ("},
      {0x20, false, ")"},      {0x0C, false, "Ou"},   {0x8008, false, "Et"},
      {0x38, true, "("},       {0x28, true, ""},      {0, false, ""},
  };
  for (const auto& c : cas) {
    EXPECT_EQ(liaisonAjout(c.flags, c.premiere), c.attendu) << c.flags << " " << c.premiere;
  }
}

TEST(GenerationDrapeau, ValueOfTheMovementColumn) {
  const struct {
    db::Valeur valeur;
    bool attendu;
  } cas[] = {
      {db::Valeur(), false},
      {db::Valeur(std::string()), false},
      {db::Valeur(std::string("vrai")), true},
      {db::Valeur(std::string("VRAI")), true},
      {db::Valeur(std::string("True")), true},
      {db::Valeur(std::string("Non")), false},
      {db::Valeur(std::string("1")), false},
      {db::Valeur(std::string(" Vrai")), false},
      {db::Valeur(std::int64_t{0}), false},
      {db::Valeur(std::int64_t{-1}), true},
      {db::Valeur(0.5), true},
      {db::Valeur(0.0), false},
  };
  for (const auto& c : cas) {
    EXPECT_EQ(drapeauMouvement(c.valeur), c.attendu) << c.valeur.enTexte();
  }
}

}  // namespace
}  // namespace regen
