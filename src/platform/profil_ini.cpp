#include "platform/profil_ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/fichiers.h"
#include "platform/texte.h"

namespace regen::profile {
namespace {

namespace fs = std::filesystem;

// One line of the file as byte offsets: its text is [debut, finTexte), its
// line end (LF or CR LF, none on a last line without one) runs up to fin.
struct Ligne {
  std::size_t debut = 0;
  std::size_t finTexte = 0;
  std::size_t fin = 0;
};

std::vector<Ligne> coupeLignes(const std::string& contenu) {
  std::vector<Ligne> lignes;
  std::size_t debut = 0;
  while (debut < contenu.size()) {
    const std::size_t lf = contenu.find('\n', debut);
    Ligne l;
    l.debut = debut;
    l.fin = lf == std::string::npos ? contenu.size() : lf + 1;
    l.finTexte = lf == std::string::npos ? contenu.size() : lf;
    if (l.finTexte > l.debut && contenu[l.finTexte - 1] == '\r') --l.finTexte;
    lignes.push_back(l);
    debut = l.fin;
  }
  return lignes;
}

std::string_view sansBlancs(std::string_view s) {
  const auto b = s.find_first_not_of(" \t");
  std::string_view r;
  if (b != std::string_view::npos) {
    const auto e = s.find_last_not_of(" \t");
    r = s.substr(b, e - b + 1);
  }
  return r;
}

// The section named by a "[name]" line (Windows-1252 bytes), nothing for any other line.
std::optional<std::string_view> nomSection(std::string_view texte) {
  const std::string_view t = sansBlancs(texte);
  std::optional<std::string_view> nom;
  if (!t.empty() && t.front() == '[') {
    const std::string_view reste = t.substr(1);
    nom = sansBlancs(reste.substr(0, reste.find(']')));
  }
  return nom;
}

// Where a key lies in the file, and where its section lies.
struct Position {
  bool sectionTrouvee = false;
  // Index of the line just after the last non-blank line of the section (the
  // section's own line when it holds nothing).
  std::size_t apresSection = 0;
  std::optional<std::size_t> ligneCle;
  std::size_t debutValeur = 0;  // byte offset just after the key's "="
  std::string valeurBrute;      // the bytes after "=" on the key's line
};

Position cherche(const std::string& contenu, const std::vector<Ligne>& lignes,
                 std::string_view section, std::string_view cle) {
  Position pos;
  bool dedans = false;
  bool fini = false;
  for (std::size_t i = 0; i < lignes.size() && !fini; ++i) {
    const std::string_view texte =
        std::string_view(contenu).substr(lignes[i].debut, lignes[i].finTexte - lignes[i].debut);
    const auto nom = nomSection(texte);
    if (nom) {
      // Only the first section of that name counts.
      fini = dedans;
      if (!pos.sectionTrouvee && text::equalsNoCase(text::fromCp1252(*nom), section)) {
        pos.sectionTrouvee = true;
        pos.apresSection = i + 1;
        dedans = true;
      }
    } else if (dedans) {
      if (!sansBlancs(texte).empty()) pos.apresSection = i + 1;
      const auto egal = texte.find('=');
      if (egal != std::string_view::npos && !pos.ligneCle &&
          text::equalsNoCase(text::fromCp1252(sansBlancs(texte.substr(0, egal))), cle)) {
        pos.ligneCle = i;
        pos.debutValeur = lignes[i].debut + egal + 1;
        pos.valeurBrute = std::string(texte.substr(egal + 1));
      }
    }
  }
  return pos;
}

// A settings file holds a few hundred lines.
constexpr std::size_t kTailleIniMax = std::size_t{16} << 20;

std::optional<std::string> litTout(const std::string& chemin) {
  return files::readWhole(chemin, kTailleIniMax);
}

bool ecritTout(int fd, const std::string& contenu) {
  std::size_t fait = 0;
  bool ok = true;
  while (ok && fait < contenu.size()) {
    const ssize_t n = ::write(fd, contenu.data() + fait, contenu.size() - fait);
    if (n > 0) {
      fait += static_cast<std::size_t>(n);
    } else {
      ok = n < 0 && errno == EINTR;
    }
  }
  return ok;
}

// Replaces the file by a copy written beside it, so that no reader ever sees
// half a file; a folder where no copy can be made gets the file rewritten in place.
bool remplace(const std::string& chemin, const std::string& contenu) {
  std::error_code ec;
  std::string cible = chemin;
  if (fs::exists(chemin, ec)) cible = fs::canonical(chemin, ec).string();
  if (ec) cible = chemin;
  struct stat avant {};
  const bool existait = ::stat(cible.c_str(), &avant) == 0;

  const fs::path p(cible);
  std::string modele = (p.has_parent_path() ? p.parent_path().string() + "/" : std::string()) +
                       "." + p.filename().string() + ".XXXXXX";
  bool ok = false;
  const int tmp = ::mkstemp(modele.data());
  if (tmp >= 0) {
    const mode_t umaskCourant = ::umask(0);
    ::umask(umaskCourant);
    const mode_t mode = existait ? (avant.st_mode & 07777) : (0666 & ~umaskCourant);
    ok = ::fchmod(tmp, mode) == 0 && ecritTout(tmp, contenu) && ::fsync(tmp) == 0;
    ok = ::close(tmp) == 0 && ok;
    ok = ok && ::rename(modele.c_str(), cible.c_str()) == 0;
    if (!ok) ::unlink(modele.c_str());
  } else {
    const int fd = ::open(cible.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ok = ecritTout(fd, contenu);
      ok = ::close(fd) == 0 && ok;
    }
  }
  return ok;
}

bool contientFinDeLigne(std::string_view s) { return s.find_first_of("\r\n") != s.npos; }

}  // namespace

std::optional<std::string> read(std::string_view file, std::string_view section,
                                std::string_view key) {
  std::optional<std::string> valeur;
  if (!file.empty() && !key.empty()) {
    const auto contenu = litTout(files::findNoCase(file));
    if (contenu) {
      const Position pos = cherche(*contenu, coupeLignes(*contenu), section, key);
      if (pos.ligneCle) {
        std::string_view v = sansBlancs(pos.valeurBrute);
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        valeur = text::fromCp1252(v);
      }
    }
  }
  return valeur;
}

bool write(std::string_view file, std::string_view section, std::string_view key,
           std::string_view value) {
  // A line break, or a name that would read as another line's syntax, would
  // let the text written change other entries of the file.
  const std::string_view cle = sansBlancs(key);
  const bool valide = !file.empty() && !cle.empty() && cle.front() != '[' &&
                      cle.find('=') == cle.npos && !contientFinDeLigne(key) &&
                      !contientFinDeLigne(section) && section.find(']') == section.npos &&
                      !contientFinDeLigne(value);
  bool ok = false;
  if (valide) {
    const std::string chemin = files::findNoCase(file);
    std::error_code ec;
    const bool existe = fs::exists(chemin, ec);
    const auto lu = existe ? litTout(chemin) : std::optional<std::string>(std::string());
    if (lu) {
      const std::string& contenu = *lu;
      const std::vector<Ligne> lignes = coupeLignes(contenu);
      const Position pos = cherche(contenu, lignes, section, key);
      const std::string entree = text::toCp1252(cle) + "=" + text::toCp1252(value);
      std::string nouveau;
      if (pos.ligneCle) {
        // The key keeps its own spelling; only the value changes.
        nouveau = contenu.substr(0, pos.debutValeur) + text::toCp1252(value) +
                  contenu.substr(lignes[*pos.ligneCle].finTexte);
      } else if (pos.sectionTrouvee) {
        const Ligne& derniere = lignes[pos.apresSection - 1];
        const std::string fin = derniere.fin == derniere.finTexte ? "\r\n" : "";
        nouveau =
            contenu.substr(0, derniere.fin) + fin + entree + "\r\n" + contenu.substr(derniere.fin);
      } else {
        const bool finDeLigne = contenu.empty() || contenu.back() == '\n';
        nouveau = contenu + (finDeLigne ? "" : "\r\n") + "[" + text::toCp1252(section) + "]\r\n" +
                  entree + "\r\n";
      }
      ok = remplace(chemin, nouveau);
    }
  }
  return ok;
}

}  // namespace regen::profile
