#include "mvt/lot_mvt.h"

#include <algorithm>
#include <utility>

#include "mvt/enregistrement_mvt.h"
#include "mvt/mouvement.h"

namespace regen {

LotMvt::LotMvt(std::int32_t taille, Validation apresValidation)
    : taille_(static_cast<std::size_t>(std::max(taille, 1))),
      apresValidation_(std::move(apresValidation)) {
  identifiants_.reserve(std::min(taille_, static_cast<std::size_t>(kLotDefaut)));
}

void LotMvt::ajoute(std::string_view nom, const db::Recordset& rs) {
  // A chunk holds one table's rows; a name that changes starts another.
  if (nbLignes_ > 0 && nom != nom_) vide();
  const EtatMvt& mvt = etatMvt();
  // Built before anything of the row is kept: a value the record refuses
  // leaves the chunk as it was.
  if (nomConnu_ != nom) {
    mouvementable_ = estTblMouvementable(nom);
    nomConnu_ = nom;
  }
  std::string enregistrement = mouvementable_ ? mvtEnregistrement(nom, rs) : "";
  nom_ = nom;
  if (!enregistrement.empty()) {
    enregistrements_ += enregistrement;
    ++nbEnregistrements_;
  }
  if (mvt.tblMvtsPresente) identifiants_.push_back(mvtIdentifiant(nom, rs));
  ++nbLignes_;
  if (nbLignes_ >= taille_ || enregistrements_.size() >= kOctetsParLot) vide();
}

void LotMvt::vide() {
  if (nbLignes_ == 0) return;
  // Emptied first: a chunk that fails is not written again by a later call.
  const std::string enregistrements = std::move(enregistrements_);
  const std::int64_t nbEnregistrements = nbEnregistrements_;
  const std::vector<double> identifiants = std::move(identifiants_);
  enregistrements_.clear();
  identifiants_.clear();
  nbEnregistrements_ = 0;
  nbLignes_ = 0;
  mvtEcritEnregistrements(enregistrements, nbEnregistrements);
  mvtInsereLot(nom_, identifiants, "T");
  if (apresValidation_) apresValidation_();
}

}  // namespace regen
