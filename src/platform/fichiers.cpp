/*
 * Loads files whole under a byte bound, resolves a missing name to its one case-insensitive match
 * in its folder, and reports the executable's, current and temporary folders through
 * withoutTrailingSlash. Each filesystem call takes an error_code, so a failure shows as "",
 * nothing or the path as given rather than as an exception.
 */
#include "platform/fichiers.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/texte.h"

namespace regen::files {

namespace fs = std::filesystem;

// Reads until end of file or until the text passes maxBytes, at most one buffer past it, and
// retries a read cut by EINTR. Content is kept only when the last read hit end of file within the
// bound: with maxBytes 10, a 20-byte file stops at 20 bytes and gives nothing, and a 10-byte file
// gives its text.
std::optional<std::string> readWhole(const std::string& path, std::size_t maxBytes) {
  std::optional<std::string> content;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    std::string read;
    char buffer[8192];
    ssize_t n = 0;
    while (read.size() <= maxBytes &&
           ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))) {
      if (n > 0) read.append(buffer, static_cast<std::size_t>(n));
    }
    if (n == 0 && read.size() <= maxBytes) content = std::move(read);
    ::close(fd);
  }
  return content;
}

std::string findNoCase(std::string_view path) {
  std::string resultat(path);
  std::error_code ec;
  const fs::path p{std::string(path)};
  const std::string nom = p.filename().string();
  // symlink_status makes a dangling link count as existing. Only the last component is matched;
  // the folder is used as spelled, so "Data/README.TXT" with only "readme.txt" present gives
  // "Data/readme.txt".
  if (!nom.empty() && !fs::exists(fs::symlink_status(p, ec))) {
    const fs::path dossier = p.has_parent_path() ? p.parent_path() : fs::path(".");
    int trouves = 0;
    std::string trouve;
    for (fs::directory_iterator it(dossier, ec), fin; !ec && it != fin; it.increment(ec)) {
      const std::string candidat = it->path().filename().string();
      if (text::equalsNoCase(candidat, nom)) {
        ++trouves;
        trouve = candidat;
      }
    }
    if (trouves == 1) {
      resultat = p.has_parent_path() ? (p.parent_path() / trouve).string() : trouve;
    }
  }
  return resultat;
}

std::string executableFolder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : withoutTrailingSlash(exe.parent_path().string());
}

std::string currentFolder() {
  std::error_code ec;
  const fs::path courant = fs::current_path(ec);
  return ec ? std::string() : withoutTrailingSlash(courant.string());
}

std::string tempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return withoutTrailingSlash(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
}

std::string join(std::string_view folder, std::string_view name) {
  std::string resultat(folder);
  // An empty folder gives the name alone.
  if (!resultat.empty() && resultat.back() != '/') resultat += '/';
  resultat += name;
  return resultat;
}

std::string withoutTrailingSlash(std::string_view path) {
  std::string resultat(path);
  while (resultat.size() > 1 && resultat.back() == '/') resultat.pop_back();
  return resultat;
}

bool isFile(std::string_view path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(fs::path{std::string(path)}, ec);
}

}  // namespace regen::files
