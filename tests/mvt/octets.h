// Test helpers of the movement tests: bytes written as hexadecimal text, and
// bytes shown as hexadecimal text in failure messages.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

namespace regen::testing {

// "41 02 FF" -> the three bytes; blanks are ignored.
inline std::string octets(std::string_view hex) {
  std::string out;
  int moitie = -1;
  for (const char c : hex) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    if (v < 0 && c != ' ') throw std::invalid_argument("hexadecimal attendu");
    if (v >= 0 && moitie < 0) {
      moitie = v;
    } else if (v >= 0) {
      out.push_back(static_cast<char>(moitie * 16 + v));
      moitie = -1;
    }
  }
  return out;
}

inline std::string hex(std::string_view bytes) {
  std::string out;
  char buf[4];
  for (const char c : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", static_cast<unsigned char>(c));
    out += buf;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

}  // namespace regen::testing
