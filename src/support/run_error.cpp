/*
 * Raises a RunError, filling an empty source with the program's name before throwing.
 */
#include "support/run_error.h"

#include "support/program.h"

namespace regen {

void raiseError(std::int32_t numero, std::string description, std::string source) {
  throw RunError(numero, source.empty() ? programName() : std::move(source),
                 std::move(description));
}

}  // namespace regen
