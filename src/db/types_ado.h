// ADO data type codes: the type of every field of the system, as the
// middleware names them, and the classes of type that the SQL text, the
// selections, the descriptions and the movement record sort them into. The
// providers map their engines' types onto these codes; the movement file
// stores them as one byte.
#pragma once

#include <cstdint>

namespace regen::db {

namespace ado {

inline constexpr std::int32_t adEmpty = 0;
inline constexpr std::int32_t adSmallInt = 2;
inline constexpr std::int32_t adInteger = 3;
inline constexpr std::int32_t adSingle = 4;
inline constexpr std::int32_t adDouble = 5;
inline constexpr std::int32_t adCurrency = 6;
inline constexpr std::int32_t adDate = 7;
inline constexpr std::int32_t adBSTR = 8;
inline constexpr std::int32_t adIDispatch = 9;
inline constexpr std::int32_t adError = 10;
inline constexpr std::int32_t adBoolean = 11;
inline constexpr std::int32_t adVariant = 12;
inline constexpr std::int32_t adIUnknown = 13;
inline constexpr std::int32_t adDecimal = 14;
inline constexpr std::int32_t adTinyInt = 16;
inline constexpr std::int32_t adUnsignedTinyInt = 17;
inline constexpr std::int32_t adUnsignedSmallInt = 18;
inline constexpr std::int32_t adUnsignedInt = 19;
inline constexpr std::int32_t adBigInt = 20;
inline constexpr std::int32_t adUnsignedBigInt = 21;
inline constexpr std::int32_t adFileTime = 64;
inline constexpr std::int32_t adGUID = 72;
inline constexpr std::int32_t adBinary = 128;
inline constexpr std::int32_t adChar = 129;
inline constexpr std::int32_t adWChar = 130;
inline constexpr std::int32_t adNumeric = 131;
inline constexpr std::int32_t adUserDefined = 132;
inline constexpr std::int32_t adDBDate = 133;
inline constexpr std::int32_t adDBTime = 134;
inline constexpr std::int32_t adDBTimeStamp = 135;
inline constexpr std::int32_t adChapter = 136;
inline constexpr std::int32_t adPropVariant = 138;
inline constexpr std::int32_t adVarNumeric = 139;
inline constexpr std::int32_t adVarChar = 200;
inline constexpr std::int32_t adLongVarChar = 201;
inline constexpr std::int32_t adVarWChar = 202;
inline constexpr std::int32_t adLongVarWChar = 203;
inline constexpr std::int32_t adVarBinary = 204;
inline constexpr std::int32_t adLongVarBinary = 205;

// The number types of the product's fields. The wider integer and decimal
// codes (14, 18 to 21) are left out: no provider gives them (each maps its
// engine's big integers to double and its decimals to numeric) and a field
// description refuses them.
constexpr bool estNumerique(std::int32_t type) {
  switch (type) {
    case adSmallInt:
    case adInteger:
    case adSingle:
    case adDouble:
    case adCurrency:
    case adTinyInt:
    case adUnsignedTinyInt:
    case adNumeric:
    case adVarNumeric:
      return true;
    default:
      return false;
  }
}

// A field description stores only 129, 130, 202 and 203; the narrow varchars
// (200, 201) are text wherever a code is met before that normalisation.
constexpr bool estTexte(std::int32_t type) {
  return type == adChar || type == adWChar || type == adVarChar || type == adLongVarChar ||
         type == adVarWChar || type == adLongVarWChar;
}

constexpr bool estBinaire(std::int32_t type) {
  return type == adBinary || type == adVarBinary || type == adLongVarBinary;
}

// A time of day (134) is a date too: the middleware holds it as a date whose
// day part is zero.
constexpr bool estDate(std::int32_t type) {
  return type == adDate || type == adDBDate || type == adDBTime || type == adDBTimeStamp;
}

// A value of this type goes into SQL as a quoted string literal. Numbers,
// Booleans (the dialect's true or 0) and dates (the dialect's date literal)
// have their own forms, and a binary has none; every other code, text or
// not, is written as its text, which any engine converts back.
constexpr bool estLitteralTexte(std::int32_t type) {
  return !estNumerique(type) && type != adBoolean && !estDate(type) && !estBinaire(type);
}

}  // namespace ado

}  // namespace regen::db
