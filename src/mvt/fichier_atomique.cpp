/*
 * Writes the file through a temporary file beside it (suffixed with the process id), then renames
 * that over the target; the Temporaire guard closes the descriptor and unlinks the temporary when
 * any step raises before the rename.
 */
#include "mvt/fichier_atomique.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/run_error.h"

namespace regen {

namespace {

// Closes the temporary file and removes it unless it was renamed.
struct Temporaire {
  std::string chemin;
  int fd = -1;
  bool renomme = false;
  ~Temporaire() {
    if (fd >= 0) ::close(fd);
    if (!renomme) ::unlink(chemin.c_str());
  }
};

}  // namespace

void ecritFichierAtomique(const std::string& chemin, std::string_view contenu,
                          std::string_view quoi, bool synchrone) {
  const auto echec = [&](int erreur) {
    raiseError(errnum::kMessage, std::string(quoi) + " " + chemin + " : écriture impossible (" +
                                     std::strerror(erreur) + ")");
  };
  Temporaire t{chemin + "." + std::to_string(::getpid()) + ".tmp"};
  t.fd = ::open(t.chemin.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (t.fd < 0) {
    t.renomme = true;  // nothing was made
    echec(errno);
  }
  while (!contenu.empty()) {
    const ssize_t n = ::write(t.fd, contenu.data(), contenu.size());
    // A write interrupted by a signal is retried; a write of zero bytes counts as EIO, so the loop
    // cannot spin forever.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) echec(n < 0 ? errno : EIO);
    contenu.remove_prefix(static_cast<std::size_t>(n));
  }
  if (synchrone && ::fsync(t.fd) != 0) echec(errno);
  const int fd = t.fd;
  // Cleared before closing, so that a failed close does not get closed a second time by the
  // destructor.
  t.fd = -1;
  if (::close(fd) != 0) echec(errno);
  if (::rename(t.chemin.c_str(), chemin.c_str()) != 0) echec(errno);
  // Once renamed, the temporary name no longer exists and must not be unlinked.
  t.renomme = true;
  if (!synchrone) return;
  // The new entry reaches the disk with its folder.
  const std::size_t barre = chemin.rfind('/');
  // The folder keeps its trailing slash, so "/x" gives "/".
  const std::string dossier = barre == std::string::npos ? "." : chemin.substr(0, barre + 1);
  const int fdDossier = ::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fdDossier >= 0) {
    ::fsync(fdDossier);
    ::close(fdDossier);
  }
}

}  // namespace regen
