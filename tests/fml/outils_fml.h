// Helpers of the formula tests: the workstation settings they rely on, and
// a formula evaluated or translated in one call, its outcome as a text.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "fml/fml.h"
#include "support/erreurs.h"
#include "support/reglages_sauves.h"

namespace regen::testing {

// French workstation settings, no message box; restored afterwards.
class FmlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reglages().dateCourte = "dd/MM/yyyy";
    reglages().sepDecimal = ",";
    reglages().modeSilence = 4;
    errReinitialise();
    errVide(errFml());
  }
  void TearDown() override {
    errReinitialise();
    errVide(errFml());
  }

 private:
  ReglagesSauves sauves_;
};

// A row given by a map of field names to values.
class LigneDeTest : public LigneFml {
 public:
  std::map<std::string, db::Valeur, std::less<>> champs;
  std::map<std::string, db::Valeur, std::less<>> precedents;

  std::optional<db::Valeur> valeur(std::string_view champ) const override {
    const auto it = champs.find(champ);
    return it == champs.end() ? std::nullopt : std::optional<db::Valeur>(it->second);
  }
  std::optional<db::Valeur> valeurPrecedente(std::string_view champ) const override {
    const auto it = precedents.find(champ);
    return it == precedents.end() ? std::nullopt : std::optional<db::Valeur>(it->second);
  }
};

// The outcome of evaluating a formula with the evaluator's table and the
// row functions: its text; "#" and the error number for an error value;
// "!" and the message when the analysis fails.
inline std::string calcule(std::string_view formule, const LigneFml* ligne = nullptr) {
  cFmlClc clc = fmlTableCalcul();
  ajouteFonctionsLigne(clc);
  const std::optional<cFml> fml = fmlAnalyse(clc, formule, optfml::kAffiche);
  std::string resultat;
  if (!fml) {
    resultat = "!" + errFml().description;
  } else {
    const cFmlElt v = fmlCalcule(*fml, ligne);
    resultat = v.type() == TypeElt::kErreur ? "#" + std::to_string(v.numeroErreur()) : v.SVal();
  }
  return resultat;
}

}  // namespace regen::testing
