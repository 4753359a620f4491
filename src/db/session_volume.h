// The volume opened by the run, as the lower layers read it (the formula
// functions VLM, IDVLM and NOMBDD): its identifier, its name and the bases of
// its current module. The volume module owns that state and registers it
// here; until it does, no volume is open.
#pragma once

#include <array>
#include <memory>
#include <string>

namespace regen::db {

class DataBase;

struct SessionVolume {
  double idVlm = 0;  // 0: no volume open
  std::string nom;
  // The module's bases: [0] the main base, then five further slots.
  std::array<std::shared_ptr<DataBase>, 6> bases;
};

inline const SessionVolume*& sessionVolumeEnregistree() {
  static const SessionVolume* session = nullptr;
  return session;
}

inline void enregistreSessionVolume(const SessionVolume* session) {
  sessionVolumeEnregistree() = session;
}

inline const SessionVolume& sessionVolume() {
  static const SessionVolume aucune;
  const SessionVolume* session = sessionVolumeEnregistree();
  return session != nullptr ? *session : aucune;
}

}  // namespace regen::db
