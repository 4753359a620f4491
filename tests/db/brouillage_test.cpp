/*
 * Checks that brouille turns every kind of text into upper-case hexadecimal of twice its length,
 * and that debrouille turns it back from either case. The texts include empty, accented, quoted,
 * NUL-bearing and long ones. Equal letters must scramble differently by position. debrouille must
 * refuse malformed text with the settings error number and without echoing the text in its
 * message.
 */
#include "db/brouillage.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/texte.h"
#include "support/run_error.h"

namespace regen::db {
namespace {

TEST(Brouillage, RoundTripsEveryKindOfPassword) {
  const std::string cas[] = {
      "",
      "a",
      "secret",
      "Mot de passe très sûr é",
      "quote ' ; = \" ^ and more",
      std::string("with\0nul", 8),
      "a password longer than the key, so that the key is repeated twice over",
  };
  for (const std::string& clair : cas) {
    const std::string b = brouille(clair);
    // Two hex digits per byte: the six bytes of "secret" give twelve characters.
    EXPECT_EQ(b.size(), clair.size() * 2) << clair;
    EXPECT_EQ(b.find_first_not_of("0123456789ABCDEF"), std::string::npos) << clair;
    EXPECT_EQ(debrouille(b), clair) << clair;
    EXPECT_EQ(debrouille(text::lower(b)), clair) << clair;
  }
}

TEST(Brouillage, HidesThePasswordAndDependsOnPosition) {
  const std::string b = brouille("aaaaaaaa");
  EXPECT_EQ(b.find("61"), std::string::npos) << "a letter must not keep its own code";
  EXPECT_NE(b.substr(0, 2), b.substr(2, 2)) << "the same letter twice must not scramble alike";
  EXPECT_NE(brouille("secret"), brouille("secreu"));
}

TEST(Brouillage, RefusesATextThatIsNotAScrambledFormWithoutShowingIt) {
  // Odd length, letters outside hexadecimal, a space and punctuation must each be refused.
  for (const std::string mauvais : {"ABC", "ZZ12", "12 4", "s3cr3t!!"}) {
    try {
      debrouille(mauvais);
      ADD_FAILURE() << mauvais;
    } catch (const RunError& e) {
      EXPECT_EQ(e.numero(), errnum::kParametrage);
      // The error text must not contain the rejected input.
      EXPECT_EQ(e.description().find(mauvais), std::string::npos) << e.description();
    }
  }
}

}  // namespace
}  // namespace regen::db
