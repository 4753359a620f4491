/*
 * Checks a parsed JSON value against a schema by walking both together. verifie applies the
 * keywords that judge the current node (type, enum, minimum, pattern), then descends into object
 * members and array elements, appending one text per breach to a list shared by the whole walk and
 * extending the path as it goes. ecartsSchema starts that walk at the root with an empty path.
 * litJson and documentConforme parse text without exceptions, turn each problem into a non-fatal
 * gtest failure and still hand back a value, so a test can go on checking.
 */
#include "support/schema_json.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>

namespace regen::testing {

namespace {

using json = nlohmann::json;

bool aLeType(const json& v, const std::string& type) {
  bool oui = false;
  if (type == "object") oui = v.is_object();
  if (type == "array") oui = v.is_array();
  if (type == "string") oui = v.is_string();
  if (type == "boolean") oui = v.is_boolean();
  if (type == "null") oui = v.is_null();
  if (type == "number") oui = v.is_number();
  if (type == "integer") oui = v.is_number_integer();
  return oui;
}

void verifie(const json& schema, const json& v, const std::string& ou,
             std::vector<std::string>& ecarts) {
  // A type mismatch returns at once, so the other keywords are never tried on a value of the wrong
  // kind and one bad node gives one line. With a list of types, the value passes when any one of
  // them matches.
  if (const auto t = schema.find("type"); t != schema.end()) {
    bool conforme = false;
    if (t->is_string()) conforme = aLeType(v, t->get<std::string>());
    if (t->is_array()) {
      for (const json& un : *t) conforme = conforme || aLeType(v, un.get<std::string>());
    }
    if (!conforme) {
      ecarts.push_back(ou + ": type " + t->dump() + " attendu, " + v.dump() + " lu");
      return;
    }
  }
  // Membership uses JSON equality, so the string "1" does not match the number 1 in the list.
  if (const auto e = schema.find("enum"); e != schema.end()) {
    bool trouve = false;
    for (const json& permis : *e) trouve = trouve || permis == v;
    if (!trouve) ecarts.push_back(ou + ": " + v.dump() + " hors de " + e->dump());
  }
  // Only numbers are compared, both as doubles; the bound is inclusive, so a value equal to the
  // minimum passes.
  if (const auto m = schema.find("minimum"); m != schema.end() && v.is_number()) {
    if (v.get<double>() < m->get<double>()) ecarts.push_back(ou + ": sous le minimum");
  }
  // regex_search matches anywhere in the string, so a pattern without its own anchors accepts any
  // text that contains a match. The regex is compiled again at every visit.
  if (const auto p = schema.find("pattern"); p != schema.end() && v.is_string()) {
    if (!std::regex_search(v.get<std::string>(), std::regex(p->get<std::string>()))) {
      ecarts.push_back(ou + ": " + v.dump() + " ne suit pas " + p->dump());
    }
  }
  // A missing required member gives its own line; members that are present are still checked
  // below.
  if (v.is_object()) {
    if (const auto r = schema.find("required"); r != schema.end()) {
      for (const json& nom : *r) {
        if (!v.contains(nom.get<std::string>())) {
          ecarts.push_back(ou + ": membre " + nom.dump() + " absent");
        }
      }
    }
    const auto proprietes = schema.find("properties");
    const auto autres = schema.find("additionalProperties");
    // Each member present is checked against its entry in properties. Otherwise
    // additionalProperties set to false flags it, an object there is used as its schema, and an
    // absent or true value lets it pass unchecked. The path grows by "/" and the name, as in
    // "/colonnes/0".
    for (const auto& [nom, valeur] : v.items()) {
      const std::string ici = ou + "/" + nom;
      if (proprietes != schema.end() && proprietes->contains(nom)) {
        verifie((*proprietes)[nom], valeur, ici, ecarts);
      } else if (autres != schema.end() && autres->is_boolean() && !autres->get<bool>()) {
        ecarts.push_back(ici + ": membre inattendu");
      } else if (autres != schema.end() && autres->is_object()) {
        verifie(*autres, valeur, ici, ecarts);
      }
    }
  }
  // A single items schema applies to every element, whose index is appended to the path.
  if (const auto items = schema.find("items"); items != schema.end() && v.is_array()) {
    for (std::size_t i = 0; i < v.size(); ++i) {
      verifie(*items, v[i], ou + "/" + std::to_string(i), ecarts);
    }
  }
}

}  // namespace

std::vector<std::string> ecartsSchema(const json& schema, const json& document) {
  std::vector<std::string> ecarts;
  verifie(schema, document, "", ecarts);
  return ecarts;
}

// Binary mode keeps the bytes as they are; a stream that failed to open yields an empty range,
// hence the empty string.
std::string contenuFichier(const std::string& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

json litJson(const std::string& chemin) {
  // Parsing with exceptions off gives a discarded value on bad input; it is replaced by null after
  // the failure is recorded, so callers get an ordinary value.
  json document = json::parse(contenuFichier(chemin), nullptr, false);
  if (document.is_discarded()) {
    ADD_FAILURE() << chemin << " : pas du JSON";
    document = nullptr;
  }
  return document;
}

json documentConforme(const json& schema, const std::string& texte) {
  json document = json::parse(texte, nullptr, false);
  if (document.is_discarded()) {
    ADD_FAILURE() << "pas du JSON : " << texte;
    return nullptr;
  }
  // Every breach is reported, not just the first, and the document is returned even when it breaks
  // the schema.
  for (const std::string& ecart : ecartsSchema(schema, document)) {
    ADD_FAILURE() << "hors du schéma : " << ecart;
  }
  return document;
}

}  // namespace regen::testing
