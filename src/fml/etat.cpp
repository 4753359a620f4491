// The process-wide state of the formula language.
#include "fml/contexte_fml.h"
#include "fml/fml.h"

namespace regen {

ErrRec& errFml() {
  static ErrRec rec;
  return rec;
}

VolumeFml& volumeFml() {
  static VolumeFml volume;
  return volume;
}

}  // namespace regen
