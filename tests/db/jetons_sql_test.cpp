/*
 * Checks the SQL tokenizer and the quoted-content reader against short texts, then checks that a
 * MySQL dialect's FormateSSQL rewrites names, DELETE and cvdate but leaves comments untouched.
 * decrit turns the token list into one compact string so each case compares a single line, and a
 * trailing "~" flags a token the tokenizer marked as not closed.
 */
#include "db/jetons_sql.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/ssql.h"
#include "support/reglages.h"

namespace regen::testing {
namespace {

using db::SorteJeton;

// Each token written as a letter of its kind and its text, "|" between them.
std::string decrit(std::string_view sql) {
  std::string out;
  for (const db::JetonSql& j : db::jetonsSql(sql)) {
    const char* sorte = "";
    switch (j.sorte) {
      case SorteJeton::kBlanc:
        sorte = "_";
        break;
      case SorteJeton::kCommentaire:
        sorte = "C";
        break;
      case SorteJeton::kTexte:
        sorte = "T";
        break;
      case SorteJeton::kGuillemets:
        sorte = "G";
        break;
      case SorteJeton::kNom:
        sorte = "N";
        break;
      case SorteJeton::kMot:
        sorte = "M";
        break;
      case SorteJeton::kNombre:
        sorte = "9";
        break;
      case SorteJeton::kDate:
        sorte = "D";
        break;
      case SorteJeton::kSymbole:
        sorte = "S";
        break;
    }
    // The separator goes before every token but the first, so an empty text yields an empty string
    // and "SELECT a" yields "MSELECT|_ |Ma".
    out +=
        (out.empty() ? "" : "|") + std::string(sorte) + std::string(j.texte) + (j.ferme ? "" : "~");
  }
  return out;
}

TEST(JetonsSql, CutsEveryKindOfToken) {
  struct Cas {
    const char* sql;
    const char* attendu;
  } const cas[] = {
      {"SELECT a", "MSELECT|_ |Ma"},
      {"'it''s' \"x\"\"y\"", "T'it''s'|_ |G\"x\"\"y\""},
      {"[A]]B] `c``d`", "N[A]]B]|_ |N`c``d`"},
      {"1.5e-3+.5", "91.5e-3|S+|9.5"},
      {"a<=b<>c", "Ma|S<=|Mb|S<>|Mc"},
      {"#12/31/2024# #2024-01-05 10:11:12#", "D#12/31/2024#|_ |D#2024-01-05 10:11:12#"},
      {"A # B", "MA|_ |S#|_ |MB"},
      {"#31/12/2024#", "S#|931|S/|912|S/|92024|S#"},  // no 31st month
      {"Société$1", "MSociété$1"},
      // Comments, and quotes inside them that open nothing.
      {"a -- l'avis\nb", "Ma|_ |C-- l'avis|_\n|Mb"},
      {"a /* [x 'y */ b", "Ma|_ |C/* [x 'y */|_ |Mb"},
      {"a /* l'avis", "Ma|_ |C/* l'avis~"},
      {"'-- pas un commentaire'", "T'-- pas un commentaire'"},
      {"[a -- b]", "N[a -- b]"},
      {"a - -1", "Ma|_ |S-|_ |S-|91"},
      // Unclosed runs go to the end of the text.
      {"'abc", "T'abc~"},
      {"[abc", "N[abc~"},
      {"", ""},
  };
  for (const Cas& c : cas) EXPECT_EQ(decrit(c.sql), c.attendu) << c.sql;
}

TEST(JetonsSql, ContentOfQuotedTokens) {
  // Blanks are tokens too, so the four quoted tokens sit at positions 0, 2, 4 and 6.
  const auto j = db::jetonsSql("'a''b' [c]]d] \"e\"\"f\" 'g");
  EXPECT_EQ(db::contenuCite(j[0]), "a'b");
  EXPECT_EQ(db::contenuCite(j[2]), "c]d");
  EXPECT_EQ(db::contenuCite(j[4]), "e\"f");
  // The unclosed 'g still yields its content, read to the end of the text.
  EXPECT_EQ(db::contenuCite(j[6]), "g");
}

// FormateSSQL leaves comments as written: a quote in a comment no longer
// keeps the rest of the statement from being rewritten.
TEST(JetonsSql, FormateSsqlLeavesCommentsAlone) {
  // The short-date setting lets cvdate('25/12/2024') be read day first, which gives "2024-12-25"
  // in the third case.
  reglages().dateCourte = "dd/MM/yyyy";
  db::SsqlDialecte mysql;
  mysql.typ = db::dialecte::kMySql;
  // Applies the MySQL dialect chosen by typ; the expected output quotes names with backquotes and
  // texts with double quotes.
  mysql.appliqueDialecte();
  struct Cas {
    const char* sql;
    const char* attendu;
  } const cas[] = {
      {"select [a] -- l'avis\nfrom [t] where [b] = 'x'",
       "SELECT `A` -- l'avis\nFROM `T` WHERE `B` = \"x\""},
      {"/* d'abord */ delete * from [t]", "/* d'abord */ DELETE FROM `T`"},
      {"select cvdate('25/12/2024') /* 'fin' */", "SELECT \"2024-12-25\" /* 'fin' */"},
  };
  for (const Cas& c : cas) {
    std::string sql = c.sql;
    // options is declared inside the loop, so each case starts from the same three flags: names,
    // DELETE and cvdate.
    std::int32_t options = db::optssql::kNoms | db::optssql::kDelete | db::optssql::kCvdate;
    mysql.FormateSSQL(sql, options);
    EXPECT_EQ(sql, c.attendu) << c.sql;
  }
}

}  // namespace
}  // namespace regen::testing
