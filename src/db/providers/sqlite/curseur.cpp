#include "db/providers/sqlite/curseur.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>

#include "db/providers/sqlite/erreur.h"
#include "db/type_valeur.h"
#include "platform/texte.h"
#include "support/run_error.h"

namespace regen::db::sqlite {

namespace {

struct TypeConnu {
  std::string_view nom;
  std::int32_t type;
};

// Declared type names of the Access engine and of the usual SQL dialects.
constexpr std::array kTypesConnus{
    TypeConnu{"INTEGER", ado::adInteger},
    TypeConnu{"INT", ado::adInteger},
    TypeConnu{"LONG", ado::adInteger},
    TypeConnu{"INT4", ado::adInteger},
    TypeConnu{"MEDIUMINT", ado::adInteger},
    TypeConnu{"SMALLINT", ado::adSmallInt},
    TypeConnu{"SHORT", ado::adSmallInt},
    TypeConnu{"INT2", ado::adSmallInt},
    TypeConnu{"BYTE", ado::adUnsignedTinyInt},
    TypeConnu{"TINYINT", ado::adUnsignedTinyInt},
    // Access has no 64-bit integer: a double holds these values up to 2^53,
    // as the product's identifiers.
    TypeConnu{"BIGINT", ado::adDouble},
    TypeConnu{"INT8", ado::adDouble},
    TypeConnu{"COUNTER", ado::adInteger},
    TypeConnu{"AUTOINCREMENT", ado::adInteger},
    TypeConnu{"REAL", ado::adDouble},
    TypeConnu{"DOUBLE", ado::adDouble},
    TypeConnu{"FLOAT", ado::adDouble},
    TypeConnu{"FLOAT8", ado::adDouble},
    TypeConnu{"SINGLE", ado::adSingle},
    TypeConnu{"FLOAT4", ado::adSingle},
    TypeConnu{"CURRENCY", ado::adCurrency},
    TypeConnu{"MONEY", ado::adCurrency},
    // The movement record carries a numeric column as an integer: SQLite
    // keeps these values as integers or doubles, which a double carries whole.
    TypeConnu{"DECIMAL", ado::adDouble},
    TypeConnu{"NUMERIC", ado::adDouble},
    TypeConnu{"TEXT", ado::adVarWChar},
    TypeConnu{"VARCHAR", ado::adVarWChar},
    TypeConnu{"CHAR", ado::adVarWChar},
    TypeConnu{"NVARCHAR", ado::adVarWChar},
    TypeConnu{"NCHAR", ado::adVarWChar},
    TypeConnu{"CHARACTER", ado::adVarWChar},
    TypeConnu{"VARCHAR2", ado::adVarWChar},
    TypeConnu{"NVARCHAR2", ado::adVarWChar},
    TypeConnu{"MEMO", ado::adLongVarWChar},
    TypeConnu{"LONGTEXT", ado::adLongVarWChar},
    TypeConnu{"LONGCHAR", ado::adLongVarWChar},
    TypeConnu{"NOTE", ado::adLongVarWChar},
    TypeConnu{"CLOB", ado::adLongVarWChar},
    TypeConnu{"NTEXT", ado::adLongVarWChar},
    TypeConnu{"MEDIUMTEXT", ado::adLongVarWChar},
    TypeConnu{"DATE", ado::adDate},
    TypeConnu{"DATETIME", ado::adDate},
    TypeConnu{"TIMESTAMP", ado::adDate},
    TypeConnu{"TIME", ado::adDate},
    TypeConnu{"SMALLDATETIME", ado::adDate},
    TypeConnu{"BIT", ado::adBoolean},
    TypeConnu{"BOOLEAN", ado::adBoolean},
    TypeConnu{"BOOL", ado::adBoolean},
    TypeConnu{"YESNO", ado::adBoolean},
    TypeConnu{"LOGICAL", ado::adBoolean},
    TypeConnu{"BLOB", ado::adLongVarBinary},
    TypeConnu{"LONGBINARY", ado::adLongVarBinary},
    TypeConnu{"IMAGE", ado::adLongVarBinary},
    TypeConnu{"GENERAL", ado::adLongVarBinary},
    TypeConnu{"OLEOBJECT", ado::adLongVarBinary},
    TypeConnu{"BINARY", ado::adBinary},
    TypeConnu{"VARBINARY", ado::adBinary},
    TypeConnu{"GUID", ado::adGUID},
    TypeConnu{"UNIQUEIDENTIFIER", ado::adGUID},
};

bool contient(std::string_view texte, std::string_view quoi) {
  return texte.find(quoi) != std::string_view::npos;
}

// The type of a name the list does not know, by SQLite's own affinity rules.
std::int32_t typeParAffinite(std::string_view nom) {
  std::int32_t type = ado::adDouble;
  if (nom.empty()) {
    type = ado::adVariant;
  } else if (contient(nom, "INT")) {
    type = ado::adInteger;
  } else if (contient(nom, "CHAR") || contient(nom, "CLOB") || contient(nom, "TEXT")) {
    type = ado::adLongVarWChar;
  } else if (contient(nom, "BLOB")) {
    type = ado::adLongVarBinary;
  } else if (contient(nom, "REAL") || contient(nom, "FLOA") || contient(nom, "DOUB")) {
    type = ado::adDouble;
  }
  return type;
}

std::int32_t entierDe(std::string_view texte) {
  const std::string t = text::trim(texte);
  std::int32_t valeur = 0;
  const auto lu = std::from_chars(t.data(), t.data() + t.size(), valeur);
  return lu.ec == std::errc() && lu.ptr == t.data() + t.size() ? valeur : 0;
}

bool estTypeTexte(std::int32_t type) {
  return type == ado::adVarWChar || type == ado::adLongVarWChar || type == ado::adVarChar ||
         type == ado::adLongVarChar || type == ado::adChar || type == ado::adWChar ||
         type == ado::adBSTR || type == ado::adGUID;
}

bool estTypeReel(std::int32_t type) {
  return type == ado::adSingle || type == ado::adDouble || type == ado::adCurrency ||
         type == ado::adNumeric || type == ado::adDecimal;
}

std::string texteColonne(sqlite3_stmt* instruction, int i) {
  const auto* octets = reinterpret_cast<const char*>(sqlite3_column_text(instruction, i));
  return octets != nullptr
             ? std::string(octets, static_cast<std::size_t>(sqlite3_column_bytes(instruction, i)))
             : std::string();
}

Binaire binaireColonne(sqlite3_stmt* instruction, int i) {
  const auto* octets = static_cast<const char*>(sqlite3_column_blob(instruction, i));
  return Binaire{octets != nullptr ? std::string(octets, static_cast<std::size_t>(
                                                             sqlite3_column_bytes(instruction, i)))
                                   : std::string()};
}

// The value as SQLite stored it.
Valeur valeurBrute(sqlite3_stmt* instruction, int i) {
  Valeur v;
  switch (sqlite3_column_type(instruction, i)) {
    case SQLITE_INTEGER:
      v = Valeur(static_cast<std::int64_t>(sqlite3_column_int64(instruction, i)));
      break;
    case SQLITE_FLOAT:
      v = Valeur(sqlite3_column_double(instruction, i));
      break;
    case SQLITE_TEXT:
      v = Valeur(texteColonne(instruction, i));
      break;
    case SQLITE_BLOB:
      v = Valeur(binaireColonne(instruction, i));
      break;
    default:
      break;
  }
  return v;
}

// The value of a column without declared type; a text written as a full date
// and time is a date (NOW(), the maximum of a date column...).
Valeur valeurLibre(sqlite3_stmt* instruction, int i) {
  Valeur v = valeurBrute(instruction, i);
  if (v.estTexte() && std::get<std::string>(v.brut()).size() == 19) {
    const auto date = dateIso(std::get<std::string>(v.brut()));
    if (date) v = Valeur(*date);
  }
  return v;
}

// An amount exactly, from an integer, a decimal text or a double's shortest
// decimal form; a value that is no amount stays as it is, for the writer that
// needs an amount to refuse it with its place.
Valeur montant(Valeur v) {
  try {
    if (!v.estNull()) v = Valeur(v.enMonnaie());
  } catch (const RunError&) {
  }
  return v;
}

// An integer stored in a column of a floating type: as a double, unless the
// double would change it.
Valeur reelOuEntier(sqlite3_stmt* instruction, int i) {
  constexpr std::int64_t kEntierExactMax = std::int64_t{1} << 53;
  const sqlite3_int64 n = sqlite3_column_int64(instruction, i);
  return n > kEntierExactMax || n < -kEntierExactMax ? Valeur(static_cast<std::int64_t>(n))
                                                     : Valeur(static_cast<double>(n));
}

Valeur valeurTypee(sqlite3_stmt* instruction, int i, std::int32_t type) {
  const int stockage = sqlite3_column_type(instruction, i);
  const bool nombre = stockage == SQLITE_INTEGER || stockage == SQLITE_FLOAT;
  Valeur v = valeurBrute(instruction, i);
  if (type == ado::adCurrency) {
    v = montant(std::move(v));
  } else if (type == ado::adDate) {
    if (nombre) {
      v = Valeur(Date{sqlite3_column_double(instruction, i)});
    } else if (stockage == SQLITE_TEXT) {
      std::string t = texteColonne(instruction, i);
      const auto date = dateIso(t);
      v = date ? Valeur(*date) : Valeur(std::move(t));
    }
  } else if (type == ado::adBoolean && nombre) {
    // The Access engine's true is -1.
    v = Valeur(static_cast<std::int64_t>(sqlite3_column_double(instruction, i) != 0 ? -1 : 0));
  } else if (estTypeReel(type) && stockage == SQLITE_INTEGER) {
    v = reelOuEntier(instruction, i);
  } else if (estTypeReel(type) && stockage == SQLITE_FLOAT) {
    v = Valeur(sqlite3_column_double(instruction, i));
  } else if (estTypeTexte(type)) {
    if (stockage == SQLITE_INTEGER) {
      v = Valeur(std::to_string(sqlite3_column_int64(instruction, i)));
    } else if (stockage == SQLITE_FLOAT) {
      v = Valeur(text::formatNumber(sqlite3_column_double(instruction, i)));
    } else if (stockage == SQLITE_TEXT) {
      v = Valeur(texteColonne(instruction, i));
    }
  } else if (ado::estBinaire(type) && stockage == SQLITE_TEXT) {
    v = Valeur(Binaire{texteColonne(instruction, i)});
  }
  return v;
}

}  // namespace

InfoChamp champDeclare(std::string nom, std::string_view typeDeclare) {
  InfoChamp champ;
  champ.nom = std::move(nom);
  const std::string decl = text::upper(text::trim(typeDeclare));
  const std::size_t parenthese = decl.find('(');
  const std::string base = text::trim(decl.substr(0, parenthese));
  std::vector<std::int32_t> arguments;
  if (parenthese != std::string::npos) {
    const std::size_t fin = decl.find(')', parenthese);
    std::string_view dedans(decl);
    dedans = dedans.substr(
        parenthese + 1, fin == std::string::npos ? std::string_view::npos : fin - parenthese - 1);
    std::size_t debut = 0;
    while (debut <= dedans.size()) {
      const std::size_t virgule = std::min(dedans.find(',', debut), dedans.size());
      arguments.push_back(entierDe(dedans.substr(debut, virgule - debut)));
      debut = virgule + 1;
    }
  }
  // "UNSIGNED BIG INT" reads as BIGINT, "DOUBLE PRECISION" as DOUBLE: the
  // words after a qualifier joined, else the first word.
  std::string reste = base;
  for (const std::string_view qualifiant : {"UNSIGNED ", "VARYING ", "NATIVE "}) {
    if (reste.starts_with(qualifiant)) reste = text::trim(reste.substr(qualifiant.size()));
  }
  const auto cherche = [](std::string_view mot) {
    return std::find_if(kTypesConnus.begin(), kTypesConnus.end(),
                        [&](const TypeConnu& t) { return t.nom == mot; });
  };
  auto connu = cherche(text::replaceAll(reste, " ", ""));
  if (connu == kTypesConnus.end()) connu = cherche(reste.substr(0, reste.find(' ')));
  const std::string_view mot = connu != kTypesConnus.end() ? connu->nom : std::string_view();
  champ.type = connu != kTypesConnus.end() ? connu->type : typeParAffinite(base);
  champ.autoIncrement = mot == "COUNTER" || mot == "AUTOINCREMENT";
  const std::int32_t taille = arguments.empty() ? 0 : arguments[0];
  if (champ.type == ado::adVarWChar) {
    const bool sansTaille = taille <= 0;
    if (sansTaille && mot == "TEXT") champ.type = ado::adLongVarWChar;
    champ.taille = sansTaille ? (mot == "TEXT" ? 0 : 255) : taille;
  } else if (champ.type == ado::adLongVarWChar && taille > 0) {
    champ.type = ado::adVarWChar;
    champ.taille = taille;
  } else if (champ.type == ado::adBinary) {
    if (taille <= 0) champ.type = ado::adLongVarBinary;
    champ.taille = std::max(taille, 0);
  } else if (mot == "DECIMAL" || mot == "NUMERIC") {
    champ.precision = taille;
    champ.echelle = arguments.size() > 1 ? arguments[1] : 0;
  }
  return champ;
}

CurseurSqlite::CurseurSqlite(std::shared_ptr<Lien> lien, Instruction instruction)
    : lien_(std::move(lien)), instruction_(std::move(instruction)) {
  const int n = sqlite3_column_count(instruction_.get());
  champs_.reserve(static_cast<std::size_t>(n));
  typeLibre_.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const char* nom = sqlite3_column_name(instruction_.get(), i);
    const char* decl = sqlite3_column_decltype(instruction_.get(), i);
    champs_.push_back(champDeclare(nom != nullptr ? nom : "", decl != nullptr ? decl : ""));
    typeLibre_.push_back(champs_.back().type == ado::adVariant);
  }
}

bool CurseurSqlite::suivant() {
  ligne_.clear();
  if (!fini_) {
    const int rc = sqlite3_step(instruction_.get());
    if (rc == SQLITE_ROW) {
      litLigne();
    } else {
      fini_ = true;
      // Ends the statement's read at once, so that it holds back no
      // checkpoint of the log.
      sqlite3_reset(instruction_.get());
      verifie(lien_->db, rc, *lien_->erreurs);
    }
  }
  return !fini_;
}

void CurseurSqlite::litLigne() {
  sqlite3_stmt* instruction = instruction_.get();
  ligne_.reserve(champs_.size());
  for (std::size_t i = 0; i < champs_.size(); ++i) {
    const int colonne = static_cast<int>(i);
    if (typeLibre_[i]) {
      ligne_.push_back(valeurLibre(instruction, colonne));
      if (champs_[i].type == ado::adVariant)
        champs_[i].type = typeDeValeur(ligne_.back(), ado::adVariant);
    } else {
      ligne_.push_back(valeurTypee(instruction, colonne, champs_[i].type));
    }
  }
}

const Valeur& CurseurSqlite::valeur(std::size_t colonne) const {
  static const Valeur kNull;
  if (colonne >= champs_.size())
    leve(*lien_->erreurs, errnum::kElementIntrouvable, 0,
         "Élément introuvable dans cette collection : colonne " + std::to_string(colonne));
  return colonne < ligne_.size() ? ligne_[colonne] : kNull;
}

}  // namespace regen::db::sqlite
