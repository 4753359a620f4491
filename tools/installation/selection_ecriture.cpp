/*
 * Builds the text of ".Sel" selection files and writes it to disk. texteSel writes a header line
 * (label, info, options, version), then one line per condition, then a "1" line that ends the
 * conditions, then one line per question. Each line is comma-joined fields ending in CR LF, and
 * the whole text is converted once to Windows-1252. The file's version decides which condition
 * fields are written and whether values and question labels go through echappeSel, which happens
 * from version 4. A double quote left in a quoted field raises through raiseError.
 */
#include "installation/selection_ecriture.h"

#include <fstream>

#include "platform/texte.h"
#include "support/run_error.h"

namespace regen::installation {

namespace {

// A string field of the sequential "write" form.
std::string chaine(std::string_view texte, std::int32_t version) {
  // Escaping turns every double quote into a single quote, so from version 4 the check below
  // cannot fire. brut passes version 0, so its text is always kept as it is.
  const std::string t = version >= 4 ? echappeSel(texte) : std::string(texte);
  if (t.find('"') != std::string::npos) {
    raiseError(errnum::kMessage, "a selection file of version " + std::to_string(version) +
                                     " cannot hold " + std::string(texte));
  }
  return "\"" + t + "\"";
}

// Only values and question labels are escaped: the editor writes the other
// strings as they are.
std::string brut(std::string_view texte) { return chaine(texte, 0); }

std::string joint(const std::vector<std::string>& champs) {
  std::string ligne;
  // No comma goes before the first field, and an empty list gives a bare "\r\n".
  for (const std::string& c : champs) ligne += (ligne.empty() ? "" : ",") + c;
  return ligne + "\r\n";
}

std::string ligneCondition(const LigneConditionSel& c, std::int32_t version) {
  // Example, the PARIS row at version 3: "","","CTC","Ville","0",0,"Paris","". The alias appears
  // only from version 1. The sixth field is the quoted question in versions 0 and 1, and the
  // unquoted flags from version 2.
  std::vector<std::string> champs = {brut(c.liaison), brut(c.connecteur)};
  if (version >= 1) champs.push_back(brut(c.alias));
  champs.push_back(brut(c.champ));
  champs.push_back(brut(c.operateur));
  champs.push_back(version <= 1 ? brut(c.question) : std::to_string(c.flags));
  champs.push_back(chaine(c.valeur1, version));
  champs.push_back(chaine(c.valeur2, version));
  return joint(champs);
}

std::string ligneQuestion(const LigneQuestionSel& q, std::int32_t version) {
  return joint({std::to_string(q.noCond), std::to_string(q.no), std::to_string(q.flags),
                brut(q.alias), brut(q.champ), brut(q.prompt), brut(q.texteQst),
                chaine(q.libelle, version), std::to_string(q.noValeur)});
}

}  // namespace

LigneConditionSel parentheseSel(std::string_view liaison) {
  LigneConditionSel c;
  c.liaison = std::string(liaison);
  c.operateur = "-1";
  return c;
}

// Example: a\b"c'd becomes a\\b'c\'d. A double quote becomes a plain single quote, with no
// backslash.
std::string echappeSel(std::string_view valeur) {
  std::string out;
  for (const char c : valeur) {
    if (c == '\\' || c == '\'') {
      out += '\\';
      out += c;
    } else {
      out += c == '"' ? '\'' : c;
    }
  }
  return out;
}

std::string texteSel(const FichierSel& f) {
  std::string texte =
      joint({brut(f.libelle), brut(f.info), brut(f.options), brut(std::to_string(f.version))});
  for (const LigneConditionSel& c : f.conditions) texte += ligneCondition(c, f.version);
  // Written whenever there are questions, and otherwise only when finConditions asks for it.
  if (f.finConditions || !f.questions.empty()) texte += "\"1\"\r\n";
  for (const LigneQuestionSel& q : f.questions) texte += ligneQuestion(q, f.version);
  return text::toCp1252(texte);
}

void ecritSel(const std::string& chemin, const FichierSel& fichier) {
  const std::string texte = texteSel(fichier);
  // Binary mode keeps CR LF unchanged. The text was built before opening, so a field that raises
  // never truncates an existing file.
  std::ofstream f(chemin, std::ios::binary | std::ios::trunc);
  f << texte;
  // A stream that failed to open or to write is left failed, so this one check covers both.
  if (!f.flush()) raiseError(errnum::kMessage, "cannot write " + chemin);
}

}  // namespace regen::installation
