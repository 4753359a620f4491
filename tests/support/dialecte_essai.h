// A dialect of the SQL layer whose tables are described by the test rather
// than read from a base: their owners, the types of their fields and their
// identifiers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/ssql.h"

namespace regen::testing {

struct TablesEssai {
  std::map<std::string, std::string> proprietaires;
  // (table, field) to its ADO type; a field left out has none (-1).
  std::map<std::pair<std::string, std::string>, std::int32_t> types;
  std::map<std::string, std::vector<std::string>> identifiants;
  // The identifier of a table left out of `identifiants`.
  std::vector<std::string> identifiantSinon;
};

class DialecteEssai : public db::SsqlDialecte {
 public:
  explicit DialecteEssai(std::int32_t code, TablesEssai decrites = {})
      : tables(std::move(decrites)) {
    typ = code;
    appliqueDialecte();
  }
  TablesEssai tables;

 protected:
  std::string proprietaireTable(std::string_view table) const override {
    const auto it = tables.proprietaires.find(std::string(table));
    return it == tables.proprietaires.end() ? "" : it->second;
  }
  std::int32_t typeChampTable(std::string_view table, std::string_view champ) const override {
    const auto it = tables.types.find({std::string(table), std::string(champ)});
    return it == tables.types.end() ? -1 : it->second;
  }
  std::vector<std::string> identifiantTable(std::string_view table) const override {
    const auto it = tables.identifiants.find(std::string(table));
    return it == tables.identifiants.end() ? tables.identifiantSinon : it->second;
  }
  std::vector<std::pair<std::string, std::string>> tablesAvecProprietaire() const override {
    return {tables.proprietaires.begin(), tables.proprietaires.end()};
  }
};

}  // namespace regen::testing
