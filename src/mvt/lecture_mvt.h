// Reading a movement file back, record by record (format_mvt.h gives the
// layout), for the reader command tools/lecteur_mvt and for whoever checks
// what a run wrote. The reading stops at the first record that the file cuts
// short or that does not fit the layout, naming the offset of the byte at
// fault. Owned by the movement module.
#pragma once

#include <cstdint>
#include <fstream>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/valeur.h"

namespace regen {

// The file ends inside a record ("Input past end of file").

struct ItemMvtLu {
  std::uint8_t type = 0;      // ADO type code
  std::int16_t position = 0;  // the column's position, column 0 being the identifier
  std::string octets;         // the value as the file holds it, length fields included
  // Decoded: an integer, a double (single, double, numeric, currency), a Date,
  // a UTF-8 text or a Binaire; null for a type that carries no value.
  db::Valeur valeur;
};

struct EnregistrementMvtLu {
  std::uint64_t debut = 0;  // offset of the record's first byte in the file
  std::uint64_t taille = 0;
  std::string table;  // the 8 characters of the name as written, padding included
  double identifiant = 0;
  std::vector<ItemMvtLu> items;
};

class LecteurMvt {
 public:
  // Reads `in` from its current position, counted as offset `depart`.
  explicit LecteurMvt(std::istream& in, std::uint64_t depart = 0);

  // The next record, or nothing at the end of the file. Raises 75 when the
  // stream cannot be read, 62 when the file ends inside a record, and 61441 when a byte does not
  // fit the layout: a kind other than "A", a version other than 2, a type code that is not an ADO
  // type, a position that does not follow the one before, a negative text length, a binary chunk
  // longer than 32,700 bytes or not closed by a 0. The description names the offset of the byte at
  // fault and of the record.
  std::optional<EnregistrementMvtLu> suivant();

  // Offset of the next byte to read; after a raise, of the byte at fault.
  std::uint64_t position() const { return position_; }

 private:
  std::string prend(std::size_t n);
  std::uint64_t entier(std::size_t n);
  void item(EnregistrementMvtLu& e, std::uint8_t type);
  void texte(ItemMvtLu& it);
  void binaire(ItemMvtLu& it);
  [[noreturn]] void illisible();
  [[noreturn]] void corrompu(std::uint64_t octet, std::string_view raison);

  std::istream& in_;
  std::uint64_t position_ = 0;
  std::uint64_t debut_ = 0;  // of the record being read
};

// The file at `chemin` opened for reading; raises 53 when it does not exist and
// 75 when it is a folder or cannot be read. No lock is taken: writers go on
// appending.
std::ifstream ouvreLectureMvt(std::string_view chemin);

// Moves `in` forward by `octet` bytes from its current position, seeking when
// it can, reading otherwise (a pipe); raises 62 when the stream ends before.
void avanceJusqua(std::istream& in, std::uint64_t octet);

// Every record of the file at `chemin`. Raises as ouvreLectureMvt and
// LecteurMvt::suivant do.
std::vector<EnregistrementMvtLu> litFichierMvt(std::string_view chemin);

// The ADO name of a type code ("adInteger"); empty for a code that is none.
std::string_view nomTypeAdo(int type);

// One line for a person: the table, the identifier, then each column as
// position, type name and value ("2:adVarWChar=\"Dupont\"").
std::string ligneLisible(const EnregistrementMvtLu& e);

// One JSON object on one line: offset, table, identifier and the columns with
// position, type code, type name and value (absent for a type without value).
std::string ligneJson(const EnregistrementMvtLu& e);

// The records of a reading counted per table, and the bytes they took: `fin`
// is the offset after the last whole record, where a later reading goes on.
struct ResumeMvt {
  std::map<std::string, std::uint64_t> parTable;  // by trimmed name
  std::uint64_t enregistrements = 0;
  std::uint64_t debut = 0;
  std::uint64_t fin = 0;

  void ajoute(const EnregistrementMvtLu& e);
};

// One line per table, by name: the name, then its count; then the total and
// the offsets.
std::string resumeLisible(const ResumeMvt& r);
// One JSON object on one line: "tables" (name: count), "enregistrements",
// "debut" and "fin".
std::string resumeJson(const ResumeMvt& r);

}  // namespace regen
