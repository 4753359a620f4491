/*
 * Holds the identifier module's state for the whole process: the counter file's path and lock, the
 * identifier range and the position of the first counter. idtInit closes any file still held,
 * reads the range file of the folder, resolves the counter file's path and checks its version.
 * idtVerifVersion opens the file through idtOuvre and closes it when it leaves, on every path. In
 * a writing run it gives an empty file its version header, and in any run it compares the version
 * of a non-empty file. A read-only run never creates the file or writes to it.
 */
#include "mvt/identifiants.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "mvt/acces_bloque.h"
#include "mvt/format_compteurs.h"
#include "platform/fichiers.h"
#include "platform/texte.h"
#include "support/erreurs.h"
#include "support/reglages.h"
#include "support/run_error.h"

namespace regen {

namespace {

// A function-local static, so there is one state per process, built on the first call.
EtatIdt& etat() {
  static EtatIdt e;
  return e;
}

// The first two lines of a text (CR LF, LF or CR ends); missing lines are empty.
void deuxLignes(std::string_view texte, std::string& premiere, std::string& seconde) {
  std::string* lignes[] = {&premiere, &seconde};
  std::size_t debut = 0;
  for (std::string* ligne : lignes) {
    // When no line end is found, find_first_of gives npos, and min clamps it to the text's end.
    const std::size_t fin = std::min(texte.find_first_of("\r\n", debut), texte.size());
    *ligne = debut < texte.size() ? std::string(texte.substr(debut, fin - debut)) : "";
    debut = fin;
    // A CR followed by LF counts as one line end; "12\r\n34" gives "12" and "34".
    if (debut < texte.size() && texte[debut] == '\r') ++debut;
    if (debut < texte.size() && texte[debut] == '\n') ++debut;
  }
}

double bornePlage(std::string_view ligne, double defaut) {
  const auto n = text::parseNumber(ligne);
  // An empty line, an unreadable line or 0 all give the default bound.
  return n && *n != 0 ? *n : defaut;
}

// Closes the counter file when the scope ends, on every path.
struct FermeCompteurs {
  ~FermeCompteurs() { idtFerme(); }
};

}  // namespace

const EtatIdt& etatIdt() { return etat(); }

void idtLitPlage(std::string_view repertoire, double& idtMin, double& idtMax) {
  const std::string chemin = files::findNoCase(files::join(repertoire, kFichierPlage));
  std::string premiere, seconde;
  // Two numbers; a longer file is no range file.
  constexpr std::size_t kTaillePlageMax = std::size_t{64} * 1024;
  // A missing file, or one that readWhole gives nothing for, leaves both lines empty, so both
  // bounds take their defaults.
  if (ficExiste(chemin)) {
    if (const auto contenu = files::readWhole(chemin, kTaillePlageMax)) {
      deuxLignes(text::fromCp1252(*contenu), premiere, seconde);
    }
  }
  idtMin = bornePlage(premiere, kIdtMinDefaut);
  idtMax = bornePlage(seconde, kIdtMaxDefaut);
}

void idtInit(std::string_view repertoire) {
  EtatIdt& e = etat();
  // Closed before the path is replaced, so a lock from an earlier init is released.
  idtFerme();
  e.chemin.clear();
  e.posPremier = 0;
  idtLitPlage(repertoire, e.idtMin, e.idtMax);
  const std::string nom = repertoire.empty() ? std::string(kFichierCompteurs)
                                             : files::join(repertoire, kFichierCompteurs);
  e.chemin = files::findNoCase(resoudChemin(dossier::kCourant, nom));
  idtVerifVersion();
}

bool idtOuvre() {
  EtatIdt& e = etat();
  auto debut = std::chrono::steady_clock::now();
  bool ouvert = false;
  // Only Locked ends the loop, so a return is always true. A missing file or folder raises at
  // once. Any other outcome is retried until kAttenteVerrouIdt has passed, and then the user is
  // asked; Retry restarts that wait.
  while (!ouvert) {
    const files::LockOutcome issue = e.fichier.open(e.chemin);
    const int erreur = e.fichier.lastError();
    if (issue == files::LockOutcome::Locked) {
      ouvert = true;
    } else if (issue == files::LockOutcome::Failed && (erreur == ENOENT || erreur == ENOTDIR)) {
      raiseError(errnum::kFichierIntrouvable, resTexte(201, {e.chemin}), "idtOuvre");
    } else if (std::chrono::steady_clock::now() - debut < kAttenteVerrouIdt) {
      std::this_thread::sleep_for(kPauseVerrouIdt);
    } else if (demandeReessai(e.chemin)) {
      debut = std::chrono::steady_clock::now();
    } else {
      raiseError(errnum::kGeneral, texteErreurOuverture(e.chemin, issue, erreur), "idtOuvre");
    }
  }
  return ouvert;
}

void idtVerifVersion() {
  EtatIdt& e = etat();
  // Opening creates a missing file in an existing folder; a missing folder
  // still fails as it would in a run that writes.
  std::error_code ec;
  // A read-only run whose folder exists but whose file does not gets the first counter's position
  // without creating the file.
  if (e.lectureSeule && !files::isFile(e.chemin) &&
      std::filesystem::is_directory(std::filesystem::path(e.chemin).parent_path(), ec)) {
    e.posPremier = formatcompteurs::kPosPremierCompteur;
    return;
  }
  idtOuvre();
  // Closes the file on return and when an error is raised.
  const FermeCompteurs fermeture;
  const std::int64_t taille = e.fichier.size();
  // An empty file is left unwritten in a read-only run.
  if (taille == 0 && e.lectureSeule) {
    e.posPremier = formatcompteurs::kPosPremierCompteur;
    return;
  }
  std::string octets;
  bool ok = taille >= 0;
  if (ok && taille == 0) {
    // The version goes into an empty file little-endian: kVersion 1 gives the bytes 1, 0.
    octets = {static_cast<char>(formatcompteurs::kVersion & 0xFF),
              static_cast<char>((formatcompteurs::kVersion >> 8) & 0xFF)};
    std::size_t ecrits = 0;
    ok = e.fichier.writeAt(octets, 0, ecrits);
  } else if (ok) {
    ok = e.fichier.readAt(0, formatcompteurs::kTailleVersion, octets);
  }
  if (!ok) {
    raiseError(
        errnum::kErreurES,
        "Erreur d'accès au fichier " + e.chemin + " (" + std::strerror(e.fichier.lastError()) + ")",
        "idtVerifVersion");
  }
  // A file shorter than the version reads its missing bytes as 0.
  octets.resize(formatcompteurs::kTailleVersion, '\0');
  // The two bytes 1, 0 read back as 1.
  const auto version = static_cast<std::int16_t>(static_cast<unsigned char>(octets[0]) |
                                                 (static_cast<unsigned char>(octets[1]) << 8));
  if (version != formatcompteurs::kVersion) {
    raiseError(errnum::kGeneral,
               "Version " + std::to_string(version) + " différent de " +
                   std::to_string(formatcompteurs::kVersion) + " sur " + e.chemin,
               "idtVerifVersion");
  }
  e.posPremier = formatcompteurs::kPosPremierCompteur;
}

void idtFerme() { etat().fichier.close(); }

void idtLectureSeule(bool lectureSeule) { etat().lectureSeule = lectureSeule; }

}  // namespace regen
