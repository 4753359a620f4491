// A checkpoint edited by a test as a careful forger would: its content
// changed, then its digest computed again, so that what the reader checks
// beyond the digest can be tried. Written apart from the program's writer.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace regen::testing {

// The text of checkpoint `texte` after `edite` changed its JSON, signed anew.
template <typename Edition>
std::string repriseResignee(const std::string& texte, Edition edite) {
  using json = nlohmann::ordered_json;
  json j = json::parse(texte);
  j.erase("empreinte");
  edite(j);
  std::uint64_t h = 14695981039346656037ull;
  for (const unsigned char c : j.dump()) h = (h ^ c) * 1099511628211ull;
  std::string hexa(16, '0');
  for (int i = 15; i >= 0; --i, h >>= 4)
    hexa[static_cast<std::size_t>(i)] = "0123456789ABCDEF"[h & 0xF];
  j["empreinte"] = hexa;
  return j.dump(2) + "\n";
}

}  // namespace regen::testing
