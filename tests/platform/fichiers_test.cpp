/*
 * Tests the file helpers: case-insensitive lookup of an existing path, the current, executable and
 * temporary folders, joining paths, trailing slashes, the file test and bounded whole-file reads.
 * Each test builds its files in a DossierTemp, and EnvTemp sets or unsets TMPDIR only for its own
 * scope.
 */
#include "platform/fichiers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/process.h"

namespace regen::files {
namespace {

using regen::testing::DossierTemp;
using regen::testing::ecritFichier;
using regen::testing::EnvTemp;

// A request differing only in case resolves to the single matching entry, folders included. When
// two entries match (a.txt and A.TXT) the request comes back unchanged, as do missing files,
// missing folders, a trailing slash and the empty string.
TEST(Fichiers, FindNoCase) {
  DossierTemp d;
  ecritFichier(d / "OVAN.INI", "");
  ecritFichier(d / "Idt.Prm", "");
  ecritFichier(d / "a.txt", "");
  ecritFichier(d / "A.TXT", "");
  std::filesystem::create_directory(d / "Specs");
  const struct {
    std::string demande;
    std::string attendu;
  } cases[] = {
      {d / "ovan.ini", d / "OVAN.INI"},
      {d / "Idt.Prm", d / "Idt.Prm"},
      {d / "IDT.PRM", d / "Idt.Prm"},
      {d / "a.Txt", d / "a.Txt"},  // two candidates: none is taken
      {d / "a.txt", d / "a.txt"},
      {d / "specs", d / "Specs"},
      {d / "absent.ini", d / "absent.ini"},
      {d / "nowhere/ovan.ini", d / "nowhere/ovan.ini"},
      {d.chemin() + "/", d.chemin() + "/"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(findNoCase(c.demande), c.attendu) << c.demande;
}

// A relative name is resolved in the current folder and comes back relative. The previous folder
// is restored right after the two calls, before any check, so later tests do not run from the
// temporary one.
TEST(Fichiers, FindNoCaseOfARelativeNameStaysRelative) {
  DossierTemp d;
  ecritFichier(d / "Ovan.Mvt", "");
  const std::string avant = std::filesystem::current_path().string();
  ASSERT_EQ(chdir(d.chemin().c_str()), 0);
  const std::string trouve = findNoCase("ovan.mvt");
  const std::string courant = currentFolder();
  ASSERT_EQ(chdir(avant.c_str()), 0);
  EXPECT_EQ(trouve, "Ovan.Mvt");
  EXPECT_EQ(std::filesystem::canonical(courant), std::filesystem::canonical(d.chemin()));
}

TEST(Fichiers, ExecutableFolderHoldsThisTestProgram) {
  // The folder is absolute, has no trailing slash, and holds the test binary platform_tests.
  const std::string dossier = executableFolder();
  ASSERT_FALSE(dossier.empty());
  EXPECT_EQ(dossier.front(), '/');
  EXPECT_NE(dossier.back(), '/');
  EXPECT_TRUE(isFile(dossier + "/platform_tests"));
}

// A trailing slash on TMPDIR is stripped; an empty or unset TMPDIR gives /tmp.
TEST(Fichiers, TempFolder) {
  {
    EnvTemp env("TMPDIR", "/var/tmp/x/");
    EXPECT_EQ(tempFolder(), "/var/tmp/x");
  }
  {
    EnvTemp env("TMPDIR", "");
    EXPECT_EQ(tempFolder(), "/tmp");
  }
  {
    EnvTemp env("TMPDIR", nullptr);
    EXPECT_EQ(tempFolder(), "/tmp");
  }
}

TEST(Fichiers, JoinAndTrailingSlash) {
  const struct {
    const char* dossier;
    const char* nom;
    const char* attendu;
  } cases[] = {
      {"/opt/regen", "a.jrn", "/opt/regen/a.jrn"},
      {"/opt/regen/", "a.jrn", "/opt/regen/a.jrn"},
      {"/", "a.jrn", "/a.jrn"},
      {"", "a.jrn", "a.jrn"},
  };
  for (const auto& c : cases) EXPECT_EQ(join(c.dossier, c.nom), c.attendu) << c.dossier;
  // All repeated trailing slashes go, but the root stays "/" and the empty string stays empty.
  EXPECT_EQ(withoutTrailingSlash("/a/b//"), "/a/b");
  EXPECT_EQ(withoutTrailingSlash("/"), "/");
  EXPECT_EQ(withoutTrailingSlash(""), "");
}

// A symlink to a file counts as a file; a folder, a missing path and the empty path do not.
TEST(Fichiers, IsFile) {
  DossierTemp d;
  ecritFichier(d / "f", "x");
  std::filesystem::create_symlink(d / "f", d / "lien");
  std::filesystem::create_directory(d / "rep");
  EXPECT_TRUE(isFile(d / "f"));
  EXPECT_TRUE(isFile(d / "lien"));
  EXPECT_FALSE(isFile(d / "rep"));
  EXPECT_FALSE(isFile(d / "absent"));
  EXPECT_FALSE(isFile(""));
}

// Whole or nothing, and never more than the bound: a device that never ends
// is read up to the bound, not for ever.
TEST(Fichiers, ReadWholeIsBounded) {
  DossierTemp d;
  ecritFichier(d / "petit", "a\r\nb");
  // Files of 100 and 101 bytes sit on either side of the bound of 100 passed below: a file exactly
  // at the bound is read, and one byte more gives nullopt.
  ecritFichier(d / "juste", std::string(100, 'x'));
  ecritFichier(d / "long", std::string(101, 'x'));
  std::filesystem::create_directory(d / "rep");
  const struct {
    std::string chemin;
    std::optional<std::string> attendu;
  } cas[] = {
      {d / "petit", "a\r\nb"},   {d / "juste", std::string(100, 'x')}, {d / "long", std::nullopt},
      {d / "rep", std::nullopt}, {d / "absent", std::nullopt},         {"/dev/zero", std::nullopt},
  };
  for (const auto& c : cas) EXPECT_EQ(readWhole(c.chemin, 100), c.attendu) << c.chemin;
}

}  // namespace
}  // namespace regen::files
