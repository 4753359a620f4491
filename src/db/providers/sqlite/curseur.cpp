#include "db/providers/sqlite/curseur.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>

#include "db/providers/sqlite/erreur.h"
#include "db/type_valeur.h"
#include "db/types_moteurs.h"
#include "platform/texte.h"
#include "support/run_error.h"

namespace regen::db::sqlite {

namespace {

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
  // Only the form the base stores dates in: another text stays a text.
  if (v.estTexte() && std::get<std::string>(v.brut()).size() == 19 &&
      std::get<std::string>(v.brut())[10] == ' ') {
    const auto date = dateIso(std::get<std::string>(v.brut()));
    if (date) v = Valeur(*date);
  }
  return v;
}

// An amount exactly, from an integer, a decimal text or a double's shortest
// decimal form; a value that is no amount, or one of more than four decimals,
// stays as it is, for the writer that needs an amount to refuse it with its
// place or tell it rounded.
Valeur montant(Valeur v) {
  try {
    if (!v.estNull() && monnaieExacte(v)) v = Valeur(v.enMonnaie());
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
    // A number of days out of the product's dates stays a number, for the
    // writer that needs a date to refuse it.
    if (nombre && dateDansPlage(sqlite3_column_double(instruction, i))) {
      v = Valeur(Date{sqlite3_column_double(instruction, i)});
    } else if (stockage == SQLITE_TEXT) {
      std::string t = texteColonne(instruction, i);
      const auto date = dateIso(t);
      v = date ? Valeur(*date) : Valeur(std::move(t));
    }
  } else if (type == ado::adBoolean && stockage == SQLITE_INTEGER &&
             sqlite3_column_int64(instruction, i) == 1) {
    // The Access engine's true is -1; another number stays as it is.
    v = Valeur(std::int64_t{-1});
  } else if (estTypeReel(type) && stockage == SQLITE_INTEGER) {
    v = reelOuEntier(instruction, i);
  } else if (estTypeReel(type) && stockage == SQLITE_FLOAT) {
    v = Valeur(sqlite3_column_double(instruction, i));
  } else if (estTypeTexte(type)) {
    if (stockage == SQLITE_INTEGER) {
      v = Valeur(std::to_string(sqlite3_column_int64(instruction, i)));
    } else if (stockage == SQLITE_FLOAT) {
      v = Valeur(text::shortestNumber(sqlite3_column_double(instruction, i)));
    } else if (stockage == SQLITE_TEXT) {
      v = Valeur(texteColonne(instruction, i));
    }
  } else if (ado::estBinaire(type) && stockage == SQLITE_TEXT) {
    v = Valeur(Binaire{texteColonne(instruction, i)});
  }
  return v;
}

}  // namespace

CurseurSqlite::CurseurSqlite(std::shared_ptr<Lien> lien, Instruction instruction)
    : lien_(std::move(lien)), instruction_(std::move(instruction)) {
  const int n = sqlite3_column_count(instruction_.get());
  champs_.reserve(static_cast<std::size_t>(n));
  typeLibre_.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const char* nom = sqlite3_column_name(instruction_.get(), i);
    const char* decl = sqlite3_column_decltype(instruction_.get(), i);
    champs_.push_back(champDeclareSqlite(nom != nullptr ? nom : "", decl != nullptr ? decl : ""));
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
