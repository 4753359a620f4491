/*
 * Checks that readListInput splits text into values at commas and at CR, LF or CRLF, trims blanks,
 * and honours double quotes.
 */
#include "mvt/lecture_liste.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace regen {
namespace {

// A final line end adds no value, but a blank line or a trailing comma does. Text after a closing
// quote is dropped, an unclosed quote ends at the line end, and ' and [ are plain characters.
TEST(ReadListInput, ValuesByCommasAndLineEnds) {
  using V = std::vector<std::string>;
  const struct {
    const char* texte;
    V valeurs;
  } cases[] = {
      {"", V{}},
      {"a", V{"a"}},
      {"a\r\n", V{"a"}},
      {"a,b\r\nc", V{"a", "b", "c"}},
      {"a\nb\rc\r\n", V{"a", "b", "c"}},
      {"  a b  ,\tc\t", V{"a b", "c"}},
      {"a\r\n\r\nb", V{"a", "", "b"}},
      {"a,\r\nb", V{"a", "", "b"}},
      {"a,,b", V{"a", "", "b"}},
      {",", V{"", ""}},
      {"\"a, b\",c", V{"a, b", "c"}},
      {"  \"  a  \"  ,b", V{"  a  ", "b"}},
      {"\"a\"suite,b", V{"a", "b"}},
      {"\"\",b", V{"", "b"}},
      {"\"ouvert\r\nb", V{"ouvert", "b"}},
      {"'commentaire, en deux", V{"'commentaire", "en deux"}},
      {"[CONTACT]\r\nctc", V{"[CONTACT]", "ctc"}},
  };
  for (const auto& c : cases) EXPECT_EQ(readListInput(c.texte), c.valeurs) << c.texte;
}

}  // namespace
}  // namespace regen
