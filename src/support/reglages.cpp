#include "support/reglages.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/fichiers.h"
#include "platform/profil_ini.h"
#include "platform/texte.h"
#include "support/cparams.h"
#include "support/format_date.h"
#include "support/run_error.h"

namespace regen {

namespace {

constexpr const char* kIniProduit = "ovan.ini";
constexpr const char* kSectionProduit = "OVAN-CONTACT";
constexpr const char* kSansApplication = "SANS APPLICATION";
constexpr const char* kLectureRessource = "Lecture du chemin des ressources";
constexpr const char* kDateCourteParDefaut = "dd/MM/yyyy";
constexpr const char* kSepDecimalParDefaut = ",";
// Windows profile values are read into a buffer of at most this many characters.
constexpr std::int32_t kTailleProfilMax = 32767;

// A 32-bit integer read as the language converts a text (halves to even);
// nothing for a text that is not a number or does not fit.
std::optional<std::int32_t> entier32(std::string_view texte) {
  const char sep = reglages().sepDecimal.size() == 1 ? reglages().sepDecimal[0] : '.';
  const auto v = text::parseNumber(texte, sep);
  std::optional<std::int32_t> resultat;
  if (v) {
    const double r = std::nearbyint(*v);
    if (r >= std::numeric_limits<std::int32_t>::min() &&
        r <= std::numeric_limits<std::int32_t>::max()) {
      resultat = static_cast<std::int32_t>(r);
    }
  }
  return resultat;
}

// The locale the environment gives to one category (LC_ALL, then the
// category's own variable, then LANG).
std::string nomLocale(const char* variable) {
  std::string nom;
  for (const char* v : {"LC_ALL", variable, "LANG"}) {
    const char* valeur = std::getenv(v);
    if (nom.empty() && valeur != nullptr) nom = valeur;
  }
  return nom;
}

bool estLocaleC(std::string_view nom) {
  return nom.empty() || nom == "C" || nom == "POSIX" || nom.starts_with("C.");
}

// The item of the environment's locale for one category; "" for the C and
// POSIX locales and for a locale that is not installed.
std::string infoLocale(int masque, const char* variable, nl_item item) {
  std::string resultat;
  if (!estLocaleC(nomLocale(variable))) {
    const locale_t loc = newlocale(masque, "", static_cast<locale_t>(nullptr));
    if (loc != static_cast<locale_t>(nullptr)) {
      const char* valeur = nl_langinfo_l(item, loc);
      const std::string_view jeu = nl_langinfo_l(CODESET, loc);
      if (valeur != nullptr) resultat = jeu == "UTF-8" ? valeur : text::fromCp1252(valeur);
      freelocale(loc);
    }
  }
  return resultat;
}

// strftime date conversions and their Windows pattern.
constexpr std::pair<char, const char*> kConversions[] = {
    {'d', "dd"},         {'e', "d"},        {'m', "MM"},   {'Y', "yyyy"}, {'y', "yy"},
    {'b', "MMM"},        {'h', "MMM"},      {'B', "MMMM"}, {'a', "ddd"},  {'A', "dddd"},
    {'F', "yyyy-MM-dd"}, {'D', "MM/dd/yy"}, {'%', "%"}};

[[noreturn]] void cheminNonResolu(std::string_view kind) {
  raiseError(errnum::kParametrage, "chemin " + std::string(kind) + " non résolu", "errGet");
}

}  // namespace

std::string iniProduitInitial() {
  return files::findNoCase(resoudChemin(dossier::kInitial, kIniProduit));
}

Reglages& reglages() {
  static Reglages r;
  return r;
}

std::string motifDateWindows(std::string_view format) {
  std::string motif;
  bool valide = true;
  std::size_t i = 0;
  while (valide && i < format.size()) {
    if (format[i] != '%') {
      if (format[i] == '\'') {
        valide = false;
      } else if (std::isalpha(static_cast<unsigned char>(format[i]))) {
        // Letters met as plain text would read as pattern letters: quote them.
        std::size_t fin = i;
        while (fin < format.size() && std::isalpha(static_cast<unsigned char>(format[fin]))) ++fin;
        motif += "'" + std::string(format.substr(i, fin - i)) + "'";
        i = fin;
      } else {
        motif += format[i++];
      }
    } else {
      ++i;
      // glibc flags and the O modifier (alternative digits) change nothing here,
      // except "-" which removes the leading zero.
      bool sansZero = false;
      while (i < format.size() &&
             std::string_view("-_0^#O").find(format[i]) != std::string_view::npos) {
        sansZero = sansZero || format[i] == '-';
        ++i;
      }
      const char c = i < format.size() ? format[i++] : '\0';
      const auto conversion = std::find_if(std::begin(kConversions), std::end(kConversions),
                                           [c](const auto& conv) { return conv.first == c; });
      valide = conversion != std::end(kConversions);
      if (valide && sansZero && (c == 'd' || c == 'm')) {
        motif += c == 'd' ? "d" : "M";
      } else if (valide) {
        motif += conversion->second;
      }
    }
  }
  return valide ? motif : std::string();
}

namespace {

// The state folder of an installed program, one whose executable lies in a
// "bin" folder among other programs, where a journal has no place:
// $XDG_STATE_HOME/regenerator, else ~/.local/state/regenerator. Nothing for a
// build tree or a folder of its own, or when no home is known.
std::optional<std::string> dossierEtatInstalle(const std::string& dossierExe) {
  std::optional<std::string> etat;
  const std::filesystem::path exe(dossierExe);
  if (exe.filename() == "bin" || exe.filename() == "sbin") {
    const char* xdg = std::getenv("XDG_STATE_HOME");
    const char* maison = std::getenv("HOME");
    // A relative XDG_STATE_HOME is to be ignored.
    if (xdg != nullptr && *xdg == '/') {
      etat = files::join(files::withoutTrailingSlash(xdg), "regenerator");
    } else if (maison != nullptr && *maison == '/') {
      etat = files::join(files::withoutTrailingSlash(maison), ".local/state/regenerator");
    }
  }
  return etat;
}

}  // namespace

void initChemins() {
  Reglages& r = reglages();
  const char* home = std::getenv("REGENERATOR_HOME");
  if (home != nullptr && *home != '\0') {
    std::error_code ec;
    const std::filesystem::path absolu = std::filesystem::absolute(home, ec);
    r.cheminAppli = files::withoutTrailingSlash(ec ? std::string(home) : absolu.string());
  } else {
    r.cheminAppli = files::executableFolder();
    if (const auto etat = dossierEtatInstalle(r.cheminAppli)) {
      r.cheminAppli = *etat;
      // Made as any program makes its state folder; one that cannot be made
      // is told by the journal's check.
      std::error_code ec;
      std::filesystem::create_directories(*etat, ec);
    }
  }
  r.repInitial = files::currentFolder();
  r.repRessource = r.repInitial;
}

void initSilence(std::string_view nom) {
  int i = paramsCmd.existe(nom, 1);
  if (i > 0) {
    Reglages& r = reglages();
    r.modeSilence = 7;
    const auto valeur = entier32(paramsCmd.Str(i));
    if (valeur) r.modeSilence = *valeur;
  }
}

void initAppli() {
  Reglages& r = reglages();
  initSilence("silencieu");
  // No operating system of the NT family to tell apart here: the flag stays set.
  r.estNT = true;
  r.repSpecifique.clear();
  r.nomApplication = kSansApplication;
  if (paramsCmd.existe("ini", 1) >= 1) {
    const std::string v = paramVal("ini", "1");
    const std::size_t virgule = v.find(',');
    if (virgule != std::string::npos) {
      r.fichierIni = text::trim(v.substr(0, virgule));
      r.sectionIni = v.substr(virgule + 1);
    } else {
      r.fichierIni = v;
      r.sectionIni.clear();
    }
    if (!r.fichierIni.empty()) {
      const std::string chemin = files::findNoCase(resoudChemin(dossier::kInitial, r.fichierIni));
      if (ficExiste(chemin)) r.fichierIni = chemin;
    }
  } else {
    const std::string chemin = iniProduitInitial();
    r.fichierIni = ficExiste(chemin) ? chemin : kIniProduit;
    r.sectionIni = kSectionProduit;
  }
  std::int32_t taille = 0;
  r.repSpecifique =
      getProfil(r.nomApplication, "Spécifique", r.repSpecifique, taille, r.fichierIni);
  // No desktop work area or scroll bar to measure on a terminal.
}

void initIniProduit() {
  Reglages& r = reglages();
  r.sectionIniProduit = kSectionProduit;
  const std::string chemin = iniProduitInitial();
  const bool existe = ficExiste(chemin);

  // The locale gives the "intl" values; section "intl" of the product file overrides them.
  auto surcharge = [&](std::string_view cle) {
    const auto v = existe ? profile::read(chemin, "intl", cle) : std::nullopt;
    return v ? text::trim(*v) : std::string();
  };
  std::string sep = text::left(surcharge("sDecimal"), 9);
  if (sep.empty()) sep = infoLocale(LC_NUMERIC_MASK, "LC_NUMERIC", RADIXCHAR);
  r.sepDecimal = sep.empty() ? kSepDecimalParDefaut : sep;
  r.sepAutre = r.sepDecimal == "," ? "." : ",";
  std::string date = surcharge("sShortDate");
  if (date.empty()) date = motifDateWindows(infoLocale(LC_TIME_MASK, "LC_TIME", D_FMT));
  r.dateCourte = date.empty() ? kDateCourteParDefaut : date;

  r.fichierIniProduit = existe ? chemin : kIniProduit;
  r.fichierIni = r.fichierIniProduit;
  r.sectionIni = r.sectionIniProduit;
}

void initCheminRessource(bool requis) {
  Reglages& r = reglages();
  if (r.fichierIni.empty()) raiseError(errnum::kGeneral, "Ini NomFic non initialisé");
  std::int32_t taille = 255;
  const std::string v = getProfil(r.nomApplication, "chemin ressource", "5", taille, r.fichierIni);
  r.contexteErr = kLectureRessource;
  if (!v.empty()) {
    if (text::parseNumber(v)) {
      const auto kind = entier32(v);
      if (!kind) cheminNonResolu(v);
      if (*kind != dossier::kRessource) r.repRessource = getChemin(*kind);
    } else {
      r.repRessource = resoudChemin(dossier::kInitial, v);
    }
  }
  if (requis && (r.repRessource.empty() || r.repRessource == "?")) {
    raiseError(errnum::kParametrage, kLectureRessource);
  }
}

std::string paramVal(std::string_view nom, std::string_view defaut) {
  int i = paramsCmd.existe(nom, 1);
  std::string valeur;
  if (i > 0) {
    // A lone word is a parameter given without a value.
    if (!paramsCmd.id(i).empty()) valeur = paramsCmd.Str(i);
    if (valeur.empty()) valeur = defaut;
  }
  return valeur;
}

std::string getProfil(std::string_view section, std::string_view cle, std::string_view defaut,
                      std::int32_t& taille, std::string_view fichier) {
  const std::size_t maximum = static_cast<std::size_t>(std::max<std::int32_t>(taille, 12));
  const auto lu = profile::read(fichier, section, cle);
  std::string valeur;
  if (lu) {
    valeur = text::left(*lu, maximum);
  } else {
    valeur = defaut;
    profile::write(fichier, section, cle, defaut);
  }
  taille = static_cast<std::int32_t>(text::length(valeur));
  return valeur;
}

std::string getProfil(std::string_view section, std::string_view cle, std::string_view defaut,
                      std::string_view fichier) {
  std::int32_t taille = kTailleProfilMax;
  return getProfil(section, cle, defaut, taille, fichier);
}

std::int32_t getProfilEntier(std::string_view section, std::string_view cle, std::int32_t defaut,
                             std::string_view fichier) {
  std::int32_t taille = 20;
  const std::string v =
      text::trim(getProfil(section, cle, std::to_string(defaut), taille, fichier));
  std::int32_t resultat = defaut;
  if (!v.empty()) {
    const auto n = entier32(v);
    if (!n) {
      raiseError(errnum::kParametrage, "La valeur \"" + v + "\" de la clé " + std::string(cle) +
                                           " (section " + std::string(section) + " de " +
                                           std::string(fichier) + ") n'est pas un nombre entier");
    }
    resultat = *n;
  }
  return resultat;
}

std::string getChemin(std::int32_t kind) {
  const Reglages& r = reglages();
  std::string chemin;
  switch (kind) {
    case dossier::kModule:
      chemin = files::withoutTrailingSlash(r.repModule);
      break;
    case dossier::kInitial:
      chemin = r.repInitial;
      break;
    case dossier::kAppli:
      chemin = r.cheminAppli;
      break;
    case dossier::kTemp:
      chemin = files::tempFolder();
      break;
    case dossier::kCourant:
      chemin = files::currentFolder();
      break;
    case dossier::kRessource:
      chemin = r.repRessource;
      break;
    case dossier::kNonDefini:
      break;
    case dossier::kSpecifique: {
      chemin = r.cheminAppli;
      const std::string element = "specs/" + r.repSpecifique;
      if (!r.repSpecifique.empty() &&
          text::findNoCase(r.cheminAppli, element) == std::string::npos) {
        chemin = files::join(r.cheminAppli, element);
      }
      break;
    }
    default:
      cheminNonResolu(std::to_string(kind));
  }
  return chemin;
}

std::string resoudChemin(std::int32_t& kind, std::string_view nom) {
  std::string chemin;
  if (!nom.empty()) {
    if (estAbsolu(nom, 1)) {
      chemin = nom;
    } else {
      // Without a folder the name stays relative rather than becoming a name at the root.
      chemin = files::join(getChemin(kind), nom);
    }
  }
  return chemin;
}

std::string resoudChemin(const std::int32_t& kind, std::string_view nom) {
  std::int32_t k = kind;
  return resoudChemin(k, nom);
}

bool estAbsolu(std::string_view chemin, std::int32_t options) {
  const bool absolu = !chemin.empty() && chemin.front() == '/';
  if (!absolu && (options & 2) != 0) {
    raiseError(errnum::kGeneral, reglages().contexteErr + "\r\nLe chemin " + std::string(chemin) +
                                     " n'est pas absolu !!!");
  }
  return absolu;
}

bool ficExiste(std::string_view chemin) {
  return !chemin.empty() && chemin.back() != '/' && files::isFile(chemin);
}

std::string fmtDateHeure(std::string_view texte) {
  const Date maintenant = regen::maintenant();
  std::string resultat =
      text::replaceAll(texte, "%1", formatDateWindows(maintenant, reglages().dateCourte));
  return text::replaceAll(resultat, "%2", formatDateWindows(maintenant, "HH:mm:ss"));
}

std::string nomAppliPour(std::string_view nomAppli) {
  return nomAppli.empty() ? reglages().nomApplication : "APPLICATION " + std::string(nomAppli);
}

}  // namespace regen
