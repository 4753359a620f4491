// The ODBC provider's messages keep a password out where it stands as a whole
// value, and leave every other word as the driver wrote it: a short password
// must neither garble a message nor give itself away by the holes it leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/providers/odbc/erreur.h"

namespace regen {
namespace {

TEST(MasqueOdbc, OnlyWholeValuesAreMasked) {
  const struct {
    std::vector<std::string> secrets;
    std::string message, attendu;
  } cas[] = {
      {{"o"},
       "[unixODBC][Driver Manager]Data source name not found",
       "[unixODBC][Driver Manager]Data source name not found"},
      {{"a"}, "Login failed for user 'a'", "Login failed for user '****'"},
      {{"o"}, "DSN=ovan;UID=dupont;PWD=o;Database=x", "DSN=ovan;UID=dupont;PWD=****;Database=x"},
      {{"pass"}, "password=pass", "password=****"},
      {{"x"}, "Pwd={x;y}}z};Server=s", "Pwd=****;Server=s"},
      // A password the secrets do not know, as the driver repeats it, is
      // masked by its key.
      {{}, "Connect string: Server=s;PASSWORD=inconnu", "Connect string: Server=s;PASSWORD=****"},
      {{"secret"}, "secrets are kept; secret", "secrets are kept; ****"},
      {{"é"}, "accès refusé pour é", "accès refusé pour ****"},
      // A path, a file name or a name joined by an underscore cut it out.
      {{"zq7"},
       "no socket '/run/zq7/db.sock' or zq7.ini",
       "no socket '/run/****/db.sock' or ****.ini"},
      {{"zq7"}, "base zq7_test, base zq7test", "base ****_test, base zq7test"},
  };
  for (const auto& c : cas) {
    db::odbc::Diagnostic d;
    d.secrets = c.secrets;
    EXPECT_EQ(d.masque(c.message), c.attendu) << c.message;
  }
}

}  // namespace
}  // namespace regen
