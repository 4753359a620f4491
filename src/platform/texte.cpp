/*
 * UTF-8 text helpers that count, cut, case-map and compare by code point, plus conversions to and
 * from Windows-1252 and number formatting and parsing. Every character walk goes through
 * nextChar/decodeAt, which never fails: a byte that starts no valid sequence is read as the
 * Latin-1 character of the same value and consumed alone, so lengths, offsets and case mapping
 * stay defined on any input. Case mapping covers ASCII, the Latin-1 letters and a few listed pairs
 * only. The Windows-1252 side uses kCp1252High in both directions, and toCp1252 with `exact`
 * retries through ICU's NFC only when the direct conversion loses something.
 */
#include "platform/texte.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

namespace regen::text {
namespace {

// Decodes one code point at byte offset i and advances i. Bytes that are not
// valid UTF-8 are taken as Latin-1 so that nothing is ever lost.
char32_t decodeAt(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  // cont(k) checks the bounds first, so a sequence cut short by the end of the text never reads
  // past it and falls through to the one-byte case.
  auto cont = [&](std::size_t k) {
    return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
  };
  auto byte = [&](std::size_t k) { return static_cast<char32_t>(s[i + k] & 0x3F); };
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  // The lead byte picks the sequence length; 0xC0 and 0xC1 are refused since they could only begin
  // overlong forms. Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9 over two bytes.
  if ((b0 & 0xE0) == 0xC0 && b0 >= 0xC2 && cont(1)) {
    const char32_t c = (static_cast<char32_t>(b0 & 0x1F) << 6) | byte(1);
    i += 2;
    return c;
  }
  if ((b0 & 0xF0) == 0xE0 && cont(1) && cont(2)) {
    const char32_t c = (static_cast<char32_t>(b0 & 0x0F) << 12) | (byte(1) << 6) | byte(2);
    i += 3;
    return c;
  }
  if ((b0 & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
    const char32_t c =
        (static_cast<char32_t>(b0 & 0x07) << 18) | (byte(1) << 12) | (byte(2) << 6) | byte(3);
    i += 4;
    return c;
  }
  // Lone continuation byte, invalid lead or truncated sequence: the byte itself becomes the code
  // point and i moves one byte, so a lone E9 before "x" reads as U+00E9.
  ++i;
  return b0;
}

bool isAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }

// decodeAt with ASCII taken on the spot: names and most values are plain
// ASCII, which needs no decoding.
inline char32_t nextChar(std::string_view s, std::size_t& i) {
  if (isAscii(s[i])) return static_cast<char32_t>(s[i++]);
  return decodeAt(s, i);
}

// Writes c as 1 to 4 UTF-8 bytes chosen by its range; 0x20AC takes the three-byte branch and gives
// E2 82 AC. A code point read from an invalid byte (0x80..0xFF) comes back as two valid bytes, so
// the output can be longer than the input.
void encode(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Byte offset of the character number n (or the end).
std::size_t offsetOf(std::string_view s, std::size_t n) {
  // Steps the same way length does, so left and mid always cut on character boundaries; an n past
  // the end gives s.size().
  std::size_t i = 0;
  while (n > 0 && i < s.size()) {
    nextChar(s, i);
    --n;
  }
  return i;
}

// Code points of bytes 0x80..0x9F of Windows-1252; 0 where the byte is unused.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t toUpper(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  // Latin-1 lower-case letters 0xE0..0xFE sit 32 above their capitals, except 0xF7, which is no
  // letter; the switch lists the remaining pairs, whose members lie apart.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  switch (c) {
    case 0xFF:
      return 0x178;
    case 0x153:
      return 0x152;
    case 0x161:
      return 0x160;
    case 0x17E:
      return 0x17D;
    default:
      return c;
  }
}

char32_t toLower(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  // Mirror of toUpper: capitals 0xC0..0xDE move up by 32, skipping 0xD7, which is no letter, and
  // the listed pairs map back one by one.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  switch (c) {
    case 0x178:
      return 0xFF;
    case 0x152:
      return 0x153;
    case 0x160:
      return 0x161;
    case 0x17D:
      return 0x17E;
    default:
      return c;
  }
}

// The end of the run of ASCII bytes that starts at i.
std::size_t asciiRunEnd(std::string_view s, std::size_t i) {
  while (i < s.size() && isAscii(s[i])) ++i;
  return i;
}

template <typename F>
std::string mapChars(std::string_view s, F f) {
  std::string out;
  out.reserve(s.size());
  // Each character is decoded, mapped and re-encoded; the reserve fits the usual case where the
  // mapping keeps the byte size.
  for (std::size_t i = 0; i < s.size();) encode(f(nextChar(s, i)), out);
  return out;
}

}  // namespace

std::size_t length(std::string_view s) {
  std::size_t n = 0;
  // Each invalid byte counts as one character, matching how offsetOf and mid step through the
  // text.
  for (std::size_t i = 0; i < s.size(); ++n) nextChar(s, i);
  return n;
}

std::string left(std::string_view s, std::size_t n) {
  return std::string(s.substr(0, offsetOf(s, n)));
}

std::string mid(std::string_view s, std::size_t start, std::size_t n) {
  // A start beyond the end gives b == s.size() and an empty result; n is then counted from that
  // boundary, not from the start of s.
  const std::size_t b = offsetOf(s, start);
  const std::string_view rest = s.substr(b);
  if (n == std::string_view::npos) return std::string(rest);
  return std::string(rest.substr(0, offsetOf(rest, n)));
}

std::string right(std::string_view s, std::size_t n) {
  const std::size_t len = length(s);
  // Counts the whole text once to find where the last n characters begin; n of 0 gives mid(s,
  // len), which is empty.
  return n >= len ? std::string(s) : mid(s, len - n);
}

std::string upper(std::string_view s) { return mapChars(s, toUpper); }
std::string lower(std::string_view s) { return mapChars(s, toLower); }

bool equalsNoCase(std::string_view a, std::string_view b) { return compareNoCase(a, b) == 0; }

int compareNoCase(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    // Lowered code points are compared, not bytes, so "É" and "é" are equal; when one text is a
    // prefix of the other, the shorter one sorts first.
    const char32_t ca = toLower(nextChar(a, i));
    const char32_t cb = toLower(nextChar(b, j));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

std::size_t findNoCase(std::string_view s, std::string_view what, std::size_t from) {
  const std::string ls = lower(s);
  const std::string lw = lower(what);
  // Lower-casing keeps byte lengths for every letter handled here except ÿ/Ÿ
  // and the letters of 0x152..0x17E; map the offset back character by character.
  if (ls.size() == s.size()) return ls.find(lw, from);
  // Walk s and its lowered copy one character at a time so bi and li always name the same
  // character; a lone invalid byte such as E9 takes one byte in s but two in ls, so offsets found
  // in ls cannot be returned as they are.
  std::size_t bi = 0;
  std::size_t li = 0;
  while (bi < s.size()) {
    if (bi >= from && ls.compare(li, lw.size(), lw) == 0) return bi;
    decodeAt(s, bi);
    decodeAt(ls, li);
  }
  // An empty `what` matches at `from` while that lies within the text, as std::string::find does;
  // otherwise there is no match.
  return lw.empty() && from <= s.size() ? from : std::string::npos;
}

std::string trimLeft(std::string_view s) {
  // Only the space character counts as blank; tabs and other white space are kept.
  const auto b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}

std::string trimRight(std::string_view s) {
  const auto e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

std::string trim(std::string_view s) { return trimRight(trimLeft(s)); }

std::string replaceAll(std::string_view s, std::string_view what, std::string_view by) {
  // An empty pattern would match everywhere, so the text comes back unchanged.
  if (what.empty()) return std::string(s);
  std::string out;
  std::size_t pos = 0;
  // The search restarts after the matched span, so occurrences never overlap: replacing "aa" in
  // "aaa" makes one replacement and keeps the trailing "a".
  for (std::size_t f; (f = s.find(what, pos)) != std::string_view::npos; pos = f + what.size()) {
    out.append(s.substr(pos, f - pos));
    out.append(by);
  }
  out.append(s.substr(pos));
  return out;
}

std::string replaceAllNoCase(std::string_view s, std::string_view what, std::string_view by) {
  if (what.empty()) return std::string(s);
  std::string out;
  std::size_t pos = 0;
  // findNoCase gives byte offsets into s itself, so every slice is cut from the original text and
  // the case outside the matches is kept.
  for (std::size_t f; (f = findNoCase(s, what, pos)) != std::string::npos;) {
    out.append(s.substr(pos, f - pos));
    out.append(by);
    // Skip as many characters as `what` holds, in the original text.
    pos = f + offsetOf(s.substr(f), length(what));
  }
  out.append(s.substr(pos));
  return out;
}

std::string replaceWholeToken(std::string_view s, std::string_view token, std::string_view by) {
  // A byte belongs to a word when it is an ASCII letter or digit or any byte of a multi-byte
  // character; punctuation, blanks and control bytes are boundaries.
  const auto dansUnMot = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u >= 0x80;
  };
  std::string out(s);
  // An empty token is never searched, so the text comes back unchanged.
  std::size_t debut = token.empty() ? std::string::npos : out.find(token);
  while (debut != std::string::npos) {
    const std::size_t fin = debut + token.size();
    // Example: token "abc" is replaced in "/abc/" but not in "xabc" or "abcé".
    const bool entier =
        (debut == 0 || !dansUnMot(out[debut - 1])) && (fin == out.size() || !dansUnMot(out[fin]));
    if (entier) out.replace(debut, token.size(), by);
    // After a replacement the search resumes past `by`, so a `by` that contains the token is never
    // rescanned; after a rejected match it moves one byte so that overlapping candidates are still
    // tried.
    debut = out.find(token, entier ? debut + by.size() : debut + 1);
  }
  return out;
}

std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t k = 0; k < n; ++k) out.append(s);
  return out;
}

namespace {

// The byte of a character in Windows-1252, if it has one.
std::optional<char> octetCp1252(char32_t c) {
  // ASCII and 0xA0..0xFF have the same byte value in Windows-1252 as their code point.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  const auto it = std::find(kCp1252High.begin(), kCp1252High.end(), c);
  // A code point 0x80..0x9F is kept as its own byte only where its table slot is 0, which is what
  // fromCp1252 gives back for those bytes, so the pair round-trips.
  if (c >= 0x80 && c < 0xA0 && kCp1252High[c - 0x80] == 0) return static_cast<char>(c);
  // Any other character maps to 0x80 plus its slot index in the table; a character found nowhere
  // has no byte.
  if (c != 0 && it != kCp1252High.end())
    return static_cast<char>(0x80 + (it - kCp1252High.begin()));
  return std::nullopt;
}

// Decodes like decodeAt; `valide` turns false on a byte that is no UTF-8.
char32_t decodeValide(std::string_view s, std::size_t& i, bool& valide) {
  const std::size_t debut = i;
  const char32_t c = decodeAt(s, i);
  // Only decodeAt's invalid-byte fallback consumes a single byte yet returns 0x80 or more, so that
  // combination marks the byte as no UTF-8.
  valide = !(i - debut == 1 && c >= 0x80);
  return c;
}

std::string versCp1252(std::string_view utf8, bool& exact) {
  std::string out;
  out.reserve(utf8.size());
  exact = true;
  for (std::size_t i = 0; i < utf8.size();) {
    // ASCII runs are copied in bulk, being identical in both encodings; only the character that
    // ends a run is decoded.
    const std::size_t fin = asciiRunEnd(utf8, i);
    out.append(utf8, i, fin - i);
    i = fin;
    if (i == utf8.size()) break;
    bool valide = true;
    const std::optional<char> octet = octetCp1252(decodeValide(utf8, i, valide));
    out += octet.value_or('?');
    // `exact` stays true only while every character was valid UTF-8 and had a byte of its own.
    exact = exact && valide && octet.has_value();
  }
  return out;
}

// NFC of a UTF-8 text; a byte that is no UTF-8 becomes U+FFFD.
std::string composeNfc(std::string_view utf8) {
  // ICU preflight pattern: a first call with no buffer reports the needed UTF-16 length through
  // U_BUFFER_OVERFLOW_ERROR, which is cleared before the real call; the normalization is sized the
  // same way.
  UErrorCode erreur = U_ZERO_ERROR;
  const UNormalizer2* nfc = unorm2_getNFCInstance(&erreur);
  std::int32_t longueur = 0;
  u_strFromUTF8WithSub(nullptr, 0, &longueur, utf8.data(), static_cast<std::int32_t>(utf8.size()),
                       0xFFFD, nullptr, &erreur);
  if (erreur == U_BUFFER_OVERFLOW_ERROR) erreur = U_ZERO_ERROR;
  std::u16string source(static_cast<std::size_t>(longueur), u'\0');
  u_strFromUTF8WithSub(source.data(), longueur, nullptr, utf8.data(),
                       static_cast<std::int32_t>(utf8.size()), 0xFFFD, nullptr, &erreur);
  const std::int32_t n = unorm2_normalize(nfc, source.data(), longueur, nullptr, 0, &erreur);
  if (erreur == U_BUFFER_OVERFLOW_ERROR) erreur = U_ZERO_ERROR;
  std::u16string compose(static_cast<std::size_t>(n), u'\0');
  unorm2_normalize(nfc, source.data(), longueur, compose.data(), n, &erreur);
  // Any ICU failure returns the input unchanged, so the caller only sees a conversion that stays
  // inexact.
  if (U_FAILURE(erreur)) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  for (std::int32_t k = 0; k < n;) {
    UChar32 c = 0;
    // U16_NEXT joins surrogate pairs, so a character above U+FFFF is written back as one four-byte
    // sequence.
    U16_NEXT(compose.data(), k, n, c);
    encode(static_cast<char32_t>(c), out);
  }
  return out;
}

}  // namespace

std::string toCp1252(std::string_view utf8) {
  bool exact = true;
  // The flag is thrown away; this overload never composes.
  return versCp1252(utf8, exact);
}

std::string toCp1252(std::string_view utf8, bool& exact) {
  std::string out = versCp1252(utf8, exact);
  // Composing costs: only a text that does not convert as it is needs it.
  if (!exact) {
    bool valide = true;
    // NFC would turn invalid bytes into U+FFFD and then into "?", so composing is tried only when
    // every byte is valid UTF-8, and the Latin-1 reading is kept otherwise.
    for (std::size_t i = 0; i < utf8.size() && valide;) decodeValide(utf8, i, valide);
    if (valide) {
      bool composeExact = true;
      // Example: "e" followed by U+0301 has no byte of its own, but NFC makes it U+00E9, byte
      // 0xE9, so the composed result is exact and replaces the first one.
      std::string compose = versCp1252(composeNfc(utf8), composeExact);
      // When composing does not make it exact either, the first conversion and exact == false are
      // kept.
      if (composeExact) {
        exact = true;
        out = std::move(compose);
      }
    }
  }
  return out;
}

std::string visibleCp1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t debut = i;
    bool valide = true;
    const char32_t c = decodeValide(utf8, i, valide);
    char code[16];
    // For an invalid byte decodeAt returns the byte itself, so c prints as two hex digits.
    if (!valide) {
      std::snprintf(code, sizeof code, "<0x%02X>", static_cast<unsigned>(c));
      out += code;
    } else if (!octetCp1252(c)) {
      std::snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned>(c));
      out += code;
    } else {
      // Characters that Windows-1252 can hold are copied as their original UTF-8 bytes, so the
      // result stays UTF-8.
      out.append(utf8, debut, i - debut);
    }
  }
  return out;
}

std::string fromCp1252(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    // Bytes 0x80..0x9F go through the table, and an unused slot keeps the byte as the code point
    // of the same value; every other byte equals its Latin-1 code point.
    if (b >= 0x80 && b < 0xA0) {
      const char32_t c = kCp1252High[b - 0x80];
      encode(c != 0 ? c : b, out);
    } else {
      encode(b, out);
    }
  }
  return out;
}

std::string shortestNumber(double value) {
  std::array<char, 32> texte{};
  // std::to_chars without a format gives the shortest text that reads back as the same double; the
  // result runs up to fin.ptr.
  const auto fin = std::to_chars(texte.data(), texte.data() + texte.size(), value);
  return std::string(texte.data(), fin.ptr);
}

std::string formatNumber(double value) {
  // NaN and both signed zeros are written "0".
  if (std::isnan(value)) return "0";
  if (value == 0) return "0";
  char buf[64];
  // %.15G keeps at most 15 significant digits and turns to E notation only for large or small
  // exponents: 0.1 + 0.2 gives "0.3", and 1e20 gives "1E+20".
  std::snprintf(buf, sizeof buf, "%.15G", value);
  std::string s = buf;
  // %G may write an exponent; keep it only for very large or small numbers,
  // written as the product's programs write them ("1E+20", "1.5E-07").
  auto e = s.find('E');
  std::string mant = e == std::string::npos ? s : s.substr(0, e);
  const std::string expo = e == std::string::npos ? "" : s.substr(e);
  // Trailing zeros are trimmed only from a mantissa with a decimal point, so "100" keeps its
  // zeros.
  if (mant.find('.') != std::string::npos) {
    while (!mant.empty() && mant.back() == '0') mant.pop_back();
    if (!mant.empty() && mant.back() == '.') mant.pop_back();
  }
  if (mant == "-0") mant = "0";
  return mant + expo;
}

std::optional<double> parseNumber(std::string_view s, char decimalSeparator) {
  // Only spaces around the number are allowed, since trim removes nothing else.
  std::string t = trim(s);
  if (t.empty()) return std::nullopt;
  std::size_t i = 0;
  std::string norm;
  // norm rebuilds the accepted text with '.' as separator and 'e' as exponent mark, so strtod
  // never sees `decimalSeparator`.
  if (t[i] == '+' || t[i] == '-') norm += t[i++];
  bool digits = false;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) {
    norm += t[i++];
    digits = true;
  }
  // Both '.' and decimalSeparator are accepted; with ',' as separator "1,5" and "1.5" both give
  // 1.5, while with the default "1,5" stops at the comma and is refused below.
  if (i < t.size() && (t[i] == '.' || t[i] == decimalSeparator)) {
    norm += '.';
    ++i;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) {
      norm += t[i++];
      digits = true;
    }
  }
  // At least one digit on either side of the separator is needed: ".5" and "5." are numbers, "."
  // and "-" are not.
  if (!digits) return std::nullopt;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    norm += 'e';
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) norm += t[i++];
    bool expDigits = false;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) {
      norm += t[i++];
      expDigits = true;
    }
    // An exponent mark needs digits, so "1e" and "1e+" are refused.
    if (!expDigits) return std::nullopt;
  }
  // Any leftover character, as in "12abc" or "1.2.3", refuses the whole text.
  if (i != t.size()) return std::nullopt;
  return std::strtod(norm.c_str(), nullptr);
}

}  // namespace regen::text
