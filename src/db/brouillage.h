// The password scrambling pair of the product: the scrambled password of a
// stored description ("Ovan pwd") and of the administrator account in the
// settings. It is obfuscation for a stored text, not encryption: a password
// is not readable at a glance, but anyone who has this code can recover it.
// Form: each byte of the UTF-8 password XOR the byte of a fixed 16-byte key at
// the same position (the key repeated), written as two upper-case hexadecimal
// digits.
#pragma once

#include <string>
#include <string_view>

namespace regen::db {

std::string brouille(std::string_view clair);
// Raises 61440 "Mot de passe brouillé illisible" (the text itself is never
// shown) when the text is not a scrambled form; lower-case digits are read.
std::string debrouille(std::string_view brouille);

}  // namespace regen::db
