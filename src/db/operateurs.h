// The query builder's fixed table of comparison operators, codes 0 to 11:
// label, SQL operator, SQL operator for a list of values, whether several
// values may be given, and the connector between those values. Built once at
// start-up by initOperateurs (the driver); read-only afterwards.
#pragma once

#include <string>

namespace regen {

struct Operateur {
  std::string libelle;
  std::string sql;
  std::string sqlListe;
  bool multiple = false;
  std::string connecteur;  // "Et", "Ou" or "" when none
};

inline constexpr int kNbOperateurs = 12;

// Builds the process-wide table.
void initOperateurs();

// The operator of the given code; raises error 9 for a code outside 0..11.
const Operateur& tblOperateurs(int code);

// The label, "" for a code outside 0..11.
std::string libelleOperateur(int code);

// Whether several values may be given; false outside 0..11.
bool operateurMultiple(int code);

}  // namespace regen
