// Valeur: one value as the database layer hands it around (a field of a row,
// a parameter of a generator): null, integer, floating point, text, date or
// binary. Dates are held as the product's programs hold them: days since
// 30 December 1899, the fraction being the time of day (local time). Amounts
// of the currency type are held exactly, as ten-thousandths.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "support/date.h"

namespace regen::db {

// Values carry the product's date; the database layer names it as its own.
using regen::Date;
using regen::dateDe;
using regen::dateIso;
using regen::maintenant;
using regen::PartiesDate;
using regen::partiesDe;
using regen::texteIso;

struct Monnaie {
  std::int64_t dixMilliemes = 0;  // the amount times 10,000
  friend bool operator==(const Monnaie&, const Monnaie&) = default;
};

struct Binaire {
  std::string octets;
  friend bool operator==(const Binaire&, const Binaire&) = default;
};

class Valeur {
 public:
  Valeur() = default;  // null
  Valeur(std::int64_t v) : v_(v) {}
  Valeur(int v) : v_(static_cast<std::int64_t>(v)) {}
  Valeur(double v) : v_(v) {}
  Valeur(std::string v) : v_(std::move(v)) {}
  Valeur(const char* v) : v_(std::string(v)) {}
  Valeur(Date v) : v_(v) {}
  Valeur(Binaire v) : v_(std::move(v)) {}
  Valeur(Monnaie v) : v_(v) {}

  bool estNull() const { return std::holds_alternative<std::monostate>(v_); }
  bool estEntier() const { return std::holds_alternative<std::int64_t>(v_); }
  bool estReel() const { return std::holds_alternative<double>(v_); }
  bool estTexte() const { return std::holds_alternative<std::string>(v_); }
  bool estDate() const { return std::holds_alternative<Date>(v_); }
  bool estBinaire() const { return std::holds_alternative<Binaire>(v_); }
  bool estMonnaie() const { return std::holds_alternative<Monnaie>(v_); }
  bool estNombre() const { return estEntier() || estReel() || estMonnaie(); }

  // Conversions as the product's programs make them: a number from a
  // numeric text, a text in the general numeric form for numbers, dates as
  // "YYYY-MM-DD HH:MM:SS" (date alone when there is no time). Raise error 13
  // ("Type incompatible") where no conversion exists; a null reads as 0 / "".
  double enDouble() const;
  std::int64_t enEntier() const;
  std::string enTexte() const;
  Date enDate() const;
  // The amount in ten-thousandths, exact for integers, amounts and decimal
  // texts; a double is taken by its shortest decimal form. Rounded half to
  // even beyond the fourth decimal; error 6 outside the 64-bit range.
  Monnaie enMonnaie() const;

  const auto& brut() const { return v_; }
  friend bool operator==(const Valeur&, const Valeur&) = default;

 private:
  std::variant<std::monostate, std::int64_t, double, std::string, Date, Binaire, Monnaie> v_;
};

// The amount of a decimal text ("-12.34567", "1e3", blanks around), exact;
// nothing when the text is not a number. Raises error 6 when it does not fit.
std::optional<Monnaie> monnaieDe(std::string_view texte);
// Whether enMonnaie gives the value whole: no digit beyond the fourth
// decimal (of a double, in its shortest decimal form) is rounded away.
bool monnaieExacte(const Valeur& v);
// The double of a decimal text when that double, written in its shortest
// form, reads the same number ("0.1", "9007199254740992"); nothing when the
// double would change it ("9007199254740993") or the text is not a number.
std::optional<double> doubleExactDe(std::string_view texte);

}  // namespace regen::db
