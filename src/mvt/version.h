// The program's version label: the version text built from the build's
// version record, the beta mark, and the date of the program file. Computed
// once at start-up by versionInit (initAppli) and read by the journal banner.
#pragma once

#include <string>

namespace regen {

// Computes the version text and the beta flag.
void versionInit();

// The label of the journal banner: versionEtDate + " Beta" for a beta build,
// otherwise the version text.
std::string versionLibelle();

// The version text, then " du " and the program file's date in the short date
// pattern of the settings; the version text alone when the file is not found.
std::string versionEtDate();

bool versionBeta();

// major.minor.(revision / 26).letter, e.g. "7.2.1.e" for revision 30.
std::string versionTexte();

}  // namespace regen
