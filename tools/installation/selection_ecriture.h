// Writes ".Sel" selection files of every version (0 to 5) as the product's
// selection editor does, for the sample installation and the tests of the
// loader, the query builder and the driver. Values and question labels are
// given as the user typed them; the writer escapes them in versions 4 and 5.
// A value that a version cannot hold (a double quote before version 4)
// raises. Shared by tools/installation_exemple and tests/support.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace regen::installation {

struct LigneConditionSel {
  std::string liaison;
  std::string connecteur;
  std::string alias;  // versions 1 and later
  // The field name; in version 0, the alias label, a point and the field label.
  std::string champ;
  std::string operateur = "0";  // written as text
  std::int32_t flags = 0;       // versions 2 and later
  std::string question;         // versions 0 and 1: a non-blank text asks the row
  std::string valeur1;
  std::string valeur2;
};

// Every member has an initialiser, for designated initialisers.
struct LigneQuestionSel {
  std::int32_t noCond = 0;
  std::int32_t no = 0;
  std::int32_t flags = 0;
  std::string alias{};
  std::string champ{};
  std::string prompt{};
  std::string texteQst{};
  std::string libelle{};
  std::int32_t noValeur = 0;
};

struct FichierSel {
  std::string libelle;
  std::string info;
  std::string options = "0";
  std::int32_t version = 5;
  std::vector<LigneConditionSel> conditions;
  // Versions 3 to 5: write the line "1" that ends the conditions even
  // without questions (it is always written when there are questions).
  bool finConditions = false;
  std::vector<LigneQuestionSel> questions;
};

// A row that carries only a parenthesis ("(" or ")").
LigneConditionSel parentheseSel(std::string_view liaison);

// The escaped form of a value in versions 4 and 5.
std::string echappeSel(std::string_view valeur);

// The file's text as the product writes it: Windows-1252, CR LF.
std::string texteSel(const FichierSel& fichier);
void ecritSel(const std::string& chemin, const FichierSel& fichier);

}  // namespace regen::installation
