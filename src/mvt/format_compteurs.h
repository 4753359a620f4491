// Header of the counter file "IdtT.Prm", shared byte for byte with the
// product's other programs (doc/fichier-compteurs.md). Little-endian.
// Owned by the identifier module.
//
// Header: version (2, int16, must be 1) | reserved (2) | counter records...
#pragma once

#include <cstddef>
#include <cstdint>

namespace regen::formatcompteurs {

inline constexpr std::int16_t kVersion = 1;
inline constexpr std::size_t kTailleVersion = 2;
inline constexpr std::size_t kTailleEntete = 4;
// One-based position of the first counter record, as the product counts.
inline constexpr std::int32_t kPosPremierCompteur = kTailleEntete + 1;

}  // namespace regen::formatcompteurs
