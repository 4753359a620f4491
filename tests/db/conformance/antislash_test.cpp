// MySQL string literals are written for the way the session reads a
// backslash: doubled where it is an escape, as it stands where the session
// has NO_BACKSLASH_ESCAPES.
#include <gtest/gtest.h>

#include <string>

#include "db/ssql.h"

namespace regen::db {
namespace {

TEST(AntislashMySql, LiteralsFollowTheSessionsReadingOfABackslash) {
  struct Cas {
    bool echappe;
    const char* sql;
    const char* attendu;
  };
  const Cas cas[] = {
      {true, "select 'C:\\dir\\' from t", "SELECT \"C:\\\\dir\\\\\" FROM T"},
      {false, "select 'C:\\dir\\' from t", "SELECT \"C:\\dir\\\" FROM T"},
      {false, "select [a] from [t] where n = 'a\\''b'", "SELECT `A` FROM `T` WHERE N = \"a\\'b\""},
  };
  for (const Cas& c : cas) {
    SsqlDialecte d;
    d.typ = dialecte::kMySql;
    d.appliqueDialecte();
    d.antislashEchappe = c.echappe;
    std::string sql = c.sql;
    std::int32_t options = 15;
    d.FormateSSQL(sql, options);
    EXPECT_EQ(sql, c.attendu) << c.sql;
  }
}

}  // namespace
}  // namespace regen::db
