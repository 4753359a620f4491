/*
 * Checks, byte for byte, how one row becomes a record of the movement file. A record is a head
 * holding the table name and the row's identifier, then one item for each non-null column, then a
 * closing FF byte. An item is a type code, the column's position and the value's bytes. The local
 * helper turns (type, value) pairs into ColonneMvt entries for enregistrementMvt. The cases cover
 * the table name, each type code, binary chunks, the text limit, values reported as changed, and
 * the error number and wording for overflow, wrong kind and a null identifier.
 */
#include "mvt/enregistrement_mvt.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "db/provider.h"
#include "mvt/format_mvt.h"
#include "octets.h"
#include "support/run_error.h"

namespace regen {
namespace {

using db::Binaire;
using db::Date;
using db::Valeur;
namespace ado = db::ado;
using testing::hex;
using testing::octets;

// Head of a record of table "ctc", identifier 1234.
const std::string kEntete = octets("41 02  43 54 43 20 20 20 20 20  00 00 00 00 00 48 93 40");

// Each ColonneMvt points at a Valeur inside `cols`, so the entries are good only while the
// caller's vector lives, which covers this call. When `changees` is null, changed values go into a
// local vector and are dropped.
std::string enregistrement(std::string_view table, const std::vector<std::pair<int, Valeur>>& cols,
                           std::vector<ValeurChangee>* changees = nullptr) {
  std::vector<ColonneMvt> colonnes;
  for (const auto& [type, valeur] : cols) colonnes.push_back({type, &valeur});
  std::vector<ValeurChangee> ignorees;
  return enregistrementMvt(table, colonnes, changees != nullptr ? *changees : ignorees);
}

// Names are upper-cased, accented letters included, then cut or padded with spaces to eight
// characters, not bytes. For example, "àéèçùâêîôû" keeps its first eight letters, and an empty
// name becomes eight spaces.
TEST(NomMvt, UpperCasedCutOrPaddedToEightCharacters) {
  const struct {
    const char* table;
    const char* nom;
  } cases[] = {
      {"ctc", "CTC     "},        {"contacts_ext", "CONTACTS"},
      {"ABCDEFGH", "ABCDEFGH"},   {"été", "ÉTÉ     "},
      {"", "        "},           {"o'hara", "O'HARA  "},
      {"àéèçùâêîôû", "ÀÉÈÇÙÂÊÎ"},
  };
  for (const auto& c : cases) EXPECT_EQ(nomMvt(c.table), c.nom) << c.table;
}

// Null columns write no item, so a row holding only its identifier is the head plus FF. That is
// the smallest record, kTailleMinimale.
TEST(EnregistrementMvt, RowWhoseColumnsAreAllNullIsNineteenBytes) {
  const std::string e = enregistrement("ctc", {{ado::adInteger, Valeur(1234)},
                                               {ado::adVarWChar, Valeur()},
                                               {ado::adDouble, Valeur()},
                                               {ado::adLongVarBinary, Valeur()}});
  EXPECT_EQ(e.size(), formatmvt::kTailleMinimale);
  EXPECT_EQ(hex(e), hex(kEntete + octets("FF")));
}

TEST(EnregistrementMvt, ItemOfEveryTypeCode) {
  const struct {
    int type;
    Valeur valeur;
    const char* item;  // type, position 1, value bytes
  } cases[] = {
      {ado::adSmallInt, Valeur(-2), "02 0100 FEFF"},
      {ado::adSmallInt, Valeur(32767), "02 0100 FF7F"},
      {ado::adInteger, Valeur(100000), "03 0100 A0860100"},
      {ado::adInteger, Valeur(-1), "03 0100 FFFFFFFF"},
      {ado::adNumeric, Valeur(2.5), "83 0100 02000000"},  // ties to even
      {ado::adNumeric, Valeur(3.5), "83 0100 04000000"},
      {ado::adNumeric, Valeur(-2.5), "83 0100 FEFFFFFF"},
      {ado::adNumeric, Valeur(7.6), "83 0100 08000000"},
      {ado::adSingle, Valeur(1.5), "04 0100 0000C03F"},
      {ado::adDouble, Valeur(1.5), "05 0100 000000000000F83F"},
      {ado::adDouble, Valeur("1.5"), "05 0100 000000000000F83F"},
      {ado::adDate, Valeur(Date{2.5}), "07 0100 0000000000000440"},
      {ado::adDate, Valeur("1900-01-01 12:00:00"), "07 0100 0000000000000440"},
      {ado::adDBTimeStamp, Valeur(Date{-1.25}), "87 0100 000000000000F4BF"},
      {ado::adVarNumeric, Valeur(0.25), "8B 0100 000000000000D03F"},
      {ado::adCurrency, Valeur(1.2345), "06 0100 3930000000000000"},
      {ado::adCurrency, Valeur(-1), "06 0100 F0D8FFFFFFFFFFFF"},
      {ado::adCurrency, Valeur(db::Monnaie{INT64_MAX}), "06 0100 FFFFFFFFFFFFFF7F"},
      {ado::adCurrency, Valeur("922337203685477.5807"), "06 0100 FFFFFFFFFFFFFF7F"},
      {ado::adCurrency, Valeur("-922337203685477.5808"), "06 0100 0000000000000080"},
      {ado::adCurrency, Valeur(0.1), "06 0100 E803000000000000"},
      {ado::adCurrency, Valeur(" 1.5e-3 "), "06 0100 0F00000000000000"},
      {ado::adCurrency, Valeur("2.00005"), "06 0100 204E000000000000"},  // ties to even: 20000
      {ado::adCurrency, Valeur("2.00015"), "06 0100 224E000000000000"},  // 20002
      {ado::adCurrency, Valeur("2.000051"), "06 0100 214E000000000000"},
      {ado::adCurrency, Valeur("-2.00015"), "06 0100 DEB1FFFFFFFFFFFF"},
      {ado::adCurrency, Valeur("0.00004"), "06 0100 0000000000000000"},
      {ado::adNumeric, Valeur(db::Monnaie{25000}), "83 0100 02000000"},
      {ado::adNumeric, Valeur(db::Monnaie{35000}), "83 0100 04000000"},
      {ado::adVarWChar, Valeur(db::Monnaie{-12345}), "CA 0100 0700 2D312E32333435"},
      {ado::adVarWChar, Valeur(db::Monnaie{120000}), "CA 0100 0200 3132"},
      {ado::adDouble, Valeur(std::int64_t{1} << 53), "05 0100 0000000000004043"},
      {ado::adDouble, Valeur("9007199254740992"), "05 0100 0000000000004043"},
      {ado::adBoolean, Valeur(-1), "0B 0100 01"},
      {ado::adBoolean, Valeur(0), "0B 0100 00"},
      {ado::adTinyInt, Valeur(5), "10 0100 05"},
      {ado::adUnsignedTinyInt, Valeur(200), "11 0100 C8"},
      {ado::adVarWChar, Valeur("abc  "), "CA 0100 0300 616263"},
      {ado::adVarWChar, Valeur("  a"), "CA 0100 0300 202061"},
      {ado::adVarWChar, Valeur("été"), "CA 0100 0300 E974E9"},
      {ado::adVarWChar, Valeur("€"), "CA 0100 0100 80"},
      {ado::adVarWChar, Valeur(""), "CA 0100 0000"},
      {ado::adVarWChar, Valeur("   "), "CA 0100 0000"},
      {ado::adVarWChar, Valeur(12), "CA 0100 0200 3132"},
      {ado::adChar, Valeur("x"), "81 0100 0100 78"},
      {ado::adWChar, Valeur("x"), "82 0100 0100 78"},
      {ado::adVarChar, Valeur("x"), "C8 0100 0100 78"},
      {ado::adLongVarChar, Valeur("x"), "C9 0100 0100 78"},
      {ado::adLongVarWChar, Valeur("x y "), "CB 0100 0300 782079"},
      {ado::adBinary, Valeur(Binaire{octets("01 02")}), "80 0100 0200 0102 0000"},
      {ado::adLongVarBinary, Valeur(Binaire{""}), "CD 0100 0000"},
      // The replication identifier goes without its value.
      {ado::adGUID, Valeur("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"), "48 0100"},
      {ado::adGUID, Valeur(Binaire{octets("01 02")}), "48 0100"},
      // Codes without a value form travel as the code of the value's kind.
      {ado::adBigInt, Valeur(5), "03 0100 05000000"},
      {ado::adBigInt, Valeur(std::int64_t{1} << 40), "05 0100 0000000000007042"},
      {ado::adVarBinary, Valeur(Binaire{octets("01")}), "CD 0100 0100 01 0000"},
      {ado::adVariant, Valeur("variant"), "CA 0100 0700 76617269616E74"},
      {ado::adVariant, Valeur(-7), "03 0100 F9FFFFFF"},
      {ado::adVariant, Valeur(2.5), "05 0100 0000000000000440"},
      {ado::adVariant, Valeur(Date{2.5}), "07 0100 0000000000000440"},
      {ado::adVariant, Valeur(db::Monnaie{12345}), "06 0100 3930000000000000"},
      {ado::adVariant, Valeur(Binaire{octets("FF")}), "CD 0100 0100 FF 0000"},
      {ado::adDBDate, Valeur(Date{2.5}), "07 0100 0000000000000440"},
      {ado::adEmpty, Valeur("x"), "CA 0100 0100 78"},
  };
  // The identifier column is always first, so every expected record starts with kEntete.
  for (const auto& c : cases) {
    const std::string e =
        enregistrement("ctc", {{ado::adInteger, Valeur(1234)}, {c.type, c.valeur}});
    EXPECT_EQ(hex(e), hex(kEntete + octets(c.item) + octets("FF"))) << "type " << c.type;
  }
}

// Positions are column indexes counted from 0, and skipped nulls do not renumber them. "a" is at
// 0100 and the small integer 7 at 0300, because position 2 is null and writes nothing.
TEST(EnregistrementMvt, ItemsFollowColumnOrderAndSkipNulls) {
  const std::string e = enregistrement("ctc", {{ado::adInteger, Valeur(1234)},
                                               {ado::adVarWChar, Valeur("a")},
                                               {ado::adInteger, Valeur()},
                                               {ado::adSmallInt, Valeur(7)},
                                               {ado::adVarWChar, Valeur()}});
  EXPECT_EQ(hex(e), hex(kEntete + octets("CA 0100 0100 61  02 0300 0700  FF")));
}

// A binary value is cut into chunks of at most kTailleMorceau bytes, each led by a two-byte
// length, and always ends with a zero-length chunk.
TEST(EnregistrementMvt, BinaryValuesTravelInChunks) {
  const std::size_t m = formatmvt::kTailleMorceau;
  const struct {
    std::size_t taille;
    std::vector<std::size_t> morceaux;  // lengths read back, the closing 0 included
  } cases[] = {
      {1, {1, 0}},
      {m - 1, {m - 1, 0}},
      {m, {m, 0}},  // the next chunk is empty: only the closing 0 follows
      {m + 1, {m, 1, 0}},
      {2 * m, {m, m, 0}},
      {2 * m + 5, {m, m, 5, 0}},
  };
  for (const auto& c : cases) {
    std::string donnees(c.taille, '\0');
    for (std::size_t i = 0; i < donnees.size(); ++i) donnees[i] = static_cast<char>(i * 7 % 251);
    const std::string e = enregistrement(
        "ctc", {{ado::adInteger, Valeur(1234)}, {ado::adLongVarBinary, Valeur(Binaire{donnees})}});
    // The first three bytes after the head are the type code CD and position 1.
    ASSERT_EQ(e.substr(0, kEntete.size() + 3), kEntete + octets("CD 0100")) << c.taille;
    std::size_t pos = kEntete.size() + 3;
    std::string relu;
    std::vector<std::size_t> morceaux;
    // n starts at 1 so the loop reads at least one length, and it stops after the closing
    // zero-length chunk.
    for (std::size_t n = 1; n != 0;) {
      ASSERT_LE(pos + 2, e.size()) << c.taille;
      // Lengths are little-endian: low byte first.
      n = static_cast<unsigned char>(e[pos]) | static_cast<unsigned char>(e[pos + 1]) << 8;
      morceaux.push_back(n);
      relu += e.substr(pos + 2, n);
      pos += 2 + n;
    }
    EXPECT_EQ(morceaux, c.morceaux) << c.taille;
    EXPECT_EQ(relu, donnees) << c.taille;
    // Nothing may follow the closing chunk except the record's FF.
    EXPECT_EQ(e.substr(pos), octets("FF")) << c.taille;
  }
}

// A fixed-length binary is chunked like the others. BC7F is 32700 low byte first, and the closing
// 0000 follows the single full chunk.
TEST(EnregistrementMvt, ExactBinaryChunkOf32700Bytes) {
  const std::string donnees(formatmvt::kTailleMorceau, 'z');
  const std::string e = enregistrement(
      "ctc", {{ado::adInteger, Valeur(1234)}, {ado::adBinary, Valeur(Binaire{donnees})}});
  EXPECT_EQ(e, kEntete + octets("80 0100 BC7F") + donnees + octets("0000 FF"));
}

// Trailing spaces are trimmed before the limit is checked, so a text of exactly kLongueurTexteMax
// characters plus spaces fits. Its length field reads FF7F.
TEST(EnregistrementMvt, LongestTextFitsAndOneMoreIsRefused) {
  const std::string limite(formatmvt::kLongueurTexteMax, 'x');
  const std::string e = enregistrement(
      "ctc", {{ado::adInteger, Valeur(1234)}, {ado::adLongVarWChar, Valeur(limite + "   ")}});
  EXPECT_EQ(e, kEntete + octets("CB 0100 FF7F") + limite + octets("FF"));
  // Accented letters are one byte each in the file: the limit counts characters.
  const std::string accents = std::string(formatmvt::kLongueurTexteMax - 1, 'a') + "é";
  // The expected size is 18 head bytes, 3 for the code and position, 2 for the length,
  // kLongueurTexteMax text bytes and 1 for FF.
  EXPECT_EQ(enregistrement("ctc",
                           {{ado::adInteger, Valeur(1234)}, {ado::adLongVarWChar, Valeur(accents)}})
                .size(),
            kEntete.size() + 3 + 2 + formatmvt::kLongueurTexteMax + 1);
  // One character over the limit is refused under both codes. With no column name, the message
  // names the column by its position.
  for (const int type : {ado::adLongVarWChar, ado::adVariant}) {
    try {
      enregistrement("ctc", {{ado::adInteger, Valeur(1234)}, {type, Valeur(limite + "é")}});
      ADD_FAILURE() << "texte trop long accepté, type " << type;
    } catch (const RunError& err) {
      EXPECT_EQ(err.numero(), errnum::kMessage);
      EXPECT_NE(err.description().find("(colonne 1 de la table CTC, identifiant 1234)"),
                std::string::npos)
          << err.description();
    }
  }
}

// A value its item cannot hold as it is: the item written, and what the
// journal will say was read and written. The other values say nothing.
TEST(EnregistrementMvt, ValuesCarriedChangedAreReturned) {
  // lu and ecrit are the journal's text for the value read and the value written. An empty item
  // means the column wrote nothing: a zero date becomes "aucune valeur".
  const struct {
    int type;
    Valeur valeur;
    const char* item;  // empty: no item
    const char* lu;    // empty: exact
    const char* ecrit;
  } cases[] = {
      {ado::adVarWChar, Valeur("a\U0001F600"), "CA 0100 0200 613F", "« a<U+1F600> »", "« a? »"},
      {ado::adVarWChar, Valeur("e\u0301"), "CA 0100 0100 E9", "", ""},
      {ado::adLongVarWChar, Valeur(0.30000000000000004),
       "CB 0100 1300 302E3330303030303030303030303030303034", "", ""},
      {ado::adDate, Valeur("0000-00-00"), "", "« 0000-00-00 »", "aucune valeur"},
      {ado::adDBTimeStamp, Valeur("0000-00-00 00:00:00.000000"), "",
       "« 0000-00-00 00:00:00.000000 »", "aucune valeur"},
      {ado::adCurrency, Valeur(1.23456), "06 0100 3A30000000000000", "1.23456", "1.2346"},
      {ado::adCurrency, Valeur("2.00015"), "06 0100 224E000000000000", "« 2.00015 »", "2.0002"},
      {ado::adCurrency, Valeur("2.00010"), "06 0100 214E000000000000", "", ""},
      {ado::adNumeric, Valeur(2.5), "83 0100 02000000", "2.5", "2"},
      {ado::adNumeric, Valeur(7.0), "83 0100 07000000", "", ""},
      {ado::adSingle, Valeur(0.30000000000000004), "04 0100 9A99993E", "0.30000000000000004",
       "0.3"},
      {ado::adSingle, Valeur(1.1), "04 0100 CDCC8C3F", "", ""},
      {ado::adBoolean, Valeur(2), "0B 0100 02", "", ""},
      {ado::adBoolean, Valeur(-255), "0B 0100 FF", "", ""},
  };
  for (const auto& c : cases) {
    std::vector<ValeurChangee> changees;
    const std::string e =
        enregistrement("ctc", {{ado::adInteger, Valeur(1234)}, {c.type, c.valeur}}, &changees);
    EXPECT_EQ(hex(e), hex(kEntete + octets(c.item) + octets("FF"))) << c.lu;
    if (std::string_view(c.lu).empty()) {
      EXPECT_TRUE(changees.empty()) << c.item;
    } else {
      ASSERT_EQ(changees.size(), 1u) << c.lu;
      // Without a column name, the column is reported by its position as text.
      EXPECT_EQ(changees[0].colonne, "1");
      EXPECT_EQ(changees[0].lu, c.lu);
      EXPECT_EQ(changees[0].ecrit, c.ecrit);
    }
  }
}

// Each value lies outside what its item can hold, such as a small integer past 32767 or an integer
// that a double cannot hold exactly. These throw kDepassement instead of being written changed.
TEST(EnregistrementMvt, ValuesOutsideTheirTypeAreRefused) {
  const struct {
    int type;
    Valeur valeur;
  } cases[] = {
      {ado::adSmallInt, Valeur(32768)},
      {ado::adSmallInt, Valeur(-32769)},
      {ado::adInteger, Valeur(2147483648.0)},
      {ado::adInteger, Valeur(std::int64_t{1} << 31)},
      {ado::adNumeric, Valeur(-3e9)},
      {ado::adTinyInt, Valeur(256)},
      {ado::adUnsignedTinyInt, Valeur(-300)},
      // One unsigned byte: a negative tiny integer would come back positive.
      {ado::adTinyInt, Valeur(-5)},
      {ado::adUnsignedTinyInt, Valeur(-1)},
      {ado::adSingle, Valeur(1e300)},
      {ado::adBoolean, Valeur(256)},
      {ado::adDate, Valeur(1e300)},
      {ado::adDate, Valeur(20200102)},
      {ado::adDBTimeStamp, Valeur(-657435)},
      {ado::adCurrency, Valeur(1e15)},
      {ado::adCurrency, Valeur(std::int64_t{1} << 62)},
      {ado::adCurrency, Valeur("922337203685477.5808")},
      {ado::adCurrency, Valeur("-922337203685477.58086")},
      {ado::adCurrency, Valeur("1e19")},
      {ado::adCurrency, Valeur(1e300)},
      // A double would change these integers.
      {ado::adDouble, Valeur((std::int64_t{1} << 53) + 1)},
      {ado::adDouble, Valeur("9007199254740993")},
      {ado::adDouble, Valeur(INT64_MAX)},
      {ado::adVariant, Valeur((std::int64_t{1} << 53) + 1)},
      {ado::adBigInt, Valeur(-(std::int64_t{1} << 53) - 1)},
      {ado::adDouble, Valeur("1e400")},
  };
  for (const auto& c : cases) {
    try {
      enregistrement("ctc", {{ado::adInteger, Valeur(1234)}, {c.type, c.valeur}});
      ADD_FAILURE() << "type " << c.type << " accepté";
    } catch (const RunError& err) {
      EXPECT_EQ(err.numero(), errnum::kDepassement) << "type " << c.type;
    }
  }
}

// These values cannot be read as the column's type, such as text that is not a number or a date,
// or binary outside a binary column. They throw kTypeIncompatible.
TEST(EnregistrementMvt, ValuesOfTheWrongKindAreRefused) {
  const struct {
    int type;
    Valeur valeur;
  } cases[] = {
      {ado::adInteger, Valeur(2.5)},
      {ado::adSmallInt, Valeur("abc")},
      {ado::adInteger, Valeur("2.5")},
      {ado::adInteger, Valeur(db::Monnaie{25000})},
      {ado::adUnsignedTinyInt, Valeur(1.5)},
      {ado::adDate, Valeur("31/12/2024")},
      {ado::adDBTimeStamp, Valeur("2024-02-30")},
      {ado::adDouble, Valeur("abc")},
      {ado::adCurrency, Valeur("12,5")},
      {ado::adCurrency, Valeur(Binaire{"x"})},
      {ado::adInteger, Valeur(Binaire{"x"})},
      {ado::adBoolean, Valeur("Vrai")},
      {ado::adBoolean, Valeur(0.5)},
      {ado::adDate, Valeur("2020-01-02T03:04:05+02:00")},
      {ado::adDate, Valeur("2020-00-10 10:00:00")},
      {ado::adDate, Valeur("-01:00:00")},
      {ado::adDate, Valeur("10000-01-01")},
      {ado::adVarWChar, Valeur(Binaire{"x"})},
  };
  for (const auto& c : cases) {
    try {
      enregistrement("ctc", {{ado::adInteger, Valeur(1234)}, {c.type, c.valeur}});
      ADD_FAILURE() << "type " << c.type << " accepté";
    } catch (const RunError& err) {
      EXPECT_EQ(err.numero(), errnum::kTypeIncompatible) << "type " << c.type;
      EXPECT_TRUE(err.description().starts_with("Type incompatible")) << err.description();
      // Every error ends with the same context: the column, the table's name as nomMvt writes it,
      // and the row's identifier.
      EXPECT_TRUE(err.description().ends_with(" (colonne 1 de la table CTC, identifiant 1234)"))
          << err.description();
    }
  }
}

// A value the format cannot carry names its table, its column and its row.
TEST(EnregistrementMvt, ErrorsNameTheTableTheColumnAndTheRow) {
  // A third ColonneMvt field names the column in messages. The first column is the identifier,
  // shown as its value: 1234.5, A12, or "absent" when null.
  const Valeur id(1234.5), texteId("A12"), nul, dt("2024-13-01"), qte(std::int64_t{3000000000});
  const Valeur nom("Zoé");
  const ColonneMvt ligne[] = {
      {ado::adDouble, &id, "IdCtc"}, {ado::adVarWChar, &nom, "Nom"}, {ado::adDate, &dt, "DtNaiss"}};
  const ColonneMvt debordement[] = {{ado::adDouble, &id, "IdCtc"}, {ado::adInteger, &qte, "Qté"}};
  const ColonneMvt sansId[] = {{ado::adDouble, &nul, "IdCtc"}, {ado::adVarWChar, &nom, "Nom"}};
  const ColonneMvt idTexte[] = {{ado::adDouble, &texteId, "IdCtc"}};
  const struct {
    std::span<const ColonneMvt> colonnes;
    int numero;
    const char* description;
  } cases[] = {
      {ligne, errnum::kTypeIncompatible,
       "Type incompatible : « 2024-13-01 » n'est pas une date (colonne DtNaiss de la table "
       "CONTACTS, identifiant 1234.5)"},
      {debordement, errnum::kDepassement,
       "Dépassement de capacité (colonne Qté de la table CONTACTS, identifiant 1234.5)"},
      {sansId, errnum::kNullIncorrect,
       "Utilisation incorrecte de Null (colonne IdCtc de la table CONTACTS, identifiant absent)"},
      {idTexte, errnum::kTypeIncompatible,
       "Type incompatible (colonne IdCtc de la table CONTACTS, identifiant A12)"},
  };
  for (const auto& c : cases) {
    try {
      std::vector<ValeurChangee> changees;
      // The name "contacts_ext" appears as CONTACTS in the messages, cut to eight characters like
      // nomMvt.
      enregistrementMvt("contacts_ext", c.colonnes, changees);
      ADD_FAILURE() << c.description;
    } catch (const RunError& err) {
      // In `ligne`, the valid Nom column does not stop the search: the error comes from the later
      // DtNaiss column, whose month 13 is no date.
      EXPECT_EQ(err.numero(), c.numero);
      EXPECT_EQ(err.description(), c.description);
    }
  }
}

// A row with no columns, or whose first column is null, has no identifier for the head. It is
// refused with kNullIncorrect, even when later columns hold values.
TEST(EnregistrementMvt, RowWithoutIdentifierIsRefused) {
  for (const auto& cols : std::vector<std::vector<std::pair<int, Valeur>>>{
           {},
           {{ado::adInteger, Valeur()}},
           {{ado::adInteger, Valeur()}, {ado::adVarWChar, Valeur("a")}}}) {
    try {
      enregistrement("ctc", cols);
      ADD_FAILURE() << cols.size() << " colonnes acceptées";
    } catch (const RunError& err) {
      EXPECT_EQ(err.numero(), errnum::kNullIncorrect);
    }
  }
}

}  // namespace
}  // namespace regen
