// The report of a run (`rapport=FILE`): a JSON document of what the run did,
// for the programs that follow it. Written by the driver at the end of every
// run that got past the parameter check; README.md gives its schema.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mvt/generation.h"

namespace regen {

inline constexpr int kVersionRapport = 1;

struct ErreurRapport {
  std::int32_t numero = 0;
  std::string source;
  std::string description;
};

struct RapportRun {
  std::string version;  // the program's version label
  std::string debut;    // ISO 8601 local times with their offset
  std::string fin;
  double secondes = 0;
  std::string volume;
  std::string utilisateur;
  // The command line's parameters as given, the password left out.
  std::vector<std::pair<std::string, std::string>> parametres;
  std::string statut;  // "TERMINE OK", "ECHOUE", "ABANDON" or "ESSAI"
  int sortie = 0;      // the exit status
  std::optional<ErreurRapport> erreur;
  std::vector<std::string> avertissements;
  std::vector<ResultatTable> tables;
};

// The report as a JSON text.
std::string texteRapport(const RapportRun& rapport);

// Writes the report to `destination`, "-" being standard output; a file is
// replaced whole or not at all. Raises 61441 naming the file on failure.
void ecritRapport(const std::string& destination, const RapportRun& rapport);

}  // namespace regen
