// A checker of JSON documents against a JSON Schema, for the parts of the
// language that the program's schemas use: type, enum, required,
// properties, additionalProperties, items, minimum and pattern. Written apart
// from the program's writers so that it does not share their mistakes.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace regen::testing {

// What `document` breaks of `schema`, each as "<JSON pointer>: <rule>";
// empty when it conforms.
std::vector<std::string> ecartsSchema(const nlohmann::json& schema, const nlohmann::json& document);

// The bytes of the file at `chemin`, empty when it cannot be read.
std::string contenuFichier(const std::string& chemin);

// The JSON file at `chemin`; the test fails when it is not JSON.
nlohmann::json litJson(const std::string& chemin);

// `texte` as a document of `schema`: the test fails (ADD_FAILURE) when it is
// not JSON or breaks the schema. Null when it is not JSON.
nlohmann::json documentConforme(const nlohmann::json& schema, const std::string& texte);

#ifdef REGEN_SOURCE_DIR
// The program's report schema, as the README documents it.
inline const nlohmann::json& schemaRapport() {
  static const nlohmann::json schema =
      litJson(std::string(REGEN_SOURCE_DIR) + "/doc/rapport.schema.json");
  return schema;
}

// Every report the suite writes is read through these.
inline nlohmann::json rapportDeTexte(const std::string& texte) {
  return documentConforme(schemaRapport(), texte);
}
inline nlohmann::json litRapport(const std::string& chemin) {
  return documentConforme(schemaRapport(), contenuFichier(chemin));
}
#endif

}  // namespace regen::testing
