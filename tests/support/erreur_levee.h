// What a statement of a test raises as the system's run-time error, so that
// a test can check the number and the text of a failure in one expression.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "support/run_error.h"

namespace regen::testing {

// The RunError that `f` raises; nothing when it raises none.
inline std::optional<RunError> erreurDe(const std::function<void()>& f) {
  std::optional<RunError> erreur;
  try {
    f();
  } catch (const RunError& e) {
    erreur = e;
  }
  return erreur;
}

// The number of the RunError that `f` raises, 0 when it raises none.
inline std::int32_t numeroLeve(const std::function<void()>& f) {
  const std::optional<RunError> erreur = erreurDe(f);
  return erreur ? erreur->numero() : 0;
}

}  // namespace regen::testing
