/*
 * fmlRib turns an account text into digits and returns its remainder modulo 97, so 0 means the
 * check passes. It returns -1 for an empty text or for any character that is neither a letter nor
 * a digit.
 */
#include <string>
#include <string_view>

#include "fml/fml.h"

namespace regen {

int fmlRib(std::string_view compte) {
  // A letter stands for the digit of its place in this table, modulo 10.
  constexpr std::string_view kLettres = "ABCDEFGHI JKLMNOPQR  STUVWXYZ";
  std::string chiffres;
  bool valide = !compte.empty();
  for (const char c : compte) {
    const char u = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    if (u >= '0' && u <= '9') {
      chiffres += u;
    } else if (u >= 'A' && u <= 'Z') {
      // The letter's digit is its 1-based place in kLettres, taken modulo 10.
      chiffres += static_cast<char>('0' + (kLettres.find(u) + 1) % 10);
    } else {
      valide = false;
    }
  }
  int reste = -1;
  if (valide) {
    reste = 0;
    // The digits are folded five at a time, keeping the remainder small. Example: "12345678" gives
    // 12345 % 97 = 26, then (26 * 1000 + 678) % 97 = 3.
    for (std::size_t i = 0; i < chiffres.size(); i += 5) {
      const std::string_view morceau = std::string_view(chiffres).substr(i, 5);
      long long puissance = 1;
      long long valeur = 0;
      for (const char c : morceau) {
        puissance *= 10;
        valeur = valeur * 10 + (c - '0');
      }
      reste = static_cast<int>((reste * puissance + valeur) % 97);
    }
  }
  return reste;
}

}  // namespace regen
