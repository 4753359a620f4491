#include "mvt/mouvement.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <span>
#include <thread>
#include <utility>

#include "db/dbtbl.h"
#include "mvt/enregistrement_mvt.h"
#include "mvt/fichier_mvt.h"
#include "mvt/format_mvt.h"
#include "mvt/lecture_liste.h"
#include "platform/fichiers.h"
#include "platform/texte.h"
#include "support/erreurs.h"
#include "support/fic_seq.h"
#include "support/reglages.h"
#include "support/run_error.h"

namespace regen {

namespace {

// A lock on MVTS_OVAN, named by the base that holds the table. `numero` and
// `cause` are what the base said: a statement limit that ended the wait says
// nothing of the lock, and is told as the wait it was.
[[noreturn]] void leveMvtsVerrouillee(const EtatMvt& e, std::string_view source,
                                      std::int32_t numero, const std::string& cause) {
  raiseError(errnum::kVerrou,
             "Base verrouillée : " + e.baseMvts + " (la table " + std::string(kTblMvts) +
                 " reste occupée par un autre programme)\r\n" +
                 (numero == errnum::kDelaiDepasse ? "Délai d'attente dépassé" : cause),
             std::string(source));
}

constexpr std::string_view kDocOvan = "DOC_OVAN";
constexpr std::int32_t kOptionsInsertion = 143;  // ordinary rewriting, errors trapped into errMaj
constexpr std::int32_t kDicoTables = 8;
constexpr std::int32_t kDicoSousTables = 16;
constexpr std::int32_t kOperateurSuperieur = 4;

// "MVT.PRM" may be held for a moment by the product's tools while they write it.
constexpr int kEssaisLecturePrm = 20;
constexpr std::chrono::milliseconds kPauseLecturePrm{100};

EtatMvt& etat() {
  static EtatMvt e;
  return e;
}

// The INSERT statement of `nbLignes` movements, `dateCourante` being the
// dialect's current-date expression; the markers of each row take the
// 8-character name, the identifier and the operation.
std::string mvtInsereSql(std::string_view dateCourante, std::size_t nbLignes = 1) {
  const std::string ligne = "(? ,? ," + std::string(dateCourante) + " , ?)";
  std::string sql = "INSERT INTO [" + std::string(kTblMvts) + "]" + "(" + "NOMTBL" + "," +
                    "IDDOUBLE" + "," + "DT" + "," + "OP" + ")" + " VALUES " + ligne;
  for (std::size_t i = 1; i < nbLignes; ++i) sql += "," + ligne;
  return sql;
}

[[noreturn]] void nonInitialise() {
  raiseError(errnum::kMessage, "BDD Mouvementée non initialisée", "MVT");
}

// "MVT.PRM" and "OvTblMvt.Des" hold a few names.
constexpr std::size_t kTailleDescriptifMax = std::size_t{16} << 20;

bool litFichier(const std::string& chemin, std::string& contenu) {
  std::optional<std::string> lu = files::readWhole(chemin, kTailleDescriptifMax);
  if (lu) contenu = std::move(*lu);
  return lu.has_value();
}

// The 16-bit integer of a value as the list-input reading converts it: an
// empty value is 0; a value that is not a number or does not fit fails.
std::optional<std::int16_t> entier16(std::string_view valeur) {
  std::optional<std::int16_t> resultat;
  if (text::trim(valeur).empty()) {
    resultat = 0;
  } else if (const auto n = text::parseNumber(valeur)) {
    const double arrondi = std::nearbyint(*n);
    if (arrondi >= -32768.0 && arrondi <= 32767.0) resultat = static_cast<std::int16_t>(arrondi);
  }
  return resultat;
}

void litValeursPrm(const std::vector<std::string>& valeurs, EtatMvt& e) {
  bool lecture = valeurs.size() > 1 && entier16(valeurs[0]).has_value();
  const auto actifs = lecture ? entier16(valeurs[1]) : std::nullopt;
  lecture = actifs.has_value();
  if (lecture) e.mvtActifs = *actifs != 0;
  // A blank name would make the file's path its folder: the default stays.
  if (lecture && valeurs.size() > 2 && !text::trim(valeurs[2]).empty()) {
    e.nomFichier = valeurs[2];
  }
  if (lecture && valeurs.size() > 3) e.quatriemeValeur = valeurs[3];
  for (std::size_t i = 4; lecture && i < valeurs.size(); ++i) {
    lecture = !text::trim(valeurs[i]).empty();
    if (lecture) e.modules.push_back(text::trimRight(valeurs[i]));
  }
}

bool estModule(const EtatMvt& e, std::string_view nom) {
  const std::string cle = text::upper(nom);
  bool trouve = false;
  for (const std::string& m : e.modules) trouve = trouve || text::upper(text::trimRight(m)) == cle;
  return trouve;
}

void litDescriptif(const std::string& contenu, EtatMvt& e) {
  bool actif = false;
  for (const std::string& valeur : readListInput(text::fromCp1252(contenu))) {
    const bool ignoree = valeur.starts_with('\'') || text::trim(valeur).empty();
    if (!ignoree && valeur.starts_with('[')) {
      const std::size_t fin = valeur.find(']');
      const std::string nom = text::upper(
          text::trim(valeur.substr(1, fin == std::string::npos ? std::string::npos : fin - 1)));
      actif = estModule(e, nom);
      if (actif) ajouteUnique(nom, e.tblsMvt);
    } else if (!ignoree && actif) {
      ajouteUnique(text::upper(text::trim(valeur)), e.tblsMvt);
    }
  }
}

void ajouteTablesDuDico(EtatMvt& e) {
  db::DataBase& db = *e.db;
  const std::int32_t requis = e.flagsDico | kDicoTables;
  // The product information is loaded with the annex modules; only what they
  // loaded is read here.
  if ((db.ovanDbCharge() & requis) == requis) {
    for (int i = 0; i < db.NbTbl(); ++i) {
      const db::DbTbl* t = db.Tbl(i, requis);
      if (t != nullptr && estModule(e, t->nom())) {
        ajouteUnique(t->nom(), e.tblsMvt);
        for (int k = 0; const db::DbTbl* sous = db.Tbl(i, kDicoSousTables, k); ++k) {
          ajouteUnique(sous->nom(), e.tblsMvt);
        }
      }
    }
  }
}

void mvtChargeTblsMvt(std::string_view ficTblsMvt) {
  EtatMvt& e = etat();
  e.tblsMvt.clear();
  const std::string cheminDescriptif = files::join(getChemin(dossier::kAppli), ficTblsMvt);
  bool existe = false;
  if (!text::trim(ficTblsMvt).empty()) {
    const std::string chemin = files::findNoCase(cheminDescriptif);
    existe = ficExiste(chemin);
    std::string contenu;
    if (existe && !litFichier(chemin, contenu)) {
      raiseError(errnum::kMessage, "Lecture impossible du fichier " + chemin, "mvtInit");
    }
    litDescriptif(contenu, e);
  }
  ajouteTablesDuDico(e);
  for (const std::string& m : e.modules) {
    if (text::equalsNoCase(m, kDocOvan)) ajouteUnique(kDocOvan, e.tblsMvt);
  }
  if (!existe && e.mvtActifs) {
    const std::string texte =
        "Le fichier descriptif des tables mouvementables (" + cheminDescriptif + ") n'existe pas";
    // A batch run shows no box: the journal keeps the warning.
    if (journal) journal->add(texte);
    msgBox(texte, style::kExclamation, "Mouvements impossibles");
    e.descriptifAbsent = cheminDescriptif;
  }
}

}  // namespace

const EtatMvt& etatMvt() { return etat(); }

void mvtReinitialise() { etat() = EtatMvt{}; }

void ajouteUnique(std::string_view nom, std::vector<std::string>& liste) {
  // Compared once trimmed, so that the list never holds the same name twice.
  const std::string cle = text::trim(nom);
  bool present = false;
  for (const std::string& entree : liste) present = present || entree == cle;
  if (!present) liste.push_back(cle);
}

void mvtLitPrm() {
  EtatMvt& e = etat();
  e.mvtActifs = false;
  e.nomFichier = std::string(kFichierMvtDefaut);
  e.cheminFichier.clear();
  e.quatriemeValeur.clear();
  e.modules.clear();
  std::error_code ec;
  const bool dossier = !e.repParam.empty() && std::filesystem::is_directory(e.repParam, ec);
  const std::string chemin = dossier ? files::findNoCase(files::join(e.repParam, kPrmMvt)) : "";
  if (dossier && ficExiste(chemin)) {
    std::string contenu;
    bool lu = litFichier(chemin, contenu);
    for (int essai = 1; !lu && essai < kEssaisLecturePrm; ++essai) {
      std::this_thread::sleep_for(kPauseLecturePrm);
      lu = litFichier(chemin, contenu);
    }
    if (!lu) raiseError(errnum::kMessage, "Lecture impossible du fichier " + chemin, "mvtLitPrm");
    litValeursPrm(readListInput(text::fromCp1252(contenu)), e);
  }
}

void mvtInit(std::string_view repParam, std::shared_ptr<db::DataBase> db,
             std::string_view ficTblsMvt, std::string_view ficTblsHst, std::int32_t flagsDico) {
  if (!db) nonInitialise();
  EtatMvt& e = etat();
  e = EtatMvt{};
  errVide(db::errMaj);
  e.repParam = repParam;
  e.db = std::move(db);
  e.flagsDico = flagsDico;
  e.ficTblsHst = ficTblsHst;
  mvtLitPrm();
  mvtChargeTblsMvt(ficTblsMvt);
  if (!mvtVerifHorloge()) errPropage(action::kLeve);
  e.finEnreg = static_cast<char>(formatmvt::kTerminateur);
  e.initialise = true;
}

bool mvtVerifHorloge() {
  EtatMvt& e = etat();
  if (!e.db) nonInitialise();
  errVide(errCourante);
  bool ok = true;
  if (e.db->ExisteTbl(kTblMvts)) {
    e.tblMvtsPresente = true;
    db::Connexion* connexion = e.db->Connection();
    e.baseMvts = connexion != nullptr ? connexion->fichierDeTable(kTblMvts) : "";
    if (e.baseMvts.empty()) e.baseMvts = e.db->nomSeul();
    db::Comparaison c;
    c.operateur = kOperateurSuperieur;
    c.alias = kTblMvts;
    c.champ = "DT";
    c.valeur1 = e.db->SSQLCouranteDate();
    c.valeurExpression = true;
    std::int32_t options = db::optexec::kCourant;
    try {
      auto rs = e.db->OpenRecordSet(
          "SELECT * FROM " + std::string(kTblMvts) + " WHERE " + e.db->SSQLForComp(c),
          db::modeouv::kAvantSeul, options);
      ok = !rs || rs->Eof();
      db::rsFerme(rs);
    } catch (const RunError& ex) {
      // A read of the table waits past the time-out only for a lock on it.
      if (ex.numero() != errnum::kVerrou && ex.numero() != errnum::kDelaiDepasse) throw;
      leveMvtsVerrouillee(e, "mvtVerifHorloge", ex.numero(), ex.description());
    }
    if (!ok) {
      errCourante.numero = errnum::kMessage;
      errCourante.description =
          "Décalage entre l'heure de l'ordinateur et la derniere heure enregistrée dans " +
          std::string(kTblMvts);
    }
  }
  return ok;
}

bool estTblMouvementable(std::string_view nom) {
  const std::string cle = text::trim(nom);
  bool trouve = false;
  for (const std::string& t : etat().tblsMvt) trouve = trouve || text::equalsNoCase(t, cle);
  return trouve;
}

namespace {

void verifieIdentifiant(std::string_view nom, double identifiant) {
  if (!std::isfinite(identifiant)) {
    raiseError(errnum::kDepassement,
               "Dépassement de capacité : identifiant " + text::formatNumber(identifiant) +
                   " de la table " + text::trim(nom),
               "mvtInsere");
  }
}

// Raises the failure of a movement insert that `erreur` holds (never 0).
void leveEchecInsertion(const EtatMvt& e, const ErrRec& erreur) {
  // The wait for a lock was cut short by the interrupt key.
  if (db::attenteInterrompue())
    raiseError(errnum::kAbandon, "Abandon par l'utilisateur", "mvtInsere");
  errCourante = erreur;
  // An insert waits that long only for a lock: the server's statement limit
  // ends the wait as the lock time-out would.
  if (errCourante.numero == errnum::kVerrou || errCourante.numero == errnum::kDelaiDepasse) {
    leveMvtsVerrouillee(e, "mvtInsere", errCourante.numero, errCourante.description);
  }
  errPropage(action::kLeve);
}

// A deadlock between runs writing the same table: the server rolled the
// statement, or the whole transaction, back.
bool interblocage(const EtatMvt& e) {
  const db::Connexion* c = e.db->Connection();
  const bool erreur = c != nullptr && !c->erreurs().empty();
  return erreur && (c->erreurs().front().natif == 1213 || c->erreurs().front().etat == "40001");
}

// What a failed insert left in errMaj: true for a duplicate, which counts as
// written; anything else is raised.
bool doublonSinonLeve(const EtatMvt& e) {
  e.db->traduitErrOnUpdate(nullptr, kTblMvts);
  if (db::errMaj.numero != errnum::kDoublon) leveEchecInsertion(e, db::errMaj);
  errVide(errCourante);
  db::errMaj = errBase;
  return true;
}

std::int64_t insere(EtatMvt& e, const std::string& sql, const std::vector<db::Valeur>& valeurs) {
  return e.db->ExecuteSQL(sql, valeurs, kOptionsInsertion);
}

// Rows of a chunk that one statement inserts: within the bound markers of
// SQLite (32,766) and of a MariaDB statement (65,535).
constexpr std::size_t kLignesParInstruction = 500;

// A base whose provider takes several rows in one INSERT, as measured; the
// others get one statement per row inside the chunk's transaction.
bool plusieursLignesParInstruction(const db::DataBase& db) {
  const db::Connexion* c = db.Connection();
  const std::string provider = c != nullptr ? c->nomProvider() : "";
  return provider == "SQLite" || provider == "MariaDB";
}

struct Bilan {
  std::int64_t inseres = 0;
  std::int64_t doublons = 0;
};

// One row inside the chunk's transaction; no retry there: a deadlock has
// rolled the whole transaction back.
void insereDansLot(EtatMvt& e, const std::string& nom, double identifiant,
                   std::string_view operation, Bilan& bilan) {
  const std::int64_t r = insere(e, e.sqlInsertion, {nom, identifiant, std::string(operation)});
  if (r == db::optexec::kEchec && db::errMaj.numero != 0 && doublonSinonLeve(e)) {
    ++bilan.doublons;
  } else {
    ++bilan.inseres;
  }
}

// Several rows in one statement. When it fails on a duplicate, or on an error
// that one of its rows may have caused, its rows go again one by one inside
// the same transaction (the failed statement changed nothing), so that a
// duplicate drops no other row and any other error is the one that row gives.
void insereGroupe(EtatMvt& e, const std::string& nom, std::span<const double> identifiants,
                  std::string_view operation, Bilan& bilan) {
  const std::string sql = mvtInsereSql(e.db->SSQLCouranteDate(), identifiants.size());
  std::vector<db::Valeur> valeurs;
  valeurs.reserve(identifiants.size() * 3);
  for (const double id : identifiants) {
    valeurs.insert(valeurs.end(), {nom, id, std::string(operation)});
  }
  bool seul = false;
  if (insere(e, sql, valeurs) == db::optexec::kEchec && db::errMaj.numero != 0) {
    e.db->traduitErrOnUpdate(nullptr, kTblMvts);
    // A lock or a deadlock does not depend on a row: trying each again would
    // only wait as long again; nor would a wait the interrupt cut. A duplicate
    // met after an interrupt is still a duplicate: the chunk in hand is
    // finished.
    if (db::errMaj.numero == errnum::kVerrou || db::errMaj.numero == errnum::kDelaiDepasse ||
        db::errMaj.numero == errnum::kAbandon || interblocage(e)) {
      leveEchecInsertion(e, db::errMaj);
    }
    seul = true;
  }
  if (seul) {
    for (const double id : identifiants) insereDansLot(e, nom, id, operation, bilan);
  } else {
    bilan.inseres += static_cast<std::int64_t>(identifiants.size());
  }
}

// Rolls the chunk's transaction back, keeping the error that caused it.
void annuleLot(const EtatMvt& e) {
  const ErrRec erreur = errCourante;
  e.db->RollBack();
  errCourante = erreur;
}

}  // namespace

void mvtInsere(std::string_view nom, double identifiant, std::string_view operation) {
  EtatMvt& e = etat();
  if (!e.db) nonInitialise();
  verifieIdentifiant(nom, identifiant);
  // One statement per base, prepared once: a run writes it for every row.
  if (e.sqlInsertion.empty()) e.sqlInsertion = mvtInsereSql(e.db->SSQLCouranteDate());
  const std::vector<db::Valeur> valeurs{nomMvt(nom), identifiant, std::string(operation)};
  // A deadlock between runs writing the same table rolls the one statement
  // back whole: it is tried again, a little later each time. A lock wait
  // that ran out is not: it already waited the time-out of the settings.
  constexpr int kEssais = 6;
  constexpr std::chrono::milliseconds kPause{20};
  std::int64_t r = insere(e, e.sqlInsertion, valeurs);
  for (int essai = 1;
       r == db::optexec::kEchec && essai < kEssais && interblocage(e) && !db::attenteInterrompue();
       ++essai) {
    std::this_thread::sleep_for(kPause * (1 << essai));
    r = insere(e, e.sqlInsertion, valeurs);
  }
  if (r == db::optexec::kEchec && db::errMaj.numero != 0 && doublonSinonLeve(e)) ++e.nbDoublons;
  ++e.nbInseres;
}

void mvtInsereLot(std::string_view nom, std::span<const double> identifiants,
                  std::string_view operation) {
  EtatMvt& e = etat();
  if (!e.db) nonInitialise();
  for (const double id : identifiants) verifieIdentifiant(nom, id);
  if (identifiants.empty()) return;
  if (e.sqlInsertion.empty()) e.sqlInsertion = mvtInsereSql(e.db->SSQLCouranteDate());
  const std::string nomTbl = nomMvt(nom);
  const std::size_t parInstruction =
      plusieursLignesParInstruction(*e.db) ? kLignesParInstruction : 1;
  // A deadlock rolls the whole transaction back: the chunk is tried again, a
  // little later each time.
  constexpr int kEssais = 6;
  constexpr std::chrono::milliseconds kPause{20};
  Bilan bilan;
  bool fait = false;
  for (int essai = 1; !fait; ++essai) {
    bilan = Bilan{};
    if (!e.db->BeginTrans()) leveEchecInsertion(e, errCourante);
    try {
      for (std::size_t debut = 0; debut < identifiants.size(); debut += parInstruction) {
        const auto groupe =
            identifiants.subspan(debut, std::min(parInstruction, identifiants.size() - debut));
        if (groupe.size() > 1) {
          insereGroupe(e, nomTbl, groupe, operation, bilan);
        } else {
          insereDansLot(e, nomTbl, groupe.front(), operation, bilan);
        }
      }
      e.db->CommitTrans();
      if (errCourante.numero != 0) errPropage(action::kLeve);
      fait = true;
    } catch (const RunError&) {
      const bool reessai = essai < kEssais && interblocage(e) && !db::attenteInterrompue();
      annuleLot(e);
      if (!reessai) throw;
      std::this_thread::sleep_for(kPause * (1 << essai));
    }
  }
  e.nbInseres += bilan.inseres + bilan.doublons;
  e.nbDoublons += bilan.doublons;
}

std::string cheminFichierMvt() {
  const EtatMvt& e = etat();
  return e.cheminFichier.empty() ? files::findNoCase(files::join(e.repParam, e.nomFichier))
                                 : e.cheminFichier;
}

files::LockedFile mvtOuvreFichier() {
  EtatMvt& e = etat();
  if (!e.initialise) nonInitialise();
  files::LockedFile fichier = ouvreFichierMvt(cheminFichierMvt());
  // Once the file is there its name is known: a run does not search the
  // folder again for every movement.
  e.cheminFichier = fichier.path();
  return fichier;
}

std::string mvtEnregistrement(std::string_view nom, const db::Recordset& rs) {
  std::vector<ColonneMvt> colonnes;
  colonnes.reserve(static_cast<std::size_t>(rs.nbChamps()));
  for (int i = 0; i < rs.nbChamps(); ++i) {
    colonnes.push_back({rs.champ(i).type, &rs.valeur(i), rs.champ(i).nom});
  }
  std::vector<ValeurChangee> changees;
  std::string enregistrement = enregistrementMvt(nom, colonnes, changees);
  if (!changees.empty()) {
    EtatMvt& e = etat();
    const std::string table = text::trim(nom);
    const std::string identifiant = valeurLisible(rs.valeur(0));
    for (ValeurChangee& c : changees) {
      if (journal) {
        std::string ligne = "Valeur changée : table " + table;
        ligne.append(", colonne ").append(c.colonne).append(", identifiant ").append(identifiant);
        ligne.append(" : lu ").append(c.lu).append(", écrit ").append(c.ecrit);
        journal->add(ligne);
      }
      ++e.nbChangees;
      if (e.changees.size() < kChangeesGardees)
        e.changees.push_back({table, identifiant, std::move(c)});
    }
  }
  return enregistrement;
}

std::vector<ChangeeMvt> prendChangees() { return std::exchange(etat().changees, {}); }

double mvtIdentifiant(std::string_view nom, const db::Recordset& rs) {
  return identifiantMvt(nom, rs.nbChamps() > 0 ? rs.champ(0).nom : "0", rs.valeur(0));
}

void mvtEcritFichier(std::string_view nom, const db::Recordset& rs) {
  mvtEcritEnregistrements(mvtEnregistrement(nom, rs), 1);
}

void mvtEcritEnregistrements(std::string_view enregistrements, std::int64_t nb) {
  if (enregistrements.empty()) return;
  // The lock is held for this one write only.
  {
    files::LockedFile fichier = mvtOuvreFichier();
    ajouteEnregistrementMvt(fichier, enregistrements);
  }
  etat().nbEnregistrements += nb;
}

}  // namespace regen
