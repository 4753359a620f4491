/*
 * Checks that the database fixture runs a batch of statements and reads a single value back.
 */
#include <gtest/gtest.h>

#include "db/provider.h"
#include "support/db_fixture.h"

namespace regen::testing {
namespace {

TEST_F(DbTest, ExecuteEtLit) {
  executeTout({"CREATE TABLE T (ID INTEGER, NOM TEXT(20))", "INSERT INTO T VALUES (1, 'a')"});
  EXPECT_EQ(valeurDe("SELECT NOM FROM T"), db::Valeur("a"));
}

}  // namespace
}  // namespace regen::testing
