// The process-wide settings (reglages()) saved when the object is made and
// put back when it is destroyed, so that a test or a fixture may change them.
#pragma once

#include "support/reglages.h"

namespace regen::testing {

class ReglagesSauves {
 public:
  ReglagesSauves() : avant_(reglages()) {}
  ~ReglagesSauves() { reglages() = avant_; }
  ReglagesSauves(const ReglagesSauves&) = delete;
  ReglagesSauves& operator=(const ReglagesSauves&) = delete;

 private:
  Reglages avant_;
};

}  // namespace regen::testing
