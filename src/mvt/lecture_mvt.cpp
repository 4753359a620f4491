/*
 * Decodes movement files record by record and formats the records for people or as JSON.
 * LecteurMvt pulls every byte through prend, which keeps position_ as the file offset, so each
 * error can name the byte at fault. suivant reads a record's header, then hands each type byte to
 * item, which reads the column position and then, by type, a fixed-size value, a text or a chunked
 * binary. Each item keeps its raw bytes beside the decoded value. The formatters read currency and
 * single values back from those bytes rather than from the decoded double, and ResumeMvt counts
 * the records per table for the summaries.
 */
#include "mvt/lecture_mvt.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <istream>
#include <limits>
#include <system_error>

#include <nlohmann/json.hpp>

#include "db/types_ado.h"
#include "mvt/format_mvt.h"
#include "platform/texte.h"
#include "support/run_error.h"

namespace regen {

namespace {

namespace ado = db::ado;

// A binary value is shown whole in JSON; to a person, its first bytes.
constexpr std::size_t kOctetsLisibles = 32;
// Days of the OLE Automation dates that name a calendar day: years 100 to 9999.
constexpr double kPremierJourDate = -657434;
// This bound is exclusive: dateTexte accepts days in [kPremierJourDate, kApresDernierJourDate) and
// gives an empty text otherwise, which the formatters turn into the plain day count.
constexpr double kApresDernierJourDate = 2958466;

// Pairs an ADO code with its name. nomTypeAdo uses the table both to name a code and, by returning
// empty, to let item reject an unknown one.
struct TypeAdo {
  std::uint8_t code;
  std::string_view nom;
};

// The ADO type codes that fit in the item's byte.
constexpr std::array<TypeAdo, 39> kTypesAdo = {{
    {ado::adEmpty, "adEmpty"},
    {ado::adSmallInt, "adSmallInt"},
    {ado::adInteger, "adInteger"},
    {ado::adSingle, "adSingle"},
    {ado::adDouble, "adDouble"},
    {ado::adCurrency, "adCurrency"},
    {ado::adDate, "adDate"},
    {ado::adBSTR, "adBSTR"},
    {ado::adIDispatch, "adIDispatch"},
    {ado::adError, "adError"},
    {ado::adBoolean, "adBoolean"},
    {ado::adVariant, "adVariant"},
    {ado::adIUnknown, "adIUnknown"},
    {ado::adDecimal, "adDecimal"},
    {ado::adTinyInt, "adTinyInt"},
    {ado::adUnsignedTinyInt, "adUnsignedTinyInt"},
    {ado::adUnsignedSmallInt, "adUnsignedSmallInt"},
    {ado::adUnsignedInt, "adUnsignedInt"},
    {ado::adBigInt, "adBigInt"},
    {ado::adUnsignedBigInt, "adUnsignedBigInt"},
    {ado::adFileTime, "adFileTime"},
    {ado::adGUID, "adGUID"},
    {ado::adBinary, "adBinary"},
    {ado::adChar, "adChar"},
    {ado::adWChar, "adWChar"},
    {ado::adNumeric, "adNumeric"},
    {ado::adUserDefined, "adUserDefined"},
    {ado::adDBDate, "adDBDate"},
    {ado::adDBTime, "adDBTime"},
    {ado::adDBTimeStamp, "adDBTimeStamp"},
    {ado::adChapter, "adChapter"},
    {ado::adPropVariant, "adPropVariant"},
    {ado::adVarNumeric, "adVarNumeric"},
    {ado::adVarChar, "adVarChar"},
    {ado::adLongVarChar, "adLongVarChar"},
    {ado::adVarWChar, "adVarWChar"},
    {ado::adLongVarWChar, "adLongVarWChar"},
    {ado::adVarBinary, "adVarBinary"},
    {ado::adLongVarBinary, "adLongVarBinary"},
}};

// Builds the value from the first sizeof(T) bytes, shifting the last of them in first, so bytes 34
// 12 give 0x1234 for an int16. The final cast gives signed types their two's-complement value, so
// FF FF reads as -1. The caller must pass at least sizeof(T) bytes.
template <typename T>
T petitBoutiste(std::string_view octets) {
  std::uint64_t v = 0;
  for (std::size_t i = sizeof(T); i-- > 0;) v = (v << 8) | static_cast<unsigned char>(octets[i]);
  return static_cast<T>(v);
}

// The shortest text that reads back as the same number.
template <typename T>
std::string nombre(T v) {
  // Without a precision, to_chars gives the shortest form that reads back the same, which fits in
  // 64 characters for a float or a double.
  std::array<char, 64> buf{};
  const auto fin = std::to_chars(buf.data(), buf.data() + buf.size(), v).ptr;
  return std::string(buf.data(), fin);
}

// The amount of a currency item, exactly: units, then up to 4 decimals.
std::string monnaie(std::int64_t dixMilliemes) {
  const bool negatif = dixMilliemes < 0;
  // Negating in unsigned arithmetic keeps the most negative int64 from overflowing.
  const std::uint64_t abs = negatif ? 0 - static_cast<std::uint64_t>(dixMilliemes)
                                    : static_cast<std::uint64_t>(dixMilliemes);
  // The remainder is padded to four digits and its trailing zeros are dropped: 15000 gives "1.5",
  // 30000 gives "3", 5 gives "0.0005" and -12345 gives "-1.2345".
  std::string decimales = std::to_string(abs % 10000);
  decimales.insert(0, 4 - decimales.size(), '0');
  while (!decimales.empty() && decimales.back() == '0') decimales.pop_back();
  return (negatif ? "-" : "") + std::to_string(abs / 10000) +
         (decimales.empty() ? "" : "." + decimales);
}

// Writes two upper-case digits per byte, high half first, so byte 0x0A gives "0A".
std::string hexa(std::string_view octets) {
  static constexpr char kChiffres[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(octets.size() * 2);
  for (const char c : octets) {
    const auto b = static_cast<unsigned char>(c);
    out.push_back(kChiffres[b >> 4]);
    out.push_back(kChiffres[b & 0xF]);
  }
  return out;
}

// The text in double quotes, with what would break the line or the quotes
// escaped; the other control characters and DEL as \xHH.
std::string texteLisible(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (b < 0x20 || b == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", b);
      out += buf;
    } else {
      // Bytes from 0x80 up pass unchanged, so UTF-8 text stays readable.
      out += c;
    }
  }
  return out + "\"";
}

// A whole number goes as an integer, so that 1234 does not read 1234.0; JSON
// has no NaN nor infinities: those go as texts.
nlohmann::ordered_json reelJson(double d) {
  // Integers of a double are exact up to 2^53.
  constexpr double kEntierExact = 9007199254740992.0;
  nlohmann::ordered_json j;
  // A non-finite value becomes its to_chars text, such as "inf" or "nan". 1234.0 becomes the
  // integer 1234, while 0.5 and 1e300 (whole, but beyond 2^53) stay doubles.
  if (!std::isfinite(d)) {
    j = nombre(d);
  } else if (std::trunc(d) == d && std::fabs(d) <= kEntierExact) {
    j = static_cast<std::int64_t>(d);
  } else {
    j = d;
  }
  return j;
}

std::string dateTexte(double jours) {
  return jours >= kPremierJourDate && jours < kApresDernierJourDate ? db::texteIso(db::Date{jours})
                                                                    : "";
}

// Drops the name's right padding, so a padded name counts and prints under its bare text.
std::string nomTable(const EnregistrementMvtLu& e) { return text::trimRight(e.table); }

// The value of a non-null item as a person reads it.
std::string valeurLisible(const ItemMvtLu& item) {
  const db::Valeur& v = item.valeur;
  std::string out;
  // Currency and single are decoded again from the raw bytes, because the Valeur holds a double.
  // The currency divided by 10000 may not be exact, and the widened single would show 0.1f as
  // 0.10000000149011612.
  if (item.type == ado::adCurrency) {
    out = monnaie(petitBoutiste<std::int64_t>(item.octets));
  } else if (item.type == ado::adSingle) {
    out = nombre(std::bit_cast<float>(petitBoutiste<std::uint32_t>(item.octets)));
  } else if (item.type == ado::adBoolean) {
    const std::int64_t n = v.enEntier();
    // Only 1 and 0 get the words; any other byte shows as its number.
    out = n == 1 ? "Vrai" : n == 0 ? "Faux" : std::to_string(n);
  } else if (v.estDate()) {
    const std::string iso = dateTexte(std::get<db::Date>(v.brut()).jours);
    // Outside the calendar range, the day count itself is shown.
    out = iso.empty() ? nombre(std::get<db::Date>(v.brut()).jours) : iso;
  } else if (v.estTexte()) {
    out = texteLisible(std::get<std::string>(v.brut()));
  } else if (v.estBinaire()) {
    const std::string& octets = std::get<db::Binaire>(v.brut()).octets;
    out = "0x" + hexa(std::string_view(octets).substr(0, kOctetsLisibles));
    // A value of 40 bytes shows its first 32 bytes in hex, followed by "… (40 octets)".
    if (octets.size() > kOctetsLisibles) out += "… (" + std::to_string(octets.size()) + " octets)";
  } else if (v.estReel()) {
    out = nombre(std::get<double>(v.brut()));
  } else {
    out = std::to_string(v.enEntier());
  }
  return out;
}

nlohmann::ordered_json valeurJson(const ItemMvtLu& item) {
  const db::Valeur& v = item.valeur;
  nlohmann::ordered_json out;
  if (item.type == ado::adCurrency) {
    // A number when a double carries the amount exactly, else its exact text.
    const std::string exact = monnaie(petitBoutiste<std::int64_t>(item.octets));
    // The exact text is parsed and printed again. When the round trip gives back the same text, as
    // "1.5" does, the double carries the amount and goes as a number; otherwise the text itself
    // goes, so no digit is lost.
    const double d = std::strtod(exact.c_str(), nullptr);
    out = nombre(d) == exact ? reelJson(d) : nlohmann::ordered_json(exact);
  } else if (item.type == ado::adSingle) {
    // The decimal that the single stands for, not its widening to a double.
    const float f = std::bit_cast<float>(petitBoutiste<std::uint32_t>(item.octets));
    // Printing the single in its shortest form and parsing that text gives the double nearest its
    // decimal, so 0.1f goes as 0.1.
    out = std::isfinite(f) ? reelJson(std::strtod(nombre(f).c_str(), nullptr))
                           : nlohmann::ordered_json(nombre(f));
  } else if (item.type == ado::adBoolean && (v.enEntier() == 0 || v.enEntier() == 1)) {
    out = v.enEntier() == 1;
  } else if (v.estDate()) {
    const double jours = std::get<db::Date>(v.brut()).jours;
    const std::string iso = dateTexte(jours);
    out = iso.empty() ? reelJson(jours) : nlohmann::ordered_json(iso);
  } else if (v.estTexte()) {
    out = std::get<std::string>(v.brut());
  } else if (v.estBinaire()) {
    out = hexa(std::get<db::Binaire>(v.brut()).octets);
  } else if (v.estReel()) {
    out = reelJson(std::get<double>(v.brut()));
  } else {
    out = v.enEntier();
  }
  return out;
}

}  // namespace

// `depart` only seeds the offsets; the stream is read from wherever it stands. After avanceJusqua
// has moved it by that many bytes, messages still give offsets within the file.
LecteurMvt::LecteurMvt(std::istream& in, std::uint64_t depart)
    : in_(in), position_(depart), debut_(depart) {}

std::string LecteurMvt::prend(std::size_t n) {
  std::string octets(n, '\0');
  in_.read(octets.data(), static_cast<std::streamsize>(n));
  // position_ advances only by the bytes actually read, so on a short read it names the offset
  // where the file stopped. A bad stream is then a read error; anything else is a record cut
  // short.
  const auto lus = static_cast<std::size_t>(in_.gcount());
  position_ += lus;
  if (lus < n) {
    if (in_.bad()) illisible();
    raiseError(errnum::kFinDeFichier, "Fichier des mouvements tronqué à l'octet " +
                                          std::to_string(position_) +
                                          " : l'enregistrement commencé à l'octet " +
                                          std::to_string(debut_) + " n'est pas complet");
  }
  return octets;
}

// Reads an unsigned little-endian integer of n bytes; n must be at most 8.
std::uint64_t LecteurMvt::entier(std::size_t n) {
  const std::string octets = prend(n);
  std::uint64_t v = 0;
  for (std::size_t i = n; i-- > 0;) v = (v << 8) | static_cast<unsigned char>(octets[i]);
  return v;
}

// A failed read is no end of file: the records after it would be lost unseen.
void LecteurMvt::illisible() {
  raiseError(errnum::kErreurAcces, "Erreur de lecture du fichier des mouvements à l'octet " +
                                       std::to_string(position_) + " : " +
                                       std::generic_category().message(errno));
}

// Moves position_ back to the offending byte, so position() names that byte after the raise.
void LecteurMvt::corrompu(std::uint64_t octet, std::string_view raison) {
  position_ = octet;
  raiseError(errnum::kMessage, "Fichier des mouvements corrompu à l'octet " +
                                   std::to_string(octet) + " (enregistrement commencé à l'octet " +
                                   std::to_string(debut_) + ") : " + std::string(raison));
}

std::optional<EnregistrementMvtLu> LecteurMvt::suivant() {
  std::optional<EnregistrementMvtLu> resultat;
  // The end is checked by peeking before the record starts. A file that ends between records ends
  // the reading quietly, while an end inside a record makes prend raise.
  const bool finFichier = in_.peek() == std::istream::traits_type::eof();
  if (in_.bad()) illisible();
  if (!finFichier) {
    // debut_ is set before the first byte is read, so every message about this record names its
    // start.
    debut_ = position_;
    EnregistrementMvtLu e;
    e.debut = debut_;
    const std::uint64_t genre = entier(1);
    if (genre != static_cast<unsigned char>(formatmvt::kGenre)) {
      corrompu(debut_,
               "genre d'enregistrement " + std::to_string(genre) + " au lieu de 65 (\"A\")");
    }
    const std::uint64_t version = entier(1);
    if (version != formatmvt::kVersion) {
      // The version byte follows the kind byte, hence debut_ + 1.
      corrompu(debut_ + 1, "version " + std::to_string(version) + " au lieu de 2");
    }
    // The name is a fixed-width field decoded from CP1252, with its padding kept.
    e.table = text::fromCp1252(prend(formatmvt::kTailleNom));
    // The identifier's bytes are read as a little-endian integer and reinterpreted bit for bit as
    // a double.
    e.identifiant = std::bit_cast<double>(entier(formatmvt::kTailleIdentifiant));
    bool fin = false;
    while (!fin) {
      const auto type = static_cast<std::uint8_t>(entier(1));
      fin = type == formatmvt::kTerminateur;
      if (!fin) item(e, type);
    }
    // The size counts everything read, terminator byte included, so debut + taille is the offset
    // of the next record.
    e.taille = position_ - debut_;
    resultat = std::move(e);
  }
  return resultat;
}

void LecteurMvt::texte(ItemMvtLu& it) {
  // The length's offset is kept for the message. The length is a signed 16-bit count, so a text
  // holds at most 32,767 bytes, and octets keeps both the length and the text.
  const std::uint64_t octetLongueur = position_;
  it.octets = prend(2);
  const auto longueur = petitBoutiste<std::int16_t>(it.octets);
  if (longueur < 0) corrompu(octetLongueur, "longueur de texte " + std::to_string(longueur));
  const std::string octets = prend(static_cast<std::size_t>(longueur));
  it.octets += octets;
  it.valeur = db::Valeur(text::fromCp1252(octets));
}

// Chunks of 32,700 bytes go on; a shorter one ends the value and is followed by
// the closing 0, which also stands alone after an empty or a full last chunk.
void LecteurMvt::binaire(ItemMvtLu& it) {
  // Traced: 40,000 bytes are read as one full chunk, then a 7,300-byte chunk and its closing 0.
  // Exactly 32,700 bytes are read as a full chunk, then a lone 0, and an empty value as a lone 0.
  // octets keeps every length field; the value keeps only the chunk bytes.
  db::Binaire valeur;
  bool suite = true;
  while (suite) {
    const std::uint64_t octetLongueur = position_;
    const std::string tete = prend(2);
    it.octets += tete;
    const auto n = petitBoutiste<std::int16_t>(tete);
    if (n < 0 || static_cast<std::size_t>(n) > formatmvt::kTailleMorceau) {
      corrompu(octetLongueur, "morceau binaire de " + std::to_string(n) + " octets");
    }
    const std::string morceau = prend(static_cast<std::size_t>(n));
    it.octets += morceau;
    valeur.octets += morceau;
    if (n > 0 && static_cast<std::size_t>(n) < formatmvt::kTailleMorceau) {
      const std::uint64_t octetFin = position_;
      const std::string fin = prend(2);
      it.octets += fin;
      if (petitBoutiste<std::int16_t>(fin) != 0) {
        corrompu(octetFin,
                 "binaire sans 0 final après un morceau de " + std::to_string(n) + " octets");
      }
    }
    suite = static_cast<std::size_t>(n) == formatmvt::kTailleMorceau;
  }
  it.valeur = db::Valeur(std::move(valeur));
}

void LecteurMvt::item(EnregistrementMvtLu& e, std::uint8_t type) {
  // suivant has already read the type byte, which sits one byte back.
  const std::uint64_t octetType = position_ - 1;
  if (nomTypeAdo(type).empty()) {
    corrompu(octetType, "code de type " + std::to_string(type) + " inconnu");
  }
  ItemMvtLu it;
  it.type = type;
  const std::uint64_t octetPosition = position_;
  it.position = static_cast<std::int16_t>(entier(2));
  // Positions must rise strictly, starting above 0, the identifier's column: 1, 3, 2 is refused at
  // the 2. A 16-bit value of 0x8000 or more turns negative, so it is refused as well.
  const std::int16_t precedente = e.items.empty() ? 0 : e.items.back().position;
  if (it.position <= precedente) {
    corrompu(octetPosition, "colonne " + std::to_string(it.position) + " après la colonne " +
                                std::to_string(precedente));
  }
  switch (type) {
    case ado::adSmallInt:
      it.octets = prend(2);
      it.valeur = db::Valeur(static_cast<std::int64_t>(petitBoutiste<std::int16_t>(it.octets)));
      break;
    case ado::adInteger:
    // adNumeric is read as a 4-byte integer, like adInteger.
    case ado::adNumeric:
      it.octets = prend(4);
      it.valeur = db::Valeur(static_cast<std::int64_t>(petitBoutiste<std::int32_t>(it.octets)));
      break;
    case ado::adSingle:
      it.octets = prend(4);
      it.valeur = db::Valeur(
          static_cast<double>(std::bit_cast<float>(petitBoutiste<std::uint32_t>(it.octets))));
      break;
    case ado::adDouble:
    case ado::adDate:
    case ado::adDBTimeStamp:
    case ado::adVarNumeric: {
      it.octets = prend(8);
      const double d = std::bit_cast<double>(petitBoutiste<std::uint64_t>(it.octets));
      // The 8 bytes become a Date when ado::estDate accepts the type, and a plain double
      // otherwise.
      it.valeur = ado::estDate(type) ? db::Valeur(db::Date{d}) : db::Valeur(d);
      break;
    }
    case ado::adCurrency:
      it.octets = prend(8);
      // The decoded value is the 8-byte count of ten-thousandths divided by 10000; octets keeps
      // the exact amount for the formatters.
      it.valeur = db::Valeur(static_cast<double>(petitBoutiste<std::int64_t>(it.octets)) / 10000.0);
      break;
    case ado::adBoolean:
    case ado::adTinyInt:
    case ado::adUnsignedTinyInt:
      it.octets = prend(1);
      // Each of these types reads one byte as a value from 0 to 255.
      it.valeur = db::Valeur(static_cast<std::int64_t>(static_cast<unsigned char>(it.octets[0])));
      break;
    case ado::adChar:
    case ado::adWChar:
    case ado::adVarChar:
    case ado::adLongVarChar:
    case ado::adVarWChar:
    case ado::adLongVarWChar:
      texte(it);
      break;
    case ado::adBinary:
    case ado::adLongVarBinary:
      binaire(it);
      break;
    // A known code without a case carries no value in the file: only its type and position are
    // read, and the value stays null.
    default:
      break;
  }
  e.items.push_back(std::move(it));
}

std::ifstream ouvreLectureMvt(std::string_view chemin) {
  const std::string nom(chemin);
  std::error_code ec;
  // A folder opens as an empty file: it would read as a file without records.
  if (std::filesystem::is_directory(nom, ec)) {
    raiseError(errnum::kErreurAcces,
               "Lecture impossible du fichier des mouvements " + nom + " : c'est un dossier");
  }
  std::ifstream in(nom, std::ios::binary);
  if (!in) {
    // The error code goes into ec, so exists never throws. A file that exists but will not open is
    // reported as unreadable, and a missing one as not found.
    const bool existe = std::filesystem::exists(nom, ec);
    raiseError(existe ? errnum::kErreurAcces : errnum::kFichierIntrouvable,
               (existe ? "Lecture impossible du fichier des mouvements "
                       : "Fichier des mouvements introuvable : ") +
                   nom);
  }
  return in;
}

void avanceJusqua(std::istream& in, std::uint64_t octet) {
  std::uint64_t passes = 0;
  const std::istream::pos_type debut = in.tellg();
  // A seekable stream is measured from its current position to its end, and only what remains is
  // skipped, since seeking past the end would not fail. A 100-byte remainder asked to skip 150
  // stops at 100 and raises, naming offset 100.
  if (debut != std::istream::pos_type(-1) && in.seekg(0, std::ios::end)) {
    const auto taille = static_cast<std::uint64_t>(in.tellg() - debut);
    passes = std::min(taille, octet);
    in.seekg(debut + static_cast<std::streamoff>(passes));
  } else {
    // A pipe: the bytes before the start are read and dropped.
    in.clear();
    constexpr auto kMorceau =
        static_cast<std::uint64_t>(std::numeric_limits<std::streamsize>::max());
    // ignore takes a streamsize, so very long skips go in chunks of its maximum. gcount gives the
    // bytes really dropped, and the loop ends once the stream fails at its end.
    while (passes < octet && in) {
      in.ignore(static_cast<std::streamsize>(std::min(octet - passes, kMorceau)));
      passes += static_cast<std::uint64_t>(in.gcount());
    }
  }
  if (passes < octet) {
    raiseError(errnum::kFinDeFichier, "Le fichier des mouvements s'arrête à l'octet " +
                                          std::to_string(passes) + ", avant l'octet de départ " +
                                          std::to_string(octet));
  }
  // Only the end-of-file flag is cleared, so the reading that follows does not start from a stream
  // already marked at its end, while any other error flag stays set.
  in.clear(in.rdstate() & ~std::ios::eofbit);
}

std::vector<EnregistrementMvtLu> litFichierMvt(std::string_view chemin) {
  std::ifstream in = ouvreLectureMvt(chemin);
  LecteurMvt lecteur(in);
  std::vector<EnregistrementMvtLu> tout;
  // A raise from suivant leaves this function, so nothing is returned when any record is at fault.
  for (auto e = lecteur.suivant(); e; e = lecteur.suivant()) tout.push_back(std::move(*e));
  return tout;
}

std::string_view nomTypeAdo(int type) {
  // Searches the 39 codes one by one; a type that does not fit in a byte never matches.
  const auto it = std::find_if(kTypesAdo.begin(), kTypesAdo.end(),
                               [type](const TypeAdo& t) { return t.code == type; });
  return it == kTypesAdo.end() ? std::string_view() : it->nom;
}

std::string ligneLisible(const EnregistrementMvtLu& e) {
  std::string out = nomTable(e) + " " + nombre(e.identifiant);
  for (const ItemMvtLu& item : e.items) {
    out += "  " + std::to_string(item.position) + ":" + std::string(nomTypeAdo(item.type));
    // A null value, as for a type without a payload, leaves just position:type.
    if (!item.valeur.estNull()) out += "=" + valeurLisible(item);
  }
  return out;
}

std::string ligneJson(const EnregistrementMvtLu& e) {
  // ordered_json keeps keys in insertion order, so every line lists them the same way.
  nlohmann::ordered_json colonnes = nlohmann::ordered_json::array();
  for (const ItemMvtLu& item : e.items) {
    nlohmann::ordered_json c;
    c["position"] = item.position;
    c["type"] = item.type;
    c["nomType"] = nomTypeAdo(item.type);
    if (!item.valeur.estNull()) c["valeur"] = valeurJson(item);
    colonnes.push_back(std::move(c));
  }
  nlohmann::ordered_json j;
  j["octet"] = e.debut;
  j["table"] = nomTable(e);
  j["identifiant"] = reelJson(e.identifiant);
  j["colonnes"] = std::move(colonnes);
  return j.dump();
}

void ResumeMvt::ajoute(const EnregistrementMvtLu& e) {
  ++parTable[nomTable(e)];
  ++enregistrements;
  // fin moves to the end of each record added, so records must come in file order for fin to mark
  // where a later reading goes on.
  fin = e.debut + e.taille;
}

std::string resumeLisible(const ResumeMvt& r) {
  std::string out;
  for (const auto& [table, nombre] : r.parTable) {
    // Names are at most 8 characters: the counts line up.
    out += table +
           std::string(formatmvt::kTailleNom + 1 -
                           std::min<std::size_t>(text::length(table), formatmvt::kTailleNom),
                       ' ') +
           std::to_string(nombre) + "\n";
  }
  return out + std::to_string(r.enregistrements) + " enregistrements, de l'octet " +
         std::to_string(r.debut) + " à l'octet " + std::to_string(r.fin) + "\n";
}

std::string resumeJson(const ResumeMvt& r) {
  nlohmann::ordered_json tables = nlohmann::ordered_json::object();
  // std::map keeps the tables sorted by name, and the JSON object follows that order.
  for (const auto& [table, nombre] : r.parTable) tables[table] = nombre;
  nlohmann::ordered_json j;
  j["tables"] = std::move(tables);
  j["enregistrements"] = r.enregistrements;
  j["debut"] = r.debut;
  j["fin"] = r.fin;
  // Unlike ligneJson, the summary ends with a newline.
  return j.dump() + "\n";
}

}  // namespace regen
