/*
 * Reads a query's result for an ADO-like record set and writes edits back through generated INSERT
 * and UPDATE statements. lance opens a reader on the connection, and atteint pulls rows into
 * lignes_. A set that holds its rows (tientLignes) keeps every row from the start. Any other set
 * keeps only the last row read, with premierRang_ giving that row's rank, and goes back by running
 * the query again. allerA turns a rank into rang_, bof_ and eof_, and the Move methods, Find and
 * Bookmark all go through it. Edit and AddNew fill edition_, Update writes it, and any move first
 * calls Update on a pending edit.
 */
#include "db/recordset.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "db/database.h"
#include "platform/texte.h"
#include "support/erreurs.h"

namespace regen::db {

namespace {

// Source name passed to every raiseError of the record set.
constexpr std::string_view kSource = "Recordset";

// One shared null, so that valeurOrigine can return a reference during an AddNew, when no stored
// row exists.
const Valeur& valeurNulle() {
  static const Valeur nulle;
  return nulle;
}

// rsTrouve uses these ADO text types to decide that a criterion value must be quoted.
bool typeTexte(std::int32_t type) {
  return type == ado::adChar || type == ado::adWChar || type == ado::adVarChar ||
         type == ado::adLongVarChar || type == ado::adVarWChar || type == ado::adLongVarWChar ||
         type == ado::adBSTR;
}

// Types whose values a WHERE clause cannot compare on every dialect.
bool typeIncomparable(std::int32_t type) {
  return type == ado::adBinary || type == ado::adVarBinary || type == ado::adLongVarBinary ||
         type == ado::adLongVarChar || type == ado::adLongVarWChar;
}

// Brackets a name and doubles any ']' inside it, so "a]b" becomes "[a]]b]".
std::string nomMaison(std::string_view nom) { return "[" + text::replaceAll(nom, "]", "]]") + "]"; }

// A criterion of Find: a field, and the value it must hold.
struct Critere {
  std::string champ;
  Valeur valeur;
};

[[noreturn]] void critereInvalide(std::string_view critere) {
  raiseError(errnum::kArgumentInvalide, "Critère de recherche invalide : " + std::string(critere),
             std::string(kSource));
}

// Parses "field = value" or "[field] = value". A bracketed name ends at the first ']' and has no
// escape. A bare name ends at the first '=' or space. The value may be 'text' (with '' for a
// quote), #date# (read by dateIso), NULL or a number; anything else raises kArgumentInvalide.
// Example: "[Nom] = 'l''été'" gives champ "Nom" and valeur "l'été".
Critere litCritere(std::string_view critere) {
  const std::string texte = text::trim(critere);
  Critere c;
  std::size_t pos = 0;
  if (!texte.empty() && texte[0] == '[') {
    const auto fin = texte.find(']');
    if (fin == std::string::npos) critereInvalide(critere);
    c.champ = texte.substr(1, fin - 1);
    pos = fin + 1;
  } else {
    pos = texte.find_first_of("= ");
    if (pos == std::string::npos) critereInvalide(critere);
    c.champ = texte.substr(0, pos);
  }
  const std::string reste = text::trim(std::string_view(texte).substr(pos));
  if (c.champ.empty() || reste.empty() || reste[0] != '=') critereInvalide(critere);
  const std::string valeur = text::trim(std::string_view(reste).substr(1));
  if (valeur.size() >= 2 && valeur.front() == '\'' && valeur.back() == '\'') {
    const std::string interieur = valeur.substr(1, valeur.size() - 2);
    for (std::size_t i = 0; i < interieur.size(); ++i) {
      // A quote must be followed by a second quote, which ++i skips. A lone quote, as in 'a'b',
      // ends the literal early and is rejected.
      if (interieur[i] == '\'' && (i + 1 >= interieur.size() || interieur[++i] != '\'')) {
        critereInvalide(critere);
      }
    }
    c.valeur = text::replaceAll(interieur, "''", "'");
  } else if (valeur.size() >= 2 && valeur.front() == '#' && valeur.back() == '#') {
    const auto date = dateIso(valeur.substr(1, valeur.size() - 2));
    if (!date) critereInvalide(critere);
    c.valeur = *date;
  } else if (text::equalsNoCase(valeur, "NULL")) {
    c.valeur = Valeur();
  } else if (const auto nombre = text::parseNumber(valeur)) {
    c.valeur = *nombre;
  } else {
    critereInvalide(critere);
  }
  return c;
}

// Whether a field's value meets the value of a criterion: numbers by value,
// texts without regard to case, dates by date.
bool egale(const Valeur& v, const Valeur& attendu) {
  bool resultat = false;
  // Null matches only null. Once a date or a number is involved on either side, the other side is
  // converted from text, and a text that does not convert never matches. Example: the number 5
  // against the text "5" compares as 5 == 5 when parseNumber reads the text.
  if (attendu.estNull() || v.estNull()) {
    resultat = attendu.estNull() && v.estNull();
  } else if (attendu.estDate() || v.estDate()) {
    const auto date = [](const Valeur& x) -> std::optional<Date> {
      std::optional<Date> d;
      if (x.estDate()) {
        d = std::get<Date>(x.brut());
      } else if (x.estTexte()) {
        d = dateIso(std::get<std::string>(x.brut()));
      }
      return d;
    };
    const auto a = date(v);
    const auto b = date(attendu);
    resultat = a && b && *a == *b;
  } else if (attendu.estNombre() || v.estNombre()) {
    const auto nombre = [](const Valeur& x) -> std::optional<double> {
      std::optional<double> n;
      if (x.estNombre()) {
        n = x.enDouble();
      } else if (x.estTexte()) {
        n = text::parseNumber(std::get<std::string>(x.brut()));
      }
      return n;
    };
    const auto a = nombre(v);
    const auto b = nombre(attendu);
    resultat = a && b && *a == *b;
  } else if (attendu.estTexte() && v.estTexte()) {
    resultat =
        text::equalsNoCase(std::get<std::string>(v.brut()), std::get<std::string>(attendu.brut()));
  } else {
    resultat = v == attendu;
  }
  return resultat;
}

}  // namespace

// db_ must be set before lance, which reads through it. On failure db_ is cleared and the set is
// never added to db.recordsets_, so only record sets that opened successfully are listed there.
Recordset::Recordset(DataBase& db, std::string sql, std::int32_t typeCurseur,
                     std::int32_t typeVerrou, std::int32_t optionCommande)
    : sql_(std::move(sql)),
      typeCurseur_(typeCurseur),
      typeVerrou_(typeVerrou),
      optionCommande_(optionCommande) {
  db_ = &db;
  try {
    lance();
  } catch (const RunError&) {
    db_ = nullptr;
    throw;
  }
  db.recordsets_.push_back(this);
}

Recordset::~Recordset() { Close(); }

// Removes this set from its database's list and marks it closed; a second call does nothing.
void Recordset::detache() {
  if (db_ != nullptr) {
    auto& liste = db_->recordsets_;
    liste.erase(std::remove(liste.begin(), liste.end(), this), liste.end());
    db_ = nullptr;
  }
}

// Leaves the set closed and at both BOF and EOF. db_ is now null, so every later exigeOuvert
// raises kObjetFerme.
void Recordset::Close() {
  detache();
  lecture_.reset();
  lignes_.clear();
  premierRang_ = 0;
  finLue_ = true;
  rang_ = -1;
  bof_ = eof_ = true;
  modeEdition_ = ModeEdition::Aucune;
  edition_.clear();
  ajoutee_.reset();
}

Connexion* Recordset::connexion() const { return db_ == nullptr ? nullptr : db_->Connection(); }

void Recordset::exigeOuvert() const {
  if (db_ == nullptr) {
    raiseError(errnum::kObjetFerme, "Opération impossible sur un jeu d'enregistrements fermé",
               std::string(kSource));
  }
}

void Recordset::exigeLigne() const {
  exigeOuvert();
  if (bof_ || eof_) {
    raiseError(errnum::kPasDeLigne, "BOF ou EOF : aucun enregistrement courant",
               std::string(kSource));
  }
}

// A lock left as kNonPrecise counts as read-only, so Edit, AddNew and Supports treat it like
// kLectureSeule.
bool Recordset::lectureSeule() const {
  return typeVerrou_ == verrou::kLectureSeule || typeVerrou_ == verrou::kNonPrecise;
}

// Find is always offered. Answers false when the set is closed or when any asked bit is not
// offered. Example: Supports(kFind | kAddNew) on a read-only set is false.
bool Recordset::Supports(std::int32_t options) const {
  std::int32_t offert = support::kFind;
  if (tientLignes()) offert |= support::kMovePrevious | support::kHoldRecords | support::kBookmark;
  if (!lectureSeule()) offert |= support::kAddNew | support::kUpdate;
  return db_ != nullptr && (options & ~offert) == 0;
}

// Resets the buffer and position and runs sql_ again. Requery and allerA use it to restart reading
// from the first row.
void Recordset::lance() {
  lecture_ = db_->connexionOuverte().lit(sql_);
  champs_ = lecture_->champs();
  lignes_.clear();
  premierRang_ = 0;
  finLue_ = false;
  ajoutee_.reset();
  rang_ = -1;
  bof_ = eof_ = true;
  // A scrollable record set reads its whole result at once: the provider's
  // reading ends before any write of the connection, which could otherwise
  // show a row twice or meet a stale snapshot.
  if (tientLignes()) atteint(std::numeric_limits<std::int64_t>::max());
  // Positions on row 0 when the result has one; an empty result stays at BOF and EOF with rang_ at
  // -1.
  if (atteint(0)) {
    rang_ = 0;
    bof_ = eof_ = false;
  }
}

// Reads until rank `rang` is buffered or the reader is exhausted, then answers whether it is
// buffered. Example for a set that does not hold its rows: a call with 0 buffers row 0 with
// premierRang_ 0; a call with 1 then drops it, sets premierRang_ to 1 and buffers row 1. At the
// end of the result the reader is released but the last row stays buffered.
bool Recordset::atteint(std::int64_t rang) {
  while (!finLue_ && premierRang_ + static_cast<std::int64_t>(lignes_.size()) <= rang) {
    if (lecture_->suivant()) {
      std::vector<Valeur> ligne;
      ligne.reserve(champs_.size());
      for (std::size_t c = 0; c < champs_.size(); ++c) ligne.push_back(lecture_->valeur(c));
      if (!tientLignes()) {
        premierRang_ += static_cast<std::int64_t>(lignes_.size());
        lignes_.clear();
      }
      lignes_.push_back(std::move(ligne));
    } else {
      finLue_ = true;
      lecture_.reset();
    }
  }
  return rang >= premierRang_ && rang < premierRang_ + static_cast<std::int64_t>(lignes_.size());
}

// A set that does not hold its rows can reach a rank below premierRang_ only by running the query
// again and reading forward. Past the end, rang_ becomes the row count, and bof_ is also set when
// that count is 0.
void Recordset::allerA(std::int64_t rang) {
  ajoutee_.reset();
  if (!tientLignes() && rang >= 0 && rang < premierRang_) lance();
  if (rang < 0) {
    rang_ = -1;
    bof_ = true;
    eof_ = !atteint(0);
  } else if (atteint(rang)) {
    rang_ = rang;
    bof_ = eof_ = false;
  } else {
    rang_ = premierRang_ + static_cast<std::int64_t>(lignes_.size());
    eof_ = true;
    bof_ = rang_ == 0;
  }
}

// A row added through a set that does not hold its rows lives only in ajoutee_ and stands for the
// current row until the next move.
const std::vector<Valeur>& Recordset::ligneCourante() const {
  if (ajoutee_) return *ajoutee_;
  exigeLigne();
  return lignes_[static_cast<std::size_t>(rang_ - premierRang_)];
}

// Moving commits any pending Edit or AddNew. A failing Update therefore stops the move and leaves
// the edit in place.
void Recordset::sauveEditionAvantDeplacement() {
  if (modeEdition_ != ModeEdition::Aucune) Update();
}

void Recordset::MoveFirst() {
  exigeOuvert();
  sauveEditionAvantDeplacement();
  allerA(0);
}

void Recordset::MoveLast() {
  exigeOuvert();
  sauveEditionAvantDeplacement();
  atteint(std::numeric_limits<std::int64_t>::max());
  // After reading to the end, premierRang_ plus the buffer size is the row count in both kinds of
  // set. A count of 0 sends allerA to -1, giving BOF and EOF.
  const std::int64_t total = premierRang_ + static_cast<std::int64_t>(lignes_.size());
  allerA(total - 1);
}

void Recordset::MoveNext() {
  exigeOuvert();
  // Moving on from a just-added row is allowed even at EOF.
  if (eof_ && !ajoutee_) {
    raiseError(errnum::kPasDeLigne, "EOF : aucun enregistrement suivant", std::string(kSource));
  }
  sauveEditionAvantDeplacement();
  allerA(rang_ + 1);
}

void Recordset::MovePrevious() {
  exigeOuvert();
  if (!tientLignes()) {
    raiseError(errnum::kRetourArriere,
               "Le jeu d'enregistrements en avant seulement ne revient pas en arrière",
               std::string(kSource));
  }
  if (bof_ && !ajoutee_) {
    raiseError(errnum::kPasDeLigne, "BOF : aucun enregistrement précédent", std::string(kSource));
  }
  sauveEditionAvantDeplacement();
  allerA(rang_ - 1);
}

void Recordset::Requery() {
  exigeOuvert();
  modeEdition_ = ModeEdition::Aucune;
  edition_.clear();
  lance();
}

// Answers -1 for a set that does not hold its rows. Otherwise it reads the whole result and clamps
// the count to the int32 range.
std::int32_t Recordset::RecordCount() {
  exigeOuvert();
  std::int32_t nb = -1;
  if (tientLignes()) {
    atteint(std::numeric_limits<std::int64_t>::max());
    nb = static_cast<std::int32_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(lignes_.size()), std::numeric_limits<std::int32_t>::max()));
  }
  return nb;
}

// Counts by running sql_ again on a separate reader, so the current position and buffer are
// untouched.
std::int32_t Recordset::compteLignes() const {
  exigeOuvert();
  auto lecture = db_->connexionOuverte().lit(sql_);
  std::int64_t nb = 0;
  while (lecture->suivant()) ++nb;
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(nb, std::numeric_limits<std::int32_t>::max()));
}

// Bookmarks are rang_ plus 1: row 0 has bookmark 1, and BOF gives 0.
std::int64_t Recordset::Bookmark() const {
  exigeOuvert();
  return rang_ + 1;
}

// Raises if the bookmark lies past the last row. In that case the position is already at EOF.
void Recordset::Bookmark(std::int64_t signet) {
  exigeOuvert();
  if (signet < 1) {
    raiseError(errnum::kArgumentInvalide, "Signet invalide : " + std::to_string(signet),
               std::string(kSource));
  }
  sauveEditionAvantDeplacement();
  allerA(signet - 1);
  if (eof_) {
    raiseError(errnum::kArgumentInvalide, "Signet invalide : " + std::to_string(signet),
               std::string(kSource));
  }
}

const InfoChamp& Recordset::champ(int i) const {
  if (i < 0 || i >= nbChamps()) {
    raiseError(errnum::kElementIntrouvable,
               "Champ " + std::to_string(i) + " absent du jeu d'enregistrements",
               std::string(kSource));
  }
  return champs_[static_cast<std::size_t>(i)];
}

// Matches names without regard to case and returns the first match, or -1 if none matches.
int Recordset::indiceChamp(std::string_view nom) const {
  int trouve = -1;
  for (int i = 0; i < nbChamps() && trouve < 0; ++i) {
    if (text::equalsNoCase(champs_[static_cast<std::size_t>(i)].nom, nom)) trouve = i;
  }
  return trouve;
}

namespace {

int indiceExistant(const Recordset& rs, std::string_view nom) {
  const int i = rs.indiceChamp(nom);
  if (i < 0) {
    raiseError(errnum::kElementIntrouvable,
               "Le champ " + std::string(nom) + " est absent du jeu d'enregistrements",
               std::string(kSource));
  }
  return i;
}

}  // namespace

// Checks the index before the open state. While editing or adding, it reads the edit buffer
// instead of the stored row.
const Valeur& Recordset::valeur(int i) const {
  champ(i);
  exigeOuvert();
  const auto k = static_cast<std::size_t>(i);
  return modeEdition_ != ModeEdition::Aucune ? edition_[k] : ligneCourante()[k];
}

const Valeur& Recordset::valeur(std::string_view nom) const {
  return valeur(indiceExistant(*this, nom));
}

const Valeur& Recordset::valeurOrigine(int i) const {
  champ(i);
  exigeOuvert();
  return modeEdition_ == ModeEdition::Ajout ? valeurNulle()
                                            : ligneCourante()[static_cast<std::size_t>(i)];
}

const Valeur& Recordset::valeurOrigine(std::string_view nom) const {
  return valeurOrigine(indiceExistant(*this, nom));
}

// Setting a value starts an Edit when none is pending, so a read-only set raises here.
void Recordset::valeur(int i, Valeur v) {
  champ(i);
  if (modeEdition_ == ModeEdition::Aucune) Edit();
  edition_[static_cast<std::size_t>(i)] = std::move(v);
}

void Recordset::valeur(std::string_view nom, Valeur v) {
  valeur(indiceExistant(*this, nom), std::move(v));
}

void Recordset::Edit() {
  exigeOuvert();
  if (lectureSeule()) {
    raiseError(errnum::kNonSupporte, "Le jeu d'enregistrements est en lecture seule",
               std::string(kSource));
  }
  // A second Edit keeps the values already changed rather than copying the row again.
  if (modeEdition_ == ModeEdition::Aucune) {
    edition_ = ligneCourante();
    modeEdition_ = ModeEdition::Edition;
  }
}

void Recordset::AddNew() {
  exigeOuvert();
  if (lectureSeule()) {
    raiseError(errnum::kNonSupporte, "Le jeu d'enregistrements est en lecture seule",
               std::string(kSource));
  }
  sauveEditionAvantDeplacement();
  // A new row starts with every field null; Update leaves null fields out of the INSERT.
  edition_.assign(champs_.size(), Valeur());
  modeEdition_ = ModeEdition::Ajout;
}

void Recordset::CancelUpdate() {
  modeEdition_ = ModeEdition::Aucune;
  edition_.clear();
}

// The target table comes from tblDeRs on the statement's text; a statement from which it cannot
// take a table cannot be updated.
std::string Recordset::tableEdition() const {
  std::string table = tblDeRs(sql_);
  if (table.empty()) {
    raiseError(errnum::kNonSupporte,
               "Table du jeu d'enregistrements introuvable : mise à jour impossible",
               std::string(kSource));
  }
  return table;
}

// Chooses the fields that identify the row in the following order: the table's identifier from
// identifiantTable, then a primary index, then a unique index. Each list is used only if it is
// non-empty and every one of its fields is in the result. As a last resort it uses every field
// whose type a WHERE can compare.
std::vector<int> Recordset::champsCle(std::string_view table) const {
  const auto indices = [this](const std::vector<std::string>& noms) {
    std::vector<int> liste;
    bool complet = !noms.empty();
    for (const std::string& nom : noms) {
      const int i = indiceChamp(nom);
      if (i < 0) complet = false;
      liste.push_back(i);
    }
    return complet ? liste : std::vector<int>();
  };
  std::vector<int> cle = indices(db_->identifiantTable(table));
  if (cle.empty() && db_->catalogue) {
    const std::vector<InfoIndex> index = db_->catalogue->index(table);
    for (const InfoIndex& idx : index) {
      if (cle.empty() && idx.primaire) cle = indices(idx.champs);
    }
    for (const InfoIndex& idx : index) {
      if (cle.empty() && idx.unique) cle = indices(idx.champs);
    }
  }
  if (cle.empty()) {
    for (int i = 0; i < nbChamps(); ++i) {
      if (!typeIncomparable(champs_[static_cast<std::size_t>(i)].type)) cle.push_back(i);
    }
  }
  return cle;
}

// Built from the row as read, not as edited, so that an UPDATE finds the row only if no one has
// changed its key values since. Example: key Id of 7 and a null Code give "[Id]=7 AND [Code] IS
// NULL".
std::string Recordset::conditionLigne(std::string_view table) const {
  const std::vector<Valeur>& origine = ligneCourante();
  std::string condition;
  for (const int i : champsCle(table)) {
    const auto k = static_cast<std::size_t>(i);
    if (!condition.empty()) condition += " AND ";
    condition += nomMaison(champs_[k].nom);
    condition +=
        origine[k].estNull() ? " IS NULL" : "=" + db_->SSQLVal(origine[k], champs_[k].type);
  }
  if (condition.empty()) {
    raiseError(errnum::kNonSupporte, "Aucun champ ne désigne la ligne à mettre à jour",
               std::string(kSource));
  }
  return condition;
}

// Edit and Aucune leave the edit mode unchanged if the statement fails, so the caller can still
// CancelUpdate. On success the mode is cleared and the buffer replaces the row in memory.
void Recordset::Update() {
  exigeOuvert();
  if (modeEdition_ == ModeEdition::Ajout) {
    const std::string table = tableEdition();
    std::string noms;
    std::string valeurs;
    for (std::size_t k = 0; k < champs_.size(); ++k) {
      if (!edition_[k].estNull()) {
        if (!noms.empty()) {
          noms += ", ";
          valeurs += ", ";
        }
        noms += nomMaison(champs_[k].nom);
        valeurs += db_->SSQLVal(edition_[k], champs_[k].type);
      }
    }
    // When every field is null, it inserts an explicit NULL into the first field, because an
    // INSERT needs at least one column.
    if (noms.empty() && !champs_.empty()) {
      noms = nomMaison(champs_[0].nom);
      valeurs = "NULL";
    }
    db_->ExecuteSQL("INSERT INTO " + nomMaison(table) + " (" + noms + ") VALUES (" + valeurs + ")",
                    optexec::kCourant);
    std::vector<Valeur> ajout = std::move(edition_);
    CancelUpdate();
    // A set holding its rows reads the rest of its result and appends the new row at the end, then
    // stands on it. The other kind keeps the row in ajoutee_.
    if (tientLignes()) {
      atteint(std::numeric_limits<std::int64_t>::max());
      lignes_.push_back(std::move(ajout));
      rang_ = static_cast<std::int64_t>(lignes_.size()) - 1;
      bof_ = eof_ = false;
    } else {
      ajoutee_ = std::move(ajout);
    }
  } else if (modeEdition_ == ModeEdition::Edition) {
    const std::string table = tableEdition();
    const std::vector<Valeur>& origine = ligneCourante();
    std::string affectations;
    for (std::size_t k = 0; k < champs_.size(); ++k) {
      // Only changed fields are written; with no change, no statement is sent but the edit still
      // ends.
      if (!(edition_[k] == origine[k])) {
        if (!affectations.empty()) affectations += ", ";
        affectations +=
            nomMaison(champs_[k].nom) + "=" + db_->SSQLVal(edition_[k], champs_[k].type);
      }
    }
    if (!affectations.empty()) {
      const std::int64_t lignes = db_->ExecuteSQL(
          "UPDATE " + nomMaison(table) + " SET " + affectations + " WHERE " + conditionLigne(table),
          optexec::kCourant | optexec::kLignes);
      // Zero rows means the row's key values no longer match, typically because the row was
      // changed or deleted since it was read.
      if (lignes == 0) {
        raiseError(errnum::kLigneIntrouvable,
                   "Ligne introuvable pour la mise à jour : elle a changé depuis sa lecture",
                   std::string(kSource));
      }
    }
    std::vector<Valeur> modifiee = std::move(edition_);
    CancelUpdate();
    if (ajoutee_) {
      ajoutee_ = std::move(modifiee);
    } else {
      lignes_[static_cast<std::size_t>(rang_ - premierRang_)] = std::move(modifiee);
    }
  }
}

// Searches from the current row shifted by `sauter` steps, one row at a time, until a row whose
// field meets the criterion (see egale). Forward from BOF it counts from row 0. Without a match it
// ends at EOF going forward or at BOF going back. Example: on row 3 with sauter 1, the search
// starts at row 4.
void Recordset::Find(std::string_view critere, std::int32_t sauter, bool arriere) {
  exigeOuvert();
  const Critere c = litCritere(critere);
  const int i = indiceExistant(*this, c.champ);
  if (arriere && !tientLignes()) {
    raiseError(errnum::kRetourArriere,
               "Le jeu d'enregistrements en avant seulement ne revient pas en arrière",
               std::string(kSource));
  }
  sauveEditionAvantDeplacement();
  const std::int64_t pas = arriere ? -1 : 1;
  std::int64_t rang = rang_;
  if (bof_ && !arriere) rang = 0;
  rang += pas * sauter;
  bool trouve = false;
  // Already at EOF going forward, or at BOF going back, the position stays where it is.
  if (!(eof_ && !arriere) && !(bof_ && arriere)) {
    allerA(rang);
    while (!trouve && !bof_ && !eof_) {
      trouve = egale(
          lignes_[static_cast<std::size_t>(rang_ - premierRang_)][static_cast<std::size_t>(i)],
          c.valeur);
      if (!trouve) allerA(rang_ + pas);
    }
  }
}

// Keeps the current error state across the close, and releases the pointer even when closing
// raised.
void rsFerme(std::unique_ptr<Recordset>& rs) {
  if (!rs) return;
  const ErrRec courante = errCourante;
  const ErrRec rt = errRT;
  try {
    if (rs->estOuvert()) {
      if (!rs->Eof() && rs->EditMode() != ModeEdition::Aucune) rs->CancelUpdate();
      rs->Close();
    }
  } catch (const RunError&) {
    // Closing never adds an error of its own to the one being handled.
  }
  rs.reset();
  errCourante = courante;
  errRT = rt;
}

// Answers 0 when the set is at EOF. A set that does not hold its rows is counted by running its
// query again, and MoveFirst then restarts it unless it is already on the first row.
std::int32_t rsNb(Recordset& rs) {
  std::int32_t nb = 0;
  if (!rs.Eof()) {
    nb = rs.RecordCount();
    if (nb == -1) {
      nb = rs.compteLignes();
      if (rs.Bookmark() != 1) rs.MoveFirst();
    }
  }
  return nb;
}

// The index name is ignored. Tries the current row first; otherwise it writes a criterion in the
// form litCritere reads and runs Find from the first row. Example: a text value O'Hara on field
// Nom gives [Nom]='O''Hara'.
bool rsTrouve(Recordset& rs, std::string_view champ, const Valeur& valeur,
              std::string_view /*index*/) {
  const int i = indiceExistant(rs, champ);
  bool trouve = !rs.Bof() && !rs.Eof() && egale(rs.valeur(i), valeur);
  if (!trouve) {
    std::string critere = nomMaison(champ) + "=";
    if (valeur.estNull()) {
      critere += "NULL";
    } else if (typeTexte(rs.champ(i).type) || valeur.estTexte()) {
      critere += "'" + text::replaceAll(valeur.enTexte(), "'", "''") + "'";
    } else if (valeur.estDate()) {
      critere += "#" + texteIso(std::get<Date>(valeur.brut())) + "#";
    } else {
      critere += text::formatNumber(valeur.enDouble());
    }
    // An empty set is not searched, so Eof stays true and the answer is false.
    if (!(rs.Bof() && rs.Eof())) {
      rs.MoveFirst();
      rs.Find(critere);
    }
    trouve = !rs.Eof();
  }
  return trouve;
}

bool rsExisteFld(const Recordset& rs, std::string_view nom) { return rs.indiceChamp(nom) >= 0; }

// Maps the DAO-like open mode onto a cursor type, lock and command option. The read-only bit is
// removed from the mode before the switch and only changes the lock. Example: kKeyset with the
// read-only bit opens a keyset cursor with a read-only lock and a direct table. Forward-only and
// static sets without that bit get kNonPrecise, which still counts as read-only.
std::unique_ptr<Recordset> DataBase::OpenRecordSet(std::string_view sql, std::int32_t mode,
                                                   std::int32_t& options) {
  std::string texte(sql);
  FormateSSQL(texte, options);

  const bool lectureSeule = (mode & modeouv::kLectureSeule) != 0;
  std::int32_t m = mode & ~modeouv::kLectureSeule;
  // Outside Oracle, a find set is opened as a keyset, and a read-only find set raises
  // kNonImplemente.
  if (m == modeouv::kTrouve && typ != dialecte::kOracle) {
    if (lectureSeule) {
      raiseError(errnum::kNonImplemente,
                 "dbOpenFind non implémenté pour type de base " + std::to_string(typ), "DataBase");
    }
    m = modeouv::kKeyset;
  }
  const std::int32_t verrouEcriture = lectureSeule ? verrou::kLectureSeule : verrou::kOptimiste;
  std::int32_t typeCurseur = curseur::kAvantSeul;
  std::int32_t typeVerrou = verrou::kNonPrecise;
  std::int32_t optionCommande = commande::kNonPrecise;
  bool ouvert = true;
  switch (m) {
    case modeouv::kAvantSeul:
      typeVerrou = lectureSeule ? verrou::kLectureSeule : verrou::kNonPrecise;
      break;
    case modeouv::kKeyset:
    case modeouv::kKeysetTable:
      typeCurseur = curseur::kKeyset;
      typeVerrou = verrouEcriture;
      optionCommande = commande::kTableDirecte;
      break;
    case modeouv::kDynamique:
      typeCurseur = curseur::kDynamique;
      typeVerrou = verrouEcriture;
      break;
    case modeouv::kStatique:
      typeCurseur = curseur::kStatique;
      typeVerrou = lectureSeule ? verrou::kLectureSeule : verrou::kNonPrecise;
      break;
    case modeouv::kTrouve:
      typeCurseur = curseur::kDynamique;
      typeVerrou = verrou::kOptimiste;
      optionCommande = commande::kTableDirecte;
      break;
    case modeouv::kKeysetAsynchrone:
      typeCurseur = curseur::kKeyset;
      typeVerrou = verrou::kOptimiste;
      optionCommande = commande::kTexteAsynchrone;
      break;
    case modeouv::kTableAvantSeul:
      typeVerrou = verrou::kOptimiste;
      optionCommande = commande::kTableDirecte;
      break;
    // An unknown mode yields a closed, default-constructed record set.
    default:
      ouvert = false;
      break;
  }

  std::unique_ptr<Recordset> rs;
  if (!ouvert) {
    rs = std::make_unique<Recordset>();
  } else {
    // A table opened directly is read as the whole table.
    if (optionCommande == commande::kTableDirecte &&
        !text::upper(text::trimLeft(texte)).starts_with("SELECT")) {
      texte = "SELECT * FROM " + nomSSQL(text::trim(texte));
    }
    rs = std::make_unique<Recordset>(*this, std::move(texte), typeCurseur, typeVerrou,
                                     optionCommande);
    // With kVideEnNothing, an empty result is answered as a null pointer.
    if ((options & optrs::kVideEnNothing) != 0 && rs->Bof() && rs->Eof()) {
      rs->Close();
      rs.reset();
    }
  }
  return rs;
}

// Answers whether the move changed the bookmark; on an empty set, nothing moves.
bool DataBase::rsMovePrem(Recordset& rs) {
  bool change = false;
  if (!(rs.Bof() && rs.Eof())) {
    const std::int64_t avant = rs.Bookmark();
    rs.MoveFirst();
    change = rs.Bookmark() != avant;
  }
  return change;
}

bool DataBase::rsMoveDern(Recordset& rs) {
  bool change = false;
  if (!(rs.Bof() && rs.Eof())) {
    const std::int64_t avant = rs.Bookmark();
    rs.MoveLast();
    change = rs.Bookmark() != avant;
  }
  return change;
}

// Steps back, and on falling to BOF comes back to the first row: Oracle runs the query again,
// other dialects use MoveFirst. Answers whether a previous row existed.
bool DataBase::rsMovePrevOuPrem(Recordset& rs) {
  bool bouge = false;
  if (!(rs.Bof() && rs.Eof())) {
    rs.MovePrevious();
    bouge = !rs.Bof();
    if (!bouge) {
      if (typ == dialecte::kOracle) {
        rs.Requery();
      } else {
        rs.MoveFirst();
      }
    }
  }
  return bouge;
}

// Steps forward, and on reaching EOF comes back to the last row. Answers whether a next row
// existed.
bool DataBase::rsMoveNextOuDern(Recordset& rs) {
  bool bouge = false;
  if (!(rs.Bof() && rs.Eof())) {
    rs.MoveNext();
    bouge = !rs.Eof();
    if (!bouge) rs.MoveLast();
  }
  return bouge;
}

// Probes both neighbours and returns to the starting row. Skipped while an edit is pending, since
// each move would first commit it through Update. Example from row 0: MovePrevious reaches BOF, so
// estPremier is true and the set returns to row 0. MoveNext then finds row 1, so estDernier is
// false and MovePrevious comes back.
void DataBase::rsGetFirstEtLast(Recordset& rs, bool& estPremier, bool& estDernier) {
  if (!(rs.Bof() && rs.Eof()) && rs.EditMode() == ModeEdition::Aucune) {
    rs.MovePrevious();
    estPremier = rs.Bof();
    if (estPremier) {
      if (typ == dialecte::kOracle) {
        rs.Requery();
      } else {
        rs.MoveFirst();
      }
    } else {
      rs.MoveNext();
    }
    rs.MoveNext();
    estDernier = rs.Eof();
    if (estDernier) {
      rs.MoveLast();
    } else {
      rs.MovePrevious();
    }
  }
}

double DataBase::GetCptSuivDbl(std::string_view table, std::string_view champ) {
  std::int32_t options = optexec::kCourant;
  auto rs = OpenRecordSet("SELECT Max(" + nomSSQL(table, champ) + ") FROM " + nomSSQL(table),
                          modeouv::kAvantSeul, options);
  // An empty table or a null Max gives 1; otherwise Max plus 1, so a maximum of 41 gives 42.
  double suivant = 1;
  if (!rs->Eof() && !rs->valeur(0).estNull()) suivant = rs->valeur(0).enDouble() + 1;
  rsFerme(rs);
  return suivant;
}

std::int32_t DataBase::GetCptSuiv(std::string_view table, std::string_view champ) {
  const double suivant = std::nearbyint(GetCptSuivDbl(table, champ));
  // Written as a negated range test so that a NaN also raises kDepassement.
  if (!(suivant >= std::numeric_limits<std::int32_t>::min() &&
        suivant <= std::numeric_limits<std::int32_t>::max())) {
    raiseError(
        errnum::kDepassement,
        "Dépassement de capacité du compteur " + std::string(champ) + " de " + std::string(table),
        "DataBase");
  }
  return static_cast<std::int32_t>(suivant);
}

}  // namespace regen::db
