// The table of a record set's source as the record set holds it: rewritten
// for the dialect, with the dialect's own name quotes.
#include <gtest/gtest.h>

#include <string>

#include "db/ssql.h"

namespace regen::db {
namespace {

TEST(TableDeSource, TheNameQuotesOfEveryDialectAreRemoved) {
  struct Cas {
    const char* source;
    const char* table;
  };
  const Cas cas[] = {
      {"SELECT * FROM [CLI] ORDER BY [ID]", "CLI"},
      {"SELECT * FROM `CLI_K1` ORDER BY `ID`", "CLI_K1"},
      {"SELECT `A`.* FROM `CLI` AS `A` WHERE `A`.`ID` = 1", "CLI"},
      {"SELECT * FROM \"OWNER\".\"CLI\" WHERE \"ID\" = 1", "CLI"},
      {"select * from `regen`.`cli`", "CLI"},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(tblDeRs(c.source), c.table) << c.source;
  }
}

}  // namespace
}  // namespace regen::db
