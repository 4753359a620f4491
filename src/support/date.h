// The product's date: days since 1899-12-30 00:00 with the time of day as the
// fraction, from 0100-01-01 to 9999-12-31, in local time. Values, settings,
// the journal and the formula language all count dates this way.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace regen {

struct Date {
  double jours = 0;  // days since 1899-12-30 00:00, fraction = time of day
  friend bool operator==(const Date&, const Date&) = default;
};

// Date from calendar parts and back (local time, no time zone). Parts out of
// the product's range raise error 5; a date out of it, error 6.
Date dateDe(int annee, int mois, int jour, int heure = 0, int minute = 0, int seconde = 0,
            int microsecondes = 0);
struct PartiesDate {
  int annee, mois, jour, heure, minute, seconde;
  int jourSemaine;  // 1 Sunday .. 7 Saturday
};
PartiesDate partiesDe(Date d);
// Whether a count of days falls within the product's range.
bool dateDansPlage(double jours);
// "YYYY-MM-DD HH:MM:SS" or "YYYY-MM-DD", the time with a fraction of a second
// or not, "T" for the blank and a final "Z" (ISO 8601) allowed; a time alone
// ("HH:MM:SS") is that time of 1899-12-30, as Access holds a time. Nothing
// when the text is not such a date (an offset from UTC among them).
std::optional<Date> dateIso(std::string_view texte);
std::string texteIso(Date d);
Date maintenant();
// The local date and time of a clock reading.
Date dateLocale(std::time_t t);

}  // namespace regen
