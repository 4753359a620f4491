// A date text reads as the same date wherever the program reads it: the Basic
// runtime, CVDATE in a formula, CVDATE in the house SQL of a file base, and
// the date literal written into a statement.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "db/basic.h"
#include "db/provider.h"
#include "db/ssql.h"
#include "fml/fml.h"
#include "outils_fml.h"
#include "support/db_fixture.h"
#include "support/dialecte_essai.h"
#include "support/run_error.h"

namespace regen::testing {
namespace {

struct Moment {
  int annee, mois, jour, heure = 0, minute = 0, seconde = 0;
};

struct CasDate {
  const char* texte;
  std::optional<Moment> attendu;  // nothing: not a date
};

const char* const kJourDevant = "dd/MM/yyyy";
const char* const kMoisDevant = "M/d/yyyy";

// Read with the short date pattern "dd/MM/yyyy".
const CasDate kCasJourDevant[] = {
    {"25/12/2024", Moment{2024, 12, 25}},
    {"  25-12-2024  ", Moment{2024, 12, 25}},
    {"5.1.2024", Moment{2024, 1, 5}},
    {"2024-12-25", Moment{2024, 12, 25}},
    {"2024-12-25 10:11:12", Moment{2024, 12, 25, 10, 11, 12}},
    {"2024/1/5", Moment{2024, 1, 5}},
    // Twelve-hour times.
    {"1/2/2024 3:04 PM", Moment{2024, 2, 1, 15, 4}},
    {"1/2/2024 3:04pm", Moment{2024, 2, 1, 15, 4}},
    {"1/2/2024 12:30 AM", Moment{2024, 2, 1, 0, 30}},
    {"1/2/2024 12:30 PM", Moment{2024, 2, 1, 12, 30}},
    {"1/2/2024 11:59:59 PM", Moment{2024, 2, 1, 23, 59, 59}},
    // One-digit minutes and seconds.
    {"10/05/2024 10:5", Moment{2024, 5, 10, 10, 5}},
    {"10/05/2024 9:5:7", Moment{2024, 5, 10, 9, 5, 7}},
    // Years: two digits in 1930-2029, three or four as written.
    {"5/1/24", Moment{2024, 1, 5}},
    {"5/1/29", Moment{2029, 1, 5}},
    {"5/1/30", Moment{1930, 1, 5}},
    {"1/2/999", Moment{999, 2, 1}},
    {"31/12/100", Moment{100, 12, 31}},
    {"29/02/2024", Moment{2024, 2, 29}},
    // A time alone is a time of the zero day.
    {"10:30", Moment{1899, 12, 30, 10, 30}},
    {"3:04 PM", Moment{1899, 12, 30, 15, 4}},
    // Not dates.
    {"", std::nullopt},
    {"Noël 2024", std::nullopt},
    {"31/02/2024", std::nullopt},
    {"29/02/2023", std::nullopt},
    {"1/2/050", std::nullopt},
    {"1/2/99999", std::nullopt},
    {"25/12", std::nullopt},
    {"25/12/2024 24:00", std::nullopt},
    {"25/12/2024 10:60", std::nullopt},
    {"25/12/2024 13:00 PM", std::nullopt},
    {"25/12/2024 3:04 XM", std::nullopt},
    {"25/12/2024 10:123", std::nullopt},
    {"25/13/2024", std::nullopt},
};

// Read with the short date pattern "M/d/yyyy".
const CasDate kCasMoisDevant[] = {
    {"12/25/2024", Moment{2024, 12, 25}},
    {"1/2/2024 3:04 PM", Moment{2024, 1, 2, 15, 4}},
    {"2024-12-25", Moment{2024, 12, 25}},
    {"25/12/2024", std::nullopt},
};

std::optional<Date> dateAttendue(const CasDate& c) {
  return c.attendu ? std::optional(dateDe(c.attendu->annee, c.attendu->mois, c.attendu->jour,
                                          c.attendu->heure, c.attendu->minute, c.attendu->seconde))
                   : std::nullopt;
}

// The literal of the date as MySQL takes it, written from the expected parts.
std::string litteralMySql(const Moment& m) {
  char buf[64];
  const bool heure = m.heure != 0 || m.minute != 0 || m.seconde != 0;
  std::snprintf(buf, sizeof buf, heure ? "'%04d-%02d-%02d %02d:%02d:%02d'" : "'%04d-%02d-%02d'",
                m.annee, m.mois, m.jour, m.heure, m.minute, m.seconde);
  return buf;
}

class LectureDate : public FmlTest {
 protected:
  void verifie(std::span<const CasDate> cas, const char* motif);

  // CVDATE of the text in a formula: the date, or nothing for an error.
  static std::optional<Date> parFormule(std::string_view texte) {
    cFmlClc clc = fmlTableCalcul();
    const std::optional<cFml> fml =
        fmlAnalyse(clc, "CVDATE(\"" + std::string(texte) + "\")", optfml::kAffiche);
    std::optional<Date> d;
    if (fml) {
      const cFmlElt v = fmlCalcule(*fml, nullptr);
      if (v.type() != TypeElt::kErreur && v.vVal().estDate()) d = std::get<Date>(v.vVal().brut());
    }
    return d;
  }

  // CVDATE of the text in the house SQL of an SQLite base whose workstation
  // writes dates in `motif`.
  std::optional<Date> parSql(std::string_view texte, const char* motif) {
    db::ParamsConnexion p = base_.params();
    p.dateCourte = motif;
    auto cnx = db::creeConnexion(base_.provider());
    cnx->ouvre(p);
    std::optional<Date> d;
    try {
      auto curseur = cnx->lit("SELECT CVDATE('" + std::string(texte) + "')");
      if (curseur->suivant()) {
        const db::Valeur v = curseur->valeur(0);
        if (v.estDate()) d = std::get<Date>(v.brut());
        if (v.estTexte()) d = dateIso(std::get<std::string>(v.brut()));
      }
    } catch (const RunError&) {
      d.reset();
    }
    return d;
  }

  // The date literal that SSQLDate writes for the text on MySQL.
  static std::optional<std::string> parSsqlDate(std::string_view texte) {
    DialecteEssai mysql(db::dialecte::kMySql);
    std::optional<std::string> litteral;
    try {
      litteral = mysql.SSQLDate(db::Valeur(std::string(texte)), 0);
    } catch (const RunError&) {
      litteral.reset();
    }
    return litteral;
  }

  BaseDeTest base_;
};

void LectureDate::verifie(std::span<const CasDate> cas, const char* motif) {
  reglages().dateCourte = motif;
  for (const CasDate& c : cas) {
    SCOPED_TRACE(std::string(motif) + " <" + c.texte + ">");
    const std::optional<Date> attendu = dateAttendue(c);
    EXPECT_EQ(db::basic::lisDate(c.texte, db::basic::ordreDe(motif)), attendu);
    EXPECT_EQ(parFormule(c.texte), attendu);
    EXPECT_EQ(parSql(c.texte, motif), attendu);
    // An empty text is no value for a literal: SSQLDate refuses it as any
    // other text that is not a date.
    EXPECT_EQ(parSsqlDate(c.texte),
              c.attendu ? std::optional(litteralMySql(*c.attendu)) : std::nullopt);
  }
}

TEST_F(LectureDate, DayFirstWorkstation) { verifie(kCasJourDevant, kJourDevant); }

TEST_F(LectureDate, MonthFirstWorkstation) { verifie(kCasMoisDevant, kMoisDevant); }

TEST(OrdreDate, FollowsTheShortDatePattern) {
  struct Cas {
    const char* motif;
    db::basic::OrdreDate ordre;
  } const cas[] = {
      {"dd/MM/yyyy", db::basic::OrdreDate::kJourMoisAn},
      {"d.M.yy", db::basic::OrdreDate::kJourMoisAn},
      {"M/d/yyyy", db::basic::OrdreDate::kMoisJourAn},
      {"MM-dd-yy", db::basic::OrdreDate::kMoisJourAn},
      {"yyyy-MM-dd", db::basic::OrdreDate::kAnMoisJour},
      {"yy/MM/dd", db::basic::OrdreDate::kAnMoisJour},
  };
  for (const Cas& c : cas) EXPECT_EQ(db::basic::ordreDe(c.motif), c.ordre) << c.motif;
  // Year first by the pattern: a two-digit first part is the year.
  EXPECT_EQ(db::basic::lisDate("24/12/25", db::basic::OrdreDate::kAnMoisJour),
            dateDe(2024, 12, 25));
}

}  // namespace
}  // namespace regen::testing
