// The process-wide state of the formula language.
#include "fml/fml.h"

namespace regen {

ErrRec& errFml() {
  static ErrRec rec;
  return rec;
}

}  // namespace regen
