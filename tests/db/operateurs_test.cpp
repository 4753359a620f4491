/*
 * Checks the fixed operator table built by initOperateurs: codes 0 to 11 each have a label, an SQL
 * operator, a list form, a multiple flag and a connector. Codes outside that range make
 * tblOperateurs raise error 9, while libelleOperateur and operateurMultiple answer "" and false.
 */
#include "db/operateurs.h"

#include <gtest/gtest.h>

#include "support/run_error.h"

namespace regen {
namespace {

TEST(Operateurs, FixedTable) {
  // Built before any lookup.
  initOperateurs();
  const struct {
    int code;
    const char *libelle, *sql, *sqlListe;
    bool multiple;
    const char* connecteur;
  } cases[] = {
      {0, "égal à", "=", "=", true, "Ou"},
      {1, "différent de", "<>", "<>", true, "Et"},
      {2, "strictement inférieur à", "<", "<", false, ""},
      {3, "inférieur ou égal à", "<=", "<=", false, ""},
      {4, "strictement supérieur à", ">", ">", false, ""},
      {5, "supérieur ou égal à", ">=", ">=", false, ""},
      {6, "compris entre", ">= <=", ">= <=", false, "Et"},
      {7, "non compris entre", "< >", "< >", false, "Ou"},
      {8, "commence par", "LIKE", "IN", false, ""},
      {9, "ne commence pas par", "NOT LIKE", "NOT IN", false, ""},
      {10, "contient", "LIKE", "IN", false, ""},
      {11, "ne contient pas", "NOT LIKE", "NOT IN", false, ""},
  };
  for (const auto& c : cases) {
    const Operateur& op = tblOperateurs(c.code);
    EXPECT_EQ(op.libelle, c.libelle) << c.code;
    EXPECT_EQ(op.sql, c.sql) << c.code;
    EXPECT_EQ(op.sqlListe, c.sqlListe) << c.code;
    EXPECT_EQ(op.multiple, c.multiple) << c.code;
    EXPECT_EQ(op.connecteur, c.connecteur) << c.code;
    EXPECT_EQ(libelleOperateur(c.code), c.libelle) << c.code;
    EXPECT_EQ(operateurMultiple(c.code), c.multiple) << c.code;
  }
}

TEST(Operateurs, CodesOutsideTheTable) {
  // 12 is the first code past the table; negative and large codes are refused in the same way.
  for (const int code : {-1, -100, 12, 1000}) {
    EXPECT_EQ(libelleOperateur(code), "") << code;
    EXPECT_FALSE(operateurMultiple(code)) << code;
    try {
      tblOperateurs(code);
      ADD_FAILURE() << "no error for " << code;
    } catch (const RunError& e) {
      EXPECT_EQ(e.numero(), 9) << code;
    }
  }
}

}  // namespace
}  // namespace regen
