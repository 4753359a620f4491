/*
 * Builds the ODBC connection string and the list of password texts to mask. Each keyword of the
 * description is trimmed and checked. Provider, and UID or PWD when the parameters give them, are
 * dropped. The remaining keywords are written in order, braced where needed, and the parameters'
 * UID and PWD come last. Each password value is recorded as given and as written, so either form
 * can be masked out of driver messages.
 */
#include "db/providers/odbc/chaine_connexion.h"

#include <algorithm>

#include "db/providers/odbc/erreur.h"
#include "platform/texte.h"
#include "support/run_error.h"

namespace regen::db::odbc {

namespace {

// A trimmed keyword holding any of these characters is refused.
constexpr std::string_view kReserves = "[]{}(),;?*=!@";

// A value that starts or ends with one of these is braced, so that its blanks stay part of it.
bool estBlanc(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// "{...}" whose inner "}" are all doubled: the writer of the description
// braced the value already, and it cannot end its field early.
bool estEntreAccolades(std::string_view valeur) {
  // Example: "{a}}b}" has inner "a}}b", whose "}" is doubled, so the value is kept as written;
  // "{a}b}" fails at "}b" and valeurOdbc braces it anew; "{}" has nothing inside and is accepted.
  bool bien = valeur.size() >= 2 && valeur.front() == '{' && valeur.back() == '}';
  const std::string_view dedans = bien ? valeur.substr(1, valeur.size() - 2) : std::string_view();
  for (std::size_t i = 0; bien && i < dedans.size(); ++i) {
    if (dedans[i] == '}') {
      bien = i + 1 < dedans.size() && dedans[i + 1] == '}';
      ++i;
    }
  }
  return bien;
}

[[noreturn]] void refuse(std::string description) {
  raiseError(errnum::kArgumentInvalide, std::move(description), kSource);
}

// Both names are matched in any case, so "pwd" and "PASSWORD" are secrets too.
bool estMotDePasse(std::string_view nom) {
  return text::equalsNoCase(nom, "PWD") || text::equalsNoCase(nom, "Password");
}

// An empty value records nothing; the written form is added only when bracing changed it.
void ajouteSecret(std::vector<std::string>& secrets, const std::string& valeur) {
  if (!valeur.empty()) {
    secrets.push_back(valeur);
    const std::string ecrite = valeurOdbc(valeur);
    if (ecrite != valeur) secrets.push_back(ecrite);
  }
}

}  // namespace

// Example: "a;b" gives "{a;b}", "x}y" gives "{x}}y}", " pw" gives "{ pw}", and "abc" or an empty
// value comes back unchanged.
std::string valeurOdbc(std::string_view valeur) {
  const bool aProteger = valeur.find_first_of(";{}") != std::string_view::npos ||
                         (!valeur.empty() && (estBlanc(valeur.front()) || estBlanc(valeur.back())));
  return aProteger ? "{" + text::replaceAll(valeur, "}", "}}") + "}" : std::string(valeur);
}

ChaineConnexion chaineConnexion(const ParamsConnexion& p) {
  ChaineConnexion resultat;
  const auto ajoute = [&](std::string_view nom, std::string_view valeur) {
    if (!resultat.texte.empty()) resultat.texte += ';';
    resultat.texte.append(nom);
    resultat.texte += '=';
    resultat.texte.append(valeur);
  };
  for (const auto& [nomDonne, valeur] : p.motsCles) {
    // Checks run on the trimmed name, but the error quotes the name as given.
    const std::string nom = text::trim(nomDonne);
    const bool nomInvalide =
        nom.empty() || nom.find_first_of(kReserves) != std::string::npos ||
        std::any_of(nom.begin(), nom.end(), [](char c) { return c >= 0 && c < ' '; });
    if (nomInvalide) refuse("Mot-clé de connexion ODBC invalide : " + nomDonne);
    if (valeur.find('\0') != std::string::npos)
      refuse("Valeur de connexion ODBC invalide pour " + nom);
    // Provider is always dropped. UID and PWD are dropped only when the parameters supply them, so
    // the parameters' values win and each keyword is written once.
    const bool laisse = text::equalsNoCase(nom, "Provider") ||
                        (text::equalsNoCase(nom, "UID") && !p.utilisateur.empty()) ||
                        (text::equalsNoCase(nom, "PWD") && !p.motDePasse.empty());
    if (!laisse) {
      // A value the writer braced already is kept as is, so it is not braced a second time.
      ajoute(nom, estEntreAccolades(valeur) ? valeur : valeurOdbc(valeur));
      if (estMotDePasse(nom)) {
        ajouteSecret(resultat.secrets, valeur);
        // For a braced password, the inner text with "}}" undoubled is also recorded, because that
        // is the text the driver receives: "{p}}w}" adds "p}w".
        if (estEntreAccolades(valeur)) {
          ajouteSecret(resultat.secrets,
                       text::replaceAll(valeur.substr(1, valeur.size() - 2), "}}", "}"));
        }
      }
    }
  }
  // The parameters' user and password are checked only after every keyword has passed.
  if (p.utilisateur.find('\0') != std::string::npos)
    refuse("Valeur de connexion ODBC invalide pour UID");
  if (p.motDePasse.find('\0') != std::string::npos)
    refuse("Valeur de connexion ODBC invalide pour PWD");
  // UID and PWD always come after every description keyword.
  if (!p.utilisateur.empty()) ajoute("UID", valeurOdbc(p.utilisateur));
  if (!p.motDePasse.empty()) {
    ajoute("PWD", valeurOdbc(p.motDePasse));
    ajouteSecret(resultat.secrets, p.motDePasse);
  }
  return resultat;
}

}  // namespace regen::db::odbc
