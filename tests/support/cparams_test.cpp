/*
 * Tests cparams, a list of named and positional entries built from a text and written back to one.
 * Each test builds a list with decode, add or initSep and reads it back as (name, value) pairs
 * through entrees. In those pairs the leading positional entries have an empty name and are
 * counted by nbPos. Failures are caught as RunError through erreurLevee and checked by number and
 * text, and most failing calls are also checked to leave the list unchanged. The default settings
 * are a space separator, '=', a double quote, '^' as escape, and names lower-cased.
 */
#include "support/cparams.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/erreur_levee.h"
#include "support/run_error.h"

namespace regen {
namespace {

using Entrees = std::vector<std::pair<std::string, std::string>>;

// Indices run from 1 to nb(). Str takes its index by reference and may move it (GetPAndStr shows
// it stepping back after a delete), so it gets the copy k and the loop counter stays intact.
Entrees entrees(cparams& p) {
  Entrees out;
  for (int i = 1; i <= p.nb(); ++i) {
    int k = i;
    out.emplace_back(p.id(i), p.Str(k));
  }
  return out;
}

// Uses a fresh cparams with the default settings, so every caller parses with space, '=', double
// quote and '^'.
cparams decode(std::string_view texte) {
  cparams p;
  p.decode(texte);
  return p;
}

using regen::testing::erreurLevee;

TEST(Cparams, DecodeCases) {
  // Points the table pins down: only unnamed entries before the first named one count in nbPos
  // ("... sansmoi" gives 0, "b a=1" gives 1). Repeated spaces make no empty entry, but a leading
  // space does (" a"). Names are lower-cased, accents included. With "a=b=c" the last '=' splits.
  // Duplicate names are kept. An unterminated quote runs to the end of the text.
  const struct {
    const char* texte;
    int nbPos;
    Entrees attendu;
  } cases[] = {
      {"", 0, {}},
      {"volume=V1 tbls=A;B sansmoi", 0, {{"volume", "V1"}, {"tbls", "A;B"}, {"", "sansmoi"}}},
      {"x y z=1", 2, {{"", "x"}, {"", "y"}, {"z", "1"}}},
      {"a  b", 2, {{"", "a"}, {"", "b"}}},
      {"a   ", 1, {{"", "a"}}},
      {" a", 2, {{"", ""}, {"", "a"}}},
      {"Nom=Valeur", 0, {{"nom", "Valeur"}}},
      {"ÉTÉ=Été", 0, {{"été", "Été"}}},
      {"p=\"a b=c\" q=1", 0, {{"p", "a b=c"}, {"q", "1"}}},
      {"p=\"x^\"y^^z\"", 0, {{"p", "x\"y^z"}}},
      {"p=a^b", 0, {{"p", "a^b"}}},
      {"a\"b c\"", 1, {{"", "ab c"}}},
      {"a=b=c", 0, {{"b", "c"}}},
      {"\"Mon Nom\"=v", 0, {{"mon nom", "v"}}},
      {"a=1 a=2", 0, {{"a", "1"}, {"a", "2"}}},
      {"x=", 0, {{"x", ""}}},
      {"x= ", 0, {{"x", ""}}},
      {"b a=1", 1, {{"", "b"}, {"a", "1"}}},
      {"p=\"unterminated value", 0, {{"p", "unterminated value"}}},
  };
  for (const auto& c : cases) {
    cparams p = decode(c.texte);
    EXPECT_EQ(p.nbPos(), c.nbPos) << c.texte;
    EXPECT_EQ(p.nb(), static_cast<int>(c.attendu.size())) << c.texte;
    EXPECT_EQ(entrees(p), c.attendu) << c.texte;
  }
}

// A second decode drops every earlier entry and recounts nbPos, down to 0 for an empty text.
TEST(Cparams, DecodeReplacesThePreviousList) {
  cparams p = decode("a=1 b=2 c");
  p.decode("z");
  EXPECT_EQ(entrees(p), (Entrees{{"", "z"}}));
  EXPECT_EQ(p.nbPos(), 1);
  p.decode("");
  EXPECT_EQ(p.nb(), 0);
  EXPECT_EQ(p.nbPos(), 0);
}

TEST(Cparams, OtherSeparatorsAndCaseKept) {
  cparams p;
  // Arguments in order: separator, name/value sign, quote, escape, lower-case names. The clone
  // test reads each one back. With false, names keep their case and existe compares
  // case-sensitively. The empty field between ";;" yields no entry.
  p.initSep(";", ":", "'", "\\", false);
  p.decode("Provider:X;;Data Source:'a;b:\\'c';flag");
  EXPECT_EQ(entrees(p), (Entrees{{"Provider", "X"}, {"Data Source", "a;b:'c"}, {"", "flag"}}));
  EXPECT_EQ(p.existe("Provider"), 1);
  EXPECT_EQ(p.existe("provider"), 0);
  EXPECT_EQ(p.existe("flag"), 3);
  // The Data Source value is written quoted again because it holds the separator and the sign. Its
  // inner quote is escaped with the backslash.
  EXPECT_EQ(p.chaine(), "Provider:X;Data Source:'a;b:\\'c';flag");
}

// existe gives the 1-based index of the first match, or 0. The optional second argument leaves
// earlier entries out: from 4, the x at index 3 is not found.
TEST(Cparams, Existe) {
  cparams p = decode("Nom=1 SansMoi x=2 sansmoi=3");
  EXPECT_EQ(p.existe("nom"), 1);
  EXPECT_EQ(p.existe("Nom"), 0) << "the name looked for is not lower-cased";
  EXPECT_EQ(p.existe("sansmoi"), 2) << "a lone word acts as a flag, compared lower-cased";
  EXPECT_EQ(p.existe("sansmoi", 3), 4);
  EXPECT_EQ(p.existe("x", 4), 0);
  EXPECT_EQ(p.existe("absent"), 0);
}

// A value is quoted only when it holds the separator, the sign or the quote. Inside quotes, a
// quote is written as ^" and a '^' is doubled. A bare '^' stays single. An empty value is written
// as "p=". Every case is then decoded again to check that the text gives back the same entries.
TEST(Cparams, ChaineQuotesOnlyWhatNeedsIt) {
  const struct {
    Entrees entrees;
    const char* attendu;
  } cases[] = {
      {{{"p", "a b"}}, "p=\"a b\""},       {{{"p", "ab"}}, "p=ab"},
      {{{"p", "a=b"}}, "p=\"a=b\""},       {{{"p", "dit \"oui\""}}, "p=\"dit ^\"oui^\"\""},
      {{{"p", "x^ y"}}, "p=\"x^^ y\""},    {{{"p", "x^y"}}, "p=x^y"},
      {{{"p", ""}, {"q", "1"}}, "p= q=1"},
  };
  for (const auto& c : cases) {
    cparams p;
    for (const auto& [nom, valeur] : c.entrees) p.add(nom, valeur);
    EXPECT_EQ(p.chaine(), c.attendu);
    cparams relu = decode(p.chaine());
    EXPECT_EQ(entrees(relu), c.entrees) << c.attendu;
  }
}

// Positional entries are written as their value alone, quoted when needed, ahead of the named
// ones.
TEST(Cparams, ChaineWritesPositionalEntriesBare) {
  cparams p = decode("\"a b\" c volume=V1 sansmoi");
  EXPECT_EQ(p.chaine(), "\"a b\" c volume=V1 sansmoi");
}

TEST(Cparams, NoQuotingWithoutQuoteCharacter) {
  cparams p;
  // An empty quote character turns quoting off, so the space in the value is written as is.
  p.initSep(" ", "=", "", "^", true);
  p.add("p", "a b");
  EXPECT_EQ(p.chaine(), "p=a b");
}

// A numeric name inserts a positional entry at that position and returns it. A second "1" goes in
// front and pushes x to 2. "3", one past the two positional entries, is appended to the positional
// part.
TEST(Cparams, AddPositional) {
  cparams p = decode("a=1 b=2");
  EXPECT_EQ(p.add("1", "x"), 1);
  EXPECT_EQ(p.nbPos(), 1);
  EXPECT_EQ(p.add("1", "w"), 1);
  EXPECT_EQ(p.add("3", "y"), 3);
  EXPECT_EQ(entrees(p), (Entrees{{"", "w"}, {"", "x"}, {"", "y"}, {"a", "1"}, {"b", "2"}}));
  EXPECT_EQ(p.nbPos(), 3);
}

// Inserting past nbPos + 1 raises 1 with a message that gives the distance from the end. Position
// 0 raises 9. Neither changes the list.
TEST(Cparams, AddPositionalBeyondTheEndRaisesAndKeepsTheList) {
  cparams p = decode("a=1");
  const RunError e = erreurLevee([&] { p.add("2", "x"); });
  EXPECT_EQ(e.numero(), 1);
  EXPECT_EQ(e.description(), "impossible d'insérer à + 2 de la fin");
  EXPECT_EQ(entrees(p), (Entrees{{"a", "1"}}));
  EXPECT_EQ(erreurLevee([&] { p.add("0", "x"); }).numero(), 9);
  EXPECT_EQ(entrees(p), (Entrees{{"a", "1"}}));
}

// An existing name has its value replaced in place. Its index is both returned and written through
// the pointer. The third argument moves the entry (a new one included) to that index, and 5 is the
// last.
TEST(Cparams, AddNamedReplacesOrAppendsAndMoves) {
  cparams p = decode("a=1 b=2 c=3");
  int indice = 0;
  EXPECT_EQ(p.add("b", "20", -1, &indice), 2);
  EXPECT_EQ(indice, 2);
  EXPECT_EQ(p.add("D", "4"), 4) << "a new name is appended, stored as given";
  EXPECT_EQ(p.id(4), "D");
  EXPECT_EQ(p.add("c", "30", 1), 1) << "moved to the front";
  EXPECT_EQ(entrees(p), (Entrees{{"c", "30"}, {"a", "1"}, {"b", "20"}, {"D", "4"}}));
  EXPECT_EQ(p.add("e", "5", 2), 2) << "a new entry moved into place";
  EXPECT_EQ(entrees(p), (Entrees{{"c", "30"}, {"e", "5"}, {"a", "1"}, {"b", "20"}, {"D", "4"}}));
  EXPECT_EQ(p.add("c", "31", 5), 5) << "moved to the end";
  EXPECT_EQ(p.id(5), "c");
  indice = 5;
  EXPECT_EQ(p.Str(indice), "31");
}

// A target index inside the positional part is not honoured. b keeps index 4 and only its value
// changes.
TEST(Cparams, AddNeverMovesIntoThePositionalPart) {
  cparams p = decode("x y a=1 b=2");
  EXPECT_EQ(p.add("b", "3", 1), 4);
  EXPECT_EQ(entrees(p), (Entrees{{"", "x"}, {"", "y"}, {"a", "1"}, {"b", "3"}}));
}

// With two entries a new one could go at most to 3, so 4 raises 9.
TEST(Cparams, AddToAPositionPastTheEndRaisesAndKeepsTheList) {
  cparams p = decode("a=1 b=2");
  EXPECT_EQ(erreurLevee([&] { p.add("c", "3", 4); }).numero(), 9);
  EXPECT_EQ(entrees(p), (Entrees{{"a", "1"}, {"b", "2"}}));
}

// del by name removes the entry and ignores an absent name. A numeric name removes that positional
// entry and lowers nbPos. An index past the end raises 1. A lone positional word such as y is also
// found by its value, as existe does. Once emptied, the list accepts a new positional entry at 1.
TEST(Cparams, Del) {
  cparams p = decode("x y a=1 b=2");
  p.del("a");
  EXPECT_EQ(entrees(p), (Entrees{{"", "x"}, {"", "y"}, {"b", "2"}}));
  p.del("absent");
  EXPECT_EQ(p.nb(), 3);
  p.del("1");
  EXPECT_EQ(p.nbPos(), 1);
  EXPECT_EQ(entrees(p), (Entrees{{"", "y"}, {"b", "2"}}));
  const RunError e = erreurLevee([&] { p.del("3"); });
  EXPECT_EQ(e.numero(), 1);
  EXPECT_EQ(e.description(), "impossible de supprimer apres la fin");
  EXPECT_EQ(p.nb(), 2);
  p.del("y");
  p.del("b");
  EXPECT_EQ(p.nb(), 0);
  EXPECT_EQ(p.nbPos(), 0);
  EXPECT_EQ(p.chaine(), "");
  p.add("1", "z");
  EXPECT_EQ(entrees(p), (Entrees{{"", "z"}}));
}

// getP raises 1 for an absent name, and the name appears in the message. Its second argument
// deletes the entry once read. Str with deletion also steps the caller's index back, here from 1
// to 0.
TEST(Cparams, GetPAndStr) {
  cparams p = decode("volume=V1 tbls=A;B");
  EXPECT_EQ(p.getP("tbls"), "A;B");
  EXPECT_EQ(p.nb(), 2);
  EXPECT_EQ(p.getP("volume", true), "V1");
  EXPECT_EQ(entrees(p), (Entrees{{"tbls", "A;B"}}));

  const RunError e = erreurLevee([&] { p.getP("pwd"); });
  EXPECT_EQ(e.numero(), 1);
  EXPECT_EQ(e.description(), "Paramètre pwd introuvable !!!");

  int i = 1;
  EXPECT_EQ(p.Str(i, true), "A;B");
  EXPECT_EQ(i, 0);
  EXPECT_EQ(p.nb(), 0);
}

// Index 0, one past the end and a negative index all raise 9, both for id and for Str.
TEST(Cparams, IndexOutsideTheListRaises) {
  cparams p = decode("a=1");
  for (int i : {0, 2, -1}) {
    EXPECT_EQ(erreurLevee([&] { p.id(i); }).numero(), 9) << i;
    EXPECT_EQ(erreurLevee([&] { p.Str(i); }).numero(), 9) << i;
  }
}

// Returns "name=value" quoted by chaine's rules. An absent name falls back to the default, and
// gives "" without one. A present but empty value gives "" even with a default. The fourth
// argument renames the output, and true deletes the entry found.
TEST(Cparams, AddParamPourChaine) {
  cparams p = decode("user=Jean pwd=\"a b\" vide=");
  EXPECT_EQ(p.addParamPourChaine("user"), "user=Jean");
  EXPECT_EQ(p.addParamPourChaine("user", "", false, "User ID"), "User ID=Jean");
  EXPECT_EQ(p.addParamPourChaine("pwd"), "pwd=\"a b\"");
  EXPECT_EQ(p.addParamPourChaine("absent", "def"), "absent=def");
  EXPECT_EQ(p.addParamPourChaine("absent"), "");
  EXPECT_EQ(p.addParamPourChaine("vide", "def"), "") << "a present empty value wins";
  EXPECT_EQ(p.addParamPourChaine("user", "", true), "user=Jean");
  EXPECT_EQ(p.existe("user"), 0);
  EXPECT_EQ(p.nb(), 2);
}

// When deleting, the name "2" is matched as a named entry rather than read as a positional index.
TEST(Cparams, AddParamPourChaineDeletesTheEntryFoundEvenWhenItsNameIsANumber) {
  cparams p = decode("2=x a=1");
  EXPECT_EQ(p.addParamPourChaine("2", "", true), "2=x");
  EXPECT_EQ(entrees(p), (Entrees{{"a", "1"}}));
}

// Replaces the text in every value, ignoring case, so "Base" and "base" both change. Returns false
// when nothing matched or the pattern is empty.
TEST(Cparams, ParamRemplaceIgnoresCase) {
  cparams p = decode("a=C:\\Base\\x.mdb b=autre c=\"BASE base\"");
  EXPECT_TRUE(p.paramRemplace("base", "DATA"));
  EXPECT_EQ(entrees(p), (Entrees{{"a", "C:\\DATA\\x.mdb"}, {"b", "autre"}, {"c", "DATA DATA"}}));
  EXPECT_FALSE(p.paramRemplace("absent", "x"));
  EXPECT_FALSE(p.paramRemplace("", "x"));
}

// The clone carries every setting and every entry, duplicates included. It is a separate list:
// setting A on the copy leaves the original's first A at "1".
TEST(Cparams, CloneKeepsSettingsAndEveryEntry) {
  cparams p;
  p.initSep(";", ":", "'", "\\", false);
  p.decode("x;y;A:1;A:2;f;g");
  const auto c = p.clone();
  EXPECT_EQ(c->sep(), ";");
  EXPECT_EQ(c->egal(), ":");
  EXPECT_EQ(c->guillemet(), "'");
  EXPECT_EQ(c->echap(), "\\");
  EXPECT_FALSE(c->minuscules());
  EXPECT_EQ(c->nbPos(), 2);
  EXPECT_EQ(entrees(*c), entrees(p));
  EXPECT_EQ(c->nb(), 6);
  c->add("A", "9");
  int i = 3;
  EXPECT_EQ(p.Str(i), "1") << "the copy is independent";
}

// 32767 is the cap. One more add raises 6. A decode that would give 32768 entries also raises 6
// and keeps the list that was there before.
TEST(Cparams, AtMost32767Entries) {
  std::string texte;
  for (int i = 0; i < 32767; ++i) texte += "x ";
  cparams p;
  p.decode(texte);
  EXPECT_EQ(p.nb(), 32767);
  EXPECT_EQ(erreurLevee([&] { p.add("y", "1"); }).numero(), 6);
  EXPECT_EQ(p.nb(), 32767);
  texte += "z";
  EXPECT_EQ(erreurLevee([&] { p.decode(texte); }).numero(), 6);
  EXPECT_EQ(p.nb(), 32767) << "the list is unchanged after the error";
}

}  // namespace
}  // namespace regen
