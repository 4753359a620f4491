// Text helpers shared by every module. Texts are UTF-8 in memory; wherever the
// system counts, cuts or compares characters it goes through here, so that
// Latin letters such as é, É or ç count as one character and compare without
// regard to case. Files shared with the product's other programs are
// Windows-1252: `toCp1252`/`fromCp1252` convert at their edge.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace regen::text {

// Number of characters (code points) of a UTF-8 text.
std::size_t length(std::string_view s);

// The first n characters; the characters from 0-based position `start`
// (n of them, or to the end); the last n characters.
std::string left(std::string_view s, std::size_t n);
std::string mid(std::string_view s, std::size_t start, std::size_t n = std::string_view::npos);
std::string right(std::string_view s, std::size_t n);

// Case mapping of ASCII and of the letters of Windows-1252.
std::string upper(std::string_view s);
std::string lower(std::string_view s);
bool equalsNoCase(std::string_view a, std::string_view b);
// <0, 0, >0 as a compares with b once both are lower-cased.
int compareNoCase(std::string_view a, std::string_view b);
// 0-based byte offset of the first occurrence of `what` ignoring case, or npos.
std::size_t findNoCase(std::string_view s, std::string_view what, std::size_t from = 0);

// Blanks (spaces only) removed from both ends, the left or the right end.
std::string trim(std::string_view s);
std::string trimLeft(std::string_view s);
std::string trimRight(std::string_view s);

// Every occurrence of `what` replaced by `by` (exact comparison).
std::string replaceAll(std::string_view s, std::string_view what, std::string_view by);
// Every occurrence of `what` replaced by `by`, comparison without regard to case.
std::string replaceAllNoCase(std::string_view s, std::string_view what, std::string_view by);
// Every occurrence of `token` that stands as a whole token (no ASCII letter or
// digit, nor a byte of a multi-byte character, on either side) replaced by
// `by`: a secret is hidden wherever a path or a message cuts it out, while a
// short one leaves the words that merely contain it alone.
std::string replaceWholeToken(std::string_view s, std::string_view token, std::string_view by);

// `n` copies of the text `s`.
std::string repeat(std::string_view s, std::size_t n);

// Windows-1252 bytes from UTF-8 (a character it cannot hold becomes "?"),
// and UTF-8 from Windows-1252 bytes. The five bytes that Windows-1252 leaves
// undefined stand for the control characters of the same codes, both ways.
std::string toCp1252(std::string_view utf8);
std::string fromCp1252(std::string_view bytes);
// The same conversion of a text composed first (NFC: "e" and a combining
// acute become "é"). `exact` turns false when the bytes do not give the text
// back: a character Windows-1252 lacks ("?"), or a byte that is no UTF-8
// (taken as Latin-1, which may not be what it meant).
std::string toCp1252(std::string_view utf8, bool& exact);
// The text with each character that toCp1252 cannot carry written
// "<U+1F600>" and each byte that is no UTF-8 written "<0xFF>": what a
// Windows-1252 journal can show of it.
std::string visibleCp1252(std::string_view utf8);

// The shortest text that reads back as the same double ("0.30000000000000004",
// "123456789.12345679", "1e+300"): a number held in a text keeps its digits.
std::string shortestNumber(double value);

// A number in the general numeric form written into SQL, movements and the
// product's files: "." as decimal separator, no grouping, no decimal part for
// an integer, at most 15 significant digits.
std::string formatNumber(double value);

// Reads a whole text as a number: optional blanks around, optional sign,
// digits with an optional decimal part ("." or `decimalSeparator`) and an
// optional exponent. Nothing when the text is not a number.
std::optional<double> parseNumber(std::string_view s, char decimalSeparator = '.');

}  // namespace regen::text
