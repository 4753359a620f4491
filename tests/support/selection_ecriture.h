// Test support: the selection-file writer of the installation library, under
// the names the tests use. A value that a version cannot hold raises, which
// fails the test that asked for it.
#pragma once

#include "installation/selection_ecriture.h"

namespace regen::testing {

using installation::echappeSel;
using installation::ecritSel;
using installation::FichierSel;
using installation::LigneConditionSel;
using installation::LigneQuestionSel;
using installation::parentheseSel;
using installation::texteSel;

}  // namespace regen::testing
