// Layout of a record of the movement file, shared byte for byte with the
// product's other programs (doc/fichier-mouvements.md). Little-endian; texts
// in Windows-1252. Owned by the movement module.
//
// Record: kind (1) | version (1) | table name (8) | identifier (8, double)
//         | items | terminator (1)
// Item:   type (1, ADO type code) | position (2, int16) | value (by type)
#pragma once

#include <cstddef>
#include <cstdint>

namespace regen::formatmvt {

inline constexpr char kGenre = 'A';
inline constexpr std::uint8_t kVersion = 2;
inline constexpr std::size_t kTailleNom = 8;
inline constexpr std::size_t kTailleIdentifiant = 8;
inline constexpr std::uint8_t kTerminateur = 255;

// A record whose columns are all null: kind, version, name, identifier, terminator.
inline constexpr std::size_t kTailleMinimale = 1 + 1 + kTailleNom + kTailleIdentifiant + 1;

// An item's head: type code, then the column's position.
inline constexpr std::size_t kTailleEnteteItem = 1 + 2;

// Texts carry a 16-bit signed length.
inline constexpr std::size_t kLongueurTexteMax = 32767;

// Binary values travel in chunks of a 16-bit length and at most this many
// bytes; a shorter chunk ends the value, and a 16-bit 0 always closes it.
inline constexpr std::size_t kTailleMorceau = 32700;

}  // namespace regen::formatmvt
