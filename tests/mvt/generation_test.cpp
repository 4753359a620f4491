// The identifier-range rows added to a selection and the journal flag of a
// row, as tables of cases; the rows that selections narrowed to ranges pick
// on a real base.
#include "mvt/generation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/bases_ouvertes.h"
#include "db/database.h"
#include "platform/texte.h"
#include "sel/dictionnaire.h"
#include "sel/requeteur.h"
#include "sel/selection.h"
#include "support/db_fixture.h"
#include "support/erreur_levee.h"
#include "support/erreurs.h"
#include "support/process.h"
#include "support/reglages.h"
#include "support/reglages_sauves.h"
#include "support/requeteur_cas.h"
#include "support/run_error.h"
#include "support/selection_ecriture.h"

namespace regen {
namespace {

// A row as "liaison|champ|operateur|valeur1|valeur2".
std::string texte(const SelCond& c) {
  // Appends the connector as a sixth field only when it is not empty; none of the added rows
  // checked here has one, so each expected text has five fields, starting with the liaison such as
  // ") Et".
  return c.liaison + "|" + std::to_string(c.champ) + "|" + std::to_string(c.operateur) + "|" +
         c.valeur1 + "|" + c.valeur2 + (c.connecteur.empty() ? "" : "|" + c.connecteur);
}

// Own range 100..1999 on field 7. The own-range row has operator 6, with the lower bound less one
// ("99") and then 1999. A positive maximum adds an operator 2 row carrying it, whatever sansMoi
// is, and sansMoi with no maximum adds nothing. With both, the second row opens with "Ou (", and
// each group opened is closed by a row ")|0|-1||". After a selection, the selection's first row
// gains "(" and the first range row opens with ") Et".
TEST(GenerationPlage, RowsAddedForEachCombination) {
  const struct {
    const char* quoi;
    bool selectionAvecCondition;
    double idServeurMax;
    bool sansMoi;
    std::vector<std::string> attendu;
  } cas[] = {
      {"own range alone", false, 0, false, {"|7|6|99|1999"}},
      {"nothing asked", false, 0, true, {}},
      {"other servers alone", false, 1000, true, {"|7|2|1000|"}},
      {"both, no selection condition",
       false,
       1000,
       false,
       {"|7|2|1000|", "Ou (|7|6|99|1999", ")|0|-1||"}},
      {"own range after the selection", true, 0, false, {"(|3|0|A|", ") Et|7|6|99|1999"}},
      {"selection alone", true, 0, true, {"|3|0|A|"}},
      {"other servers after the selection", true, 1000, true, {"(|3|0|A|", ") Et|7|2|1000|"}},
      {"both after the selection",
       true,
       1000,
       false,
       {"(|3|0|A|", ") Et (|7|2|1000|", "Ou (|7|6|99|1999", ")|0|-1||", ")|0|-1||"}},
      {"a fractional maximum", false, 1234.5, true, {"|7|2|1234.5|"}},
  };
  for (const auto& c : cas) {
    std::vector<SelCond> conditions;
    if (c.selectionAvecCondition) {
      conditions.push_back(SelCond{.champ = 3, .operateur = 0, .valeur1 = "A"});
    }
    // After the rows come the field number, the other servers' maximum, sansMoi, then the own
    // range's lower and upper bounds.
    ajouteConditionsPlage(conditions, 7, c.idServeurMax, c.sansMoi, 100, 1999);
    std::vector<std::string> obtenu;
    for (const SelCond& l : conditions) obtenu.push_back(texte(l));
    EXPECT_EQ(obtenu, c.attendu) << c.quoi;
  }
}

TEST(GenerationPlage, SelectionOpeningParenthesisIsKept) {
  std::vector<SelCond> conditions = {SelCond{.liaison = "(", .champ = 3, .operateur = 0},
                                     SelCond{.liaison = ")", .connecteur = "Ou", .champ = 4}};
  // A maximum of 0 with sansMoi false asks for the own range only, so one row is added and no
  // closing row; 9999999999.0 is written as "9999999999", with no decimals or exponent.
  ajouteConditionsPlage(conditions, 7, 0, false, 1, 9999999999.0);
  ASSERT_EQ(conditions.size(), 3u);
  // The selection's first row already opened a group, and the added "(" goes in front of it.
  EXPECT_EQ(conditions[0].liaison, "((");
  EXPECT_EQ(texte(conditions[2]), ") Et|7|6|0|9999999999");
}

// A selection that leaves groups open gets them closed on the first range
// row, so that the ranges bind all of it.
TEST(GenerationPlage, FirstRangeRowClosesWhatTheSelectionLeftOpen) {
  const SelCond a{.champ = 3, .operateur = 0, .valeur1 = "A"};
  // Copies the answered row a and replaces only its liaison and connector.
  const auto ligne = [&a](std::string liaison, std::string connecteur) {
    SelCond c = a;
    c.liaison = std::move(liaison);
    c.connecteur = std::move(connecteur);
    return c;
  };
  // The liaison of the first added row is found at index selection.size(). One ")" closes the
  // group wrapped around the selection, and one more is added for each group the selection leaves
  // open, so two open groups give "))) Et".
  const struct {
    const char* quoi;
    std::vector<SelCond> selection;
    bool sansMoi;
    std::string attendu;  // liaison of the first range row
  } cas[] = {
      {"balanced", {ligne("(", ""), ligne(")", "Ou")}, false, ") Et"},
      {"one group left open", {a, ligne("(", "Ou"), ligne("", "Et")}, false, ")) Et"},
      {"two groups left open",
       {a, ligne("(", "Ou"), ligne("(", "Et"), ligne("", "Ou")},
       true,
       "))) Et"},
      // The empty group passes no Ou on: the ranges' Et binds A already.
      {"a group of unanswered rows left open",
       {a, SelCond{.liaison = "(", .connecteur = "Ou", .champ = 3, .operateur = 0, .flags = 0x402}},
       false,
       ") Et"},
      {"a group left open on the first row", {ligne("(", ""), ligne("", "Ou")}, false, ") Et"},
  };
  for (const auto& c : cas) {
    std::vector<SelCond> conditions = c.selection;
    // With sansMoi the only range row is the other-servers one, and it must close the groups in
    // the same way.
    ajouteConditionsPlage(conditions, 7, c.sansMoi ? 1000 : 0, c.sansMoi, 100, 1999);
    EXPECT_EQ(conditions[c.selection.size()].liaison, c.attendu) << c.quoi;
  }

  // A ")" with no group open is refused, and the message numbers rows from 1, so the second row is
  // "ligne 2".
  std::vector<SelCond> tropFermee = {a, ligne(")", "Ou")};
  const auto e = testing::erreurDe([&] { ajouteConditionsPlage(tropFermee, 7, 0, false, 1, 9); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->description(), "Parenthèse fermante sans parenthèse ouvrante ligne 2");
}

// liaisonAjout turns a row's flags into its liaison text. On the first row the leading close and
// connector are dropped: 0x38 gives ") Et (" elsewhere but "(" first, and 0x28 gives ") Et"
// elsewhere but nothing first.
TEST(GenerationPlage, LiaisonOfFlags) {
  const struct {
    std::int32_t flags;
    bool premiere;
    std::string attendu;
  } cas[] = {
      {0x38, false, ") Et ("}, {0x28, false, ") Et"}, {0x14, false, "Ou ("},
      {0x20, false, ")"},      {0x0C, false, "Ou"},   {0x8008, false, "Et"},
      {0x38, true, "("},       {0x28, true, ""},      {0, false, ""},
  };
  for (const auto& c : cas) {
    EXPECT_EQ(liaisonAjout(c.flags, c.premiere), c.attendu) << c.flags << " " << c.premiere;
  }
}

// A row of the test table; a missing value is NULL.
struct Contact {
  std::optional<double> id;
  std::optional<std::string> nom, ville;
  std::optional<int> n;
};

// Identifiers sit on both sides of each bound used below (998, 999, 1000, 1999, 2000), alongside a
// fractional 999.5, a repeated 1500 and a NULL identifier that no range can pick.
const std::vector<Contact> kContacts = {
    {5, "Hélène", "Paris", 2},  {998, "Haut", "Lyon", 4},    {999, "Dupont", "Paris", {}},
    {1000, "Haut", "Paris", 1}, {1500, "Martin", "Nice", 7}, {1500, "Hélène", "Lyon", {}},
    {1999, {}, "Lyon", 9},      {2000, "Haut", "Paris", 3},  {20000, "Dupont", "Lyon", 8},
    {{}, "Haut", "Paris", 1},   {999.5, "Haut", "Nice", 6},
};

// Comparisons as SQL reads them: NULL satisfies none.
template <typename T, typename Cmp>
bool vrai(const std::optional<T>& v, const T& x, Cmp cmp) {
  // An empty value yields false before cmp is called, so a NULL column fails every comparison,
  // inequalities included.
  return v.has_value() && cmp(*v, x);
}
bool egal(const std::optional<std::string>& v, const std::string& x) {
  return vrai(v, x, std::equal_to<>());
}

// A selection written as a file by hand, and which rows it means.
struct CasSelectionPlage {
  const char* quoi;
  std::vector<testing::LigneConditionSel> lignes;
  std::function<bool(const Contact&)> choisit;
};

// The own range is 1000..1999 (999 to 1999 once the lower bound is lowered).
struct CasPlages {
  const char* quoi;
  double idServeurMax;
  bool sansMoi;
  // True for identifiers the range rows must keep; rows with a NULL identifier are dropped before
  // it is called.
  std::function<bool(double)> garde;
};

// Builds table CTC on a test base, opens it as db, writes the field dictionary, and points the
// query builder and the selection folder at a temporary folder; TearDown undoes these in reverse
// order.
class GenerationSurBase : public ::testing::Test {
 protected:
  void SetUp() override {
    errReinitialise();
    videRequeteur();
    reglages().fichierIni = dossier / "ovan.ini";
    reglages().modeSilence = 4;
    auto cnx = base.connecte();
    // ID is a DOUBLE so that the fractional identifier 999.5 is stored as it is.
    cnx->execute("CREATE TABLE CTC (ID DOUBLE, NOM VARCHAR(30), VILLE VARCHAR(30), N INTEGER)");
    for (const Contact& c : kContacts) {
      // Writes NULL for an empty optional, otherwise the value through the given formatter.
      // Strings are wrapped in single quotes, and numbers, n included, go through formatNumber as
      // doubles.
      const auto sql = [](const auto& v, auto texte) {
        return v ? texte(*v) : std::string("NULL");
      };
      const auto chaine = [](const std::string& t) { return "'" + t + "'"; };
      const auto nombre = [](auto x) { return text::formatNumber(static_cast<double>(x)); };
      cnx->execute("INSERT INTO CTC VALUES (" + sql(c.id, nombre) + ", " + sql(c.nom, chaine) +
                   ", " + sql(c.ville, chaine) + ", " + sql(c.n, nombre) + ")");
    }
    cnx->ferme();
    ASSERT_TRUE(db::ouvreDb(db, base.fichier(), -1)) << errCourante.description;
    // One tab-separated row per CTC column, each ended by CRLF and converted to CP1252; OVTBLS.Dct
    // is written empty.
    testing::ecritFichier(dossier / "OVFLDS.Dct",
                          text::toCp1252("CTC\tCTC\tID\tContact\tIdentifiant\t4\r\n"
                                         "CTC\tCTC\tNOM\tContact\tNom\t4\r\n"
                                         "CTC\tCTC\tVILLE\tContact\tVille\t4\r\n"
                                         "CTC\tCTC\tN\tContact\tNombre\t4\r\n"));
    testing::ecritFichier(dossier / "OVTBLS.Dct", "");
    parametreRequeteur(dossier.chemin(), db);
    // Every module number resolves to the temporary folder, so chargeSelection(1, "S", ...) finds
    // S.Sel there; TearDown clears it with an empty function.
    fixeRepSelModule([this](std::int32_t) { return dossier.chemin(); });
  }
  void TearDown() override {
    fixeRepSelModule({});
    videRequeteur();
    db::fermeDb(db);
    errReinitialise();
  }

  // The identifiers of the rows that the selection's file, narrowed to the
  // ranges as a run narrows it, picks on the base, in order.
  std::vector<double> identifiants(const CasSelectionPlage& s, const CasPlages& p) {
    testing::FichierSel f;
    f.libelle = s.quoi;
    f.conditions = s.lignes;
    testing::ecritSel(dossier / "S.Sel", f);
    SelDef sel;
    std::vector<double> ids;
    // On a load failure the test fails with the current error and no identifiers are returned.
    if (!chargeSelection(1, "S", sel, kOptionsSelection)) {
      ADD_FAILURE() << errCourante.description;
      return ids;
    }
    // Narrows the loaded rows with the own range 1000..1999 on CTC's field before they are handed
    // to the query.
    ajouteConditionsPlage(sel.conditions, premierChampTable("CTC", 0), p.idServeurMax, p.sansMoi,
                          1000, 1999);
    Requete q;
    q.colonnes = {cas_requeteur::col(cas_requeteur::f("CTC", "ID"))};
    q.conditions = sel.conditions;
    q.tris = {cas_requeteur::tri(cas_requeteur::f("CTC", "ID"))};
    q.nomSelection = "S";
    for (const std::string& l : cas_requeteur::lignesRequete(*db, "CTC", q)) {
      const std::optional<double> id = text::parseNumber(l);
      if (id) {
        ids.push_back(*id);
      } else {
        // Each output line must parse as a number; anything else fails the test instead of being
        // dropped.
        ADD_FAILURE() << "not an identifier: " << l;
      }
    }
    return ids;
  }

  testing::BaseDeTest base;
  testing::DossierTemp dossier;
  std::shared_ptr<db::DataBase> db;

 private:
  testing::ReglagesSauves reglagesSauves_;
};

// Whatever the selection's parentheses, the ranges bind all of it: the rows
// are those of the selection AND of the ranges, computed here from the rows.
TEST_F(GenerationSurBase, RangesBindTheWholeSelection) {
  using L = testing::LigneConditionSel;
  L ouvreOu = testing::parentheseSel("(");
  ouvreOu.connecteur = "Ou";
  // Opens a group on NOM with connector Ou and flags 0x402 and no value, like the unanswered-rows
  // case of FirstRangeRowClosesWhatTheSelectionLeftOpen.
  const L nomSansReponse{"(", "Ou", "CTC", "NOM", "0", 0x402, "", "", ""};
  // Each predicate reads a group left open as running to the end of the selection, e.g. Paris OR
  // (Haut AND n < 5).
  const std::vector<CasSelectionPlage> selections = {
      {"one condition",
       {{"", "", "CTC", "NOM", "0", 0, "", "Haut", ""}},
       [](const Contact& c) { return egal(c.nom, "Haut"); }},
      {"balanced groups",
       {{"(", "", "CTC", "VILLE", "0", 0, "", "Paris", ""},
        {"", "Ou", "CTC", "VILLE", "0", 0, "", "Nice", ""},
        {")", "Et", "CTC", "N", "3", 0, "", "2", ""}},
       [](const Contact& c) {
         return (egal(c.ville, "Paris") || egal(c.ville, "Nice")) &&
                vrai(c.n, 2, std::less_equal<>());
       }},
      {"a group left open after an OR",
       {{"", "", "CTC", "VILLE", "0", 0, "", "Paris", ""},
        {"(", "Ou", "CTC", "NOM", "0", 0, "", "Haut", ""},
        {"", "Et", "CTC", "N", "2", 0, "", "5", ""}},
       [](const Contact& c) {
         return egal(c.ville, "Paris") || (egal(c.nom, "Haut") && vrai(c.n, 5, std::less<>()));
       }},
      {"two groups left open",
       {{"", "", "CTC", "VILLE", "0", 0, "", "Lyon", ""},
        {"(", "Ou", "CTC", "NOM", "0", 0, "", "Hélène", ""},
        {"(", "Ou", "CTC", "VILLE", "0", 0, "", "Nice", ""},
        {"", "Et", "CTC", "N", "4", 0, "", "5", ""}},
       [](const Contact& c) {
         return egal(c.ville, "Lyon") || egal(c.nom, "Hélène") ||
                (egal(c.ville, "Nice") && vrai(c.n, 5, std::greater<>()));
       }},
      {"a row of parentheses with its connector, left open",
       {{"", "", "CTC", "NOM", "0", 0, "", "Dupont", ""},
        ouvreOu,
        {"", "", "CTC", "VILLE", "0", 0, "", "Lyon", ""},
        {"", "Et", "CTC", "N", "5", 0, "", "8", ""}},
       [](const Contact& c) {
         return egal(c.nom, "Dupont") ||
                (egal(c.ville, "Lyon") && vrai(c.n, 8, std::greater_equal<>()));
       }},
      {"a group of unanswered rows left open",
       {{"", "", "CTC", "VILLE", "0", 0, "", "Nice", ""}, nomSansReponse},
       [](const Contact& c) { return egal(c.ville, "Nice"); }},
  };
  // The own range is passed as 1000..1999 but the garde keeps 999 to 1999, the row's lowered lower
  // bound; the other-servers maximum 1000 keeps identifiers below 1000.
  const std::vector<CasPlages> plages = {
      {"own range", 0, false, [](double id) { return id >= 999 && id <= 1999; }},
      {"other servers", 1000, true, [](double id) { return id < 1000; }},
      {"both", 1000, false, [](double id) { return id < 1000 || (id >= 999 && id <= 1999); }},
  };
  for (const CasSelectionPlage& s : selections) {
    for (const CasPlages& p : plages) {
      std::vector<double> attendu;
      for (const Contact& c : kContacts) {
        // A NULL identifier fails every range, so it is skipped. For example, "one condition" with
        // "own range" keeps the Haut rows 1000 and 999.5 and drops 998 and 2000.
        if (c.id && s.choisit(c) && p.garde(*c.id)) attendu.push_back(*c.id);
      }
      // Sorted to match the query's ordering on ID; the two rows with identifier 1500 both stay.
      std::sort(attendu.begin(), attendu.end());
      EXPECT_EQ(identifiants(s, p), attendu) << s.quoi << ", " << p.quoi;
    }
  }
}

// drapeauMouvement is false for NULL, an empty text and numeric zero. A text is true only as vrai
// or true in any case, with no trimming and no "1". Any nonzero number, even 0.5 or -1, is true.
TEST(GenerationDrapeau, ValueOfTheMovementColumn) {
  const struct {
    db::Valeur valeur;
    bool attendu;
  } cas[] = {
      {db::Valeur(), false},
      {db::Valeur(std::string()), false},
      {db::Valeur(std::string("vrai")), true},
      {db::Valeur(std::string("VRAI")), true},
      {db::Valeur(std::string("True")), true},
      {db::Valeur(std::string("Non")), false},
      {db::Valeur(std::string("1")), false},
      {db::Valeur(std::string(" Vrai")), false},
      {db::Valeur(std::int64_t{0}), false},
      {db::Valeur(std::int64_t{-1}), true},
      {db::Valeur(0.5), true},
      {db::Valeur(0.0), false},
  };
  for (const auto& c : cas) {
    EXPECT_EQ(drapeauMouvement(c.valeur), c.attendu) << c.valeur.enTexte();
  }
}

}  // namespace
}  // namespace regen
