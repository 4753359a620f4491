/*
 * Loads the query tool's dictionaries, a field file and a table-link file, both tab-separated
 * Windows-1252 text, into one process-wide Dictionnaire and answers lookups on it.
 * parametreRequeteur parses both files into a fresh Dictionnaire through Chargement and moves it
 * into place only once both have parsed, so a load that stops on an error leaves the previous
 * dictionary as it was. Fields are numbered from 1 in file order; a negative number stands for a
 * computed column written "fld" plus digits, and 0 means none. Names and aliases are compared
 * without regard to case, and typeChamp checks a field against a database that is held only
 * weakly.
 */
#include "sel/dictionnaire.h"

#include <cmath>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>

#include "db/database.h"
#include "db/dbfld.h"
#include "db/dbtbl.h"
#include "platform/fichiers.h"
#include "platform/texte.h"
#include "support/erreurs.h"
#include "support/reglages.h"
#include "support/run_error.h"

namespace regen {

namespace {

// 32767, the int16 maximum: both the field count and the computed column numbers stay within it.
constexpr int kChampMax = std::numeric_limits<std::int16_t>::max();
constexpr std::string_view kPrefixeCalcule = "fld";

struct Dictionnaire {
  bool charge = false;
  std::vector<ChampRequeteur> champs;
  std::vector<RestrictionAlias> restrictions;
  std::vector<LienRequeteur> liens;
  // Held weakly so the dictionary does not keep the database alive; typeChamp raises an error once
  // it is gone.
  std::weak_ptr<db::DataBase> base;
};

Dictionnaire& dictionnaire() {
  // Function-local static, created on first use and replaced wholesale by each load or by
  // videRequeteur.
  static Dictionnaire d;
  return d;
}

// The lines of a Windows-1252 file, CR LF or LF, as UTF-8; nothing when the
// file cannot be read.
std::optional<std::vector<std::string>> litLignes(const std::string& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  std::optional<std::vector<std::string>> lignes;
  if (f) {
    const std::string octets((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    lignes.emplace();
    std::size_t debut = 0;
    while (debut < octets.size()) {
      // Lines end at LF and a trailing CR is dropped, so "a\r\nb" gives "a" and "b"; a last line
      // without LF is kept, and a final LF adds no empty line.
      std::size_t fin = octets.find('\n', debut);
      if (fin == std::string::npos) fin = octets.size();
      std::string_view ligne(octets.data() + debut, fin - debut);
      if (!ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);
      lignes->push_back(text::fromCp1252(ligne));
      debut = fin + 1;
    }
  }
  return lignes;
}

// The tab-separated columns of a line, each trimmed of blanks, padded with
// empty columns up to `minimum`.
std::vector<std::string> colonnes(std::string_view ligne, std::size_t minimum) {
  std::vector<std::string> cols;
  std::size_t debut = 0;
  for (;;) {
    const std::size_t tab = ligne.find('\t', debut);
    // Each column is trimmed of spaces only. Example: "T\t A \tX" with minimum 13 gives "T", "A",
    // "X" and ten empty columns; columns beyond the minimum are kept.
    cols.push_back(text::trim(
        ligne.substr(debut, tab == std::string_view::npos ? std::string_view::npos : tab - debut)));
    if (tab == std::string_view::npos) break;
    debut = tab + 1;
  }
  if (cols.size() < minimum) cols.resize(minimum);
  return cols;
}

bool ligneVide(const std::vector<std::string>& cols) {
  bool vide = true;
  for (const std::string& c : cols) vide = vide && c.empty();
  return vide;
}

// Tested on the raw line, so an apostrophe after leading blanks does not make a comment.
bool estCommentaire(std::string_view ligne) { return ligne.starts_with('\''); }

[[noreturn]] void versionIncorrecte(const std::string& chemin) {
  raiseError(errnum::kMessage,
             "Le dictionnaire " + chemin + " ne correspond pas à la version en cours");
}

// A flags column: blank is 0; otherwise a whole number of 32 bits.
std::int32_t litFlags(const std::string& texte, const std::string& chemin) {
  std::int32_t flags = 0;
  // Only whole values in int32 range pass: "3" gives 3 and "-1" gives -1, while "1.5", "x" or
  // "5000000000" stop the load as a wrong dictionary version.
  if (!texte.empty()) {
    const std::optional<double> n = text::parseNumber(texte);
    if (!n || std::trunc(*n) != *n || *n < std::numeric_limits<std::int32_t>::min() ||
        *n > std::numeric_limits<std::int32_t>::max()) {
      versionIncorrecte(chemin);
    }
    flags = static_cast<std::int32_t>(*n);
  }
  return flags;
}

// The path of a dictionary file, under another case when the exact name is missing.
std::string cheminDictionnaire(std::string_view dossier, std::string_view nom) {
  return files::findNoCase(files::join(dossier, nom));
}

// Shows which file is missing (journal, terminal), then stops the load.
[[noreturn]] void fichierManquant(const std::string& chemin) {
  // Sets the current error and shows it before raising, so the missing path reaches the journal
  // and the terminal while the raised message tells how to rebuild.
  errCourante = ErrRec{errnum::kFichierAbsent, "", resTexte(202, {chemin}), ""};
  errPropage(action::kAffiche);
  raiseError(errnum::kFichierAbsent, "Lancer " + std::string(kProgrammeDictionnaires) +
                                         " pour reconstruire les dictionnaires");
}

std::vector<std::string> lignesDe(const std::string& chemin, int ressource) {
  std::optional<std::vector<std::string>> lignes = litLignes(chemin);
  if (!lignes) {
    // A file that cannot be read stops the load with the resource text for that kind of file,
    // followed by a second resource line.
    raiseError(errnum::kFichierAbsent, resTexte(ressource, {chemin}) + "\r\n" + resTexte(118));
  }
  return std::move(*lignes);
}

class Chargement {
 public:
  explicit Chargement(Dictionnaire& d) : d_(d) {}

  void champs(const std::string& chemin) {
    for (const std::string& ligne : lignesDe(chemin, 300)) {
      // Columns: table, alias, name, two texts, flags, input format, then the link columns from
      // the eighth on.
      const std::vector<std::string> cols = colonnes(ligne, 13);
      if (!ligneVide(cols) && !estCommentaire(ligne)) {
        ChampRequeteur c;
        c.table = cols[0];
        c.alias = cols[1];
        c.nom = cols[2];
        c.texte1 = cols[3];
        c.texte2 = cols[4];
        c.flags = litFlags(cols[5], chemin);
        // A second text starting with "=" on a field without kChampSelection defines an alias
        // restriction instead of a field, so it takes no field number.
        if (c.texte2.starts_with('=') && (c.flags & kChampSelection) == 0) {
          restreint(c);
        } else {
          c.formatSaisie = format(cols[6]);
          for (std::size_t i = 0; i < c.lien.size(); ++i) c.lien[i] = cols[7 + i];
          // Checked before adding, so there are at most 32767 fields and every field number fits
          // the int16 range.
          if (d_.champs.size() >= static_cast<std::size_t>(kChampMax)) {
            raiseError(errnum::kDepassement, "Dépassement de capacité : plus de " +
                                                 std::to_string(kChampMax) + " champs dans " +
                                                 chemin);
          }
          d_.champs.push_back(std::move(c));
        }
      }
    }
  }

  void tables(const std::string& chemin) {
    for (const std::string& ligne : lignesDe(chemin, 301)) {
      const std::vector<std::string> cols = colonnes(ligne, 7);
      // A link whose first two columns match an earlier one, ignoring case, is skipped, so the
      // first definition wins.
      if (!ligneVide(cols) && !estCommentaire(ligne) && !lienConnu(cols[0], cols[1])) {
        LienRequeteur l;
        for (std::size_t i = 0; i < l.colonnes.size(); ++i) l.colonnes[i] = cols[i];
        // The exact text "-1" is taken as 1; any other text that reads as -1, such as "-1.0", is
        // refused.
        l.flags = cols[6] == "-1" ? 1 : litFlags(cols[6], chemin);
        if (l.flags == -1) raiseError(errnum::kRefus, "JoinAdd -1");
        d_.liens.push_back(std::move(l));
      }
    }
  }

 private:
  // An alias keeps the first restriction read.
  void restreint(const ChampRequeteur& c) {
    bool connue = false;
    for (const RestrictionAlias& r : d_.restrictions) {
      connue = connue || text::equalsNoCase(r.alias, c.alias);
    }
    if (!connue) {
      // The restriction text is the second text after its "=", trimmed: "= X > 0" becomes "X > 0".
      d_.restrictions.push_back({c.alias, c.table, c.nom, text::trim(c.texte2.substr(1))});
    }
  }

  bool lienConnu(const std::string& col1, const std::string& col2) const {
    bool connu = false;
    for (const LienRequeteur& l : d_.liens) {
      connu = connu ||
              (text::equalsNoCase(l.colonnes[0], col1) && text::equalsNoCase(l.colonnes[1], col2));
    }
    return connu;
  }

  std::string format(const std::string& code) {
    std::string f = code;
    // N and AN mean no format, AN> becomes ">", and TEL becomes the telephone format from the
    // settings; any other code is kept as it stands.
    if (code == "N" || code == "AN") {
      f.clear();
    } else if (code == "AN>") {
      f = ">";
    } else if (code == "TEL") {
      f = formatTelephone();
    }
    return f;
  }

  // Read at the first "TEL" of a load, so that a dictionary without one
  // leaves the settings file untouched.
  const std::string& formatTelephone() {
    // telephone_ keeps the value for the rest of this Chargement, so the settings are read at most
    // once per load.
    if (!telephone_) {
      const Reglages& r = reglages();
      telephone_ = getProfil(kSectionRequeteur, kCleFormatTelephone, kFormatTelephoneParDefaut,
                             r.fichierIni);
    }
    return *telephone_;
  }

  Dictionnaire& d_;
  std::optional<std::string> telephone_;
};

// A positive field number's entry; error 9 when there is none.
const ChampRequeteur& entree(int no) {
  const Dictionnaire& d = dictionnaire();
  // no is 1-based; 0, negatives and numbers past the end raise the index error.
  if (no < 1 || static_cast<std::size_t>(no) > d.champs.size()) {
    raiseError(errnum::kIndice,
               "L'indice n'appartient pas à la sélection (champ " + std::to_string(no) + ")");
  }
  return d.champs[static_cast<std::size_t>(no - 1)];
}

// N for "fld" followed by the digits of N (1..32767), else 0.
int numeroCalcule(std::string_view nom) {
  int n = 0;
  // Example: "FLD12" gives 12, while "fld" alone, "fld12a", "fld0", "fld123456" (more than five
  // digits) and "fld40000" (above 32767) give 0. Five digits always fit stoi.
  if (nom.size() > kPrefixeCalcule.size() &&
      text::equalsNoCase(nom.substr(0, kPrefixeCalcule.size()), kPrefixeCalcule)) {
    const std::string_view chiffres = nom.substr(kPrefixeCalcule.size());
    bool valide = chiffres.size() <= 5;
    for (const char ch : chiffres) valide = valide && ch >= '0' && ch <= '9';
    if (valide) {
      const int v = std::stoi(std::string(chiffres));
      n = v <= kChampMax ? v : 0;
    }
  }
  return n;
}

}  // namespace

void parametreRequeteur(std::string_view dossierModule, const std::shared_ptr<db::DataBase>& base) {
  const std::string cheminChamps = cheminDictionnaire(dossierModule, kDictionnaireChamps);
  const std::string cheminTables = cheminDictionnaire(dossierModule, kDictionnaireTables);
  // Both files are checked before either is read, so a missing one is reported with its path and
  // nothing is parsed.
  if (!files::isFile(cheminChamps)) fichierManquant(cheminChamps);
  if (!files::isFile(cheminTables)) fichierManquant(cheminTables);

  Dictionnaire nouveau;
  Chargement chargement(nouveau);
  chargement.champs(cheminChamps);
  chargement.tables(cheminTables);
  nouveau.base = base;
  nouveau.charge = true;
  // Reached only when both files have parsed; the previous dictionary is replaced in one step.
  dictionnaire() = std::move(nouveau);
}

void videRequeteur() { dictionnaire() = Dictionnaire(); }

bool requeteurCharge() { return dictionnaire().charge; }

int nbChampsRequeteur() { return static_cast<int>(dictionnaire().champs.size()); }

const ChampRequeteur& champRequeteur(int no) { return entree(no); }

const std::vector<RestrictionAlias>& restrictionsRequeteur() { return dictionnaire().restrictions; }

const RestrictionAlias* restrictionAlias(std::string_view alias) {
  const RestrictionAlias* trouvee = nullptr;
  const std::string cle = text::trim(alias);
  for (const RestrictionAlias& r : dictionnaire().restrictions) {
    // The first alias that matches wins. The pointer points into the current dictionary and no
    // longer holds after the next load or videRequeteur.
    if (trouvee == nullptr && text::equalsNoCase(r.alias, cle)) trouvee = &r;
  }
  return trouvee;
}

const std::vector<LienRequeteur>& liensRequeteur() { return dictionnaire().liens; }

int trouveChampRequeteur(std::string_view alias, std::string_view nom, std::int32_t flagsRequis) {
  const std::string a = text::trim(alias);
  const std::string n = text::trim(nom);
  int no = 0;
  // With an empty alias, a name like "fld7" is taken as computed column -7; any other name goes on
  // to the search with an empty alias.
  if (a.empty()) no = -numeroCalcule(n);
  const std::vector<ChampRequeteur>& champs = dictionnaire().champs;
  for (std::size_t i = 0; no == 0 && i < champs.size(); ++i) {
    const ChampRequeteur& c = champs[i];
    // A field matches only when it carries every bit of flagsRequis; the first match in file order
    // gives its 1-based number, and no match gives 0.
    if ((c.flags & flagsRequis) == flagsRequis && text::equalsNoCase(c.alias, a) &&
        text::equalsNoCase(c.nom, n)) {
      no = static_cast<int>(i) + 1;
    }
  }
  return no;
}

int premierChampTable(std::string_view alias, std::int32_t flagsRequis) {
  const std::string a = text::trim(alias);
  int no = 0;
  const std::vector<ChampRequeteur>& champs = dictionnaire().champs;
  // An empty alias finds nothing; otherwise this is the first field of that alias that has all the
  // required flags.
  for (std::size_t i = 0; !a.empty() && no == 0 && i < champs.size(); ++i) {
    const ChampRequeteur& c = champs[i];
    if ((c.flags & flagsRequis) == flagsRequis && text::equalsNoCase(c.alias, a)) {
      no = static_cast<int>(i) + 1;
    }
  }
  return no;
}

std::string nomChamp(int no) {
  std::string nom;
  if (no < 0) {
    // Inverse of numeroCalcule: -7 gives "fld7"; 0 gives an empty name.
    nom = std::string(kPrefixeCalcule) + std::to_string(-no);
  } else if (no > 0) {
    nom = entree(no).nom;
  }
  return nom;
}

std::string aliasChamp(int no) { return no > 0 ? entree(no).alias : std::string(); }

std::string tableChamp(int no) { return no > 0 ? entree(no).table : std::string(); }

std::string libelleChamp(int no) {
  std::string libelle;
  if (no < 0) {
    libelle = "colonne n°" + std::to_string(-no);
  } else if (no > 0) {
    const ChampRequeteur& c = entree(no);
    // A field joins its two texts with a dot only when the second one is present.
    libelle = c.texte2.empty() ? c.texte1 : c.texte1 + "." + c.texte2;
  }
  return libelle;
}

std::int32_t typeChamp(int no) {
  // -1 for a computed column or for 0; a field's type comes from the open database, and a missing
  // base, table or field stops with an error of its own.
  std::int32_t typ = -1;
  if (no > 0) {
    const ChampRequeteur& c = entree(no);
    const std::shared_ptr<db::DataBase> base = dictionnaire().base.lock();
    if (!base) {
      raiseError(errnum::kParametrage, "Pas de base ouverte pour le requêteur");
    }
    const db::DbTbl* t = base->trouveTbl(c.table);
    if (t == nullptr) raiseError(errnum::kGeneral, "La table <" + c.table + "> n'existe pas");
    const db::DbFld* f = t->ListeFld(c.nom);
    if (f == nullptr) {
      raiseError(errnum::kChampAbsent,
                 "Le champ " + c.nom + " de la table " + c.table + " n'existe pas");
    }
    typ = f->typ();
  }
  return typ;
}

}  // namespace regen
