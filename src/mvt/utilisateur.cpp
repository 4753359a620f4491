/*
 * Keeps the current user of the session in the shared `db::sessionUtilisateur()`: its identifier,
 * name, password, level and connected flag. It fills them from the Utl and VlmUtl rows of the
 * volumes' base. `utlBaseRegistre` must register that base before `utlLogin` and `utlDroitsVolume`
 * run; otherwise they raise a parameter error. `utlCharge` instead falls back to the name and
 * password it is given. Name and password are only ever set through `prendCompte`.
 */
#include "mvt/utilisateur.h"

#include <utility>

#include "db/database.h"
#include "db/dbtbl.h"
#include "db/recordset.h"
#include "db/session_utilisateur.h"
#include "db/valeur.h"
#include "platform/texte.h"
#include "support/erreurs.h"
#include "support/run_error.h"

namespace regen {

namespace {

constexpr std::int32_t kOptionsLecture = 15;

// A weak reference, so the registry never keeps the base open; once its owner releases it, `lock`
// gives null.
std::weak_ptr<db::DataBase>& registreUtl() {
  static std::weak_ptr<db::DataBase> registre;
  return registre;
}

db::SessionUtilisateur& courant() { return db::sessionUtilisateur(); }

// The name and password are those the connection layer uses for bases
// described without their own account.
void prendCompte(std::string nom, std::string motPasse) {
  db::SessionUtilisateur& s = db::sessionUtilisateur();
  s.nom = std::move(nom);
  s.motDePasse = std::move(motPasse);
  // The session counts as connected exactly when a name is held, so `prendCompte("", "")`
  // disconnects.
  s.connecte = !s.nom.empty();
}

std::shared_ptr<db::DataBase> registreOuvert() {
  std::shared_ptr<db::DataBase> base = registreUtl().lock();
  if (!base) {
    raiseError(errnum::kParametrage, "La base des volumes n'est pas ouverte");
  }
  return base;
}

std::unique_ptr<db::Recordset> lit(db::DataBase& base, const std::string& sql) {
  std::int32_t options = kOptionsLecture;
  return base.OpenRecordSet(sql, db::modeouv::kAvantSeul, options);
}

std::string texteOuVide(const db::Valeur& v) { return v.estNull() ? std::string() : v.enTexte(); }

}  // namespace

void utlBaseRegistre(const std::shared_ptr<db::DataBase>& base) { registreUtl() = base; }

bool utlLogin(std::string_view nom, std::string_view motPasse) {
  bool accepte = false;
  // A blank name queries nothing, returns false and leaves the current user as it is.
  if (!text::trim(nom).empty()) {
    const std::shared_ptr<db::DataBase> base = registreOuvert();
    // Any previous user is forgotten before the lookup, so a failed login leaves nobody
    // identified.
    utlOublie();
    std::unique_ptr<db::Recordset> rs =
        lit(*base, "SELECT * FROM Utl WHERE Nom=" + db::litteral(nom));
    if (!rs->Eof()) {
      std::string stocke = texteOuVide(rs->valeur("MotPasse"));
      // The comparison is exact and case counts; a null stored password reads as empty text.
      accepte = stocke == motPasse;
      // A wrong password identifies nobody.
      if (accepte) {
        courant().id = rs->valeur("IdUtl").enDouble();
        prendCompte(std::string(nom), std::move(stocke));
      }
    }
    db::rsFerme(rs);
  }
  return accepte;
}

void utlCharge(double identifiant, std::string_view nom, std::string_view motPasse) {
  db::SessionUtilisateur& u = courant();
  // Nothing is done when that identifier is already loaded.
  if (identifiant != u.id) {
    const std::shared_ptr<db::DataBase> base = registreUtl().lock();
    if (!base) {
      // Without a base, the given name and password are taken and the identifier stays as it was.
      prendCompte(std::string(nom), std::string(motPasse));
    } else {
      u.id = identifiant;
      const std::string& nomCourant = db::sessionUtilisateur().nom;
      // With -1, a blank `nom` and a current name, the row is found by the current name. For
      // example, after a login as X, `utlCharge(-1, "", …)` reloads X's row and takes its IdUtl.
      const std::string sql =
          identifiant == -1 && !nomCourant.empty() && text::trim(nom).empty()
              ? "SELECT * FROM Utl WHERE Nom=" + db::litteral(nomCourant)
              : "SELECT * FROM Utl WHERE IdUtl=" + text::formatNumber(identifiant);
      std::unique_ptr<db::Recordset> rs = lit(*base, sql);
      if (!rs->Eof()) {
        u.id = rs->valeur("IdUtl").enDouble();
        prendCompte(text::trimRight(texteOuVide(rs->valeur("Nom"))),
                    texteOuVide(rs->valeur("MotPasse")));
      } else {
        // When no row is found, the requested identifier stays set but the account is emptied.
        prendCompte("", "");
      }
      db::rsFerme(rs);
    }
  }
}

void utlDroitsVolume(double utilisateur, double volume) {
  // Cleared first, so `errCourante` afterwards holds only this call's failure.
  errEfface();
  const std::shared_ptr<db::DataBase> base = registreOuvert();
  std::unique_ptr<db::Recordset> rs =
      lit(*base, "SELECT * FROM VlmUtl WHERE IdUtl=" + text::formatNumber(utilisateur) +
                     " AND IdVlm=" + text::formatNumber(volume));
  const bool declare = !rs->Eof();
  // The level changes only when the pair is declared; otherwise the previous level stays and the
  // error is raised.
  if (declare) courant().niveau = static_cast<std::int16_t>(rs->valeur("Niveau").enEntier());
  db::rsFerme(rs);
  if (!declare) {
    errCourante = ErrRec{errnum::kNonReference, "", "Utilisateur non référencé pour ce volume", ""};
    errPropage(action::kLeve);
  }
}

std::string utlNom() { return db::sessionUtilisateur().nom; }

double utlId() { return courant().id; }

std::int16_t utlNiveau() { return courant().niveau; }

void utlOublie() {
  db::SessionUtilisateur& u = courant();
  u.id = 0;
  u.niveau = 0;
  prendCompte("", "");
}

}  // namespace regen
