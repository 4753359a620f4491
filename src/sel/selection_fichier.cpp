/*
 * Reads the text of a selection file. lisLigneSel reads one line of CP-1252 bytes, lisEnteteSel
 * parses the quoted header line, and lisCorpsSel hands the remaining lines to LecteurCorps, so the
 * header must be read first. LecteurCorps splits each non-blank line into comma-separated fields,
 * quoted or bare, and appends a condition row to the SelDef. From version 3, a line holding only
 * "1" ends the conditions, and every later line is a question. Field counts and meanings depend on
 * the header's version, and any malformed line raises with the path and line number.
 */
#include "sel/selection_fichier.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "db/operateurs.h"
#include "db/provider.h"
#include "platform/texte.h"
#include "sel/dictionnaire.h"
#include "support/erreurs.h"
#include "support/reglages.h"
#include "support/run_error.h"

namespace regen {

namespace {

// Header pieces are separated by `","`.
constexpr std::string_view kSeparateurEntete = "\",\"";
constexpr std::int32_t kOptionsParDefaut = 2;
// Set, together with the default, when the header's options piece is -1.
constexpr std::int32_t kOptionsMoinsUn = 8;
constexpr std::string_view kFinConditions = "1";
// Rows and questions stop at the int16 maximum, the type of nbConditions and noCond.
constexpr std::size_t kLignesMax = std::numeric_limits<std::int16_t>::max();
// "commence par" and the operators after it compare a text with a pattern.
constexpr std::int32_t kPremierOperateurMotif = 8;

// entreGuillemets tells a quoted empty string from a field left empty, which chaine and entier
// treat differently.
struct ChampLu {
  std::string texte;
  bool entreGuillemets = false;
};

bool estBlanc(char c) { return c == ' ' || c == '\t'; }

// Only spaces and tabs are trimmed.
std::string sansBlancs(std::string_view s) {
  std::size_t debut = 0;
  std::size_t fin = s.size();
  while (debut < fin && estBlanc(s[debut])) ++debut;
  while (fin > debut && estBlanc(s[fin - 1])) --fin;
  return std::string(s.substr(debut, fin - debut));
}

// A whole number of the range; nothing for any other text.
std::optional<std::int64_t> entierDe(std::string_view texte, std::int64_t min, std::int64_t max) {
  std::optional<std::int64_t> n;
  // Takes any text that parseNumber reads as a finite whole number within min..max; "12.5" or an
  // out-of-range value gives nothing.
  const std::optional<double> v = text::parseNumber(texte);
  if (v && std::isfinite(*v) && std::trunc(*v) == *v && *v >= static_cast<double>(min) &&
      *v <= static_cast<double>(max)) {
    n = static_cast<std::int64_t>(*v);
  }
  return n;
}

// In versions 4 and 5 a backslash makes the next character literal and a
// single quote stands for the double quote that a string field cannot hold.
std::string desechappe(std::string_view s) {
  // Example: `a\'b'c` becomes `a'b"c`: the escaped quote stays, and the bare one turns into a
  // double quote. A trailing backslash is dropped.
  std::string out;
  out.reserve(s.size());
  bool litteral = false;
  for (const char c : s) {
    if (litteral) {
      out += c;
      litteral = false;
    } else if (c == '\\') {
      litteral = true;
    } else {
      out += c == '\'' ? '"' : c;
    }
  }
  return out;
}

// The first entry of the dictionary whose alias label and field label match
// the two parts of a version-0 field text; failing that, whose alias label
// and field name match the first word of the field part.
int champParLibelles(std::string_view texte) {
  // The text splits at its last dot: "Clients.Ville du client" gives "Clients", "Ville du client"
  // and the word "Ville". Without a dot the alias part is empty. The result is 0 when nothing
  // matches, since the dictionary counts from 1.
  const std::size_t point = texte.rfind('.');
  const std::string avant =
      text::trim(point == std::string_view::npos ? "" : texte.substr(0, point));
  const std::string apres =
      text::trim(point == std::string_view::npos ? texte : texte.substr(point + 1));
  const std::string mot = apres.substr(0, apres.find(' '));
  const int nb = nbChampsRequeteur();
  int no = 0;
  for (int i = 1; no == 0 && i <= nb; ++i) {
    const ChampRequeteur& c = champRequeteur(i);
    if (text::equalsNoCase(c.texte1, avant) && text::equalsNoCase(c.texte2, apres)) no = i;
  }
  for (int i = 1; no == 0 && i <= nb; ++i) {
    const ChampRequeteur& c = champRequeteur(i);
    if (text::equalsNoCase(c.texte1, avant) && text::equalsNoCase(c.nom, mot)) no = i;
  }
  return no;
}

// Reads one body into sel_, keeping the line number and the fields of the current line between
// calls. One instance serves one call of lisCorpsSel.
class LecteurCorps {
 public:
  LecteurCorps(std::istream& fichier, std::int32_t version, std::string_view chemin,
               std::int32_t options, SelDef& sel)
      : fichier_(fichier), version_(version), chemin_(chemin), options_(options), sel_(sel) {}

  bool lit() {
    bool questions = false;
    // The switch to questions happens once, and every line after it is a question.
    while (ligneSuivante()) {
      if (questions) {
        question();
      } else if (version_ >= 3 && champs_[0].texte == kFinConditions) {
        attendus(1);
        questions = true;
      } else {
        condition();
      }
    }
    return questions;
  }

 private:
  // The fields of the next line that is not blank; false at the end of the file.
  bool ligneSuivante() {
    bool trouvee = false;
    bool fin = false;
    std::string ligne;
    while (!trouvee && !fin) {
      const LectureLigne l = lisLigneSel(fichier_, ligne);
      // Every line read is counted, blank ones included, so that errors name the real line of the
      // file.
      ++noLigne_;
      if (l == LectureLigne::Illisible) {
        erreur("ligne trop longue ou caractère de contrôle : ce n'est pas un fichier texte");
      }
      fin = l == LectureLigne::Fin;
      trouvee = !fin && !sansBlancs(ligne).empty();
    }
    if (trouvee) decoupe(ligne);
    return trouvee;
  }

  // Splits at the commas that lie outside quotes. A quoted field ends at the next quote, so it
  // cannot contain one. Example: `"(", "Et", 3,` gives "(" and "Et" quoted, "3" bare, and a last
  // empty field for the trailing comma.
  void decoupe(std::string_view ligne) {
    champs_.clear();
    std::size_t pos = 0;
    bool suite = true;
    while (suite) {
      while (pos < ligne.size() && estBlanc(ligne[pos])) ++pos;
      ChampLu champ;
      if (pos < ligne.size() && ligne[pos] == '"') {
        const std::size_t fin = ligne.find('"', pos + 1);
        if (fin == std::string_view::npos) erreur("guillemet non fermé");
        champ.texte = std::string(ligne.substr(pos + 1, fin - pos - 1));
        champ.entreGuillemets = true;
        pos = fin + 1;
        while (pos < ligne.size() && estBlanc(ligne[pos])) ++pos;
        if (pos < ligne.size() && ligne[pos] != ',') {
          erreur("texte après le guillemet fermant de la valeur " +
                 std::to_string(champs_.size() + 1));
        }
      } else {
        const std::size_t virgule = std::min(ligne.find(',', pos), ligne.size());
        champ.texte = sansBlancs(ligne.substr(pos, virgule - pos));
        if (champ.texte.find('"') != std::string::npos) {
          erreur("guillemet inattendu dans la valeur " + std::to_string(champs_.size() + 1));
        }
        pos = virgule;
      }
      champs_.push_back(std::move(champ));
      // At a comma the loop goes on, and ++pos steps past it. At the end of the line it stops.
      suite = pos < ligne.size();
      ++pos;
    }
  }

  void attendus(std::size_t nb) const {
    if (champs_.size() != nb) {
      erreur(std::to_string(champs_.size()) + " valeurs au lieu de " + std::to_string(nb));
    }
  }

  // A string field: quoted, or left empty.
  std::string chaine(std::size_t i) const {
    const ChampLu& c = champs_[i];
    // A bare field is accepted only when empty, and it reads as "".
    if (!c.entreGuillemets && !c.texte.empty()) {
      erreur("la valeur " + std::to_string(i + 1) + " (" + c.texte +
             ") devrait être une chaîne entre guillemets");
    }
    return c.texte;
  }

  // A number field: bare and whole, or left empty (0).
  std::int64_t entier(std::size_t i, std::int64_t min, std::int64_t max) const {
    const ChampLu& c = champs_[i];
    std::optional<std::int64_t> n = 0;
    // An empty bare field reads as 0. A quoted field raises even when it holds a number.
    if (c.entreGuillemets || !c.texte.empty()) n = entierDe(c.texte, min, max);
    if (c.entreGuillemets || !n) {
      erreur("la valeur " + std::to_string(i + 1) + " (" + c.texte +
             ") devrait être un nombre entier");
    }
    return *n;
  }

  std::int32_t entier32(std::size_t i) const {
    return static_cast<std::int32_t>(entier(i, std::numeric_limits<std::int32_t>::min(),
                                            std::numeric_limits<std::int32_t>::max()));
  }

  std::int16_t entier16(std::size_t i) const {
    return static_cast<std::int16_t>(entier(i, std::numeric_limits<std::int16_t>::min(),
                                            std::numeric_limits<std::int16_t>::max()));
  }

  std::string valeur(std::size_t i) const {
    const std::string v = chaine(i);
    // Escapes exist only from version 4, so older files keep backslashes and single quotes as they
    // are.
    return version_ >= 4 ? desechappe(v) : v;
  }

  void condition() {
    // Version 0 has 7 fields: liaison, connector, "alias.label", operator, question text, and two
    // values. Later versions have 8, with the alias and the name apart and numeric flags in place
    // of the question text.
    attendus(version_ == 0 ? 7 : 8);
    SelCond c;
    c.liaison = text::trimRight(chaine(0));
    c.connecteur = text::trimRight(chaine(1));
    std::string alias;
    std::string nom;
    std::size_t i = 2;
    if (version_ == 0) {
      nom = chaine(i++);
      const std::size_t point = nom.rfind('.');
      if (point != std::string::npos) alias = nom.substr(0, point);
    } else {
      alias = chaine(i++);
      nom = chaine(i++);
    }
    const std::string operateur = chaine(i++);
    if (version_ <= 1) {
      // In versions 0 and 1, any non-blank question text makes the row asked with kQuestionTexte.
      c.flags = text::trim(chaine(i++)).empty() ? 0 : flagscond::kQuestionTexte;
    } else {
      c.flags = entier32(i++);
    }
    c.valeur1 = text::trimRight(valeur(i++));
    c.valeur2 = text::trimRight(valeur(i++));

    // A lone "(" or ")" with no alias carries only the parenthesis, and no field is looked up.
    if ((c.liaison == "(" || c.liaison == ")") && text::trim(alias).empty()) {
      // The connector of a "(" joins the group to the rows above it.
      ajoute(SelCond{.liaison = c.liaison, .connecteur = c.liaison == "(" ? c.connecteur : ""});
    } else {
      const int no = champ(alias, nom);
      if (no != 0) {
        c.champ = static_cast<std::int16_t>(no);
        c.operateur = codeOperateur(operateur);
        normaliseValeurs(c, nom);
        // Asked rows from files up to version 4 are marked as changed.
        if (version_ <= 4 && c.estDemandee()) c.flags |= flagscond::kModifie;
        ajoute(std::move(c));
      } else {
        champInconnu(c, nom);
      }
    }
  }

  int champ(const std::string& alias, const std::string& nom) const {
    int no = 0;
    if (version_ == 0) {
      no = champParLibelles(nom);
    } else if (version_ == 1) {
      // Version 1 searches the whole dictionary; version 2 and later try the kChampSelection
      // fields first, then the whole dictionary.
      no = trouveChampRequeteur(alias, nom, 0);
    } else {
      no = trouveChampRequeteur(alias, nom, kChampSelection);
      if (no == 0) no = trouveChampRequeteur(alias, nom, 0);
    }
    return no;
  }

  std::int32_t codeOperateur(const std::string& texte) const {
    // The operator must be a bare whole number in 0..kNbOperateurs-1.
    const std::optional<std::int64_t> code = entierDe(texte, 0, kNbOperateurs - 1);
    if (!code) erreur("opérateur " + texte + " inconnu");
    return static_cast<std::int32_t>(*code);
  }

  // Fixed values are held as the field's type reads them: Booleans as the
  // words of true and false, numbers with the system's decimal separator.
  // Any value compared with a numeric field must read as a number.
  void normaliseValeurs(SelCond& c, const std::string& nom) {
    // A row with zero flags is fixed. type stays -1 for a computed field, or for an asked row that
    // has no values to check.
    const bool fixe = c.flags == 0;
    const bool utile = fixe || !c.valeur1.empty() || !c.valeur2.empty();
    const std::int32_t type = c.champ > 0 && utile ? typeChamp(c.champ) : -1;
    const Reglages& r = reglages();
    // Pattern operators (code 8 and above) are refused on a Yes/No field.
    if (type == db::ado::adBoolean && c.operateur >= kPremierOperateurMotif) {
      erreur("l'opérateur " + libelleOperateur(c.operateur) +
             " ne s'applique pas au champ Oui/Non " + nom);
    }
    if (fixe && type == db::ado::adBoolean) {
      // Any value other than "Vrai" becomes "Faux", so "oui" gives "Faux".
      c.valeur1 = c.valeur1 == "Vrai" ? "Vrai" : "Faux";
      // The upper bound of a range reads as the lower one does.
      if (c.operateur == 6 || c.operateur == 7) c.valeur2 = c.valeur2 == "Vrai" ? "Vrai" : "Faux";
    } else if (db::ado::estNumerique(type)) {
      if (fixe) {
        // With sepAutre "." and sepDecimal ",", the value "3.5" becomes "3,5". Asked rows keep
        // their values as typed.
        c.valeur1 = text::replaceAll(c.valeur1, r.sepAutre, r.sepDecimal);
        c.valeur2 = text::replaceAll(c.valeur2, r.sepAutre, r.sepDecimal);
      }
      // A list value is not checked, and blank values are skipped. valeur2 is checked only for
      // operators 6 and 7. A decimal separator longer than one character is read as '.'.
      if ((c.flags & flagscond::kListe) == 0) {
        const char sep = r.sepDecimal.size() == 1 ? r.sepDecimal[0] : '.';
        const bool deux = c.operateur == 6 || c.operateur == 7;
        for (const std::string* v : {&c.valeur1, deux ? &c.valeur2 : nullptr}) {
          if (v != nullptr && !text::trim(*v).empty()) {
            const std::optional<double> n = text::parseNumber(*v, sep);
            if (!n || !std::isfinite(*n)) {
              // Raised without the line number, naming the field instead.
              raiseError(errnum::kMessage, "Pb sur le modèle de sélection " + chemin_ + " champ " +
                                               nom + " : la valeur " + *v + " n'est pas un nombre");
            }
          }
        }
      }
    }
  }

  // Without the skip option the load fails. With it the row is left out, but
  // the parentheses it carried stay so that the other rows keep their grouping.
  void champInconnu(const SelCond& c, const std::string& nom) {
    const std::string message =
        "Pb sur le modèle de sélection " + chemin_ + " champ " + nom + " introuvable !";
    if ((options_ & optsel::kSauteChampInconnu) == 0) {
      raiseError(errnum::kParametrage, message);
    }
    // With the skip option, the error is recorded in errCourante without raising, and reading goes
    // on.
    errVide(errCourante);
    errCourante.numero = errnum::kParametrage;
    errCourante.description = message;
    errCourante.localisation = "chargeSelection";
    if (!text::trim(c.liaison).empty()) {
      ajoute(SelCond{.liaison = c.liaison, .connecteur = c.connecteur});
    }
  }

  void ajoute(SelCond c) {
    if (sel_.conditions.size() >= kLignesMax) erreur("trop de conditions");
    sel_.conditions.push_back(std::move(c));
  }

  void question() {
    attendus(9);
    SelQst q;
    // Field order: row, number, flags, alias, field, prompt, question text, label, value position.
    q.noCond = entier16(0);
    q.no = entier32(1);
    q.flags = entier32(2);
    q.alias = chaine(3);
    const std::string champ = text::trim(chaine(4));
    q.prompt = chaine(5);
    q.texteQst = chaine(6);
    q.libelle = valeur(7);
    q.noValeur = entier16(8);
    // With an alias the field is a name, kept in lower case. Without one it is a column number,
    // and a text that is not a number gives 0.
    if (!text::trim(q.alias).empty()) {
      q.champ = text::lower(champ);
    } else if (!champ.empty()) {
      q.noCol = static_cast<std::int16_t>(entierDe(champ, std::numeric_limits<std::int16_t>::min(),
                                                   std::numeric_limits<std::int16_t>::max())
                                              .value_or(0));
    }
    // Up to version 4, kListe comes from a multi-value operator on the row fed. A noCond outside
    // 1..nbConditions is left as is.
    if (version_ <= 4 && q.noCond >= 1 && q.noCond <= sel_.nbConditions() &&
        operateurMultiple(sel_.conditions[static_cast<std::size_t>(q.noCond - 1)].operateur)) {
      q.flags |= flagscond::kListe;
    }
    if (sel_.questions.size() >= kLignesMax) erreur("trop de questions");
    sel_.questions.push_back(std::move(q));
  }

  [[noreturn]] void erreur(const std::string& raison) const {
    raiseError(errnum::kMessage, "Fichier de sélection " + chemin_ + " incorrect ligne " +
                                     std::to_string(noLigne_) + " : " + raison);
  }

  std::istream& fichier_;
  const std::int32_t version_;
  const std::string chemin_;
  const std::int32_t options_;
  SelDef& sel_;
  std::vector<ChampLu> champs_;
  int noLigne_ = 1;  // the header is line 1
};

}  // namespace

// Reads bytes up to '\n'. A control byte other than tab or CR, or a line reaching
// kLongueurLigneSelMax, makes it Illisible, but the rest of the line is still consumed. A final CR
// is dropped, while a CR anywhere else is Illisible. Fin comes only when no byte at all was read;
// "\n" alone gives an empty Ligne.
LectureLigne lisLigneSel(std::istream& fichier, std::string& ligne) {
  std::string octets;
  LectureLigne etat = LectureLigne::Ligne;
  bool finLigne = false;
  char c = 0;
  while (!finLigne && fichier.get(c)) {
    if (c == '\n') {
      finLigne = true;
    } else {
      const auto b = static_cast<unsigned char>(c);
      if ((b < 0x20 && c != '\t' && c != '\r') || octets.size() >= kLongueurLigneSelMax) {
        etat = LectureLigne::Illisible;
      }
      if (etat == LectureLigne::Ligne) octets += c;
    }
  }
  if (!finLigne && octets.empty() && etat == LectureLigne::Ligne) etat = LectureLigne::Fin;
  if (!octets.empty() && octets.back() == '\r') octets.pop_back();
  if (etat == LectureLigne::Ligne && octets.find('\r') != std::string::npos) {
    etat = LectureLigne::Illisible;
  }
  ligne = etat == LectureLigne::Ligne ? text::fromCp1252(octets) : std::string();
  return etat;
}

// Example: `"Titre","Info","2","5"` gives libelle "Titre", info "Info", options 2 and version 5.
// `"Titre"` alone gives only the title, with version 0.
bool lisEnteteSel(std::istream& fichier, SelDef& sel, std::int32_t& version) {
  sel.libelle.clear();
  sel.info.clear();
  sel.options = kOptionsParDefaut;
  version = 0;
  std::string ligne;
  const bool lue = lisLigneSel(fichier, ligne) == LectureLigne::Ligne;
  const std::string t = text::trim(ligne);
  bool valide = lue && t.size() >= 2 && t.front() == '"' && t.back() == '"';

  // Up to three separators; what follows the third is the last piece.
  std::vector<std::string> pieces;
  std::size_t debut = 0;
  // A fourth separator stays inside the last piece, whose quotes then make the header invalid.
  while (valide && pieces.size() < 3) {
    const std::size_t sep = t.find(kSeparateurEntete, debut);
    if (sep == std::string::npos) break;
    pieces.push_back(text::trim(std::string_view(t).substr(debut, sep - debut)));
    debut = sep + kSeparateurEntete.size();
  }
  if (valide) {
    pieces.push_back(text::trim(std::string_view(t).substr(debut)));
    // The outer quotes belong to the first and last pieces. Once they are stripped, a quote left
    // in any piece makes the header invalid.
    valide = pieces.front().starts_with('"') && pieces.back().ends_with('"');
  }
  if (valide) {
    pieces.front().erase(0, 1);
    pieces.back().pop_back();
    for (const std::string& p : pieces) valide = valide && p.find('"') == std::string::npos;
  }
  if (valide && pieces.size() == 4) {
    const std::string& v = pieces[3];
    valide = !v.empty() && v.find(',') == std::string::npos;
    if (valide) {
      const std::optional<std::int64_t> n = entierDe(v, std::numeric_limits<std::int32_t>::min(),
                                                     std::numeric_limits<std::int32_t>::max());
      // A version piece that is not a whole number takes the CP-1252 code of its first character.
      version = n ? static_cast<std::int32_t>(*n)
                  : static_cast<unsigned char>(text::toCp1252(text::left(v, 1))[0]);
    }
  }
  if (valide) {
    sel.libelle = pieces[0];
    if (pieces.size() >= 2) sel.info = pieces[1];
    if (pieces.size() >= 3) {
      const std::optional<std::int64_t> n =
          entierDe(pieces[2], std::numeric_limits<std::int32_t>::min(),
                   std::numeric_limits<std::int32_t>::max());
      // Options -1 gives 2|8, which is 10. Options 0 or a non-number keep the default 2.
      if (n && *n == -1) {
        sel.options = kOptionsParDefaut | kOptionsMoinsUn;
      } else if (n && *n != 0) {
        sel.options = static_cast<std::int32_t>(*n);
      }
    }
  } else {
    // On failure the version and the header fields end at the defaults set at the top.
    version = 0;
  }
  return valide;
}

bool lisCorpsSel(std::istream& fichier, std::int32_t version, std::string_view chemin,
                 std::int32_t options, SelDef& sel) {
  return LecteurCorps(fichier, version, chemin, options, sel).lit();
}

}  // namespace regen
