/*
 * Builds the program's version label from the build's version record and caches it in one
 * function-local state that versionInit fills. versionTexte and versionBeta call versionInit
 * themselves on a first read, so their result does not depend on start-up having called it.
 * versionEtDate adds the program file's modification time, and versionLibelle shows that dated
 * form only for a beta build.
 */
#include "mvt/version.h"

#include <sys/stat.h>

#include <ctime>

#include "build_info.h"
#include "db/valeur.h"
#include "platform/texte.h"
#include "support/format_date.h"
#include "support/reglages.h"

namespace regen {

namespace {

struct EtatVersion {
  bool calcule = false;
  std::string texte;
  bool beta = false;
};

EtatVersion& etat() {
  static EtatVersion e;
  return e;
}

const EtatVersion& etatCalcule() {
  if (!etat().calcule) versionInit();
  return etat();
}

constexpr const char* kFichierProgramme = "/proc/self/exe";

}  // namespace

std::string versionTexte(int majeur, int mineur, int revision) {
  // Every 26 revisions advance the third number, and the remainder picks the letter: revision 25
  // gives "0.z" and revision 52 gives "2.a".
  return std::to_string(majeur) + "." + std::to_string(mineur) + "." +
         std::to_string(revision / 26) + "." + static_cast<char>('a' + revision % 26);
}

std::string descriptionFichier() {
  return std::string("Regenerator") + (build::kBeta ? " BETA" : "");
}

bool descriptionBeta(std::string_view description) {
  return text::findNoCase(description, "BETA") != std::string::npos;
}

void versionInit() {
  EtatVersion& e = etat();
  e.texte = versionTexte(build::kVersionMajor, build::kVersionMinor, build::kVersionRevision);
  e.beta = descriptionBeta(descriptionFichier());
  e.calcule = true;
}

std::string versionTexte() { return etatCalcule().texte; }

bool versionBeta() { return etatCalcule().beta; }

std::string versionEtDate(std::string_view fichierProgramme) {
  std::string resultat = versionTexte();
  struct stat infos {};
  std::tm local{};
  if (::stat(std::string(fichierProgramme).c_str(), &infos) == 0 &&
      localtime_r(&infos.st_mtime, &local) != nullptr) {
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets; when stat or localtime_r
    // fails, no date is appended.
    const db::Date date = db::dateDe(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                     local.tm_hour, local.tm_min, local.tm_sec);
    resultat += " du " + formatDateWindows(date, reglages().dateCourte);
  }
  return resultat;
}

std::string versionEtDate() { return versionEtDate(kFichierProgramme); }

std::string versionLibelle() { return versionBeta() ? versionEtDate() + " Beta" : versionTexte(); }

}  // namespace regen
