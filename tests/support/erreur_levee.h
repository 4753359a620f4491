// What a statement of a test raises as the system's run-time error, so that
// a test can check the number and the text of a failure in one expression.
#pragma once

#include <gtest/gtest.h>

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

// The RunError that `f` must raise; a failure of the test when it raises none.
inline RunError erreurLevee(const std::function<void()>& f) {
  std::optional<RunError> erreur = erreurDe(f);
  if (!erreur) {
    ADD_FAILURE() << "no error raised";
    erreur = RunError(0, "", "");
  }
  return *erreur;
}

// The number of the RunError that `f` raises, 0 when it raises none.
inline std::int32_t numeroLeve(const std::function<void()>& f) {
  const std::optional<RunError> erreur = erreurDe(f);
  return erreur ? erreur->numero() : 0;
}

}  // namespace regen::testing
