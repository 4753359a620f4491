// Whole runs over values that other programs leave in the bases: each value
// of a declared type reaches the movement file exactly, is refused with its
// place, or is carried changed and told (journal line, count on standard
// error, report, exit status 3). The file is read by the independent decoder;
// the expected bytes are written out here, not computed by the writer's code.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "mvt/decodeur_mvt.h"
#include "mvt/octets.h"
#include "platform/texte.h"
#include "support/installation.h"
#include "support/selection_ecriture.h"
#include "support/serveur_mariadb.h"

namespace regen {
namespace {

using testing::hex;
using testing::Installation;
using testing::OptionsInstallation;
using testing::TableInstallation;

// The value bytes of an item, written out.
std::string le(std::uint64_t v, int n) {
  // Builds the n low-order bytes of v, least significant first: le(0x0102, 2) gives "\x02\x01",
  // and any bytes of v above n are dropped.
  std::string out;
  for (int i = 0; i < n; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return out;
}
// Gives the IEEE bit pattern of the double, 8 bytes little-endian, so dbl(1.0) ends with the bytes
// 0xF0 0x3F.
std::string dbl(double d) { return le(std::bit_cast<std::uint64_t>(d), 8); }
// Same for a float, on 4 bytes, so sgl(1.1F) holds the float nearest 1.1, not the double.
std::string sgl(float f) { return le(std::bit_cast<std::uint32_t>(f), 4); }
// A negative n keeps its two's complement bytes through the unsigned cast.
std::string i64(std::int64_t n) { return le(static_cast<std::uint64_t>(n), 8); }
// Only the low byte of n is kept.
std::string u8(int n) { return le(static_cast<std::uint64_t>(n), 1); }
// A text item: its length on 2 bytes, then its Windows-1252 bytes as given.
std::string txt(const std::string& cp1252) { return le(cp1252.size(), 2) + cp1252; }

// Days of 2020-01-02 since 1899-12-30 (43,831 is 2020-01-01).
constexpr double k20200102 = 43832;

// What a case expects: Exacte is written and not told, Changee is written differently and told,
// Refusee makes the run fail.
enum class Issue { Exacte, Changee, Refusee };

// One column of the test row; which of the fields below matter depends on the issue.
struct Cas {
  std::string type;    // the column's declared type
  std::string valeur;  // SQL of the value
  Issue issue = Issue::Exacte;
  // A changed value with 0 here, such as a zero date written as "aucune valeur", must leave no
  // item at its position.
  int typeItem = 0;       // exact or changed: the item's type code (0: no item)
  std::string octets;     // its value bytes
  std::string lu, ecrit;  // changed: as the journal tells them
  int numero = 0;         // refused: the error number
};

// Each maker fills the fields its issue does not use with empty strings and 0.
Cas exacte(std::string type, std::string valeur, int typeItem, std::string octets) {
  return {
      std::move(type), std::move(valeur), Issue::Exacte, typeItem, std::move(octets), "", "", 0};
}
Cas changee(std::string type, std::string valeur, int typeItem, std::string octets, std::string lu,
            std::string ecrit) {
  return {std::move(type),   std::move(valeur), Issue::Changee,   typeItem,
          std::move(octets), std::move(lu),     std::move(ecrit), 0};
}
Cas refusee(std::string type, std::string valeur, int numero) {
  return {std::move(type), std::move(valeur), Issue::Refusee, 0, "", "", "", numero};
}

// One kind of database with its cases; mariadb set means the run needs a server and a fresh
// MariaDB base.
struct Base {
  std::string nom;
  bool mariadb = false;
  std::vector<Cas> cas;
};

// Lets gtest print a parameter by its name instead of its bytes.
void PrintTo(const Base& b, std::ostream* os) { *os << b.nom; }

// Times are fractions of a day: '12:34:56' is 45296 seconds, so 45296/86400. Before 1899-12-30 the
// time is subtracted from the day number, so '1899-12-29 06:00:00.5' gives -1 - 21600.5/86400.
// CURRENCY is scaled by 10,000: 1.2345 gives 12345 exactly, while 1.23456 rounds to 12346 and is
// told.
const Base kSqlite{
    "Sqlite",
    false,
    {
        exacte("VARCHAR(50)", "'e' || char(769)", 202, txt("\xE9")),
        exacte("VARCHAR(50)", "'A' || char(778) || 'ngstr' || char(246) || 'm'", 202,
               txt("\xC5ngstr\xF6m")),
        exacte("VARCHAR(50)", "char(129) || char(157)", 202, txt("\x81\x9D")),
        exacte("TEXT", "char(8364) || char(381)", 203, txt("\x80\x8E")),
        exacte("MEMO", "0.30000000000000004", 203, txt("0.30000000000000004")),
        exacte("MEMO", "123456789.12345679", 203, txt("123456789.12345679")),
        exacte("TIME", "'12:34:56'", 7, dbl(45296.0 / 86400)),
        exacte("DATETIME", "'2020-01-02T03:04:05'", 7, dbl(k20200102 + 11045.0 / 86400)),
        exacte("DATETIME", "'2020-01-02T03:04:05Z'", 7, dbl(k20200102 + 11045.0 / 86400)),
        exacte("DATETIME", "'1899-12-29 06:00:00.5'", 7, dbl(-1 - 21600.5 / 86400)),
        exacte("DATETIME", "43832.5", 7, dbl(k20200102 + 0.5)),
        exacte("DATETIME", "'9999-12-31 23:59:59'", 7, dbl(2958465 + 86399.0 / 86400)),
        // A column without type keeps an ISO text a text.
        exacte("", "'2020-01-02T03:04:05'", 202, txt("2020-01-02T03:04:05")),
        exacte("BIT", "2", 11, u8(2)),
        exacte("BOOLEAN", "-1", 11, u8(1)),
        exacte("YESNO", "1", 11, u8(1)),
        exacte("CURRENCY", "1.2345", 6, i64(12345)),
        exacte("SINGLE", "1.1", 4, sgl(1.1F)),
        changee("VARCHAR(50)", "'a' || char(128512)", 202, txt("a?"), "« a<U+1F600> »", "« a? »"),
        changee("TEXT", "char(20013) || char(25991)", 203, txt("??"), "« <U+4E2D><U+6587> »",
                "« ?? »"),
        changee("VARCHAR(50)", "char(65533)", 202, txt("?"), "« <U+FFFD> »", "« ? »"),
        changee("VARCHAR(50)", "'q' || char(769)", 202, txt("q?"), "« q<U+0301> »", "« q? »"),
        changee("VARCHAR(50)", "CAST(X'61FF62' AS TEXT)", 202,
                txt("a\xFF"
                    "b"),
                "« a<0xFF>b »", "« aÿb »"),
        changee("", "'x' || char(128512)", 202, txt("x?"), "« x<U+1F600> »", "« x? »"),
        changee("CURRENCY", "1.23456", 6, i64(12346), "1.23456", "1.2346"),
        changee("SINGLE", "0.30000000000000004", 4, sgl(0.3F), "0.30000000000000004", "0.3"),
        changee("DATETIME", "'0000-00-00'", 0, "", "« 0000-00-00 »", "aucune valeur"),
        refusee("DATETIME", "1e300", 6),
        refusee("DATETIME", "20200102", 6),
        refusee("DATETIME", "'10000-01-01'", 13),
        refusee("DATETIME", "'2020-01-02T03:04:05+02:00'", 13),
        refusee("DATETIME", "'2020-02-30'", 13),
        refusee("TIME", "'24:00:00'", 13),
        refusee("BIT", "0.5", 13),
        refusee("BIT", "256", 6),
        refusee("INTEGER", "'abc'", 13),
    }};

// Here the SQL literals carry UTF-8 bytes. DATETIME(6) columns expect a different item type code
// than DATE, and the zero dates are only insertable because remplit clears sql_mode.
const Base kMariaDb{
    "MariaDb",
    true,
    {
        exacte("VARCHAR(50)", "'e\xCC\x81'", 202, txt("\xE9")),
        exacte("DATE", "'2020-01-02'", 7, dbl(k20200102)),
        exacte("DATETIME(6)", "'1899-12-29 06:00:00.5'", 135, dbl(-1 - 21600.5 / 86400)),
        exacte("DATETIME(6)", "'2020-01-02 03:04:05.25'", 135, dbl(k20200102 + 11045.25 / 86400)),
        // The last double of 9999-12-31, not 10000-01-01.
        exacte("DATETIME(6)", "'9999-12-31 23:59:59.999999'", 135,
               dbl(std::nextafter(2958466.0, 0.0))),
        exacte("TIME", "'12:34:56'", 7, dbl(45296.0 / 86400)),
        // A duration beyond a day goes on from 1899-12-30.
        exacte("TIME", "'25:00:00'", 7, dbl(25.0 / 24)),
        exacte("BIT(1)", "b'1'", 11, u8(1)),
        exacte("TINYINT(1)", "2", 2, le(2, 2)),
        exacte("ENUM('a','\xE2\x82\xAC')", "'\xE2\x82\xAC'", 202, txt("\x80")),
        changee("DATE", "'0000-00-00'", 0, "", "« 0000-00-00 »", "aucune valeur"),
        changee("DATETIME", "'0000-00-00 00:00:00'", 0, "", "« 0000-00-00 00:00:00 »",
                "aucune valeur"),
        changee("VARCHAR(50)", "'a\xF0\x9F\x98\x80'", 202, txt("a?"), "« a<U+1F600> »", "« a? »"),
        changee("ENUM('a','\xE4\xB8\xAD')", "'\xE4\xB8\xAD'", 202, txt("?"), "« <U+4E2D> »",
                "« ? »"),
        changee("JSON", "'[\"\xF0\x9F\x98\x80\"]'", 203, txt("[\"?\"]"), "« [\"<U+1F600>\"] »",
                "« [\"?\"] »"),
        refusee("DATE", "'2020-00-00'", 13),
        refusee("DATE", "'2020-02-00'", 13),
        refusee("DATETIME", "'2020-00-10 10:00:00'", 13),
        refusee("DATE", "'0099-06-15'", 13),
        refusee("TIME", "'-01:00:00'", 13),
        refusee("TIME", "'-838:59:59'", 13),
    }};

// Reads the movement file of the parameter folder through the decoder. A missing file gives no
// records, so refused runs can check for zero instead of failing on the read.
std::vector<testing::EnregistrementLu> enregistrements(const Installation& inst) {
  const std::string chemin = inst.dossierParam() + "/Ovan.Mvt";
  if (!std::filesystem::exists(chemin)) return {};
  const std::string contenu = testing::litFichier(chemin);
  testing::DecodeurMvt decodeur(contenu);
  return decodeur.tout();
}

// Each test builds a new installation for its base; inst_ is an optional so that SetUp can
// construct it.
class ValeursRun : public ::testing::TestWithParam<Base> {
 protected:
  // The VT table declared here is only a start: remplit drops it and creates it again with the
  // columns of the cases.
  void SetUp() override {
    if (GetParam().mariadb) {
      REGEN_EXIGE_SERVEUR_MARIADB();
    }
    OptionsInstallation o;
    o.tables = {testing::tablePsp(),
                TableInstallation{"VT", {{"IdVt", "DOUBLE"}, {"V", "TEXT"}}, {}, true}};
    if (GetParam().mariadb) o.mariadb = testing::baseMariaDbNeuve();
    inst_.emplace(o);
    // Writes the selection file S.Sel that lance names as "S".
    testing::FichierSel sel;
    sel.libelle = "Toutes";
    sel.version = 5;
    testing::ecritSel(inst_->dossierParam() + "/S.Sel", sel);
  }

  // VT made again with these columns after its identifier, and one row of
  // identifier 7 holding these values.
  void remplit(const std::vector<const Cas*>& cas, const std::string& typeId = "DOUBLE",
               const std::string& id = "7") const {
    // Columns take their case's position: two cases give "IdVt DOUBLE, C1 VARCHAR(50), C2 TEXT"
    // and "7, 'e' || char(769), char(8364) || char(381)". C1 is item position 1 in the checks.
    std::string colonnes = "IdVt " + typeId;
    std::string valeurs = id;
    for (std::size_t i = 0; i < cas.size(); ++i) {
      colonnes += ", C" + std::to_string(i + 1) + " " + cas[i]->type;
      valeurs += ", " + cas[i]->valeur;
    }
    const std::string base = inst_->baseVolume();
    // An empty sql_mode lets MariaDB store zero dates and dates such as '2020-02-00' that the run
    // must then refuse. SQLite gets SELECT 1 so that the same four statements are sent to both
    // bases.
    const std::string mode = GetParam().mariadb ? "SET SESSION sql_mode = ''" : "SELECT 1";
    // The drop comes first because VT already exists, either from the installation or from a
    // previous call in the refused loop.
    inst_->execute(base, {"DROP TABLE VT", "CREATE TABLE VT (" + colonnes + ")", mode,
                          "INSERT INTO VT VALUES (" + valeurs + ")"});
  }

  testing::ResultatProcessus lance(const std::vector<std::string>& autres = {}) const {
    // "sansmoi" always comes first, followed by any options the test adds.
    std::vector<std::string> options{"sansmoi"};
    options.insert(options.end(), autres.begin(), autres.end());
    return inst_->lance(REGENERATOR_EXE, inst_->ligneDeCommande("VT", "S", options));
  }

  std::optional<Installation> inst_;
};

// Every exact and changed value in one row, one column each: the items say
// exactly what the table gives, and the changed ones alone are told.
TEST_P(ValeursRun, ExactOrChangedAndTold) {
  // Refused cases are left out, since any one of them would make the whole run fail.
  std::vector<const Cas*> cas;
  for (const Cas& c : GetParam().cas) {
    if (c.issue != Issue::Refusee) cas.push_back(&c);
  }
  remplit(cas);
  const std::string rapport = inst_->racine() + "/rapport.json";
  const auto r = lance({"rapport=" + rapport});
  const std::string journal = text::fromCp1252(inst_->journal());
  // Status 3 means the run ended but changed values; the ASSERT stops the test here so the file is
  // not read after a different exit.
  ASSERT_EQ(r.status, 3) << r.err << journal;
  EXPECT_TRUE(journal.ends_with("TERMINE OK\r\n")) << journal;

  const auto lus = enregistrements(*inst_);
  ASSERT_EQ(lus.size(), 1u);
  EXPECT_EQ(lus[0].identifiant, 7);
  std::map<int, const testing::ItemLu*> items;
  // Items are indexed by position, so a column that wrote nothing simply has no entry.
  for (const testing::ItemLu& item : lus[0].items) items[item.position] = &item;

  const std::vector<std::string> lignes = testing::lignesJournal(*inst_);
  std::size_t nbChangees = 0;
  for (std::size_t i = 0; i < cas.size(); ++i) {
    const Cas& c = *cas[i];
    const int position = static_cast<int>(i) + 1;
    SCOPED_TRACE(c.type + " = " + c.valeur);
    if (c.typeItem == 0) {
      EXPECT_EQ(items.count(position), 0u);
    } else {
      ASSERT_EQ(items.count(position), 1u);
      EXPECT_EQ(items[position]->type, c.typeItem);
      EXPECT_EQ(hex(items[position]->valeur), hex(c.octets));
    }
    // The space added in the starts_with test keeps identifier 7 from also matching lines for 70
    // or 71.
    const std::string prefixe =
        "   Valeur changée : table VT, colonne C" + std::to_string(position) + ", identifiant 7";
    std::vector<std::string> dites;
    for (const std::string& l : lignes) {
      if (l.starts_with(prefixe + " ")) dites.push_back(l);
    }
    if (c.issue == Issue::Changee) {
      ++nbChangees;
      ASSERT_EQ(dites.size(), 1u) << journal;
      EXPECT_EQ(dites[0], prefixe + " : lu " + c.lu + ", écrit " + c.ecrit);
    } else {
      // gtest only builds the message when the check fails, so dites[0] exists whenever it is
      // read.
      EXPECT_EQ(dites.size(), 0u) << dites[0];
    }
  }
  // The count on standard error is the total over all columns, not one line per value.
  EXPECT_NE(r.err.find("table VT : " + std::to_string(nbChangees) + " valeur(s) changée(s)"),
            std::string::npos)
      << r.err;
  // The report must give the same count and the exit status 3.
  const std::string json = testing::litFichier(rapport);
  EXPECT_NE(json.find("\"valeurs_changees\": " + std::to_string(nbChangees)), std::string::npos)
      << json;
  EXPECT_NE(json.find("\"sortie\": 3"), std::string::npos) << json;
}

// The exact values alone: the run ends with status 0 and tells nothing.
TEST_P(ValeursRun, ExactValuesAloneEndWithZero) {
  // With no changed value in the row, the run must neither tell anything nor return 3.
  std::vector<const Cas*> cas;
  for (const Cas& c : GetParam().cas) {
    if (c.issue == Issue::Exacte) cas.push_back(&c);
  }
  remplit(cas);
  const auto r = lance();
  const std::string journal = text::fromCp1252(inst_->journal());
  EXPECT_EQ(r.status, 0) << r.err << journal;
  EXPECT_EQ(journal.find("Valeur changée"), std::string::npos) << journal;
  EXPECT_EQ(enregistrements(*inst_).size(), 1u);
}

// Each refused value alone: the run fails naming the table, the column and
// the row, and writes nothing for it.
TEST_P(ValeursRun, RefusedWithTheirPlace) {
  // The installation is kept across the loop; each refused value gets VT rebuilt with that value
  // alone as C1 and a new run.
  for (const Cas& c : GetParam().cas) {
    if (c.issue != Issue::Refusee) continue;
    SCOPED_TRACE(c.type + " = " + c.valeur);
    remplit({&c});
    const auto r = lance();
    const std::string journal = text::fromCp1252(inst_->journal());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("(colonne C1 de la table VT, identifiant 7)"), std::string::npos) << r.err;
    // The journal gives the error number after " / ", for example " / 13)".
    EXPECT_NE(journal.find(" / " + std::to_string(c.numero) + ")"), std::string::npos) << journal;
    EXPECT_TRUE(journal.ends_with("ECHOUE\r\n"));
    EXPECT_EQ(enregistrements(*inst_).size(), 0u);
    // Nothing may reach MVTS_OVAN in the volume base either.
    EXPECT_EQ(inst_->valeur(inst_->baseVolume(), "SELECT COUNT(*) FROM MVTS_OVAN").enEntier(), 0);
  }
}

// An identifier that is no number, in a text column: refused before anything
// is written, naming its column and value.
TEST_P(ValeursRun, IdentifierThatIsNoNumberIsRefusedWithItsPlace) {
  // The data column is valid, so only the identifier 'abc' in a VARCHAR(20) IdVt can cause the
  // refusal; the empty octets are never compared.
  const Cas v = exacte("INTEGER", "1", 3, "");
  remplit({&v}, "VARCHAR(20)", "'abc'");
  const auto r = lance();
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("(colonne IdVt de la table VT, identifiant abc)"), std::string::npos)
      << r.err;
  EXPECT_EQ(enregistrements(*inst_).size(), 0u);
  EXPECT_EQ(inst_->valeur(inst_->baseVolume(), "SELECT COUNT(*) FROM MVTS_OVAN").enEntier(), 0);
}

// Test names take the base's nom, giving suffixes Sqlite and MariaDb.
INSTANTIATE_TEST_SUITE_P(Bases, ValeursRun, ::testing::Values(kSqlite, kMariaDb),
                         [](const auto& essai) { return essai.param.nom; });

}  // namespace
}  // namespace regen
