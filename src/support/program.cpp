/*
 * Returns the executable's fixed name, the same text on every call.
 */
#include "support/program.h"

namespace regen {

std::string programName() { return "regenerator"; }

}  // namespace regen
