// The program's version label: the version text built from the build's
// version record, the beta mark, and the date of the program file. Computed
// once at start-up by versionInit (the driver) and read by the journal banner.
#pragma once

#include <string>
#include <string_view>

namespace regen {

// Computes the version text and the beta flag.
void versionInit();

// The label of the journal banner: versionEtDate + " Beta" for a beta build,
// otherwise the version text.
std::string versionLibelle();

// The version text, then " du " and the program file's date in the short date
// pattern of the settings; the version text alone when the file is not found.
std::string versionEtDate();
// The same for the given program file.
std::string versionEtDate(std::string_view fichierProgramme);

bool versionBeta();

// major.minor.(revision / 26).letter, e.g. "7.2.1.e" for revision 30.
std::string versionTexte();
// REQUIRES: revision >= 0.
std::string versionTexte(int majeur, int mineur, int revision);

// The file description of this build: "Regenerator", plus " BETA" for a beta
// build.
std::string descriptionFichier();
// True when the file description marks a beta build ("BETA" in any case).
bool descriptionBeta(std::string_view description);

}  // namespace regen
