#include "mvt/generation.h"

#include <chrono>
#include <memory>
#include <optional>

#include "db/database.h"
#include "db/dbtbl.h"
#include "db/ssql.h"
#include "mvt/enregistrement_mvt.h"
#include "mvt/identifiants.h"
#include "mvt/lecture_table.h"
#include "mvt/mouvement.h"
#include "mvt/volume.h"
#include "platform/texte.h"
#include "sel/dictionnaire.h"
#include "sel/requeteur.h"
#include "support/erreurs.h"
#include "support/fic_seq.h"
#include "support/progression.h"

namespace regen {

namespace {

constexpr int kEssaisMiseAJour = 50;
constexpr std::int32_t kOperateurInferieur = 2;
constexpr std::int32_t kOperateurEntre = 6;
constexpr std::int32_t kOptionsRecordset = 15;
// The selection's statement read as a derived table of this name.
constexpr std::string_view kAliasLot = "LOT";

SelCond ligneAjoutee(int champ, std::int32_t operateur, std::string valeur1, std::string valeur2,
                     std::int32_t flags, bool premiereLigne) {
  return SelCond{.liaison = liaisonAjout(flags, premiereLigne),
                 .champ = static_cast<std::int16_t>(champ),
                 .operateur = operateur,
                 .valeur1 = std::move(valeur1),
                 .valeur2 = std::move(valeur2)};
}

struct Comptes {
  std::int32_t lignes = 0;
  std::int64_t sansIdentifiant = 0;  // rows whose identifier is NULL
};

Comptes compteLignes(db::DataBase& base, const std::string& sql, const std::string& champId) {
  std::int32_t options = kOptionsRecordset;
  const std::string alias(kAliasLot);
  std::unique_ptr<db::Recordset> rs =
      base.OpenRecordSet("SELECT COUNT(*) AS NB, COUNT(" + base.nomSSQL(alias, champId) +
                             ") AS NBID FROM (" + sql + ") " + alias,
                         db::modeouv::kAvantSeul | db::modeouv::kLectureSeule, options);
  Comptes c;
  if (rs && !rs->Eof()) {
    c.lignes = static_cast<std::int32_t>(rs->valeur(0).enEntier());
    c.sansIdentifiant = rs->valeur(0).enEntier() - rs->valeur(1).enEntier();
  }
  db::rsFerme(rs);
  return c;
}

// The identifier of a row is read as a number for its movement: a row
// without one stops the table, named with the reason.
[[noreturn]] void leveSansIdentifiant(std::string_view table, const std::string& champId,
                                      std::int64_t nb) {
  raiseError(errnum::kMessage, "Table " + std::string(table) + " : " + std::to_string(nb) +
                                   " ligne(s) sans identifiant (" + champId +
                                   " vide) : un mouvement ne peut pas les désigner");
}

// The progress window of a table, closed on every path.
struct FenetreTable {
  std::unique_ptr<frmPtr> fenetre;
  ~FenetreTable() {
    if (fenetre) fenetre->ptrFin(false);
  }
};

}  // namespace

std::string liaisonAjout(std::int32_t flags, bool premiereLigne) {
  std::string liaison;
  const auto ajoute = [&liaison](std::string_view partie) {
    liaison += (liaison.empty() ? "" : " ") + std::string(partie);
  };
  if (!premiereLigne) {
    if ((flags & flagsajout::kFerme) != 0) ajoute(")");
    if ((flags & flagsajout::kOu) != 0) {
      ajoute("Ou");
    } else if ((flags & flagsajout::kEt) != 0) {
      ajoute("Et");
    }
  }
  if ((flags & flagsajout::kOuvre) != 0) ajoute("(");
  return liaison;
}

void ajouteConditionsPlage(std::vector<SelCond>& conditions, int champ, double idServeurMax,
                           bool sansMoi, double idtMin, double idtMax) {
  const bool borneServeurs = idServeurMax > 0;
  bool enveloppe = !conditions.empty() && (borneServeurs || !sansMoi);
  // The first range row must close what the selection left open, so its
  // shape is checked before anything is counted on it.
  if (enveloppe) verifieLiaisons(conditions);
  const std::size_t premiereAjoutee = enveloppe ? conditions.size() : 0;
  if (enveloppe) conditions.front().liaison = "(" + conditions.front().liaison;
  int ouvertes = 0;
  if (borneServeurs) {
    std::int32_t flags = 0;
    if (enveloppe) {
      flags = sansMoi ? 0x28 : 0x38;
      if (!sansMoi) ++ouvertes;
    }
    conditions.push_back(ligneAjoutee(champ, kOperateurInferieur, text::formatNumber(idServeurMax),
                                      "", flags | flagsajout::kEfface, conditions.empty()));
    enveloppe = false;
  }
  if (!sansMoi) {
    std::int32_t flags = 0;
    if (borneServeurs) {
      flags = 0x14;
      ++ouvertes;
    } else if (enveloppe) {
      flags = 0x28;
    }
    conditions.push_back(ligneAjoutee(champ, kOperateurEntre, text::formatNumber(idtMin - 1),
                                      text::formatNumber(idtMax), flags | flagsajout::kEfface,
                                      conditions.empty()));
  }
  for (int i = 0; i < ouvertes; ++i) {
    conditions.push_back(ligneAjoutee(0, -1, "", "", flagsajout::kFerme, conditions.empty()));
  }
  // One ")" more for each group of the selection still open, or the ranges
  // would bind only its last group (AND binds tighter than OR). Each ")" is
  // read, so a ")" too many is refused before this loops again.
  while (premiereAjoutee > 0 && !lieToutCeQuiPrecede(conditions, premiereAjoutee)) {
    conditions[premiereAjoutee].liaison.insert(0, ")");
  }
}

bool drapeauMouvement(const db::Valeur& valeur) {
  bool drapeau = false;
  if (valeur.estNombre() || valeur.estDate()) {
    drapeau = valeur.enDouble() != 0;
  } else if (valeur.estTexte()) {
    const std::string t = valeur.enTexte();
    drapeau = text::equalsNoCase(t, "Vrai") || text::equalsNoCase(t, "True");
  }
  return drapeau;
}

IssueLigne mvtLigneAjout(db::Recordset& rs, std::string& table, LotMvt* lot) {
  errVide(db::errMaj);
  const int colMouvement = rs.indiceChamp(kColonneMouvement);
  const bool aJournaliser = colMouvement < 0 || drapeauMouvement(rs.valeur(colMouvement));

  if (rs.EditMode() != db::ModeEdition::Aucune) {
    ErrRec derniere;
    int essais = 0;
    bool encore = true;
    while (encore && essais < kEssaisMiseAJour) {
      ++essais;
      errVide(derniere);
      try {
        rs.Update();
      } catch (const RunError& e) {
        errCapteLoc(derniere, e, "mvtLigneAjout");
      }
      encore = derniere.numero < 0;
    }
    db::errMaj = derniere;
  }

  if (table.empty()) table = db::tblDeRs(rs.Source());
  const std::string nom = nomMvt(table);

  const EtatMvt& mvt = etatMvt();
  IssueLigne issue = IssueLigne::Ecrite;
  if (db::errMaj.numero != 0) {
    issue = IssueLigne::EchecMiseAJour;
  } else if (!aJournaliser) {
    issue = IssueLigne::SansMouvement;
  } else if (mvt.mvtActifs && lot != nullptr) {
    lot->ajoute(nom, rs);
  } else if (mvt.mvtActifs) {
    if (estTblMouvementable(nom)) mvtEcritFichier(nom, rs);
    if (mvt.tblMvtsPresente) mvtInsere(nom, mvtIdentifiant(nom, rs), "T");
  }
  return issue;
}

void genereAjoutsTable(std::string_view table, const ParametresGeneration& params,
                       ResultatTable& resultat) {
  const auto debut = std::chrono::steady_clock::now();
  resultat.table = table;
  const std::shared_ptr<db::DataBase> base = vlmBaseMvt();
  if (!base) raiseError(errnum::kMessage, "BDD Mouvementée non initialisée");
  if (!base->ExisteTbl(table)) {
    raiseError(errnum::kMessage, "Table " + std::string(table) + " introuvable sur la BDD");
  }

  SelDef sel;
  if (!chargeSelection(params.modul, params.sel, sel, kOptionsSelection)) {
    errPropage(action::kLeve);
  }

  Requete requete;
  requete.nomSelection = params.sel;
  // Raises when the dictionary does not know the table, before its
  // identifier is looked for there.
  ajouteAlias(requete.alias, table);
  const int champ = premierChampTable(table, 0);
  ajouteConditionsPlage(sel.conditions, champ, params.idServeurMax, params.sansMoi,
                        etatIdt().idtMin, etatIdt().idtMax);
  requete.conditions = sel.conditions;

  // The statements of the description: its columns and sort are the
  // caller's; construitSQL completes a copy of it each time.
  const auto construit = [&](const std::vector<std::string>& expressions, bool trie) {
    Requete r = requete;
    for (const std::string& expression : expressions) {
      ColSelect colonne;
      colonne.expression = expression;
      r.colonnes.push_back(colonne);
    }
    if (trie) r.tris = {TriSelect{.champ = static_cast<std::int16_t>(champ), .sens = ""}};
    std::string sql = construitSQL(*base, "SELECT", r, 0);
    if (sql.empty()) errPropage(action::kLeve);
    return sql;
  };

  // Every column of the table, in its order so that column 0 is the
  // identifier, sorted by the identifier.
  resultat.sql = construit({base->nomSSQL(table, "*")}, true);
  const EtatMvt& mvt = etatMvt();
  std::string nom(table);
  resultat.mouvementable = mvt.mvtActifs && estTblMouvementable(nomMvt(nom));

  const std::string champId = nomChamp(champ);
  const Comptes comptes =
      compteLignes(*base, construit({base->nomSSQL(table, "*")}, false), champId);
  resultat.lignesChoisies = comptes.lignes;
  // Checked before anything is written for the table.
  if (comptes.sansIdentifiant > 0) leveSansIdentifiant(table, champId, comptes.sansIdentifiant);
  if (params.essai) {
    const db::DbTbl* description = base->Tbl(table);
    resultat.colonneMouvement = description != nullptr && description->ExisteFld(kColonneMouvement);
    return;
  }

  const std::optional<PositionLigne> depart =
      params.reprise ? params.reprise->commenceTable(table) : std::nullopt;
  if (depart) {
    resultat.lignesAvant = depart->lignes;
    if (journal) {
      journal->add("Reprise de la table " + std::string(table) + " après l'identifiant " +
                   text::formatNumber(depart->identifiant) + " (" + std::to_string(depart->rang) +
                   "e ligne de cet identifiant, " + std::to_string(depart->lignes) +
                   " ligne(s) déjà traitée(s))");
    }
  }
  const std::int64_t inseresAvant = mvt.nbInseres;
  const std::int64_t doublonsAvant = mvt.nbDoublons;
  const std::int64_t enregistrementsAvant = mvt.nbEnregistrements;
  const std::int64_t changeesAvant = mvt.nbChangees;
  prendChangees();
  const auto compteEcritures = [&] {
    resultat.valeursChangees = mvt.nbChangees - changeesAvant;
    resultat.changees = prendChangees();
    resultat.doublons = mvt.nbDoublons - doublonsAvant;
    resultat.inseres = mvt.nbInseres - inseresAvant - resultat.doublons;
    resultat.enregistrements = mvt.nbEnregistrements - enregistrementsAvant;
    resultat.secondes =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
  };

  // An interrupt received while the rows were counted stops before the first.
  bool abandon = interruptionRecue();
  if (comptes.lignes > 0 && !abandon) {
    FenetreTable fenetre;
    fenetre.fenetre =
        ptrOuvre(comptes.lignes,
                 "Génération des mouvements d'ajout sur table " + std::string(table), true, true);
    cPtr& ptr = fenetre.fenetre->PTR();
    std::vector<std::string> cle = cleLigne(*base, table);
    const std::string sqlCles = cle.empty() ? "" : construit(cle, true);
    LectureTable lecture(*base, table, resultat.sql, std::move(cle), sqlCles);
    SuiviPosition suivi;
    // By chunks, the checkpoint moves when a chunk is committed, to the last
    // row handled before it.
    PositionLigne traitee;
    std::optional<LotMvt> lot;
    if (params.lot > 0) {
      lot.emplace(params.lot, [&] {
        if (params.reprise) params.reprise->valide(traitee);
      });
    }
    try {
      while (!abandon && lecture.suivante()) {
        db::Recordset& rs = lecture.ligne();
        // A row written since the rows were counted.
        const db::Valeur& identifiant = rs.valeurOrigine(champId);
        if (identifiant.estNull()) leveSansIdentifiant(table, champId, 1);
        const PositionLigne position = suivi.suivante(identifiantMvt(table, champId, identifiant));
        if (!params.reprise || !params.reprise->dejaTraitee(position)) {
          traitee = position;
          const IssueLigne issue = mvtLigneAjout(rs, nom, lot ? &*lot : nullptr);
          ++resultat.nbLignes;
          if (issue == IssueLigne::SansMouvement) ++resultat.sansMouvement;
          if (issue == IssueLigne::EchecMiseAJour) ++resultat.echecsMiseAJour;
          if (!resultat.premierId) resultat.premierId = position.identifiant;
          resultat.dernierId = position.identifiant;
          if (params.reprise && !lot) params.reprise->valide(position);
        }
        ptr.ptrInc(1);
        abandon = ptr.Abandon();
      }
      // The chunk in hand is written, also when the user abandoned.
      if (lot) lot->vide();
    } catch (const RunError&) {
      compteEcritures();
      throw;
    }
  }
  compteEcritures();

  if (abandon) raiseError(errnum::kAbandon, "Abandon par l'utilisateur");
  if (params.reprise) params.reprise->termineTable();
  // The rows handled: the count of the record set unless rows were added or
  // removed since it was counted, or handled by the run resumed.
  if (journal) {
    journal->add("Génére " + std::to_string(resultat.nbLignes) + " lignes pour la table " +
                 std::string(table) + " pour la requete " + params.sel + "\r\nSSQL = [" +
                 resultat.sql + "]");
  }
}

ResultatTable genereAjoutsTable(std::string_view table, const ParametresGeneration& params) {
  ResultatTable resultat;
  genereAjoutsTable(table, params, resultat);
  return resultat;
}

}  // namespace regen
