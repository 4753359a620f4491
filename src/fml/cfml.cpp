/*
 * Stores a formula's elements in a vector behind 1-based positions. verifiePosition raises the
 * index error before any access, and AddElt caps the count at kMaxElt so the 16-bit NbElt stays
 * exact.
 */
#include "fml/cfml.h"

#include "support/run_error.h"

namespace regen {

void cFml::verifiePosition(int position) const {
  if (position < 1 || position > NbElt()) {
    raiseError(errnum::kIndice, "L'indice n'appartient pas à la sélection", "cFml");
  }
}

cFmlElt& cFml::ListeElt(int position) {
  verifiePosition(position);
  return elts_[static_cast<std::size_t>(position - 1)];
}

const cFmlElt& cFml::ListeElt(int position) const {
  verifiePosition(position);
  return elts_[static_cast<std::size_t>(position - 1)];
}

void cFml::AddElt(cFmlElt elt) {
  if (elts_.size() >= static_cast<std::size_t>(kMaxElt)) {
    raiseError(errnum::kDepassement, "Dépassement de capacité", "cFml");
  }
  elts_.push_back(std::move(elt));
}

void cFml::bougeLastTo(int position) {
  verifiePosition(position);
  // The position is checked against the full count first, so an empty list raises before back() is
  // reached. Moving to NbElt leaves the order unchanged.
  cFmlElt dernier = std::move(elts_.back());
  elts_.pop_back();
  elts_.insert(elts_.begin() + (position - 1), std::move(dernier));
}

void cFml::supprime(int position) {
  verifiePosition(position);
  elts_.erase(elts_.begin() + (position - 1));
}

}  // namespace regen
