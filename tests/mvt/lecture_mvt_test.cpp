/*
 * Tests the movement-file reader against records made by the real writer. ecrit appends each
 * record through ouvreFichierMvt and ajouteEnregistrementMvt; lit drains a LecteurMvt over a
 * string and keeps the error that stopped it, with the reader's position. Records are checked
 * through ligneLisible and ligneJson for every type code, for their offsets one after another, and
 * for bytes cut short or corrupted at known offsets. The lecteur_mvt command is then run as a
 * process over files and standard input with --depuis, --resume and --json, exiting 0 when whole,
 * 1 on a read fault and 2 on bad arguments.
 */
#include "mvt/lecture_mvt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "db/provider.h"
#include "mvt/enregistrement_mvt.h"
#include "mvt/fichier_mvt.h"
#include "mvt/format_mvt.h"
#include "octets.h"
#include "support/process.h"
#include "support/run_error.h"

namespace regen {
namespace {

using db::Binaire;
using db::Valeur;
namespace ado = db::ado;
using testing::DossierTemp;
using testing::octets;

// A row as the real writer takes it: column 0 is the identifier.
std::string enregistrement(std::string_view table,
                           const std::vector<std::pair<int, Valeur>>& cols) {
  // ColonneMvt keeps a pointer to each value in cols, which lives for the whole call; column 0
  // becomes the record's identifier and the rest its items.
  std::vector<ColonneMvt> colonnes;
  for (const auto& [type, valeur] : cols) colonnes.push_back({type, &valeur});
  std::vector<ValeurChangee> changees;
  return enregistrementMvt(table, colonnes, changees);
}

// Appends the records to the file as a run does, under the file's lock.
void ecrit(const std::string& chemin, const std::vector<std::string>& enregistrements) {
  for (const std::string& e : enregistrements) {
    // Each record is appended through its own opening of the file.
    files::LockedFile f = ouvreFichierMvt(chemin);
    ajouteEnregistrementMvt(f, e);
  }
}

// The records of the bytes, and the error that stopped the reading (number 0
// when the bytes were whole) with the offset the reader gave.
struct Lecture {
  std::vector<EnregistrementMvtLu> lus;
  std::int32_t numero = 0;
  std::string description;
  std::uint64_t position = 0;
};

Lecture lit(const std::string& octetsFichier) {
  std::istringstream in(octetsFichier);
  LecteurMvt lecteur(in);
  Lecture l;
  try {
    // Reads until suivant yields nothing or throws; the records read before a fault are kept.
    for (auto e = lecteur.suivant(); e; e = lecteur.suivant()) l.lus.push_back(std::move(*e));
  } catch (const RunError& e) {
    l.numero = e.numero();
    l.description = e.description();
  }
  // Taken after the catch, so it is the offset where reading stopped, e.g. the cut length for a
  // truncated file.
  l.position = lecteur.position();
  return l;
}

std::string binaire(std::size_t taille) {
  std::string s(taille, '\0');
  // A fixed pattern 0, 7, 14, ... taken modulo 251, with zero bytes in it, so every byte's place
  // matters when chunks are joined back.
  for (std::size_t i = 0; i < taille; ++i) s[i] = static_cast<char>(i * 7 % 251);
  return s;
}

// Two full chunks plus 5 bytes, so the value spans three chunks; with the chunk size of 32700 seen
// below, that is 65405 bytes.
const std::string kGrand = binaire(2 * formatmvt::kTailleMorceau + 5);

// One column of each type code, with the value read back as a person and as
// JSON sees it; a null column between them writes no item.
struct CasType {
  int type;
  Valeur valeur;
  const char* lisible;  // "" when the type carries no value
  const char* json;
};

const std::vector<CasType>& casTypes() {
  static const std::vector<CasType> cases = {
      {ado::adSmallInt, Valeur(-2), "-2", "-2"},
      {ado::adInteger, Valeur(100000), "100000", "100000"},
      {ado::adNumeric, Valeur(2.5), "2", "2"},  // the writer rounds halves to the even one
      {ado::adSingle, Valeur(1.5), "1.5", "1.5"},
      {ado::adDouble, Valeur(0.1), "0.1", "0.1"},
      {ado::adDouble, Valeur(-1234567.125), "-1234567.125", "-1234567.125"},
      {ado::adDate, Valeur(db::dateDe(2024, 1, 31, 12, 30, 5)), "2024-01-31 12:30:05",
       "\"2024-01-31 12:30:05\""},
      {ado::adDBTimeStamp, Valeur(db::Date{-1.25}), "1899-12-29 06:00:00",
       "\"1899-12-29 06:00:00\""},
      {ado::adVarNumeric, Valeur(0.25), "0.25", "0.25"},
      {ado::adCurrency, Valeur(1.2345), "1.2345", "1.2345"},
      {ado::adCurrency, Valeur(-1), "-1", "-1"},
      {ado::adCurrency, Valeur(std::int64_t{92233720368}), "92233720368", "92233720368"},
      {ado::adBoolean, Valeur(-1), "Vrai", "true"},
      {ado::adBoolean, Valeur(0), "Faux", "false"},
      {ado::adTinyInt, Valeur(5), "5", "5"},
      {ado::adUnsignedTinyInt, Valeur(200), "200", "200"},
      {ado::adInteger, Valeur(), nullptr, nullptr},
      {ado::adChar, Valeur("abc  "), "\"abc\"", "\"abc\""},
      {ado::adWChar, Valeur("l'été"), "\"l'été\"", "\"l'été\""},
      {ado::adVarChar, Valeur("a \"b\" \\ c"), "\"a \\\"b\\\" \\\\ c\"", "\"a \\\"b\\\" \\\\ c\""},
      {ado::adLongVarChar, Valeur("1\r\n2\t\x01"), "\"1\\r\\n2\\t\\x01\"",
       "\"1\\r\\n2\\t\\u0001\""},
      {ado::adVarWChar, Valeur("€"), "\"€\"", "\"€\""},
      {ado::adLongVarWChar, Valeur(""), "\"\"", "\"\""},
      {ado::adBinary, Valeur(Binaire{octets("01 02")}), "0x0102", "\"0102\""},
      {ado::adLongVarBinary, Valeur(Binaire{""}), "0x", "\"\""},
      {ado::adLongVarBinary, Valeur(Binaire{std::string(formatmvt::kTailleMorceau, 'z')}),
       "0x7A7A7A7A7A7A7A7A7A7A7A7A7A7A7A7A7A7A7A7A7A7A7A7A7A7A7A7A7A7A7A7A… (32700 octets)",
       nullptr},
      {ado::adLongVarBinary, Valeur(Binaire{kGrand}), "… (65405 octets)", nullptr},
      {ado::adGUID, Valeur("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"), "", ""},
  };
  return cases;
}

TEST(LectureMvt, EveryTypeCodeWrittenByTheWriterReadsBack) {
  const DossierTemp dossier;
  const std::string chemin = dossier / "Ovan.Mvt";
  // Column 0 holds identifier 1234, then each case in order, so case i has position i + 1.
  std::vector<std::pair<int, Valeur>> colonnes = {{ado::adInteger, Valeur(1234)}};
  for (const CasType& c : casTypes()) colonnes.emplace_back(c.type, c.valeur);
  ecrit(chemin, {enregistrement("contacts", colonnes)});

  const std::vector<EnregistrementMvtLu> lus = litFichierMvt(chemin);
  ASSERT_EQ(lus.size(), 1u);
  const EnregistrementMvtLu& e = lus[0];
  // The table name comes back in upper case.
  EXPECT_EQ(e.table, "CONTACTS");
  EXPECT_EQ(e.identifiant, 1234);
  EXPECT_EQ(e.debut, 0u);
  // The single record spans the whole file.
  EXPECT_EQ(e.taille, std::filesystem::file_size(chemin));
  const std::string lisible = ligneLisible(e);
  const std::string json = ligneJson(e);
  // rfind at 0 tests that the text starts with this prefix.
  EXPECT_EQ(lisible.rfind("CONTACTS 1234  1:adSmallInt=-2  2:adInteger=100000", 0), 0u) << lisible;
  EXPECT_EQ(json.rfind("{\"octet\":0,\"table\":\"CONTACTS\",\"identifiant\":1234,\"colonnes\":"
                       "[{\"position\":1,\"type\":2,\"nomType\":\"adSmallInt\",\"valeur\":-2},",
                       0),
            0u)
      << json;

  std::size_t item = 0;
  for (std::size_t i = 0; i < casTypes().size(); ++i) {
    const CasType& c = casTypes()[i];
    // The null column takes a position but writes no item, so item trails i from there on.
    if (c.lisible == nullptr && c.json == nullptr) continue;  // the null column
    ASSERT_LT(item, e.items.size());
    const ItemMvtLu& lu = e.items[item++];
    const std::string position = std::to_string(i + 1);
    const std::string nom(nomTypeAdo(c.type));
    EXPECT_EQ(lu.type, c.type);
    EXPECT_EQ(lu.position, static_cast<int>(i + 1)) << "type " << c.type;
    // A type with no value shows as "N:name" with no "=".
    const std::string attendu = position + ":" + nom + (*c.lisible ? "=" : "");
    const std::size_t ou = lisible.find("  " + attendu);
    ASSERT_NE(ou, std::string::npos) << attendu << " in " << lisible;
    const std::size_t debut = ou + 2 + attendu.size();
    // The value runs to the next double space, or to the end for the last column.
    const std::string valeur = lisible.substr(debut, lisible.find("  ", debut) - debut);
    if (*c.lisible) {
      // Containment instead of equality, since a long binary's readable form is only checked by
      // its size suffix.
      EXPECT_NE(valeur.find(c.lisible), std::string::npos) << valeur << " / " << c.lisible;
    } else {
      EXPECT_TRUE(lu.valeur.estNull()) << "type " << c.type;
    }
    // Binary values come back whole, across their chunks.
    if (lu.type == ado::adBinary || lu.type == ado::adLongVarBinary) {
      // Compares whole values, so the three chunks of kGrand must join back exactly.
      EXPECT_EQ(lu.valeur, c.valeur) << "colonne " << position;
    }
    if (c.json != nullptr) {
      const std::string objet = "{\"position\":" + position +
                                ",\"type\":" + std::to_string(c.type) + ",\"nomType\":\"" + nom +
                                "\"" + (*c.json ? std::string(",\"valeur\":") + c.json : "") + "}";
      EXPECT_NE(json.find(objet), std::string::npos) << objet << " in " << json;
    }
  }
  // Every item was matched to a case, so the reader added none.
  EXPECT_EQ(item, e.items.size());
}

TEST(LectureMvt, RecordsFollowOneAnotherWithTheirOffsets) {
  const DossierTemp dossier;
  const std::string chemin = dossier / "Ovan.Mvt";
  // The first record's only other column is null, so it has the minimal size; "o'hara" is padded
  // to 8 bytes and "éléments_ext" is cut to "ÉLÉMENTS".
  ecrit(chemin,
        {enregistrement("ctc", {{ado::adInteger, Valeur(1)}, {ado::adVarWChar, Valeur()}}),
         enregistrement("o'hara", {{ado::adDouble, Valeur(2.5)}, {ado::adVarWChar, Valeur("x")}}),
         enregistrement("éléments_ext", {{ado::adInteger, Valeur(-7)}})});
  const std::vector<EnregistrementMvtLu> lus = litFichierMvt(chemin);
  ASSERT_EQ(lus.size(), 3u);
  EXPECT_EQ(lus[0].taille, formatmvt::kTailleMinimale);
  EXPECT_EQ(lus[1].debut, formatmvt::kTailleMinimale);
  // Each record starts where the one before ends, and the last ends at the file size.
  EXPECT_EQ(lus[2].debut, lus[1].debut + lus[1].taille);
  EXPECT_EQ(lus[2].debut + lus[2].taille, std::filesystem::file_size(chemin));
  EXPECT_EQ(ligneLisible(lus[0]), "CTC 1");
  EXPECT_EQ(ligneLisible(lus[1]), "O'HARA 2.5  1:adVarWChar=\"x\"");
  EXPECT_EQ(ligneLisible(lus[2]), "ÉLÉMENTS -7");
  EXPECT_EQ(lus[1].table, "O'HARA  ");
  EXPECT_EQ(ligneJson(lus[2]), "{\"octet\":" + std::to_string(lus[2].debut) +
                                   ",\"table\":\"ÉLÉMENTS\",\"identifiant\":-7,\"colonnes\":[]}");
  // Empty bytes give no record and no error.
  EXPECT_TRUE(lit("").lus.empty());
  EXPECT_EQ(lit("").numero, 0);
}

// A valid record, then one whose layout is known byte by byte:
//   0 kind, 1 version, 2-9 name, 10-17 identifier,
//  18 adInteger item (type, position 1, 4 bytes),
//  25 adVarWChar item (type, position 2, length 2 at 28, "ab" at 30),
//  32 adBinary item (type, position 3, chunk length 2 at 35, 2 bytes, closing 0 at 39),
//  41 terminator.
class LectureFautive : public ::testing::Test {
 protected:
  // The second record is 42 bytes as laid out above; the first only shifts its offsets.
  const std::string premier =
      enregistrement("ctc", {{ado::adInteger, Valeur(1)}, {ado::adSmallInt, Valeur(5)}});
  const std::string second =
      enregistrement("tbl", {{ado::adInteger, Valeur(2)},
                             {ado::adInteger, Valeur(7)},
                             {ado::adVarWChar, Valeur("ab")},
                             {ado::adBinary, Valeur(Binaire{octets("01 02")})}});
  const std::string fichier = premier + second;
};

TEST_F(LectureFautive, FileCutAnywhereInARecordStopsAtItsEnd) {
  ASSERT_EQ(second.size(), 42u);
  ASSERT_EQ(lit(fichier).lus.size(), 2u);
  // Cuts from one byte into the second record to one byte short of the end. Each cut gives
  // kFinDeFichier at the cut length, names both offsets and keeps the first record.
  for (std::size_t longueur = premier.size() + 1; longueur < fichier.size(); ++longueur) {
    const Lecture l = lit(fichier.substr(0, longueur));
    EXPECT_EQ(l.numero, errnum::kFinDeFichier) << longueur;
    EXPECT_EQ(l.position, longueur);
    ASSERT_EQ(l.lus.size(), 1u) << longueur;
    EXPECT_NE(l.description.find("tronqué à l'octet " + std::to_string(longueur)),
              std::string::npos)
        << l.description;
    EXPECT_NE(l.description.find("commencé à l'octet " + std::to_string(premier.size())),
              std::string::npos)
        << l.description;
  }
}

TEST_F(LectureFautive, ByteThatDoesNotFitTheLayoutIsNamedByItsOffset) {
  // Bytes overwritten at an offset of the second record, with the reason the message must give.
  // Values are little-endian: "BD 7F" is 32701, one past the 32700-byte chunk, and "00 80" is
  // -32768. Positions must increase, so repeating 0 or 1 is refused.
  const struct {
    std::size_t octet;  // in the second record
    const char* remplace;
    const char* raison;
  } cases[] = {
      {0, "42", "genre d'enregistrement 66"},
      {1, "03", "version 3"},
      {18, "63", "code de type 99 inconnu"},
      {18, "01", "code de type 1 inconnu"},
      {18, "FE", "code de type 254 inconnu"},
      {19, "00 00", "colonne 0 après la colonne 0"},
      {19, "FF FF", "colonne -1"},
      {26, "01 00", "colonne 1 après la colonne 1"},
      {28, "FF FF", "longueur de texte -1"},
      {35, "BD 7F", "morceau binaire de 32701 octets"},
      {35, "00 80", "morceau binaire de -32768 octets"},
      {39, "01 00", "binaire sans 0 final"},
      {41, "63", "code de type 99 inconnu"},  // in place of the terminator
  };
  for (const auto& c : cases) {
    std::string abime = fichier;
    const std::string octetsRemplaces = octets(c.remplace);
    // The replacement has the same length, so the file size and later offsets do not move.
    abime.replace(premier.size() + c.octet, octetsRemplaces.size(), octetsRemplaces);
    const Lecture l = lit(abime);
    const std::uint64_t attendu = premier.size() + c.octet;
    EXPECT_EQ(l.numero, errnum::kMessage) << c.raison;
    // The position is the offset of the first byte that does not fit, counted from the file's
    // start.
    EXPECT_EQ(l.position, attendu) << c.raison;
    ASSERT_EQ(l.lus.size(), 1u) << c.raison;
    EXPECT_NE(l.description.find("corrompu à l'octet " + std::to_string(attendu)),
              std::string::npos)
        << l.description;
    EXPECT_NE(l.description.find(c.raison), std::string::npos) << l.description;
  }
}

// A missing file is error 53, and its message names the file.
TEST(LectureMvt, MissingFileIsNamed) {
  const DossierTemp dossier;
  try {
    litFichierMvt(dossier / "absent.Mvt");
    FAIL() << "fichier absent lu";
  } catch (const RunError& e) {
    EXPECT_EQ(e.numero(), 53);
    EXPECT_NE(e.description().find("absent.Mvt"), std::string::npos) << e.description();
  }
}

// The reader as a command.
TEST(LecteurMvtCommande, PrintsEachRecordAndStopsAtAFault) {
  // The same two records, written whole, cut 20 bytes into the second, and with the unknown type
  // code 99 at byte 18 of the second, where its first item's type code sits.
  const DossierTemp dossier;
  const std::string entier = dossier / "entier.Mvt";
  const std::string tronque = dossier / "tronque.Mvt";
  const std::string corrompu = dossier / "corrompu.Mvt";
  const std::string premier = enregistrement("ctc", {{ado::adInteger, Valeur(1234)},
                                                     {ado::adInteger, Valeur(7)},
                                                     {ado::adVarWChar, Valeur("l'été \"x\"")},
                                                     {ado::adBoolean, Valeur(-1)},
                                                     {ado::adGUID, Valeur("{guid}")}});
  const std::string second =
      enregistrement("adr", {{ado::adInteger, Valeur(5)}, {ado::adCurrency, Valeur(12.5)}});
  ecrit(entier, {premier, second});
  testing::ecritFichier(tronque, premier + second.substr(0, 20));
  std::string abime = premier + second;
  abime[premier.size() + 18] = 99;
  testing::ecritFichier(corrompu, abime);

  // Texts escape quotes in both forms; the adGUID column shows no value.
  const std::string lignePremier =
      "CTC 1234  1:adInteger=7  2:adVarWChar=\"l'été \\\"x\\\"\"  3:adBoolean=Vrai  4:adGUID\n";
  const std::string jsonPremier =
      "{\"octet\":0,\"table\":\"CTC\",\"identifiant\":1234,\"colonnes\":["
      "{\"position\":1,\"type\":3,\"nomType\":\"adInteger\",\"valeur\":7},"
      "{\"position\":2,\"type\":202,\"nomType\":\"adVarWChar\",\"valeur\":\"l'été \\\"x\\\"\"},"
      "{\"position\":3,\"type\":11,\"nomType\":\"adBoolean\",\"valeur\":true},"
      "{\"position\":4,\"type\":72,\"nomType\":\"adGUID\"}]}\n";
  const std::string octetSecond = std::to_string(premier.size());
  // Records before a fault are still printed, with status 1. --json may follow the file name.
  // Usage errors give status 2 with nothing on standard output.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::vector<std::string> err;  // pieces of standard error
  } cases[] = {
      {{entier}, 0, lignePremier + "ADR 5  1:adCurrency=12.5\n", {}},
      {{"--json", entier},
       0,
       jsonPremier + "{\"octet\":" + octetSecond +
           ",\"table\":\"ADR\",\"identifiant\":5,\"colonnes\":["
           "{\"position\":1,\"type\":6,\"nomType\":\"adCurrency\",\"valeur\":12.5}]}\n",
       {}},
      {{tronque},
       1,
       lignePremier,
       {tronque, "tronqué à l'octet " + std::to_string(premier.size() + 20),
        "commencé à l'octet " + octetSecond}},
      {{corrompu, "--json"},
       1,
       jsonPremier,
       {"corrompu à l'octet " + std::to_string(premier.size() + 18), "code de type 99"}},
      {{dossier / "absent.Mvt"}, 1, "", {"introuvable", "absent.Mvt"}},
      {{}, 2, "", {"fichier des mouvements attendu", "--help"}},
      {{"--xml", entier}, 2, "", {"option inconnue : --xml"}},
      {{entier, tronque}, 2, "", {"un seul fichier"}},
  };
  for (const auto& c : cases) {
    // LECTEUR_MVT_EXE names the built command, run from the temporary folder.
    const testing::ResultatProcessus r =
        testing::lanceProgramme(LECTEUR_MVT_EXE, c.args, {}, dossier.chemin());
    const std::string quoi = c.args.empty() ? "(rien)" : c.args.front();
    EXPECT_EQ(r.status, c.status) << quoi << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << quoi;
    for (const std::string& morceau : c.err) {
      EXPECT_NE(r.err.find(morceau), std::string::npos) << morceau << " in " << r.err;
    }
    // A case with no expected pieces must leave standard error empty.
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "") << quoi;
    }
  }

  const testing::ResultatProcessus aide =
      testing::lanceProgramme(LECTEUR_MVT_EXE, {"--help"}, {}, dossier.chemin());
  EXPECT_EQ(aide.status, 0);
  EXPECT_EQ(aide.out.rfind("Usage : lecteur_mvt [--json]", 0), 0u) << aide.out;
}

// JSON read back by a parser: numbers stay numbers where a double carries them
// exactly, and the rest goes as exact texts.
TEST(LectureMvt, JsonReadsBackAsTheValuesWritten) {
  // Built byte by byte so that values the writer never makes, such as NaN or a Boolean byte of 2,
  // can be read back.
  const std::string record = octets(
      "41 02 43 54 43 20 20 20 20 20 00 00 00 00 00 48 93 40"
      " 06 01 00 FF FF FF FF FF FF FF 7F"  // the largest currency amount
      " 06 02 00 48 E8 01 00 00 00 00 00"  // 12.5
      " 04 03 00 CD CC CC 3D"              // 0.1 as a single
      " 05 04 00 00 00 00 00 00 00 F8 7F"  // NaN
      " 0B 05 00 02"                       // a Boolean byte that is neither 0 nor 1
      " 14 06 00"                          // a big integer: its code and position only
      " FF");
  const Lecture l = lit(record);
  ASSERT_EQ(l.lus.size(), 1u) << l.description;
  EXPECT_EQ(ligneLisible(l.lus[0]),
            "CTC 1234  1:adCurrency=922337203685477.5807  2:adCurrency=12.5  3:adSingle=0.1  "
            "4:adDouble=nan  5:adBoolean=2  6:adBigInt");
  const nlohmann::json j = nlohmann::json::parse(ligneJson(l.lus[0]));
  // The identifier 1234 must come out as a JSON integer, not as 1234.0.
  EXPECT_TRUE(j["identifiant"].is_number_integer()) << j;
  EXPECT_EQ(j["identifiant"], 1234);
  const nlohmann::json& c = j["colonnes"];
  ASSERT_EQ(c.size(), 6u) << j;
  // The largest currency amount has more digits than a double keeps, so it goes as its exact text;
  // NaN goes as the text "nan" since JSON has no NaN.
  EXPECT_EQ(c[0]["valeur"], "922337203685477.5807");
  EXPECT_EQ(c[1]["valeur"], 12.5);
  // The single 0.1 is written as 0.1, so it parses to the double 0.1 and not to the single's wider
  // expansion.
  EXPECT_EQ(c[2]["valeur"], 0.1);
  EXPECT_EQ(c[3]["valeur"], "nan");
  // A Boolean byte other than 0 or 1 stays the number 2.
  EXPECT_EQ(c[4]["valeur"], 2);
  EXPECT_FALSE(c[5].contains("valeur")) << j;
}

// Standard input, a starting offset and the summary, as a user types them.
class LecteurMvtEntree : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two CTC records and one ADR, read back for their offsets. A copy named "-nom.Mvt" tests the
    // "--" separator, and tronque ends 5 bytes into the second record.
    ecrit(entier,
          {enregistrement("ctc", {{ado::adInteger, Valeur(1)}, {ado::adVarWChar, Valeur("é")}}),
           enregistrement("adr", {{ado::adInteger, Valeur(2)}, {ado::adInteger, Valeur(7)}}),
           enregistrement("ctc", {{ado::adInteger, Valeur(3)}})});
    lus = litFichierMvt(entier);
    testing::ecritFichier(dossier / "-nom.Mvt", testing::litFichier(entier));
    testing::ecritFichier(tronque, testing::litFichier(entier).substr(0, lus[1].debut + 5));
  }

  // `entree`: "" the file named in the arguments, "<" standard input
  // redirected from the whole file, "|" standard input from a pipe.
  testing::ResultatProcessus lance(const std::vector<std::string>& args,
                                   const std::string& entree = "") const {
    // sh runs the command as $0 with the arguments as "$@"; "<" adds a redirection from
    // $FICHIER_MVT, and "|" feeds the file through cat so the command reads a pipe.
    std::vector<std::string> sh = {"-c", "exec \"$0\" \"$@\"", LECTEUR_MVT_EXE};
    if (entree == "<") sh[1] += " < \"$FICHIER_MVT\"";
    if (entree == "|") sh[1] = "cat \"$FICHIER_MVT\" | \"$0\" \"$@\"";
    sh.insert(sh.end(), args.begin(), args.end());
    return testing::lanceProgramme("/bin/sh", sh, {{"FICHIER_MVT", entier}}, dossier.chemin());
  }

  std::string ligne(std::size_t i) const { return ligneLisible(lus[i]) + "\n"; }

  const DossierTemp dossier;
  const std::string entier = dossier / "Ovan.Mvt";
  const std::string tronque = dossier / "tronque.Mvt";
  std::vector<EnregistrementMvtLu> lus;
};

TEST_F(LecteurMvtEntree, ReadsStandardInputFromAnOffsetAndSumsUpPerTable) {
  ASSERT_EQ(lus.size(), 3u);
  // second is the offset of the second record, taille the file size and apres one past it.
  const std::string second = std::to_string(lus[1].debut);
  const std::string taille = std::to_string(lus[2].debut + lus[2].taille);
  const std::string apres = std::to_string(lus[2].debut + lus[2].taille + 1);
  // --depuis at the file size prints nothing with status 0, while past it the run fails, naming
  // where the file stops; inside a record it is a corruption at that offset. --resume lists tables
  // by name though CTC comes first in the file, then the count and offsets. Invalid or overflowing
  // offsets and a --depuis without a value are usage errors, status 2.
  const struct {
    std::vector<std::string> args;
    std::string entree;
    int status;
    std::string out;
    std::vector<std::string> err;  // pieces of standard error
  } cases[] = {
      {{"-"}, "<", 0, ligne(0) + ligne(1) + ligne(2), {}},
      {{"-"}, "|", 0, ligne(0) + ligne(1) + ligne(2), {}},
      {{"--", "-nom.Mvt"}, "", 0, ligne(0) + ligne(1) + ligne(2), {}},
      // What a run appended: from the size noted before it.
      {{"--depuis", second, entier}, "", 0, ligne(1) + ligne(2), {}},
      {{"--depuis=" + second, "-"}, "|", 0, ligne(1) + ligne(2), {}},
      {{"--depuis", second, "-"}, "<", 0, ligne(1) + ligne(2), {}},
      {{"--depuis", taille, entier}, "", 0, "", {}},
      {{"--depuis", apres, entier}, "", 1, "", {"s'arrête à l'octet " + taille}},
      {{"--depuis", apres, "-"}, "|", 1, "", {"entrée standard", "s'arrête à l'octet " + taille}},
      // Inside a record: the bytes do not fit, and the reader says where.
      {{"--depuis", "1", entier}, "", 1, "", {"corrompu à l'octet 1"}},
      {{"--resume", entier},
       "",
       0,
       "ADR      1\nCTC      2\n3 enregistrements, de l'octet 0 à l'octet " + taille + "\n",
       {}},
      {{"--resume", "--depuis", second, "-"},
       "|",
       0,
       "ADR      1\nCTC      1\n2 enregistrements, de l'octet " + second + " à l'octet " + taille +
           "\n",
       {}},
      // The records before a fault are summed up, and the run fails.
      {{"--json", "--resume", tronque},
       "",
       1,
       "{\"tables\":{\"CTC\":1},\"enregistrements\":1,\"debut\":0,\"fin\":" + second + "}\n",
       {"tronqué"}},
      {{dossier.chemin()}, "", 1, "", {"c'est un dossier"}},
      {{"/proc/self/mem"}, "", 1, "", {"Erreur de lecture du fichier des mouvements à l'octet 0"}},
      {{"--depuis", "x", entier}, "", 2, "", {"octet de départ invalide : x"}},
      {{"--depuis", "-1", entier}, "", 2, "", {"octet de départ invalide : -1"}},
      {{"--depuis=18446744073709551616", entier}, "", 2, "", {"octet de départ invalide"}},
      {{entier, "--depuis"}, "", 2, "", {"--depuis attend un octet"}},
  };
  for (const auto& c : cases) {
    const testing::ResultatProcessus r = lance(c.args, c.entree);
    std::string quoi = c.entree;
    for (const std::string& a : c.args) quoi += " " + a;
    EXPECT_EQ(r.status, c.status) << quoi << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << quoi;
    for (const std::string& morceau : c.err) {
      EXPECT_NE(r.err.find(morceau), std::string::npos)
          << quoi << ": " << morceau << " in " << r.err;
    }
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "") << quoi;
    }
  }

  // The offsets of JSON are those of the file, also from a starting offset.
  const testing::ResultatProcessus json = lance({"--json", "--depuis", second, "-"}, "|");
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json premier = nlohmann::json::parse(json.out.substr(0, json.out.find('\n')));
  // Read from a pipe starting at --depuis, the first record's octet is still its offset in the
  // file.
  EXPECT_EQ(premier["octet"], lus[1].debut);
  EXPECT_EQ(premier["table"], "ADR");
}

TEST_F(LecteurMvtEntree, OutputThatCannotBeWrittenFailsTheReading) {
  // /dev/full refuses every write, so printing the records must fail the run with status 1.
  const testing::ResultatProcessus r = testing::lanceProgramme(
      "/bin/sh", {"-c", "exec \"$0\" \"$@\" > /dev/full", LECTEUR_MVT_EXE, entier}, {},
      dossier.chemin());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("écriture impossible sur la sortie standard"), std::string::npos) << r.err;
}

TEST_F(LecteurMvtEntree, VersionAndHelpNameTheCommand) {
  const testing::ResultatProcessus version = lance({"--version"});
  EXPECT_EQ(version.status, 0);
  // Only the major version is checked.
  EXPECT_EQ(version.out.rfind("lecteur_mvt 1.", 0), 0u) << version.out;
  const testing::ResultatProcessus aide = lance({"--help"});
  EXPECT_EQ(aide.status, 0);
  EXPECT_NE(aide.out.find("--depuis OCTET"), std::string::npos) << aide.out;
}

}  // namespace
}  // namespace regen
