// Application settings: the program's folders, the settings file and section
// of the run, the silent mode and the "intl" values, set by the start-up steps
// (initChemins, initAppli, initIniProduit) before the journal exists and read
// for the rest of the run; reading and writing entries of settings files; and
// the resolution of file names against numbered kinds of folders.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace regen {

// Kinds of folders for getChemin / resoudChemin.
namespace dossier {
inline constexpr std::int32_t kModule = 0;
inline constexpr std::int32_t kInitial = 4;
inline constexpr std::int32_t kAppli = 5;
inline constexpr std::int32_t kTemp = 6;
inline constexpr std::int32_t kCourant = 7;
inline constexpr std::int32_t kRessource = 8;
inline constexpr std::int32_t kNonDefini = 9;
inline constexpr std::int32_t kSpecifique = 12;
}  // namespace dossier

// The process-wide settings of the run.
struct Reglages {
  // The program's folder: $REGENERATOR_HOME, the state folder of an installed
  // program, or the executable's folder.
  std::string cheminAppli;
  std::string repInitial;    // the current folder at start-up
  std::string repRessource;  // resource folder
  std::string repModule;     // data folder of the opened module (kind 0), set by the volume
  std::int32_t modeSilence = 0;
  bool estNT = true;
  std::string repSpecifique;
  std::string nomApplication = "SANS APPLICATION";
  std::string fichierIni, sectionIni;
  std::string fichierIniProduit, sectionIniProduit;
  std::string sepDecimal = ",";           // the system's decimal separator
  std::string sepAutre = ".";             // the character used opposite to it
  std::string dateCourte = "dd/MM/yyyy";  // short date pattern, Windows form
  std::string contexteErr;
};

Reglages& reglages();

// The program's folder (see cheminAppli), the current folder and the resource
// folder.
void initChemins();
// The product settings file "ovan.ini" of the start-up folder, under whatever
// case it has (the name itself when there is none); needs initChemins.
std::string iniProduitInitial();
void initAppli();
void initIniProduit();
void initSilence(std::string_view nom);
void initCheminRessource(bool requis);

// The value of the named parameter of paramsCmd; `defaut` when present with an
// empty value; "" when absent.
std::string paramVal(std::string_view nom, std::string_view defaut);

// The entry's text (at most `taille` characters, 12 at least); a missing entry
// gives `defaut` and is written into the file. `taille` receives the length.
std::string getProfil(std::string_view section, std::string_view cle, std::string_view defaut,
                      std::int32_t& taille, std::string_view fichier);
// The same without a limit on the length read.
std::string getProfil(std::string_view section, std::string_view cle, std::string_view defaut,
                      std::string_view fichier);
// An empty entry gives `defaut`; an entry that is not an integer raises 61440.
std::int32_t getProfilEntier(std::string_view section, std::string_view cle, std::int32_t defaut,
                             std::string_view fichier);

// Raises 61440 "chemin <kind> non résolu" (source "errGet") for an unlisted kind.
std::string getChemin(std::int32_t kind);
// A name is absolute when it begins with "/"; a relative one is joined to the
// folder of the kind, and stays relative when that folder is empty (kind 9).
std::string resoudChemin(std::int32_t& kind, std::string_view nom);
// By const reference so that a call with a kind variable is not ambiguous.
std::string resoudChemin(const std::int32_t& kind, std::string_view nom);
// Options: bit 1 raises error 1 for a path that is not absolute. Bit 0 (a
// leading separator alone is not enough) changes nothing: "/" always begins
// an absolute path.
bool estAbsolu(std::string_view chemin, std::int32_t options);
bool ficExiste(std::string_view chemin);

// "%1" becomes today's date in the short date pattern, "%2" the time as HH:mm:ss.
std::string fmtDateHeure(std::string_view texte);
std::string nomAppliPour(std::string_view nomAppli);

// The Windows form ("dd/MM/yyyy") of a strftime date format such as the
// locale's D_FMT; "" when the format holds a conversion without one.
std::string motifDateWindows(std::string_view format);

}  // namespace regen
