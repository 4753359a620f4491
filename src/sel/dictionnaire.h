// The query builder dictionary: the tables and fields that the query builder
// and the selection loader may use (field entries ChampRequeteur), the
// restricted aliases and the links between aliases, loaded once per process
// from the module's files "OVFLDS.Dct" and "OVTBLS.Dct" by parametreRequeteur.
// Owned by the query builder; every lookup below reads it.
//
// A field number is the 1-based position of an entry in file order; -N
// designates computed field N ("fld" followed by N); 0 is no field.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace regen::db {
class DataBase;
}

namespace regen {

// The dictionary files, in the module's folder.
inline constexpr std::string_view kDictionnaireChamps = "OVFLDS.Dct";
inline constexpr std::string_view kDictionnaireTables = "OVTBLS.Dct";
// The program that rebuilds them, named in the missing-file message.
inline constexpr std::string_view kProgrammeDictionnaires = "OvanDico";

// Settings section of the query builder, and the key of the input format
// that the format code "TEL" stands for.
inline constexpr std::string_view kSectionRequeteur = "Requéteur";
inline constexpr std::string_view kCleFormatTelephone = "Format téléphone";
inline constexpr std::string_view kFormatTelephoneParDefaut = "## ## ## ## ##";

// Dictionary flag of the entry that selection files of version 2 and later name.
inline constexpr std::int32_t kChampSelection = 4;

struct ChampRequeteur {
  std::string table;
  std::string alias;
  std::string nom;
  std::string texte1;  // label of the alias
  std::string texte2;  // label of the field
  std::int32_t flags = 0;
  std::string formatSaisie;
  std::array<std::string, 6> lien;
};

// The rows of `alias` are the rows of `table` whose field `nom` equals `valeur`.
struct RestrictionAlias {
  std::string alias;
  std::string table;
  std::string nom;
  std::string valeur;
};

// One line of the table dictionary: six columns, the first two (the linked
// aliases) being its key, and its flags.
struct LienRequeteur {
  std::array<std::string, 6> colonnes;
  std::int32_t flags = 0;

  const std::string& alias1() const { return colonnes[0]; }
  const std::string& alias2() const { return colonnes[1]; }
};

// Loads the dictionary from the module's folder, replacing the one held only
// when the whole load succeeds. `base` is the open database whose table
// descriptions give the fields' types (typeChamp); it is not kept alive here.
// Raises 61699 "Lancer <program> pour reconstruire les dictionnaires" when a
// file is missing (after showing which one through the error module), 61441
// for a flags column that is not a number, 61442 "JoinAdd -1" for a link
// whose flags are -1.
void parametreRequeteur(std::string_view dossierModule,
                        const std::shared_ptr<db::DataBase>& base = nullptr);
// Forgets the dictionary (closing of the volume, tests).
void videRequeteur();
bool requeteurCharge();

int nbChampsRequeteur();
// The entry of a positive field number; error 9 outside 1..nbChampsRequeteur().
const ChampRequeteur& champRequeteur(int no);
const std::vector<RestrictionAlias>& restrictionsRequeteur();
// The restriction of an alias (compared without regard to case), nullptr when none.
const RestrictionAlias* restrictionAlias(std::string_view alias);
const std::vector<LienRequeteur>& liensRequeteur();

// The first entry of the alias and field name (both trimmed, any case) whose
// flags hold `flagsRequis`; 0 when none. With a blank alias, "fld" followed
// by N (N from 1) is computed field N and answers -N.
int trouveChampRequeteur(std::string_view alias, std::string_view nom, std::int32_t flagsRequis);
// The first entry of the alias whose flags hold `flagsRequis`; 0 when none or
// the alias is blank.
int premierChampTable(std::string_view alias, std::int32_t flagsRequis);

// The entry's field name ("fld" and N for -N), alias and table; "" for 0 (and
// the alias and table of a computed field). Error 9 for an unknown positive number.
std::string nomChamp(int no);
std::string aliasChamp(int no);
std::string tableChamp(int no);
// texte1 + "." + texte2, texte1 alone when texte2 is blank; "colonne n°" and N
// for -N; "" for 0.
std::string libelleChamp(int no);
// The ADO type of the field in the live description of the dictionary's
// base; -1 for 0 and for a computed field. Raises 61440 when no base is
// open, 1 when the table is not in the base, 61701 when the field is not in
// the table.
std::int32_t typeChamp(int no);

}  // namespace regen
