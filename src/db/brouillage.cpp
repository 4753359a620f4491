/*
 * Turns a password into a scrambled hexadecimal text and back. brouille XORs each byte with the
 * key byte at the same position modulo the key's 16 bytes, and writes the result as two upper-case
 * hexadecimal digits. debrouille reverses both steps. Since the key position depends only on the
 * byte index, a password of n bytes always gives 2n digits, and an empty password gives an empty
 * text.
 */
#include "db/brouillage.h"

#include <array>
#include <cstdint>

#include "support/run_error.h"

namespace regen::db {

namespace {

constexpr std::array<std::uint8_t, 16> kCle = {0x5A, 0xC3, 0x1E, 0x97, 0x64, 0x2B, 0xF0, 0x8D,
                                               0x39, 0xB6, 0x4F, 0xE2, 0x17, 0xA8, 0x73, 0xD5};

int valeurHex(char c) {
  int v = -1;
  if (c >= '0' && c <= '9') {
    v = c - '0';
  } else if (c >= 'A' && c <= 'F') {
    v = c - 'A' + 10;
  } else if (c >= 'a' && c <= 'f') {
    v = c - 'a' + 10;
  }
  return v;
}

}  // namespace

std::string brouille(std::string_view clair) {
  static constexpr char kChiffres[] = "0123456789ABCDEF";
  std::string resultat;
  resultat.reserve(clair.size() * 2);
  for (std::size_t i = 0; i < clair.size(); ++i) {
    const auto octet =
        static_cast<std::uint8_t>(static_cast<std::uint8_t>(clair[i]) ^ kCle[i % kCle.size()]);
    // High nibble first, then low nibble, each as an upper-case digit.
    resultat += kChiffres[octet >> 4];
    resultat += kChiffres[octet & 0x0F];
  }
  return resultat;
}

std::string debrouille(std::string_view brouille) {
  // An odd length cannot hold whole bytes, and is rejected before any pair is read.
  if (brouille.size() % 2 != 0) {
    raiseError(errnum::kParametrage, "Mot de passe brouillé illisible");
  }
  std::string clair;
  clair.reserve(brouille.size() / 2);
  for (std::size_t i = 0; i < brouille.size(); i += 2) {
    const int fort = valeurHex(brouille[i]);
    const int faible = valeurHex(brouille[i + 1]);
    if (fort < 0 || faible < 0) {
      raiseError(errnum::kParametrage, "Mot de passe brouillé illisible");
    }
    const auto octet = static_cast<std::uint8_t>((fort << 4) | faible);
    // i / 2 is the byte's index in the clear text, so the same key byte is used as when
    // scrambling.
    clair += static_cast<char>(octet ^ kCle[(i / 2) % kCle.size()]);
  }
  return clair;
}

}  // namespace regen::db
