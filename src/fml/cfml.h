// cFml: a formula as an ordered list of elements (cFmlElt), filled by the
// cutting and checked by the structure step of the formula language.
// Positions are 1-based and counted on 16 bits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fml/cfml_elt.h"

namespace regen {

class cFml {
 public:
  // The most elements a formula holds (the 16-bit count).
  static constexpr int kMaxElt = 32767;

  std::int16_t NbElt() const { return static_cast<std::int16_t>(elts_.size()); }
  // The element at a position from 1 to NbElt; error 9 outside.
  cFmlElt& ListeElt(int position);
  const cFmlElt& ListeElt(int position) const;
  // Error 6 once the list holds kMaxElt elements.
  void AddElt(cFmlElt elt);
  // Moves the last element to the position, the following ones shifting right.
  void bougeLastTo(int position);
  void supprime(int position);
  void libere() { elts_.clear(); }
  cFml clone() const { return *this; }

  // The formula's text as it was analysed.
  std::string texte;

 private:
  void verifiePosition(int position) const;
  std::vector<cFmlElt> elts_;
};

}  // namespace regen
