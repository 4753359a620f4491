/*
 * Checks the INI reader and writer in regen::profile against files compared byte for byte in
 * Windows-1252. kFichier mixes CR LF and LF endings, a line before any section, padded and quoted
 * values, accented names and a section name used twice. The read cases pin down how sections and
 * keys are matched. The write cases show that only the changed value, an added key or an added
 * section alters the bytes. Further tests cover creating a missing file, refusing texts that would
 * add lines, file names of another case, and keeping the mode and the symlink of the file written.
 */
#include "platform/profil_ini.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/process.h"

namespace regen::profile {
namespace {

using regen::testing::DossierTemp;
using regen::testing::ecritFichier;
using regen::testing::litFichier;

// Windows-1252 bytes: \xE9 is é, \xC9 is É.
const std::string kFichier =
    "; comment\r\n"
    "orphan=before any section\r\n"
    "[OVAN-CONTACT]\r\n"
    "BaseVlm = /data/vlm.db \r\n"
    "Quoted=  \"  spaced  \"\r\n"
    "OneQuote=\"abc\r\n"
    "Empty=\r\n"
    "Sp\xE9"
    "cifique=Cl\xE9\r\n"
    "\tTab\t=\tx\t\r\n"
    "  [ Requ\xC9teur ]  \n"
    "Cle=lf only\n"
    "\n"
    "[ovan-contact]\r\n"
    "BaseVlm=second section of the same name\r\n"
    "Other=in the second section\r\n"
    "[Last]\r\n"
    "k=v";

// Names are given in UTF-8 and match the file's Windows-1252 bytes whatever their case, so É
// matches é. Spaces and tabs around names and values are trimmed. One pair of surrounding double
// quotes is removed after trimming, so the inner spaces stay, while a lone quote is kept. Only the
// first section of a repeated name is searched, so Other, which lives in the second
// [ovan-contact], is not found. A key before any section belongs to no section, even an
// empty-named one.
TEST(ProfilIni, Read) {
  DossierTemp d;
  const std::string f = d / "ovan.ini";
  ecritFichier(f, kFichier);
  const struct {
    const char* section;
    const char* cle;
    std::optional<std::string> attendu;
  } cases[] = {
      {"OVAN-CONTACT", "BaseVlm", "/data/vlm.db"},
      {"ovan-contact", "BASEVLM", "/data/vlm.db"},
      {"OVAN-CONTACT", "Quoted", "  spaced  "},
      {"OVAN-CONTACT", "OneQuote", "\"abc"},
      {"OVAN-CONTACT", "Empty", ""},
      {"OVAN-CONTACT", "SPÉCIFIQUE", "Clé"},
      {"OVAN-CONTACT", "tab", "x"},
      {"Requéteur", "cle", "lf only"},
      {"OVAN-CONTACT", "Other", std::nullopt},
      {"Last", "k", "v"},
      {"OVAN-CONTACT", "Absent", std::nullopt},
      {"Absent", "k", std::nullopt},
      {"", "orphan", std::nullopt},
      {"OVAN-CONTACT", "", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read(f, c.section, c.cle), c.attendu) << c.section << " / " << c.cle;
  }
  // A missing file reads as no value, the same as an absent key, rather than raising an error.
  EXPECT_EQ(read(d / "absent.ini", "Last", "k"), std::nullopt);
  EXPECT_EQ(read(d.chemin(), "Last", "k"), std::nullopt) << "a folder reads as nothing";
}

// Each case writes one value into avant and compares the whole file with apres. A replaced line
// keeps everything before the equals sign, here "BaseVlm " with its space, and loses all of the
// old value up to its own line end, which stays LF or CR LF. A new key goes after the last
// non-blank line of its section. A missing final line end is added before the new line. New lines
// always end in CR LF.
TEST(ProfilIni, WriteChangesOnlyWhatItMust) {
  const struct {
    const char* nom;
    std::string avant;
    const char* section;
    const char* cle;
    const char* valeur;
    std::string apres;
  } cases[] = {
      {"value replaced, key spelling and every other byte kept", kFichier, "ovan-contact",
       "BASEVLM", "/autre/vlm.db",
       "; comment\r\norphan=before any section\r\n[OVAN-CONTACT]\r\n"
       "BaseVlm =/autre/vlm.db\r\n"
       "Quoted=  \"  spaced  \"\r\nOneQuote=\"abc\r\nEmpty=\r\nSp\xE9"
       "cifique=Cl\xE9\r\n"
       "\tTab\t=\tx\t\r\n  [ Requ\xC9teur ]  \nCle=lf only\n\n[ovan-contact]\r\n"
       "BaseVlm=second section of the same name\r\nOther=in the second section\r\n"
       "[Last]\r\nk=v"},
      {"value on an LF line keeps its LF", "[S]\nk=1\nj=2\n", "s", "k", "é", "[S]\nk=\xE9\nj=2\n"},
      {"key added after the last line of its section, before the blank line",
       "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", "A", "z", "3",
       "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n"},
      {"key added to a last section without final line end", "[A]\r\nx=1\r\n[B]\r\ny=2", "b", "z",
       "3", "[A]\r\nx=1\r\n[B]\r\ny=2\r\nz=3\r\n"},
      {"key added to an empty section", "[A]\r\n[B]\r\n", "A", "k", "v", "[A]\r\nk=v\r\n[B]\r\n"},
      {"key added to a bare section line at the end", "[A]", "A", "k", "v", "[A]\r\nk=v\r\n"},
      {"section added at the end", "[A]\r\nx=1", "Nouvelle", "Clé", "é",
       "[A]\r\nx=1\r\n[Nouvelle]\r\nCl\xE9=\xE9\r\n"},
      {"section added after a final line end", "x\n", "S", "k", "", "x\n[S]\r\nk=\r\n"},
      {"a character Windows-1252 lacks becomes ?", "", "S", "k", "日", "[S]\r\nk=?\r\n"},
  };
  for (const auto& c : cases) {
    DossierTemp d;
    const std::string f = d / "x.ini";
    ecritFichier(f, c.avant);
    EXPECT_TRUE(write(f, c.section, c.cle, c.valeur)) << c.nom;
    EXPECT_EQ(litFichier(f), c.apres) << c.nom;
    // Reading back gives the value written, except 日: Windows-1252 lacks it, so it was stored as ?
    // and reads back as ?.
    EXPECT_EQ(read(f, c.section, c.cle), std::string(c.valeur) == "日" ? "?" : c.valeur) << c.nom;
  }
}

// The new file gets the section and key in Windows-1252 with CR LF. When the folder is missing,
// write returns false and creates no folder.
TEST(ProfilIni, WriteCreatesAMissingFile) {
  DossierTemp d;
  const std::string f = d / "ovan.ini";
  EXPECT_TRUE(write(f, "SANS APPLICATION", "Spécifique", ""));
  EXPECT_EQ(litFichier(f),
            "[SANS APPLICATION]\r\nSp\xE9"
            "cifique=\r\n");
  EXPECT_FALSE(write(d / "missing/ovan.ini", "S", "k", "v"));
  EXPECT_FALSE(std::filesystem::exists(d / "missing"));
}

// Each case would put a line end into the file, a closing bracket into a section name, an equals
// sign or an opening bracket into a key, or an empty key. In every case write returns false and
// leaves the file byte for byte as it was.
TEST(ProfilIni, WriteRefusesTextsThatWouldAddLines) {
  const struct {
    const char* section;
    const char* cle;
    const char* valeur;
  } cases[] = {
      {"S", "k", "v\r\n[Autre]\r\nk2=x"},
      {"S", "k", "v\nx=y"},
      {"S\r\n[T]", "k", "v"},
      {"S]x", "k", "v"},
      {"S", "a=b", "v"},
      {"S", "[T]", "v"},
      {"S", "", "v"},
      {"S", "k\n", "v"},
  };
  for (const auto& c : cases) {
    DossierTemp d;
    const std::string f = d / "x.ini";
    ecritFichier(f, "[S]\r\nk=old\r\n");
    EXPECT_FALSE(write(f, c.section, c.cle, c.valeur)) << c.section << "/" << c.cle;
    EXPECT_EQ(litFichier(f), "[S]\r\nk=old\r\n");
  }
}

// The lowercase name reaches the existing OVAN.INI for both read and write, and no second file by
// the lowercase name is made.
TEST(ProfilIni, FileNameOfAnotherCaseIsTheSameFile) {
  DossierTemp d;
  ecritFichier(d / "OVAN.INI", "[S]\r\nk=1\r\n");
  EXPECT_EQ(read(d / "ovan.ini", "S", "k"), "1");
  EXPECT_TRUE(write(d / "ovan.ini", "S", "k", "2"));
  EXPECT_EQ(litFichier(d / "OVAN.INI"), "[S]\r\nk=2\r\n");
  EXPECT_FALSE(std::filesystem::exists(d / "ovan.ini"));
}

// Writing through a symlink changes the target and leaves the link a link. The target keeps its
// permission bits 0640, and afterwards the folder holds only the target and the link.
TEST(ProfilIni, WriteKeepsModeAndLinks) {
  DossierTemp d;
  const std::string f = d / "cible.ini";
  ecritFichier(f, "[S]\r\nk=1\r\n");
  ASSERT_EQ(chmod(f.c_str(), 0640), 0);
  std::filesystem::create_symlink(f, d / "lien.ini");
  EXPECT_TRUE(write(d / "lien.ini", "S", "k", "2"));
  EXPECT_TRUE(std::filesystem::is_symlink(d / "lien.ini"));
  EXPECT_EQ(litFichier(f), "[S]\r\nk=2\r\n");
  struct stat st {};
  ASSERT_EQ(stat(f.c_str(), &st), 0);
  // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
  // file-type bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  int fichiers = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(d.chemin())) {
    ++fichiers;
  }
  EXPECT_EQ(fichiers, 2) << "no temporary copy left behind";
}

}  // namespace
}  // namespace regen::profile
