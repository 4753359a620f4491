#include "mvt/reprise.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <utility>

#include "mvt/fichier_atomique.h"
#include "mvt/fichier_mvt.h"
#include "platform/fichiers.h"
#include "platform/texte.h"
#include "support/run_error.h"

namespace regen {

namespace {

using json = nlohmann::ordered_json;

constexpr std::string_view kFormat = "Regenerator.reprise";
// Longer escaped names are cut and told apart by a hash: a file name holds
// at most 255 bytes.
constexpr std::size_t kNomMax = 160;
// A checkpoint holds a few names and numbers.
constexpr std::size_t kTailleRepriseMax = std::size_t{1} << 20;
constexpr int kProfondeurRepriseMax = 8;

std::string hexa(std::uint64_t v, int chiffres) {
  std::string s(static_cast<std::size_t>(chiffres), '0');
  for (int i = chiffres - 1; i >= 0; --i, v >>= 4) {
    s[static_cast<std::size_t>(i)] = "0123456789ABCDEF"[v & 0xF];
  }
  return s;
}

// FNV-1a: the same name gives the same file on every build.
std::uint64_t empreinte(std::string_view s) {
  std::uint64_t h = 14695981039346656037ull;
  for (const unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

// Every refusal says what to do: a whole run loses nothing but time.
[[noreturn]] void leve(const std::string& chemin, const std::string& cause) {
  raiseError(errnum::kMessage,
             "Fichier de reprise " + chemin + " : " + cause +
                 ". Il n'est pas suivi : supprimez-le et relancez sans reprise pour un passage "
                 "entier (rien n'est perdu, seulement du temps)",
             "Reprise");
}

[[noreturn]] void endommage(const std::string& chemin, const std::string& cause) {
  leve(chemin, "endommagé (" + cause + ")");
}

// The digest of the content, written with it: a checkpoint edited by hand
// or spoilt on the disk no longer matches, and could make a resume pass
// over rows that no run handled. It guards against accidents, not against a
// forger.
std::string empreinteContenu(const json& contenu) {
  return hexa(empreinte(contenu.dump(-1, ' ', false, json::error_handler_t::replace)), 16);
}

json versJson(const PointReprise& p) {
  const ParametresReprise& a = p.parametres;
  json j = {{"format", kFormat},
            {"version", kVersionReprise},
            {"parametres",
             {{"volume", a.volume},
              {"tbls", a.tables},
              {"sel", a.sel},
              {"modul", a.modul},
              {"idserveurmax", a.idServeurMax},
              {"sansmoi", a.sansMoi},
              {"utl", a.utl}}},
            {"tables_faites", p.tablesFaites},
            {"table_en_cours", nullptr},
            {"position", nullptr}};
  if (!p.tableEnCours.empty()) j["table_en_cours"] = p.tableEnCours;
  if (p.position) {
    j["position"] = {{"identifiant", p.position->identifiant},
                     {"rang", p.position->rang},
                     {"lignes", p.position->lignes}};
  }
  return j;
}

// The member `nom` of `j`, of the JSON type `type`; the file is damaged
// otherwise.
const json& membre(const json& j, const char* nom, json::value_t type, const std::string& chemin) {
  const auto it = j.find(nom);
  const bool nombre = type == json::value_t::number_float;
  if (it == j.end() || (nombre ? !it->is_number() : it->type() != type)) {
    endommage(chemin, std::string("\"") + nom + "\" absent ou d'un autre type");
  }
  return *it;
}

std::vector<std::string> textes(const json& j, const char* nom, const std::string& chemin) {
  std::vector<std::string> liste;
  for (const json& t : membre(j, nom, json::value_t::array, chemin)) {
    if (!t.is_string())
      endommage(chemin, std::string("\"") + nom + "\" : un nom n'est pas un texte");
    liste.push_back(t.get<std::string>());
  }
  return liste;
}

std::int64_t entierPositif(const json& j, const char* nom, const std::string& chemin) {
  const json& v = membre(j, nom, json::value_t::number_float, chemin);
  if (!v.is_number_integer() || v.get<std::int64_t>() < 1) {
    endommage(chemin, std::string("\"") + nom + "\" n'est pas un entier positif");
  }
  return v.get<std::int64_t>();
}

PointReprise depuisJson(const json& j, const std::string& chemin) {
  using T = json::value_t;
  const auto format = j.is_object() ? j.find("format") : j.end();
  if (!j.is_object() || format == j.end() || *format != kFormat) {
    endommage(chemin, "ce n'est pas un fichier de reprise");
  }
  const json& version = membre(j, "version", T::number_float, chemin);
  if (!version.is_number_integer() || version.get<std::int64_t>() != kVersionReprise) {
    leve(chemin, "version " + version.dump() +
                     " inconnue (version lue : " + std::to_string(kVersionReprise) + ")");
  }
  const auto ecrite = j.find("empreinte");
  if (ecrite == j.end() || !ecrite->is_string()) endommage(chemin, "\"empreinte\" absente");
  json contenu = j;
  contenu.erase("empreinte");
  if (empreinteContenu(contenu) != ecrite->get<std::string>()) {
    endommage(chemin,
              "son contenu ne correspond pas à son empreinte (modifié depuis son écriture)");
  }
  PointReprise p;
  const json& a = membre(j, "parametres", T::object, chemin);
  p.parametres.volume = membre(a, "volume", T::string, chemin).get<std::string>();
  p.parametres.tables = textes(a, "tbls", chemin);
  p.parametres.sel = membre(a, "sel", T::string, chemin).get<std::string>();
  const json& modul = membre(a, "modul", T::number_float, chemin);
  if (!modul.is_number_integer() || modul.get<std::int64_t>() < 0 ||
      modul.get<std::int64_t>() > std::numeric_limits<std::int16_t>::max()) {
    endommage(chemin, "\"modul\" n'est pas un module");
  }
  p.parametres.modul = static_cast<std::int16_t>(modul.get<std::int64_t>());
  p.parametres.idServeurMax = membre(a, "idserveurmax", T::number_float, chemin).get<double>();
  if (!std::isfinite(p.parametres.idServeurMax) || p.parametres.idServeurMax < 0) {
    endommage(chemin, "\"idserveurmax\" n'est pas une borne");
  }
  p.parametres.sansMoi = membre(a, "sansmoi", T::boolean, chemin).get<bool>();
  p.parametres.utl = a.value("utl", "");
  p.tablesFaites = textes(j, "tables_faites", chemin);
  const auto enCours = j.find("table_en_cours");
  if (enCours != j.end() && !enCours->is_null()) {
    p.tableEnCours = membre(j, "table_en_cours", T::string, chemin).get<std::string>();
  }
  const auto position = j.find("position");
  if (position != j.end() && !position->is_null()) {
    if (p.tableEnCours.empty()) endommage(chemin, "\"position\" sans \"table_en_cours\"");
    const json& pos = membre(j, "position", T::object, chemin);
    p.position =
        PositionLigne{membre(pos, "identifiant", T::number_float, chemin).get<double>(),
                      entierPositif(pos, "rang", chemin), entierPositif(pos, "lignes", chemin)};
    if (!std::isfinite(p.position->identifiant)) {
      endommage(chemin, "\"identifiant\" n'est pas un nombre");
    }
    if (p.position->rang > p.position->lignes) {
      endommage(chemin, "\"rang\" dépasse \"lignes\"");
    }
  }
  // The tables are done in the order of tbls, and the one in hand is the
  // next one.
  const std::vector<std::string>& tbls = p.parametres.tables;
  if (p.tablesFaites.size() > tbls.size() ||
      !std::equal(p.tablesFaites.begin(), p.tablesFaites.end(), tbls.begin())) {
    endommage(chemin, "\"tables_faites\" ne sont pas les premières tables de \"tbls\"");
  }
  if (!p.tableEnCours.empty() &&
      (p.tablesFaites.size() == tbls.size() || tbls[p.tablesFaites.size()] != p.tableEnCours)) {
    endommage(chemin, "\"table_en_cours\" n'est pas la table qui suit \"tables_faites\"");
  }
  return p;
}

// A text nested too deep for a checkpoint is refused before it is parsed:
// the parser's stack would not hold any depth (the size is bounded when read).
void verifieForme(const std::string& contenu, const std::string& chemin) {
  int profondeur = 0;
  bool texte = false;
  bool echappe = false;
  for (const char c : contenu) {
    if (texte) {
      texte = echappe || c != '"';
      echappe = !echappe && c == '\\';
    } else if (c == '"') {
      texte = true;
    } else if (c == '[' || c == '{') {
      if (++profondeur > kProfondeurRepriseMax) endommage(chemin, "imbrication trop profonde");
    } else if (c == ']' || c == '}') {
      --profondeur;
    }
  }
}

// The JSON of the file; a member repeated in an object is refused, since
// which of the two the parser keeps is no proof of what was written.
json analyse(const std::string& contenu, const std::string& chemin) {
  verifieForme(contenu, chemin);
  std::vector<std::set<std::string>> membres;
  std::string doublon;
  const json::parser_callback_t suivi = [&](int, json::parse_event_t evenement, json& valeur) {
    if (evenement == json::parse_event_t::object_start) {
      membres.emplace_back();
    } else if (evenement == json::parse_event_t::object_end && !membres.empty()) {
      membres.pop_back();
    } else if (evenement == json::parse_event_t::key && !membres.empty() &&
               !membres.back().insert(valeur.get<std::string>()).second && doublon.empty()) {
      doublon = valeur.get<std::string>();
    }
    return true;
  };
  json j = json::parse(contenu, suivi, false);
  if (j.is_discarded()) endommage(chemin, "ce n'est pas du JSON complet");
  if (!doublon.empty()) endommage(chemin, "\"" + doublon + "\" y est deux fois");
  return j;
}

}  // namespace

PositionLigne SuiviPosition::suivante(double identifiant) {
  const bool meme = derniere_.lignes > 0 && derniere_.identifiant == identifiant;
  derniere_.rang = meme ? derniere_.rang + 1 : 1;
  derniere_.identifiant = identifiant;
  ++derniere_.lignes;
  return derniere_;
}

std::string cheminReprise(std::string_view dossier, std::string_view volume) {
  std::string nom;
  for (const unsigned char c : text::upper(volume)) {
    const bool simple = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-';
    nom += simple ? std::string(1, static_cast<char>(c)) : "%" + hexa(c, 2);
  }
  if (nom.size() > kNomMax) nom = nom.substr(0, kNomMax) + "~" + hexa(empreinte(volume), 16);
  return files::join(dossier, "Regenerator." + nom + ".reprise");
}

std::optional<PointReprise> litReprise(const std::string& chemin) {
  std::optional<PointReprise> point;
  std::error_code ec;
  if (!std::filesystem::exists(chemin, ec)) {
    if (ec) leve(chemin, "illisible : " + ec.message());
    return point;
  }
  if (!std::filesystem::is_regular_file(chemin, ec)) leve(chemin, "ce n'est pas un fichier");
  const std::optional<std::string> contenu = files::readWhole(chemin, kTailleRepriseMax);
  if (!contenu) {
    const int erreur = errno;
    const std::uintmax_t taille = std::filesystem::file_size(chemin, ec);
    if (!ec && taille > kTailleRepriseMax) {
      endommage(chemin, "plus de " + std::to_string(kTailleRepriseMax) + " octets");
    }
    leve(chemin, std::string("illisible : ") + std::strerror(erreur));
  }
  const json j = analyse(*contenu, chemin);
  point = depuisJson(j, chemin);
  return point;
}

// Synced as the movement file is: two syncs per chunk would cost a run by
// chunks more than its commits, and a checkpoint older than the base only
// makes a resume write a few records twice.
void ecritReprise(const std::string& chemin, const PointReprise& point) {
  json j = versJson(point);
  j["empreinte"] = empreinteContenu(j);
  ecritFichierAtomique(chemin, j.dump(2, ' ', false, json::error_handler_t::replace) + "\n",
                       "Fichier de reprise", fichierMvtSynchrone());
}

std::string parametreDifferent(const ParametresReprise& a, const ParametresReprise& b) {
  std::string nom;
  if (!text::equalsNoCase(a.volume, b.volume)) {
    nom = "volume";
  } else if (a.tables != b.tables) {
    nom = "tbls";
  } else if (!text::equalsNoCase(a.sel, b.sel)) {
    nom = "sel";
  } else if (a.modul != b.modul) {
    nom = "modul";
  } else if (a.idServeurMax != b.idServeurMax) {
    nom = "idserveurmax";
  } else if (a.sansMoi != b.sansMoi) {
    nom = "sansmoi";
  }
  return nom;
}

Reprise::Reprise(std::string chemin, ParametresReprise parametres,
                 std::optional<PointReprise> depart)
    : chemin_(std::move(chemin)), depart_(std::move(depart)) {
  point_.parametres = std::move(parametres);
  // Until this run gets further, the point it resumes stands: stopped
  // before, it is resumed from there again.
  if (depart_) {
    point_.tablesFaites = depart_->tablesFaites;
    point_.tableEnCours = depart_->tableEnCours;
    point_.position = depart_->position;
  }
}

bool Reprise::tableFaite(std::string_view table) const {
  bool faite = false;
  if (depart_) {
    for (const std::string& t : depart_->tablesFaites) faite = faite || t == table;
  }
  return faite;
}

std::optional<PositionLigne> Reprise::commenceTable(std::string_view table) {
  point_.tableEnCours = table;
  point_.position.reset();
  lignesEcrites_ = 0;
  saut_.reset();
  if (depart_ && depart_->tableEnCours == table && depart_->position) {
    saut_ = depart_->position;
    // Committed by the resumed run: a stop while its rows are passed over
    // keeps them.
    point_.position = saut_;
    lignesEcrites_ = saut_->lignes;
  }
  return saut_;
}

bool Reprise::dejaTraitee(const PositionLigne& p) {
  if (!saut_) return false;
  if (p.lignes < saut_->lignes) return true;
  // The position is the row of that rank in reading order; it must be the
  // very row the checkpoint names, or rows would be passed over unhandled.
  if (p.identifiant != saut_->identifiant || p.rang != saut_->rang) {
    leve(chemin_, "la ligne " + std::to_string(p.lignes) + " de la table " + point_.tableEnCours +
                      " n'est pas celle de sa position (identifiant " +
                      text::formatNumber(saut_->identifiant) + ", " + std::to_string(saut_->rang) +
                      "e ligne de cet identifiant) : la table a " +
                      "changé depuis, ou le fichier a été modifié");
  }
  saut_.reset();
  return true;
}

void Reprise::valide(const PositionLigne& p) {
  point_.position = p;
  if (p.lignes - lignesEcrites_ >= kLignesEntreReprises) {
    ecritReprise(chemin_, point_);
    lignesEcrites_ = p.lignes;
  }
}

void Reprise::termineTable() {
  if (saut_) {
    leve(chemin_, "la table " + point_.tableEnCours + " a moins de " +
                      std::to_string(saut_->lignes) +
                      " lignes, celles que sa position dit traitées : la table a changé depuis, "
                      "ou le fichier a été modifié");
  }
  if (!point_.tableEnCours.empty()) point_.tablesFaites.push_back(point_.tableEnCours);
  point_.tableEnCours.clear();
  point_.position.reset();
  ecritReprise(chemin_, point_);
}

void Reprise::ecrit() {
  ecritReprise(chemin_, point_);
  if (point_.position) lignesEcrites_ = point_.position->lignes;
}

void Reprise::supprime() {
  std::error_code ec;
  std::filesystem::remove(chemin_, ec);
  if (ec) leve(chemin_, "suppression impossible : " + ec.message());
}

}  // namespace regen
