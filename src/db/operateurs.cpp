/*
 * Holds the fixed table of twelve comparison operators in a function-local static and hands out
 * its rows by code. Readers go through tableConstruite, which builds the table on first use if
 * initOperateurs has not yet run, so the order of start-up calls does not matter.
 */
#include "db/operateurs.h"

#include <array>

#include "support/run_error.h"

namespace regen {

namespace {

struct TableOperateurs {
  bool construite = false;
  std::array<Operateur, kNbOperateurs> lignes;
};

// The static lives inside a function, so it is constructed on the first call whatever order other
// start-up code runs in.
TableOperateurs& table() {
  static TableOperateurs t;
  return t;
}

// A call before start-up finds the table built all the same.
const TableOperateurs& tableConstruite() {
  if (!table().construite) initOperateurs();
  return table();
}

// Valid codes run from 0 to kNbOperateurs - 1, so -1 and 12 are both rejected.
bool codeValide(int code) { return code >= 0 && code < kNbOperateurs; }

}  // namespace

void initOperateurs() {
  table().lignes = {{
      {"égal à", "=", "=", true, "Ou"},
      {"différent de", "<>", "<>", true, "Et"},
      {"strictement inférieur à", "<", "<", false, ""},
      {"inférieur ou égal à", "<=", "<=", false, ""},
      {"strictement supérieur à", ">", ">", false, ""},
      {"supérieur ou égal à", ">=", ">=", false, ""},
      {"compris entre", ">= <=", ">= <=", false, "Et"},
      {"non compris entre", "< >", "< >", false, "Ou"},
      {"commence par", "LIKE", "IN", false, ""},
      {"ne commence pas par", "NOT LIKE", "NOT IN", false, ""},
      {"contient", "LIKE", "IN", false, ""},
      {"ne contient pas", "NOT LIKE", "NOT IN", false, ""},
  }};
  // Set only after all twelve rows are in place, so tableConstruite does not build them a second
  // time.
  table().construite = true;
}

const Operateur& tblOperateurs(int code) {
  if (!codeValide(code)) {
    raiseError(errnum::kIndice,
               "L'indice n'appartient pas à la sélection (opérateur " + std::to_string(code) + ")");
  }
  return tableConstruite().lignes[static_cast<std::size_t>(code)];
}

std::string libelleOperateur(int code) {
  // Checks the code first, so a code out of range yields an empty label instead of raising through
  // tblOperateurs.
  return codeValide(code) ? tblOperateurs(code).libelle : std::string();
}

bool operateurMultiple(int code) { return codeValide(code) && tblOperateurs(code).multiple; }

}  // namespace regen
