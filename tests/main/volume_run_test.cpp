// Whole runs of the program against a complete installation: the registry,
// the login and the opening of the volume, as the journal and the exit
// status tell them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/texte.h"
#include "support/installation.h"

namespace regen {
namespace {

using testing::Installation;
using testing::OptionsInstallation;

// The journal's closing lines of a failed run whose error text is `texte`
// (one line, Windows-1252).
std::string finEchec(const std::string& texte) {
  // Builds the message box that closes a failed journal. It is a blank line, then a rule of '~' as
  // long as the text, the text itself, the default-answer line and a 38-character rule, each
  // indented by six spaces, then a blank line and "ECHOUE". For a text of 10 characters the first
  // rule is 10 tildes. The literal is split after "d\xE9" because a hex escape would otherwise
  // swallow the following 'f' as one more hex digit.
  const std::string marge = "      ";
  return "\r\n\r\n" + marge + std::string(texte.size(), '~') + "\r\n" + marge + texte + "\r\n" +
         marge +
         "R\xE9ponse par d\xE9"
         "faut [OK]\r\n" +
         marge + std::string(38, '~') + "\r\n\r\n   ECHOUE\r\n";
}

// Every run in this file goes through the program under test, REGENERATOR_EXE, with the
// installation's own files.
testing::ResultatProcessus lance(const Installation& inst, const std::vector<std::string>& args) {
  return inst.lance(REGENERATOR_EXE, args);
}

TEST(VolumeRun, WrongPasswordEndsWithTheLoginError) {
  const Installation inst;
  auto args = inst.ligneDeCommande("");
  // The sixth argument of ligneDeCommande is the password and the fifth the user, as the other
  // login tests also assume.
  args[5] = "pwd=SECRET";
  const auto r = lance(inst, args);
  EXPECT_EQ(r.status, 1);
  const std::string j = inst.journal();
  EXPECT_TRUE(j.ends_with(
      finEchec("erreur critique (F000h / 61440) Code utilisateur ou mot de passe incorrecte")))
      << j;
  // A failed login must not reach the success line anywhere in the journal, not only at its end.
  EXPECT_EQ(j.find("TERMINE OK"), std::string::npos);
  EXPECT_NE(r.err.find("Code utilisateur ou mot de passe incorrecte"), std::string::npos);
}

TEST(VolumeRun, LoginFailuresReadTheSame) {
  OptionsInstallation o;
  // SANSMOT has no password at all (std::nullopt), which is not the same as an empty one.
  o.utilisateurs = {{1, "ADMIN", "secret", {1}, 1}, {2, "SANSMOT", std::nullopt, {1}, 1}};
  const Installation inst(o);
  const struct {
    std::string utl, pwd;
  } cas[] = {{"INCONNU", "secret"}, {"admin'--", "secret"}, {"SANSMOT", "x"}, {"  ", ""}};
  for (const auto& c : cas) {
    auto args = inst.ligneDeCommande("");
    args[4] = "utl=" + c.utl;
    args[5] = "pwd=" + c.pwd;
    const auto r = lance(inst, args);
    EXPECT_EQ(r.status, 1) << c.utl;
    EXPECT_TRUE(inst.journal().ends_with(
        finEchec("erreur critique (F000h / 61440) Code utilisateur ou mot de passe incorrecte")))
        << c.utl;
  }
  // A user whose password is null logs in without one.
  auto args = inst.ligneDeCommande("");
  // With a null password stored, an empty "pwd=" is accepted and the run ends with status 0.
  args[4] = "utl=SANSMOT";
  args[5] = "pwd=";
  EXPECT_EQ(lance(inst, args).status, 0);
}

TEST(VolumeRun, VolumeNotInTheRegistry) {
  const Installation inst;
  // A password is planted in the settings file so that the checks below can prove it never shows
  // in the journal or on stderr.
  inst.ecritIni("OVAN-CONTACT", "PwdBaseVlm", "MotDuRegistre");
  // Names with quotes must come back verbatim in "Volume … introuvable", so the lookup treats them
  // as plain values.
  for (const std::string nom : {"AUTRE", "O'Neil", "x' OR '1'='1"}) {
    auto args = inst.ligneDeCommande("");
    args[0] = "volume=" + nom;
    const auto r = lance(inst, args);
    EXPECT_EQ(r.status, 1) << nom;
    const std::string j = inst.journal();
    EXPECT_TRUE(j.ends_with(finEchec("erreur critique (1h / 1) Volume " + nom + " introuvable")))
        << j;
    EXPECT_EQ(j.find("MotDuRegistre"), std::string::npos);
    EXPECT_EQ(r.err.find("MotDuRegistre"), std::string::npos);
  }
}

TEST(VolumeRun, UserNotDeclaredOnTheVolume) {
  OptionsInstallation o;
  // VISITEUR's list holds only 2, where the users of the other tests have {1}; logging in to the
  // default volume must then fail with F00Dh.
  o.utilisateurs = {{3, "VISITEUR", "v", {2}, 1}};
  const Installation inst(o);
  const auto r = lance(inst, inst.ligneDeCommande(""));
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(
      inst.journal().ends_with(finEchec("erreur critique (F00Dh / 61453) Utilisateur non r\xE9"
                                        "f\xE9renc\xE9 pour ce volume")))
      << inst.journal();
}

TEST(VolumeRun, RegistryMissing) {
  const Installation inst;
  std::filesystem::remove(inst.registre());
  const auto r = lance(inst, inst.ligneDeCommande(""));
  EXPECT_EQ(r.status, 1);
  const std::string j = inst.journal();
  // Without the registry the error is followed by "Programme interrompu" rather than the usual
  // answer box, so the text is searched for instead of matched at the end.
  EXPECT_NE(j.find("      erreur critique (F000h / 61440) Impossible d'ouvrir la base des "
                   "volumes.\r\n      Programme interrompu\r\n"),
            std::string::npos)
      << j;
  EXPECT_TRUE(j.ends_with("\r\n   ECHOUE\r\n")) << j;
}

TEST(VolumeRun, OpenedVolumeWithoutTablesEndsOk) {
  // An empty list and lists made only of separators all mean no table, and the run must still end
  // with TERMINE OK.
  for (const std::string tbls : {"", ";", ";;"}) {
    const Installation inst;
    const auto r = lance(inst, inst.ligneDeCommande(tbls));
    EXPECT_EQ(r.status, 0) << tbls << r.err;
    const std::string j = inst.journal();
    EXPECT_TRUE(j.ends_with("\r\n   TERMINE OK\r\n")) << j;
    EXPECT_EQ(j.find("ECHOUE"), std::string::npos) << j;
    EXPECT_EQ(j.find("secret"), std::string::npos) << j;
  }
}

TEST(VolumeRun, ParameterNamesInCapitalsAreFound) {
  const Installation inst;
  std::vector<std::string> args;
  for (const std::string& a : inst.ligneDeCommande("")) {
    const auto egal = a.find('=');
    // Only the name before '=' is upper-cased; the value after it, '=' included, is kept as it
    // stands.
    args.push_back(text::upper(a.substr(0, egal)) + a.substr(egal));
  }
  const auto r = lance(inst, args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(inst.journal().ends_with("\r\n   TERMINE OK\r\n")) << inst.journal();
}

TEST(VolumeRun, ModulesOtherThanOneCannotBeUsed) {
  const Installation inst;
  auto args = inst.ligneDeCommande("");
  // The fourth argument selects the module, and any value but 1 must be refused as not loaded.
  args[3] = "modul=2";
  const auto r = lance(inst, args);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(
      inst.journal().ends_with(finEchec("erreur critique (1h / 1) Module 2 n'est pas charg\xE9")))
      << inst.journal();
}

}  // namespace
}  // namespace regen
