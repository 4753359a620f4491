// A reader of movement files for the tests, written from the file's layout
// independently of the writer: it walks the records one after another and
// stops with an exception at the first byte that does not fit.
#pragma once

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace regen::testing {

// The type codes that the items carry, spelled here rather than taken from the
// program, so that the reader stays independent of it.
namespace typeitem {
inline constexpr int adSmallInt = 2;
inline constexpr int adInteger = 3;
inline constexpr int adSingle = 4;
inline constexpr int adDouble = 5;
inline constexpr int adCurrency = 6;
inline constexpr int adDate = 7;
inline constexpr int adBoolean = 11;
inline constexpr int adTinyInt = 16;
inline constexpr int adUnsignedTinyInt = 17;
inline constexpr int adBinary = 128;
inline constexpr int adChar = 129;
inline constexpr int adWChar = 130;
inline constexpr int adNumeric = 131;
inline constexpr int adDBTimeStamp = 135;
inline constexpr int adVarNumeric = 139;
inline constexpr int adVarChar = 200;
inline constexpr int adLongVarChar = 201;
inline constexpr int adVarWChar = 202;
inline constexpr int adLongVarWChar = 203;
inline constexpr int adLongVarBinary = 205;
}  // namespace typeitem

struct ItemLu {
  int type = 0;
  int position = 0;
  std::string valeur;  // the value's bytes as they stand (chunk lengths included)
};

struct EnregistrementLu {
  std::string nom;  // 8 bytes, Windows-1252
  double identifiant = 0;
  std::vector<ItemLu> items;
  std::size_t debut = 0, taille = 0;
};

class DecodeurMvt {
 public:
  explicit DecodeurMvt(std::string_view fichier) : f_(fichier) {}

  // The file ends inside a record.
  struct FinCoupee : std::runtime_error {
    using std::runtime_error::runtime_error;
  };

  std::vector<EnregistrementLu> tout() {
    std::vector<EnregistrementLu> resultat;
    while (pos_ < f_.size()) resultat.push_back(suivant());
    return resultat;
  }

  // The whole records, up to a last one that the file cuts short: what a
  // killed writer, or one still writing, leaves. `coupure` gets the offset of
  // that last record, if any.
  std::vector<EnregistrementLu> entiers(std::optional<std::size_t>* coupure = nullptr) {
    std::vector<EnregistrementLu> resultat;
    while (pos_ < f_.size()) {
      const std::size_t debut = pos_;
      try {
        resultat.push_back(suivant());
      } catch (const FinCoupee&) {
        if (coupure != nullptr) *coupure = debut;
        break;
      }
    }
    return resultat;
  }

 private:
  [[noreturn]] void faute(const std::string& quoi) const {
    throw std::runtime_error(quoi + " à l'octet " + std::to_string(pos_));
  }
  std::string_view prend(std::size_t n) {
    if (pos_ + n > f_.size()) {
      throw FinCoupee("fin de fichier dans un enregistrement à l'octet " + std::to_string(pos_));
    }
    const std::string_view s = f_.substr(pos_, n);
    pos_ += n;
    return s;
  }
  std::uint64_t entier(std::size_t n) {
    const std::string_view s = prend(n);
    std::uint64_t v = 0;
    for (std::size_t i = n; i-- > 0;) v = (v << 8) | static_cast<unsigned char>(s[i]);
    return v;
  }
  std::size_t tailleValeur(int type) {
    std::size_t n = 0;
    switch (type) {
      case typeitem::adSmallInt:
        n = 2;
        break;
      case typeitem::adInteger:
      case typeitem::adNumeric:
      case typeitem::adSingle:
        n = 4;
        break;
      case typeitem::adDouble:
      case typeitem::adCurrency:
      case typeitem::adDate:
      case typeitem::adDBTimeStamp:
      case typeitem::adVarNumeric:
        n = 8;
        break;
      case typeitem::adBoolean:
      case typeitem::adTinyInt:
      case typeitem::adUnsignedTinyInt:
        n = 1;
        break;
      case typeitem::adChar:
      case typeitem::adWChar:
      case typeitem::adVarChar:
      case typeitem::adLongVarChar:
      case typeitem::adVarWChar:
      case typeitem::adLongVarWChar: {
        const auto l = static_cast<std::int16_t>(entier(2));
        if (l < 0) faute("longueur de texte négative");
        pos_ -= 2;
        n = 2 + static_cast<std::size_t>(l);
        break;
      }
      case typeitem::adBinary:
      case typeitem::adLongVarBinary: {
        const std::size_t debut = pos_;
        std::size_t morceau = 0;
        do {
          morceau = static_cast<std::uint16_t>(entier(2));
          if (morceau > 32700) faute("morceau binaire de plus de 32700 octets");
          prend(morceau);
        } while (morceau == 32700);
        if (morceau != 0) {
          if (static_cast<std::uint16_t>(entier(2)) != 0) faute("binaire sans 0 final");
        }
        n = pos_ - debut;
        pos_ = debut;
        break;
      }
      default:
        break;
    }
    return n;
  }
  EnregistrementLu suivant() {
    EnregistrementLu e;
    e.debut = pos_;
    if (prend(1) != "A") faute("genre d'enregistrement autre que A");
    if (entier(1) != 2) faute("code 2 attendu");
    e.nom = std::string(prend(8));
    e.identifiant = std::bit_cast<double>(entier(8));
    while (static_cast<unsigned char>(prend(1)[0]) != 255) {
      --pos_;
      ItemLu item;
      item.type = static_cast<int>(entier(1));
      item.position = static_cast<std::int16_t>(entier(2));
      item.valeur = std::string(prend(tailleValeur(item.type)));
      e.items.push_back(std::move(item));
    }
    e.taille = pos_ - e.debut;
    return e;
  }

  std::string_view f_;
  std::size_t pos_ = 0;
};

// The value of an item, read from its bytes by its type code.
struct ValeurItem {
  enum class Genre { aucune, entier, reel, monnaie, texte, binaire };
  Genre genre = Genre::aucune;
  std::int64_t entier = 0;  // integers, Booleans and bytes; a currency in ten-thousandths
  double reel = 0;          // single (widened), double, date (days since 1899-12-30)
  std::string octets;       // a text's Windows-1252 bytes, or binary data with its chunks joined
};

inline ValeurItem valeurItem(const ItemLu& item) {
  const std::string& v = item.valeur;
  const auto le = [&](std::size_t debut, std::size_t n) {
    if (debut + n > v.size()) throw std::runtime_error("valeur tronquée");
    std::uint64_t x = 0;
    for (std::size_t i = n; i-- > 0;) x = (x << 8) | static_cast<unsigned char>(v[debut + i]);
    return x;
  };
  ValeurItem r;
  switch (item.type) {
    case typeitem::adSmallInt:
      r.genre = ValeurItem::Genre::entier;
      r.entier = static_cast<std::int16_t>(le(0, 2));
      break;
    case typeitem::adInteger:
    case typeitem::adNumeric:
      r.genre = ValeurItem::Genre::entier;
      r.entier = static_cast<std::int32_t>(le(0, 4));
      break;
    case typeitem::adBoolean:
    case typeitem::adTinyInt:
    case typeitem::adUnsignedTinyInt:
      r.genre = ValeurItem::Genre::entier;
      r.entier = static_cast<std::int64_t>(le(0, 1));
      break;
    case typeitem::adSingle:
      r.genre = ValeurItem::Genre::reel;
      r.reel = std::bit_cast<float>(static_cast<std::uint32_t>(le(0, 4)));
      break;
    case typeitem::adDouble:
    case typeitem::adDate:
    case typeitem::adDBTimeStamp:
    case typeitem::adVarNumeric:
      r.genre = ValeurItem::Genre::reel;
      r.reel = std::bit_cast<double>(le(0, 8));
      break;
    case typeitem::adCurrency:
      r.genre = ValeurItem::Genre::monnaie;
      r.entier = static_cast<std::int64_t>(le(0, 8));
      break;
    case typeitem::adChar:
    case typeitem::adWChar:
    case typeitem::adVarChar:
    case typeitem::adLongVarChar:
    case typeitem::adVarWChar:
    case typeitem::adLongVarWChar:
      r.genre = ValeurItem::Genre::texte;
      r.octets = v.substr(2, static_cast<std::size_t>(le(0, 2)));
      break;
    case typeitem::adBinary:
    case typeitem::adLongVarBinary:
      r.genre = ValeurItem::Genre::binaire;
      for (std::size_t pos = 0, n = 1; n != 0; pos += 2 + n) {
        n = static_cast<std::size_t>(le(pos, 2));
        r.octets += v.substr(pos + 2, n);
      }
      break;
    default:
      break;
  }
  return r;
}

// An item as "type:value" for comparisons: numbers in their shortest exact
// form ("5:0.1", "6:12345" for 1.2345 in ten-thousandths), texts as their
// bytes, binary data in hexadecimal ("205:00FF41"), nothing after the colon
// for an item without a value.
inline std::string decrit(const ItemLu& item) {
  const ValeurItem v = valeurItem(item);
  std::string valeur;
  switch (v.genre) {
    case ValeurItem::Genre::entier:
    case ValeurItem::Genre::monnaie:
      valeur = std::to_string(v.entier);
      break;
    case ValeurItem::Genre::reel: {
      std::array<char, 64> texte{};
      valeur.assign(texte.data(),
                    std::to_chars(texte.data(), texte.data() + texte.size(), v.reel).ptr);
      break;
    }
    case ValeurItem::Genre::texte:
      valeur = v.octets;
      break;
    case ValeurItem::Genre::binaire:
      for (const char c : v.octets) {
        constexpr char kHex[] = "0123456789ABCDEF";
        valeur += kHex[static_cast<unsigned char>(c) >> 4];
        valeur += kHex[static_cast<unsigned char>(c) & 15];
      }
      break;
    case ValeurItem::Genre::aucune:
      break;
  }
  return std::to_string(item.type) + ":" + valeur;
}

}  // namespace regen::testing
