/*
 * Exercises the three building blocks of a formula directly, without evaluating any formula: the
 * element list cFml, the function table cFmlClc and the single element cFmlElt. Each test builds
 * its own objects on the FmlTest fixture. The shared error record errFml() is read after an
 * element's estErr() and is set or cleared by hand. Element and function positions are 1-based
 * throughout.
 */
#include "fml/cfml.h"

#include <gtest/gtest.h>

#include <string>

#include "db/ssql.h"
#include "fml/cfml_clc.h"
#include "fml/fml.h"
#include "outils_fml.h"
#include "support/erreur_levee.h"
#include "support/run_error.h"

namespace regen::testing {
namespace {

class Objets : public FmlTest {};

// Concatenates the element texts from position 1 to NbElt() inclusive, so a list of one-letter
// elements reads as one string that shows their order.
std::string textes(const cFml& fml) {
  std::string t;
  for (int i = 1; i <= fml.NbElt(); ++i) t += fml.ListeElt(i).texte();
  return t;
}

TEST_F(Objets, ListOfElements) {
  cFml fml;
  for (const char* t : {"a", "b", "c", "d"}) fml.AddElt(cFmlElt::brut(t));
  EXPECT_EQ(fml.NbElt(), 4);
  // Moving the last of "abcd" to position 2 shifts b and c one place right, giving "adbc". Moving
  // the last to its own position 4 changes nothing.
  fml.bougeLastTo(2);
  EXPECT_EQ(textes(fml), "adbc");
  fml.bougeLastTo(4);
  EXPECT_EQ(textes(fml), "adbc");
  fml.supprime(1);
  EXPECT_EQ(textes(fml), "dbc");
  // The clone is independent: rewriting the first element of fml afterwards leaves the copy's "d"
  // in place.
  const cFml copie = fml.clone();
  fml.ListeElt(1).SVal("x");
  EXPECT_EQ(copie.ListeElt(1).texte(), "d");
  EXPECT_EQ(fml.ListeElt(1).texte(), "x");
  // Position 0 and positions past NbElt() raise RunError, as do supprime out of range and
  // bougeLastTo on the list emptied by libere().
  EXPECT_THROW(fml.ListeElt(0), RunError);
  EXPECT_THROW(fml.ListeElt(4), RunError);
  EXPECT_THROW(fml.supprime(9), RunError);
  fml.libere();
  EXPECT_EQ(fml.NbElt(), 0);
  EXPECT_THROW(fml.bougeLastTo(1), RunError);
}

TEST_F(Objets, TheCountOfElementsHoldsIn16Bits) {
  cFml fml;
  // kMaxElt is 32767. The element after it raises with errnum::kDepassement instead of wrapping
  // the count.
  for (int i = 0; i < cFml::kMaxElt; ++i) fml.AddElt(cFmlElt());
  EXPECT_EQ(fml.NbElt(), 32767);
  EXPECT_EQ(erreurLevee([&] { fml.AddElt(cFmlElt()); }).numero(), errnum::kDepassement);
}

TEST_F(Objets, FunctionTable) {
  cFmlClc clc;
  // The table grows past its blocks of 32 entries.
  for (int i = 0; i < 70; ++i) clc.addFnc("F" + std::to_string(i), i % 3);
  // A parameter count of -1 accepts any number of parameters (0 and 40 both pass below).
  clc.addFnc("Libre", -1);
  // Judging by the cases below, "Plage" accepts 1 to 3 parameters, and 500 replaces the default
  // numero, which otherwise equals the entry position (F69 is entry 70, numero 70).
  clc.addFnc("Plage", 3, 1, 500);
  // 70 generated functions plus "Libre" and "Plage" make 72, so fnc(73) is past the end.
  EXPECT_EQ(clc.nbFnc(), 72);
  int entree = 0;
  // Lookup ignores case ("f69", "PLAGE"). A failed lookup resets entree to 0.
  EXPECT_TRUE(clc.existeFnc("f69", entree));
  EXPECT_EQ(entree, 70);
  EXPECT_EQ(clc.fnc(entree).numero, 70);
  EXPECT_FALSE(clc.existeFnc("F70", entree));
  EXPECT_EQ(entree, 0);
  EXPECT_TRUE(clc.existeFnc("PLAGE", entree));
  EXPECT_EQ(clc.fnc(entree).numero, 500);
  EXPECT_THROW(clc.fnc(73), RunError);

  struct Cas {
    const char* nom;
    int nbPrms;
    bool accepte;
  };
  // F functions take exactly i % 3 parameters: F0 takes none and F2 takes two, and any other count
  // is refused.
  const Cas cas[] = {
      {"F0", 0, true},    {"F0", 1, false},    {"F2", 2, true},     {"F2", 1, false},
      {"Libre", 0, true}, {"Libre", 40, true}, {"Plage", 0, false}, {"Plage", 1, true},
      {"Plage", 3, true}, {"Plage", 4, false},
  };
  for (const Cas& c : cas) {
    ASSERT_TRUE(clc.existeFnc(c.nom, entree)) << c.nom;
    EXPECT_EQ(clc.verifPrms(entree, c.nbPrms), c.accepte) << c.nom << " " << c.nbPrms;
  }
}

TEST_F(Objets, StandardTables) {
  // The calculation table uses '"' for texts and holds 62 functions. Lookups ignore case, and row
  // functions such as FLD are absent until ajouteFonctionsLigne adds them to a copy.
  const cFmlClc calcul = fmlTableCalcul();
  EXPECT_TRUE(calcul.enCalcul());
  EXPECT_EQ(calcul.delimiteur, '"');
  EXPECT_EQ(calcul.nbFnc(), 62);
  int entree = 0;
  for (const char* nom : {"iif", "CONCAT", "Hour", "RUBFORIDO", "jrnindent", "REPETFIC"}) {
    EXPECT_TRUE(calcul.existeFnc(nom, entree)) << nom;
  }
  EXPECT_FALSE(calcul.existeFnc("FLD", entree));
  cFmlClc ligne = fmlTableCalcul();
  ajouteFonctionsLigne(ligne);
  for (const char* nom : {"FLD", "FLDN", "FLDT", "SAFEVALOFPREV", "CHR"}) {
    EXPECT_TRUE(ligne.existeFnc(nom, entree)) << nom;
  }

  const db::SsqlDialecte base;
  // The SQL table uses a single quote and a '.' decimal separator, keeps the address of the
  // dialect it was built from, and holds 14 functions. cdate takes 0 to 5 parameters, and LEN is
  // not among them.
  const cFmlClc sql = fmlTableSQL(base);
  EXPECT_FALSE(sql.enCalcul());
  EXPECT_EQ(sql.delimiteur, '\'');
  EXPECT_EQ(sql.sepDecimal, '.');
  EXPECT_EQ(sql.base, &base);
  EXPECT_EQ(sql.nbFnc(), 14);
  ASSERT_TRUE(sql.existeFnc("cdate", entree));
  EXPECT_TRUE(sql.verifPrms(entree, 0));
  EXPECT_TRUE(sql.verifPrms(entree, 5));
  EXPECT_FALSE(sql.existeFnc("LEN", entree));
}

TEST_F(Objets, OperatorWordsOfValueLists) {
  const cFmlClc clc = fmlTableCalcul();
  const std::pair<const char*, const char*> cas[] = {
      {"Et", "&"},    {"AND", "&"},   {"&", "&"}, {"ou", "|"},  {"Or", "|"},
      {"Non", "NOT"}, {"not", "NOT"}, {"=", "="}, {"<>", "<>"}, {"Et ", "&"},
  };
  // The French and English words for and, or and not map to &, | and NOT whatever their case.
  // Symbols pass through unchanged, and a trailing space is ignored ("Et ").
  for (const auto& [mot, op] : cas) EXPECT_EQ(clc.tradOp2Var(mot), op) << mot;
}

TEST_F(Objets, AnErrorElementRestoresItsError) {
  // An error element without a number makes estErr() write kSansNumero and "erreur critique" into
  // errFml().
  const cFmlElt sansNumero = cFmlElt::erreur(0, "x");
  EXPECT_TRUE(sansNumero.estErr());
  EXPECT_EQ(errFml().numero, errfml::kSansNumero);
  EXPECT_EQ(errFml().description, "erreur critique");

  const cFmlElt numerote = cFmlElt::erreur(13, "Type incompatible");
  // When errFml() already holds the element's own number, estErr() keeps its description. When it
  // holds another number, the element's number comes back with the description "Restauration
  // ERREUR".
  errFml() = ErrRec{13, "s", "le détail", ""};
  EXPECT_TRUE(numerote.estErr());
  EXPECT_EQ(errFml().description, "le détail");
  errFml() = ErrRec{5, "s", "autre", ""};
  EXPECT_TRUE(numerote.estErr());
  EXPECT_EQ(errFml().numero, 13);
  EXPECT_EQ(errFml().description, "Restauration ERREUR");

  // Clearing the record first makes the check that a value element leaves numero at 0 meaningful.
  errVide(errFml());
  EXPECT_FALSE(cFmlElt::valeur(db::Valeur(1.0)).estErr());
  EXPECT_EQ(errFml().numero, 0);
}

TEST_F(Objets, ValuesOfAnElement) {
  cFmlElt e = cFmlElt::valeur(db::Valeur(db::dateDe(2021, 3, 5, 14, 7, 9)));
  EXPECT_EQ(e.SVal(), "05/03/2021 14:07:09");
  EXPECT_EQ(e.dateVal(), db::dateDe(2021, 3, 5, 14, 7, 9));
  // "12,5" is read as a number with a comma decimal, yet pourSQL quotes it because the value is
  // held as text. The numeric value 2 below is written unquoted.
  e.SVal("12,5");
  EXPECT_DOUBLE_EQ(e.dVal(), 12.5);
  EXPECT_EQ(e.pourSQL(), "'12,5'");
  e.vVal(db::Valeur(2.0));
  EXPECT_EQ(e.pourSQL(), "2");
  e.SVal("abc");
  EXPECT_THROW(e.dVal(), RunError);
  EXPECT_THROW(e.dateVal(), RunError);
  // An empty db::Valeur reads as "" and writes NULL, and reading it as a number raises
  // kNullIncorrect.
  e.vVal(db::Valeur());
  EXPECT_EQ(e.SVal(), "");
  EXPECT_EQ(e.pourSQL(), "NULL");
  EXPECT_EQ(erreurLevee([&] { e.dVal(); }).numero(), errnum::kNullIncorrect)
      << "null read as a number";
  cFmlElt texte = cFmlElt::brut("\"a\"\"b\"");
  // Only the outer delimiters are removed. The doubled inner quote stays doubled in
  // sansGuillemet().
  texte.resolveTypeEtSansGuillemet();
  EXPECT_EQ(texte.sansGuillemet(), "a\"\"b");
  EXPECT_EQ(cFmlElt::erreur(1, "x").SVal(), "<erreur>");
}

}  // namespace
}  // namespace regen::testing
