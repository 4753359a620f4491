#include "db/providers/mariadb/curseur.h"

#include <mysql.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>

#include "db/providers/mariadb/attente.h"
#include "db/providers/mariadb/erreur.h"
#include "db/types_moteurs.h"

namespace regen::db::mariadb {

namespace {

// First buffer of a text or binary column; a longer value grows it.
constexpr unsigned long kTamponInitial = 4096;
// The rows of a server cursor that the client holds at once weigh at most
// about this much: the rows of a fetch are fewer as the rows are longer.
constexpr std::uint64_t kOctetsParLot = 8u << 20;
// Until a longer row is met, a row whose columns allow more is taken as this
// long (a LONGBLOB allows 4 GB).
constexpr std::uint64_t kLigneLongueSupposee = 1u << 20;
// What a value costs beside its bytes, and a number's bytes.
constexpr std::uint64_t kOctetsValeur = 16;
constexpr std::uint64_t kOctetsNombre = 8;
constexpr unsigned int kJeuBinaire = 63;

struct TypeServeur {
  enum_field_types code = MYSQL_TYPE_VAR_STRING;
  bool nonSigne = false;
  bool binaire = false;       // bytes rather than characters
  std::int64_t longueur = 0;  // characters of a text, bytes of a binary, bits of a BIT
  std::int32_t precision = 0;
  std::int32_t echelle = 0;
};

std::int32_t tailleBornee(std::int64_t longueur) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(longueur, 0, std::numeric_limits<std::int32_t>::max()));
}

// The family under which the database layer types a server type.
FamilleMariadb familleDe(enum_field_types code) {
  switch (code) {
    case MYSQL_TYPE_TINY:
      return FamilleMariadb::entier8;
    case MYSQL_TYPE_SHORT:
      return FamilleMariadb::entier16;
    case MYSQL_TYPE_INT24:
      return FamilleMariadb::entier24;
    case MYSQL_TYPE_LONG:
      return FamilleMariadb::entier32;
    case MYSQL_TYPE_LONGLONG:
      return FamilleMariadb::entier64;
    case MYSQL_TYPE_YEAR:
      return FamilleMariadb::annee;
    case MYSQL_TYPE_FLOAT:
      return FamilleMariadb::reel32;
    case MYSQL_TYPE_DOUBLE:
      return FamilleMariadb::reel64;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
      return FamilleMariadb::decimal;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
      return FamilleMariadb::date;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_DATETIME2:
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_TIMESTAMP2:
      return FamilleMariadb::horodatage;
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_TIME2:
      return FamilleMariadb::heure;
    case MYSQL_TYPE_BIT:
      return FamilleMariadb::bit;
    case MYSQL_TYPE_STRING:
      return FamilleMariadb::texteFixe;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
      return FamilleMariadb::texteLong;
    case MYSQL_TYPE_JSON:
      return FamilleMariadb::json;
    case MYSQL_TYPE_GEOMETRY:
      return FamilleMariadb::geometrie;
    case MYSQL_TYPE_NULL:
      return FamilleMariadb::nul;
    default:  // VARCHAR, VAR_STRING, ENUM, SET and the types of later servers
      return FamilleMariadb::texteVariable;
  }
}

InfoChamp champDe(std::string nom, const TypeServeur& t) {
  return champMariadb(std::move(nom), ColonneMariadb{familleDe(t.code), t.nonSigne, t.binaire,
                                                     t.longueur, t.precision, t.echelle});
}

// How a column's value is received and turned into a Valeur.
enum class Nature { entier, reel32, reel, decimal, date, heure, bit, texte, octets };

Nature natureDe(const TypeServeur& t) {
  switch (t.code) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_YEAR:
      return Nature::entier;
    case MYSQL_TYPE_FLOAT:
      return Nature::reel32;
    case MYSQL_TYPE_DOUBLE:
      return Nature::reel;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
      return Nature::decimal;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_DATETIME2:
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_TIMESTAMP2:
      return Nature::date;
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_TIME2:
      return Nature::heure;
    case MYSQL_TYPE_BIT:
      return Nature::bit;
    case MYSQL_TYPE_GEOMETRY:
      return Nature::octets;
    default:
      return t.binaire ? Nature::octets : Nature::texte;
  }
}

bool estTexteOuBinaire(enum_field_types code) {
  switch (code) {
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
    case MYSQL_TYPE_JSON:
      return true;
    default:
      return false;
  }
}

TypeServeur typeDeChamp(const MYSQL_FIELD& f) {
  TypeServeur t;
  t.code = f.type;
  // The result's metadata gives enumerations and sets as fixed texts.
  if (f.type == MYSQL_TYPE_STRING && (f.flags & (ENUM_FLAG | SET_FLAG)) != 0)
    t.code = MYSQL_TYPE_ENUM;
  t.nonSigne = (f.flags & UNSIGNED_FLAG) != 0;
  t.binaire = estTexteOuBinaire(t.code) && f.charsetnr == kJeuBinaire;
  t.longueur = static_cast<std::int64_t>(f.length);
  if (estTexteOuBinaire(t.code) && !t.binaire) {
    const MARIADB_CHARSET_INFO* jeu = mariadb_get_charset_by_nr(f.charsetnr);
    const unsigned int parCaractere = jeu != nullptr && jeu->char_maxlen > 0 ? jeu->char_maxlen : 1;
    t.longueur /= parCaractere;
  }
  if (f.type == MYSQL_TYPE_DECIMAL || f.type == MYSQL_TYPE_NEWDECIMAL) {
    // The display length counts the sign and the decimal point.
    t.echelle = static_cast<std::int32_t>(f.decimals);
    t.precision = tailleBornee(t.longueur - (t.echelle > 0 ? 1 : 0) - (t.nonSigne ? 0 : 1));
  }
  return t;
}

double reelDe(std::string_view texte) {
  double v = 0;
  std::from_chars(texte.data(), texte.data() + texte.size(), v);
  return v;
}

}  // namespace

struct CurseurMariadb::Tampons {
  struct Colonne {
    Nature nature = Nature::texte;
    bool nonSigne = false;
    std::int32_t typeAdo = ado::adVarWChar;
    std::vector<char> octets;
    unsigned long longueur = 0;
    my_bool nul = 0;
    my_bool tronque = 0;
    long long entier = 0;
    float reel32 = 0;
    double reel = 0;
    MYSQL_TIME temps{};
  };
  std::vector<Colonne> colonnes;
  std::vector<MYSQL_BIND> liens;
  // A server cursor: the rows of one fetch, at most lotMax, as many as
  // kOctetsParLot holds of ligneMax, the longest row the columns allow (at
  // most kLigneLongueSupposee) or the longest met.
  bool curseurServeur = false;
  unsigned long lotMax = 1;
  unsigned long lot = 0;
  std::uint64_t ligneMax = 0;
};

namespace {

bool longueurVariable(Nature n) {
  return n == Nature::texte || n == Nature::octets || n == Nature::decimal || n == Nature::bit;
}

}  // namespace

CurseurMariadb::CurseurMariadb(std::shared_ptr<Lien> lien, Instruction instruction, bool enMemoire)
    : lien_(std::move(lien)),
      instruction_(std::move(instruction)),
      tampons_(std::make_unique<Tampons>()) {
  MYSQL_STMT* st = instruction_.get();
  // The server's cursor reads the result from a work table whose columns
  // have lost the flags of the table's own: those come from the prepared
  // statement, before it runs.
  std::vector<unsigned int> drapeaux;
  if (MYSQL_RES* prevu = mysql_stmt_result_metadata(st); prevu != nullptr) {
    const MYSQL_FIELD* champs = mysql_fetch_fields(prevu);
    for (unsigned int i = 0; i < mysql_num_fields(prevu); ++i) drapeaux.push_back(champs[i].flags);
    mysql_free_result(prevu);
  }
  int echec = 0;
  attend(
      *lien_, [&] { return mysql_stmt_execute_start(&echec, st); },
      [&](int prets) { return mysql_stmt_execute_cont(&echec, st, prets); });
  verifie(echec != 0, {nullptr, st}, *lien_);
  const unsigned int n = mysql_stmt_field_count(st);
  if (drapeaux.size() != n) drapeaux.clear();
  fini_ = n == 0;
  if (!fini_) {
    MYSQL_RES* meta = mysql_stmt_result_metadata(st);
    verifie(meta == nullptr, {nullptr, st}, *lien_);
    const MYSQL_FIELD* champs = mysql_fetch_fields(meta);
    tampons_->colonnes.resize(n);
    champs_.reserve(n);
    for (unsigned int i = 0; i < n; ++i) {
      const TypeServeur t = typeDeChamp(champs[i]);
      champs_.push_back(champDe(champs[i].name != nullptr ? champs[i].name : "", t));
      const unsigned int d = drapeaux.empty() ? champs[i].flags : drapeaux[i];
      champs_.back().nullable = (d & NOT_NULL_FLAG) == 0;
      champs_.back().autoIncrement = (d & AUTO_INCREMENT_FLAG) != 0;
      Tampons::Colonne& c = tampons_->colonnes[i];
      c.nature = natureDe(t);
      c.nonSigne = t.nonSigne;
      c.typeAdo = champs_.back().type;
      c.octets.resize(std::clamp<unsigned long>(champs[i].length + 1, 16, kTamponInitial));
    }
    if (enMemoire) {
      attend(
          *lien_, [&] { return mysql_stmt_store_result_start(&echec, st); },
          [&](int prets) { return mysql_stmt_store_result_cont(&echec, st, prets); });
      verifie(echec != 0, {nullptr, st}, *lien_);
    } else {
      tampons_->curseurServeur = true;
      verifie(mysql_stmt_attr_get(st, STMT_ATTR_PREFETCH_ROWS, &tampons_->lotMax) != 0,
              {nullptr, st}, *lien_);
      std::uint64_t possible = 0;
      for (unsigned int i = 0; i < n; ++i) {
        possible += kOctetsValeur + (longueurVariable(tampons_->colonnes[i].nature)
                                         ? static_cast<std::uint64_t>(champs[i].length)
                                         : kOctetsNombre);
      }
      tampons_->ligneMax = std::min(possible, kLigneLongueSupposee);
      ajusteLot(tampons_->ligneMax);
    }
    mysql_free_result(meta);
    lieColonnes();
  }
}

void CurseurMariadb::ajusteLot(std::uint64_t octetsLigne) {
  Tampons& t = *tampons_;
  const unsigned long lot = static_cast<unsigned long>(
      std::clamp<std::uint64_t>(kOctetsParLot / std::max<std::uint64_t>(octetsLigne, 1), 1,
                                std::max<unsigned long>(t.lotMax, 1)));
  if (lot != t.lot) {
    // Read by the client library at its next fetch from the server.
    verifie(mysql_stmt_attr_set(instruction_.get(), STMT_ATTR_PREFETCH_ROWS, &lot) != 0,
            {nullptr, instruction_.get()}, *lien_);
    t.lot = lot;
  }
}

CurseurMariadb::~CurseurMariadb() = default;

void CurseurMariadb::lieColonnes() {
  std::vector<MYSQL_BIND>& liens = tampons_->liens;
  liens.assign(tampons_->colonnes.size(), MYSQL_BIND{});
  for (std::size_t i = 0; i < liens.size(); ++i) {
    Tampons::Colonne& c = tampons_->colonnes[i];
    MYSQL_BIND& b = liens[i];
    b.is_null = &c.nul;
    b.error = &c.tronque;
    b.length = &c.longueur;
    b.is_unsigned = c.nonSigne ? 1 : 0;
    switch (c.nature) {
      case Nature::entier:
        b.buffer_type = MYSQL_TYPE_LONGLONG;
        b.buffer = &c.entier;
        break;
      case Nature::reel32:
        b.buffer_type = MYSQL_TYPE_FLOAT;
        b.buffer = &c.reel32;
        break;
      case Nature::reel:
        b.buffer_type = MYSQL_TYPE_DOUBLE;
        b.buffer = &c.reel;
        break;
      case Nature::date:
        b.buffer_type = MYSQL_TYPE_DATETIME;
        b.buffer = &c.temps;
        break;
      case Nature::heure:
        b.buffer_type = MYSQL_TYPE_TIME;
        b.buffer = &c.temps;
        break;
      case Nature::decimal:
      case Nature::texte:
        b.buffer_type = MYSQL_TYPE_STRING;
        b.buffer = c.octets.data();
        b.buffer_length = c.octets.size();
        break;
      case Nature::bit:
      case Nature::octets:
        b.buffer_type = MYSQL_TYPE_BLOB;
        b.buffer = c.octets.data();
        b.buffer_length = c.octets.size();
        break;
    }
  }
  verifie(mysql_stmt_bind_result(instruction_.get(), liens.data()) != 0,
          {nullptr, instruction_.get()}, *lien_);
}

void CurseurMariadb::completeTronquees() {
  bool agrandi = false;
  for (std::size_t i = 0; i < tampons_->colonnes.size(); ++i) {
    Tampons::Colonne& c = tampons_->colonnes[i];
    if (c.tronque != 0 && c.longueur > c.octets.size()) {
      c.octets.resize(c.longueur);
      MYSQL_BIND b = tampons_->liens[i];
      b.buffer = c.octets.data();
      b.buffer_length = c.octets.size();
      verifie(mysql_stmt_fetch_column(instruction_.get(), &b, static_cast<unsigned int>(i), 0) != 0,
              {nullptr, instruction_.get()}, *lien_);
      agrandi = true;
    }
  }
  // The grown buffers serve the following rows.
  if (agrandi) lieColonnes();
}

bool CurseurMariadb::suivant() {
  ligne_.clear();
  if (!fini_) {
    MYSQL_STMT* st = instruction_.get();
    int rc = 0;
    attend(
        *lien_, [&] { return mysql_stmt_fetch_start(&rc, st); },
        [&](int prets) { return mysql_stmt_fetch_cont(&rc, st, prets); });
    if (rc == 0 || rc == MYSQL_DATA_TRUNCATED) {
      if (rc == MYSQL_DATA_TRUNCATED) completeTronquees();
      litLigne();
      if (tampons_->curseurServeur) {
        std::uint64_t octets = 0;
        for (const Tampons::Colonne& c : tampons_->colonnes) {
          octets += kOctetsValeur +
                    (longueurVariable(c.nature) && c.nul == 0 ? c.longueur : kOctetsNombre);
        }
        if (octets > tampons_->ligneMax) {
          tampons_->ligneMax = octets;
          ajusteLot(octets);
        }
      }
    } else {
      fini_ = true;
      verifie(rc != MYSQL_NO_DATA, {nullptr, st}, *lien_);
      // Lets the server drop the cursor's rows at once.
      my_bool echec = 0;
      attend(
          *lien_, [&] { return mysql_stmt_free_result_start(&echec, st); },
          [&](int prets) { return mysql_stmt_free_result_cont(&echec, st, prets); });
      verifie(echec != 0, {nullptr, st}, *lien_);
    }
  }
  return !fini_;
}

namespace {

// A date, a date and time or a time as the server writes it ("2020-00-10",
// "2020-00-10 10:00:00", "-01:00:00"), by the column's type: the client
// library does not tell a zero DATETIME from a zero DATE.
std::string texteServeur(const MYSQL_TIME& t, enum_mysql_timestamp_type forme) {
  std::array<char, 64> texte{};
  const unsigned long long heures = static_cast<unsigned long long>(t.day) * 24 + t.hour;
  int n = 0;
  if (forme == MYSQL_TIMESTAMP_TIME) {
    n = std::snprintf(texte.data(), texte.size(), "%s%02llu:%02u:%02u", t.neg != 0 ? "-" : "",
                      heures, t.minute, t.second);
  } else if (forme == MYSQL_TIMESTAMP_DATE) {
    n = std::snprintf(texte.data(), texte.size(), "%04u-%02u-%02u", t.year, t.month, t.day);
  } else {
    n = std::snprintf(texte.data(), texte.size(), "%04u-%02u-%02u %02u:%02u:%02u", t.year, t.month,
                      t.day, t.hour, t.minute, t.second);
  }
  std::string resultat(texte.data(), static_cast<std::size_t>(std::max(n, 0)));
  if (t.second_part != 0) {
    std::snprintf(texte.data(), texte.size(), ".%06lu", t.second_part);
    resultat += texte.data();
  }
  return resultat;
}

}  // namespace

void CurseurMariadb::litLigne() {
  ligne_.reserve(tampons_->colonnes.size());
  for (const Tampons::Colonne& c : tampons_->colonnes) {
    Valeur v;
    if (c.nul == 0) {
      const std::string_view octets(c.octets.data(),
                                    std::min<std::size_t>(c.longueur, c.octets.size()));
      switch (c.nature) {
        case Nature::entier:
          if (c.nonSigne && c.entier < 0) {
            // Beyond the signed range: the exact digits, which no double
            // holds, so that writing them as a double is refused.
            v = Valeur(std::to_string(static_cast<unsigned long long>(c.entier)));
          } else {
            v = Valeur(static_cast<std::int64_t>(c.entier));
          }
          break;
        case Nature::reel32: {
          // The float's shortest decimal form: 1.1 reads 1.1, not 1.100000023841858.
          std::array<char, 32> texte{};
          const auto fin = std::to_chars(texte.data(), texte.data() + texte.size(), c.reel32);
          v = Valeur(reelDe(
              std::string_view(texte.data(), static_cast<std::size_t>(fin.ptr - texte.data()))));
          break;
        }
        case Nature::reel:
          v = Valeur(c.reel);
          break;
        case Nature::decimal:
          // A decimal that a double would change keeps its digits.
          if (const auto d = doubleExactDe(octets); d || c.typeAdo == ado::adNumeric) {
            v = Valeur(d ? *d : reelDe(octets));
          } else {
            v = Valeur(std::string(octets));
          }
          break;
        case Nature::date: {
          const MYSQL_TIME& t = c.temps;
          // A date the server takes and the product has not (the zero date,
          // a zero month or day, a year before 100) stays the server's text,
          // for the writer that needs a date to tell it or refuse it.
          const std::chrono::year_month_day ymd{std::chrono::year{static_cast<int>(t.year)},
                                                std::chrono::month{t.month},
                                                std::chrono::day{t.day}};
          if (ymd.ok() && t.year >= 100) {
            v = Valeur(dateDe(static_cast<int>(t.year), static_cast<int>(t.month),
                              static_cast<int>(t.day), static_cast<int>(t.hour),
                              static_cast<int>(t.minute), static_cast<int>(t.second),
                              static_cast<int>(t.second_part)));
          } else {
            v = Valeur(texteServeur(t, c.typeAdo == ado::adDBTimeStamp ? MYSQL_TIMESTAMP_DATETIME
                                                                       : MYSQL_TIMESTAMP_DATE));
          }
          break;
        }
        case Nature::heure: {
          const MYSQL_TIME& t = c.temps;
          // A duration from midnight, 24 hours and more going on into the
          // next days from 1899-12-30, as Access holds one. A negative one
          // has no such date: its text is refused by the writer.
          if (t.neg != 0) {
            v = Valeur(texteServeur(t, MYSQL_TIMESTAMP_TIME));
          } else {
            const double secondes =
                ((static_cast<double>(t.day) * 24 + t.hour) * 60 + t.minute) * 60 + t.second +
                static_cast<double>(t.second_part) / 1e6;
            v = Valeur(Date{secondes / 86400});
          }
          break;
        }
        case Nature::bit:
          if (c.typeAdo == ado::adBoolean) {
            // The Access engine's true is -1.
            const bool vrai =
                std::any_of(octets.begin(), octets.end(), [](char o) { return o != 0; });
            v = Valeur(static_cast<std::int64_t>(vrai ? -1 : 0));
          } else {
            v = Valeur(Binaire{std::string(octets)});
          }
          break;
        case Nature::texte:
          v = Valeur(std::string(octets));
          break;
        case Nature::octets:
          v = Valeur(Binaire{std::string(octets)});
          break;
      }
    }
    ligne_.push_back(std::move(v));
  }
}

const Valeur& CurseurMariadb::valeur(std::size_t colonne) const {
  static const Valeur kNull;
  if (colonne >= champs_.size())
    leve(*lien_, errnum::kElementIntrouvable, 0, "",
         "Élément introuvable dans cette collection : colonne " + std::to_string(colonne));
  return colonne < ligne_.size() ? ligne_[colonne] : kNull;
}

}  // namespace regen::db::mariadb
