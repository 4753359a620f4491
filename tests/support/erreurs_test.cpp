/*
 * Tests the error module, which works on shared state: errCourante, errRT and errBase, the
 * journal, the numbers last shown and last journaled, and reglages().modeSilence. The checks cover
 * default answers per message style, the text and title of an error, program strings with %n
 * parameters, and journal blocks. Showing at a console goes through msgBox, and the tests also
 * cover errPropage's action word, capture of RunError and the two error stacks. The fixture resets
 * all of that state around each test and swaps the console for string streams that are not a
 * terminal. A test that needs answers builds a Personne, whose console is a terminal fed from a
 * string.
 */
#include "support/erreurs.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/terminal.h"
#include "platform/texte.h"
#include "support/chaines.h"
#include "support/erreur_levee.h"
#include "support/fic_seq.h"
#include "support/process.h"
#include "support/reglages.h"
#include "support/run_error.h"

namespace regen {
namespace {

// The bit that makes reponseParDefaut pick the first button, or the one that kDefaut2 or kDefaut3
// names.
constexpr std::int32_t kRbd = style::kReponseBoutonDefaut;

// The journal frames each error between rules of tildes, and this builds a rule of the given
// length.
std::string tildes(std::size_t n) { return std::string(n, '~'); }

using regen::testing::erreurLevee;

// Every test starts with an empty module, no journal, silent mode off and a
// console that is not a terminal; a test that asks questions brings its own.
class ErreursTest : public ::testing::Test {
 protected:
  // errReinitialise clears the records, the stacks and the last shown and journaled numbers.
  // Silent mode and the journal are reset as well, so no test sees another's state.
  void SetUp() override {
    errReinitialise();
    reglages().modeSilence = 0;
    journal.reset();
  }
  // The same resets run again on the way out, so state set here does not reach the plain TEST
  // cases of this file.
  void TearDown() override {
    journal.reset();
    errReinitialise();
    reglages().modeSilence = 0;
  }

  // Every call replaces the journal object with a new one on the same path.
  void ouvreJournal() {
    journal = std::make_unique<cFicSeqW>();
    journal->Init(dossier::kAppli, cheminJournal(), true);
  }
  std::string cheminJournal() const { return dossier_ / "Regenerator.jrn"; }
  std::string contenuJournal() const { return testing::litFichier(cheminJournal()); }

  testing::DossierTemp dossier_;
  std::istringstream pasDeReponse_;
  std::ostringstream sortieBatch_;
  // Built last, after the two streams it reads from and writes to, so no question can block on
  // input. The false makes the console a non-terminal, and sortieBatch_ shows whether anything was
  // written.
  terminal::ConsoleOverride batch_{pasDeReponse_, sortieBatch_, false};
};

// A person at a terminal: answers from `reponses`, questions into `sortie`.
struct Personne {
  // The two streams are declared before console, so they exist when console takes them.
  explicit Personne(const std::string& reponses) : entree(reponses), console(entree, sortie) {}
  std::istringstream entree;
  std::ostringstream sortie;
  terminal::ConsoleOverride console;
};

TEST(ReponseParDefaut, ParGroupeEtBoutonParDefaut) {
  // Without kRbd the default is the group's last button, and any kDefaut bit is ignored. With kRbd
  // the first button is the default, unless kDefaut2 or kDefaut3 names another. The critical, once
  // and clear bits change nothing. The groups 6 and 7 give Ignorer even with kRbd.
  struct Cas {
    std::int32_t style;
    int attendu;
  };
  const std::vector<Cas> cas = {
      {style::kOk, reponse::kOk},
      {style::kOk | kRbd | style::kDefaut2, reponse::kOk},
      {style::kOkAnnule, reponse::kAnnule},
      {style::kOkAnnule | style::kDefaut2, reponse::kAnnule},
      {style::kOkAnnule | kRbd, reponse::kOk},
      {style::kOkAnnule | kRbd | style::kDefaut2, reponse::kAnnule},
      {style::kAbandonReessayerIgnorer, reponse::kIgnorer},
      {style::kAbandonReessayerIgnorer | kRbd, reponse::kAbandon},
      {style::kAbandonReessayerIgnorer | kRbd | style::kDefaut2, reponse::kAbandon},
      {style::kAbandonReessayerIgnorer | kRbd | style::kDefaut3, reponse::kIgnorer},
      {style::kOuiNonAnnule, reponse::kAnnule},
      {style::kOuiNonAnnule | kRbd, reponse::kOui},
      {style::kOuiNonAnnule | kRbd | style::kDefaut2, reponse::kNon},
      {style::kOuiNonAnnule | kRbd | style::kDefaut3, reponse::kAnnule},
      {style::kOuiNon, reponse::kNon},
      {style::kOuiNon | kRbd, reponse::kOui},
      {style::kOuiNon | kRbd | style::kDefaut2, reponse::kNon},
      {style::kOuiNon | style::kCritique | style::kUneFois | style::kEfface, reponse::kNon},
      {style::kReessayerAnnule, reponse::kAnnule},
      {style::kReessayerAnnule | kRbd, reponse::kReessayer},
      {style::kReessayerAnnule | kRbd | style::kDefaut2, reponse::kAnnule},
      {6, reponse::kIgnorer},
      {7 | kRbd, reponse::kIgnorer},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(reponseParDefaut(c.style), c.attendu) << "style " << std::hex << c.style;
  }
}

TEST(TexteErreur, FormesErreurEtInformation) {
  // Styles 16 and 48 give the headings "erreur critique" and "erreur". The number shows in hex and
  // decimal. Flag 1 puts the location on its own line, otherwise parts are joined with " ; ".
  // OkAnnule adds the cancel hint. The style is passed by reference and may come back changed, as
  // 61696 turns 48 into 64.
  struct Cas {
    ErrRec rec;
    std::int32_t style;
    std::int32_t flags;
    std::string avant, apres;
    std::string attendu;
    std::int32_t styleApres;
  };
  const ErrRec bdd{61441, "", "BDD Mouvementée non initialisée", ""};
  const ErrRec localise{3022, "DAO", "Doublon", "vlmOuvre::mvtInsere"};
  const ErrRec sansEntete{61696, "src", "Zone vide", ""};
  const std::vector<Cas> cas = {
      {bdd, 16, 7, "", "", "erreur critique (F001h / 61441) BDD Mouvementée non initialisée", 16},
      // Exclamation is neither critical nor information: the plain heading.
      {bdd, 48, 7, "", "", "erreur (F001h / 61441) BDD Mouvementée non initialisée", 48},
      {bdd, 0, 0, "", "", "erreur (F001h / 61441) BDD Mouvementée non initialisée", 0},
      {localise, 0, 0, "Avant", "Après",
       "Avant ; erreur (BCEh / 3022) Doublon ; vlmOuvre::mvtInsere ; Après", 0},
      {localise, 16, 1, "", "", "erreur critique (BCEh / 3022) Doublon\r\nvlmOuvre::mvtInsere", 16},
      {localise, 16 | style::kOkAnnule, 0, "", "",
       "erreur critique (BCEh / 3022) Doublon ; vlmOuvre::mvtInsere ; Annuler pour ignorer "
       "l'erreur",
       16 | style::kOkAnnule},
      // Information icon outside the program's numbers: no heading word, and
      // with flag 2 the program's name and the source on a line of their own.
      {localise, 64, 3, "", "", "regenerator (DAO)\r\n(BCEh / 3022) Doublon\r\nvlmOuvre::mvtInsere",
       64},
      {ErrRec{5, "", "Argument", ""}, 64, 2, "", "", "regenerator ; (5h / 5) Argument", 64},
      {ErrRec{5, "", "Argument", ""}, 64, 0, "", "", " (5h / 5) Argument", 64},
      {ErrRec{-2147467259, "", "Non spécifiée", ""}, 16, 0, "", "",
       "erreur critique (80004005h / -2147467259) Non spécifiée", 16},
      // Information form: no heading, no number.
      {bdd, 64, 1, "", "", "BDD Mouvementée non initialisée", 64},
      {bdd, 64, 5, "", "", "Information : BDD Mouvementée non initialisée", 64},
      {bdd, 64 | style::kUneFois, 5, "Avant", "",
       "Information : \r\nAvant\r\nBDD Mouvementée non initialisée", 64 | style::kUneFois},
      {ErrRec{65534, "", "Fin", ""}, 64, 0, "", "", "Fin", 64},
      {ErrRec{65535, "", "Hors plage", ""}, 64, 0, "", "", " (FFFFh / 65535) Hors plage", 64},
      {ErrRec{61440, "", "Réglage", ""}, 64, 0, "", "", " (F000h / 61440) Réglage", 64},
      // 61696 always takes the information form; exclamation turns into information.
      {sansEntete, 48 | style::kOuiNon, 4, "", "", "Information : Zone vide", 64 | style::kOuiNon},
      {sansEntete, 16, 7, "", "", "Zone vide", 16},
  };
  for (const Cas& c : cas) {
    std::int32_t style = c.style;
    EXPECT_EQ(texteErreur(c.rec, style, c.flags, c.avant, c.apres), c.attendu)
        << c.rec.numero << " style " << c.style << " flags " << c.flags;
    EXPECT_EQ(style, c.styleApres) << c.rec.numero << " style " << c.style;
  }
}

TEST(TitreErreur, ParNumero) {
  // Some numbers have titles of their own. The others get "regenerator", with the source in
  // parentheses when there is one.
  struct Cas {
    std::int32_t numero;
    std::string source, attendu;
  };
  const std::vector<Cas> cas = {
      {61450, "src", "Droits insuffisants"},
      {61696, "", "saisie incorrect"},
      {61697, "", "saisie interdite"},
      {61698, "", "saisie incomplète"},
      {61441, "vlmOuvre", "regenerator (vlmOuvre)"},
      {61441, "", "regenerator"},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(titreErreur(c.numero, c.source), c.attendu) << c.numero;
  }
}

TEST(ResTexte, ParametresEtIdInconnu) {
  // A placeholder with no matching parameter is left as written (%1). resTexte joins the lookup
  // and the substitution. An id with no string (109) raises 326 from "regenerator".
  struct Cas {
    int id;
    std::vector<std::string_view> params;
    std::string attendu;
  };
  const std::vector<Cas> cas = {
      {100, {}, "erreur"},
      {103, {}, "\n Localisation : "},
      {106, {"Nom"}, "Vous devez obligatoirement renseigner la zone <Nom>"},
      {119, {"F001", "12"}, "Veuillez noter la référence de l'erreur : F001/12"},
      {204, {"a.mdb", "64"}, "Le fichier a.mdb est trop volumineux\n  (taille limitée à 64 ko)."},
      {205,
       {"Sel.Sel", "3", "2"},
       "La version 3 du fichier Sel.Sel\n  ne correspond pas à la version supportée (2)."},
      // A parameter's own text is not scanned for placeholders.
      {205,
       {"taux%2.Sel", "3", "2"},
       "La version 3 du fichier taux%2.Sel\n  ne correspond pas à la version supportée (2)."},
      {106, {}, "Vous devez obligatoirement renseigner la zone <%1>"},
      {1900, {"CLIENT"}, "Sélection pour CLIENT"},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(remplaceParametres(*chaineProgramme(c.id), c.params), c.attendu) << c.id;
  }
  EXPECT_EQ(resTexte(200, {"/v/Ovan.Mvt"}), "Accès bloqué pour le fichier /v/Ovan.Mvt.");
  EXPECT_EQ(resTexte(114), "Réessayer ?");
  const RunError e = erreurLevee([] { resTexte(109); });
  EXPECT_EQ(e.numero(), 326);
  EXPECT_EQ(e.source(), "regenerator");
}

// Placeholders take every digit that follows, so %12 and %10 pick the twelfth and tenth
// parameters. A '%' with no digit stays.
TEST(RemplaceParametres, PlusDeNeufParametres) {
  const std::vector<std::string_view> params = {"a", "b", "c", "d", "e", "f",
                                                "g", "h", "i", "j", "k", "l"};
  EXPECT_EQ(remplaceParametres("%12-%1-%10%", params), "l-a-j%");
}

// The block starts with a blank line and a rule, then the text indented by three, then the default
// answer and a closing rule of 38. The file holds CP1252 bytes (\xE9 for é). The call returns the
// default answer, records the number as last journaled and keeps errCourante.
TEST_F(ErreursTest, JournalErreurBlocCritique) {
  ouvreJournal();
  errCourante = ErrRec{61441, "", "BDD Mouvementée non initialisée", ""};
  EXPECT_EQ(journalErreur(style::kCritique), reponse::kOk);
  const std::string attendu = "\r\n   " + tildes(63) +
                              "\r\n"
                              "   erreur critique (F001h / 61441) BDD Mouvement\xE9"
                              "e non initialis\xE9"
                              "e\r\n"
                              "   R\xE9ponse par d\xE9"
                              "faut [OK]\r\n"
                              "   " +
                              tildes(38) + "\r\n";
  EXPECT_EQ(contenuJournal(), attendu);
  EXPECT_EQ(journal->profondeur(), 0);
  EXPECT_EQ(dernierJournal(), 61441);
  EXPECT_EQ(errCourante.numero, 61441);
}

// An open paragraph indents the block by three more (six), and the block leaves the paragraph
// depth at 1.
TEST_F(ErreursTest, JournalErreurPlusieursLignesSousUnParagraphe) {
  ouvreJournal();
  journal->commenceP("");
  errCourante = ErrRec{3022, "DAO", "Doublon", "vlmOuvre::mvtInsere"};
  EXPECT_EQ(journalErreur(style::kOkAnnule | style::kExclamation), reponse::kAnnule);
  // The rule reaches one past the first line of the text (28 characters).
  const std::string attendu = "\r\n      " + tildes(29) +
                              "\r\n"
                              "      erreur (BCEh / 3022) Doublon\r\n"
                              "      vlmOuvre::mvtInsere\r\n"
                              "      Annuler pour ignorer l'erreur\r\n"
                              "      R\xE9ponse par d\xE9"
                              "faut [Annule]\r\n"
                              "      " +
                              tildes(38) + "\r\n";
  EXPECT_EQ(contenuJournal(), attendu);
  EXPECT_EQ(journal->profondeur(), 1);
}

// The journal names each default answer with its own word, "Yes" for Oui among them. The expected
// line is turned into CP1252 before it is searched for.
TEST_F(ErreursTest, JournalErreurMotsDesReponses) {
  struct Cas {
    std::int32_t style;
    std::string mot;
  };
  const std::vector<Cas> cas = {
      {style::kAbandonReessayerIgnorer | kRbd, "Abandonne"},
      {style::kReessayerAnnule | kRbd, "Ré-essaye"},
      {style::kAbandonReessayerIgnorer, "Ignore"},
      {style::kOuiNon | kRbd, "Yes"},
      {style::kOuiNon, "Non"},
  };
  for (const Cas& c : cas) {
    ouvreJournal();
    errCourante = ErrRec{61441, "", "x", ""};
    journalErreur(c.style);
    EXPECT_NE(contenuJournal().find(text::toCp1252("Réponse par défaut [" + c.mot + "]\r\n")),
              std::string::npos)
        << c.mot;
  }
}

// With no journal open, the default answer is still returned and the number still recorded.
TEST_F(ErreursTest, JournalErreurSansJournalRendLaReponseParDefaut) {
  errCourante = ErrRec{61441, "", "x", ""};
  EXPECT_EQ(journalErreur(style::kOuiNon), reponse::kNon);
  EXPECT_EQ(dernierJournal(), 61441);
}

// kUneFois compares with the number last journaled. A repeat writes nothing and returns 16 in
// place of an answer.
TEST_F(ErreursTest, UneFoisAuJournal) {
  ouvreJournal();
  // No error yet and nothing journaled: 0 against 0 is not "the same error".
  EXPECT_EQ(journalErreur(style::kCritique | style::kUneFois), reponse::kOk);
  ouvreJournal();
  errCourante = ErrRec{61441, "", "x", ""};
  EXPECT_EQ(journalErreur(style::kCritique | style::kUneFois), reponse::kOk);
  const std::string apresPremier = contenuJournal();
  EXPECT_EQ(journalErreur(style::kCritique | style::kUneFois), 16);
  EXPECT_EQ(contenuJournal(), apresPremier);
  // Without the bit the same error is written again.
  journalErreur(style::kCritique);
  EXPECT_EQ(contenuJournal(), apresPremier + apresPremier);
  // Once and clear: nothing written, yet the error is cleared.
  EXPECT_EQ(journalErreur(style::kCritique | style::kUneFois | style::kEfface), 16);
  EXPECT_EQ(errCourante.numero, 0);
  EXPECT_EQ(dernierJournal(), 0);
}

// kEfface clears errCourante, errRT and the last-journaled number after the entry.
TEST_F(ErreursTest, EffaceApresJournal) {
  errCourante = ErrRec{61441, "s", "x", "p"};
  errRT = ErrRec{61441, "s", "x", ""};
  journalErreur(style::kCritique | style::kEfface);
  EXPECT_EQ(errCourante.numero, 0);
  EXPECT_EQ(errCourante.description, "");
  EXPECT_EQ(errRT.numero, 0);
  EXPECT_EQ(dernierJournal(), 0);
}

// The third argument is appended to the question as a line of its own. The person's "o" answers
// Oui, while the journal keeps the style's default, Non. Lines on the console end with \n, not
// \r\n.
TEST_F(ErreursTest, AfficheErreurPoseLaQuestionEtJournalise) {
  ouvreJournal();
  Personne personne("o\n");
  errCourante = ErrRec{61441, "vlmOuvre", "Base absente", "main::vlm"};
  EXPECT_EQ(afficheErreur(style::kOuiNon | style::kCritique, "", "Continuer ?"), reponse::kOui);
  const std::string question = personne.sortie.str();
  EXPECT_NE(question.find("regenerator (vlmOuvre)\n"), std::string::npos);
  EXPECT_NE(question.find("erreur critique (F001h / 61441) Base absente\nmain::vlm\nContinuer ?\n"),
            std::string::npos);
  EXPECT_NE(question.find("Oui"), std::string::npos);
  // The journal records the default answer, not the person's.
  EXPECT_NE(contenuJournal().find("[Non]"), std::string::npos);
  EXPECT_EQ(dernierAffiche(), 61441);
  EXPECT_EQ(errCourante.numero, 61441);
}

// A title given as the fourth argument replaces the one titreErreur would choose.
TEST_F(ErreursTest, AfficheErreurTitres) {
  Personne personne("\n");
  errCourante = ErrRec{61441, "src", "Absent", ""};
  afficheErreur(style::kOk, "", "", "Mon titre");
  EXPECT_NE(personne.sortie.str().find("\nMon titre\nerreur (F001h / 61441) Absent\n"),
            std::string::npos);
}

// A 61697 error gets its own title (saisie interdite) in the box. Afterwards the records and both
// last numbers are zero.
TEST_F(ErreursTest, AfficheErreurEffaceApres) {
  ouvreJournal();
  Personne personne("\n");
  errCourante = ErrRec{61697, "src", "Interdit", ""};
  errRT = ErrRec{61697, "src", "Interdit", ""};
  EXPECT_EQ(afficheErreur(style::kOkAnnule | style::kEfface), reponse::kAnnule);
  // The box still shows the error, with its own title, although its journal
  // entry already cleared it.
  EXPECT_NE(personne.sortie.str().find("\nsaisie interdite\nerreur (F101h / 61697) Interdit\n"),
            std::string::npos);
  EXPECT_EQ(errCourante.numero, 0);
  EXPECT_EQ(errRT.numero, 0);
  EXPECT_EQ(dernierAffiche(), 0);
  EXPECT_EQ(dernierJournal(), 0);
}

// With errCourante at 0 nothing is written and the default answer comes back, even though an
// answer is waiting.
TEST_F(ErreursTest, AfficheErreurSansErreurNeMontreRien) {
  Personne personne("o\n");
  EXPECT_EQ(afficheErreur(style::kOuiNon), reponse::kNon);
  EXPECT_EQ(personne.sortie.str(), "");
}

// Each silent value here that suppresses the question (4, 7, 0x14) has the 4 bit set, and 3 and 0
// lack it. The journal gets the default answer either way.
TEST_F(ErreursTest, ModeSilencieuxJournaliseSansQuestion) {
  struct Cas {
    std::int32_t silence;
    bool question;
  };
  const std::vector<Cas> cas = {{4, false}, {7, false}, {0x14, false}, {3, true}, {0, true}};
  for (const Cas& c : cas) {
    errReinitialise();
    ouvreJournal();
    reglages().modeSilence = c.silence;
    Personne personne("o\n");
    errCourante = ErrRec{61441, "", "x", ""};
    const int r = afficheErreur(style::kOuiNon);
    EXPECT_EQ(r, c.question ? reponse::kOui : reponse::kNon) << c.silence;
    EXPECT_EQ(personne.sortie.str().empty(), !c.question) << c.silence;
    EXPECT_NE(contenuJournal().find("[Non]"), std::string::npos) << c.silence;
  }
}

// A silent mode that asks nothing still applies kEfface, with no journal open.
TEST_F(ErreursTest, ModeSilencieuxEffaceMemeSansJournal) {
  reglages().modeSilence = 4;
  errCourante = ErrRec{61441, "", "x", ""};
  EXPECT_EQ(afficheErreur(style::kOuiNon | style::kEfface), reponse::kNon);
  EXPECT_EQ(errCourante.numero, 0);
}

// A console that is not a terminal gets no output. The default (Non, from kDefaut2) holds, and the
// number is still recorded as shown.
TEST_F(ErreursTest, HorsTerminalLaReponseParDefautTient) {
  ouvreJournal();
  errCourante = ErrRec{61441, "", "x", ""};
  EXPECT_EQ(afficheErreur(style::kOuiNonAnnule | kRbd | style::kDefaut2), reponse::kNon);
  EXPECT_EQ(sortieBatch_.str(), "");
  EXPECT_EQ(dernierAffiche(), 61441);
}

// The once check at display compares with the number last shown, so changing only the number
// brings the box back.
TEST_F(ErreursTest, UneFoisALAffichage) {
  Personne personne("o\no\n");
  errCourante = ErrRec{61441, "", "Même erreur", ""};
  EXPECT_EQ(afficheErreur(style::kOuiNon | style::kUneFois), reponse::kOui);
  const std::string apresPremier = personne.sortie.str();
  EXPECT_EQ(afficheErreur(style::kOuiNon | style::kUneFois), 16);
  EXPECT_EQ(personne.sortie.str(), apresPremier);
  // Another number is shown again.
  errCourante.numero = 61440;
  EXPECT_EQ(afficheErreur(style::kOuiNon | style::kUneFois), reponse::kOui);
  EXPECT_GT(personne.sortie.str().size(), apresPremier.size());
}

// 61448 is shown and journaled in the information form, with no number. It is not raised even
// though kLeve is set, errPropage returns 0, and the error is cleared afterwards.
TEST_F(ErreursTest, InformationMontreeUneFoisPuisEffacee) {
  ouvreJournal();
  Personne personne("\n");
  errCourante = ErrRec{61448, "", "Traitement terminé", ""};
  EXPECT_EQ(errPropage(action::kAffiche | action::kLeve), 0);
  const std::string question = personne.sortie.str();
  EXPECT_NE(question.find("\nTraitement terminé\n"), std::string::npos);
  EXPECT_EQ(question.find("F008"), std::string::npos);
  EXPECT_NE(contenuJournal().find("Information : Traitement termin\xE9"), std::string::npos);
  EXPECT_EQ(errCourante.numero, 0);
  EXPECT_EQ(dernierAffiche(), 0);
}

// Raising alone also drops 61448: nothing is raised and the record is emptied.
TEST_F(ErreursTest, InformationSansAffichageNiLevee) {
  errCourante = ErrRec{61448, "", "Info", ""};
  EXPECT_EQ(errPropage(action::kLeve), 0);
  EXPECT_EQ(errCourante.numero, 0);
  EXPECT_EQ(errCourante.description, "");
}

// Showing 61448 zeroes its number but keeps its description, whether silent mode is on or off.
TEST_F(ErreursTest, AfficheErreurRemetLInformationAZero) {
  for (const std::int32_t silence : {0, 4}) {
    reglages().modeSilence = silence;
    errCourante = ErrRec{61448, "", "Info", ""};
    afficheErreur(style::kInformation);
    EXPECT_EQ(errCourante.numero, 0) << silence;
    EXPECT_EQ(errCourante.description, "Info") << silence;
  }
}

// The raised description carries the location after "\r\n Localisation : ". errCapte splits it
// back into description and location and also fills errRT, so texteErreur gives the same text as
// before the round trip.
TEST_F(ErreursTest, ErrPropageLeveAvecLaLocalisation) {
  errCourante = ErrRec{61441, "vlmOuvre", "Base absente", "Main::vlmOuvre"};
  const RunError e = erreurLevee([] { errPropage(action::kLeve); });
  EXPECT_EQ(e.numero(), 61441);
  EXPECT_EQ(e.source(), "vlmOuvre");
  EXPECT_EQ(e.description(), "Base absente\r\n Localisation : Main::vlmOuvre");

  errReinitialise();
  errCapte(e);
  EXPECT_EQ(errCourante.numero, 61441);
  EXPECT_EQ(errCourante.source, "vlmOuvre");
  EXPECT_EQ(errCourante.description, "Base absente");
  EXPECT_EQ(errCourante.localisation, "Main::vlmOuvre");
  EXPECT_EQ(errRT.numero, 61441);

  std::int32_t style = style::kCritique;
  EXPECT_EQ(texteErreur(errCourante, style, 1, "", ""),
            "erreur critique (F001h / 61441) Base absente\r\nMain::vlmOuvre");
}

// Without a source the raised error is given "regenerator". Without a location the description
// gets no suffix.
TEST_F(ErreursTest, ErrPropageSansLocalisationNiSource) {
  errCourante = ErrRec{61440, "", "Réglage absent", ""};
  const RunError e = erreurLevee([] { errPropage(action::kLeve); });
  EXPECT_EQ(e.description(), "Réglage absent");
  EXPECT_EQ(e.source(), "regenerator");
}

// Even with no current error, kLeve raises, with number 5.
TEST_F(ErreursTest, ErrPropageSansErreurLeveQuandMemeUneErreur) {
  const RunError e = erreurLevee([] { errPropage(action::kLeve); });
  EXPECT_EQ(e.numero(), 5);
}

TEST_F(ErreursTest, ErrPropageSelonLeMotDAction) {
  // Action 0 does nothing. kLeveSiSilence raises only for the silent values 1, 2 and 4 here, not 0
  // or 8. kAffiche at the non-terminal console returns the default and journals it. kLeve with
  // kAffiche raises before anything is journaled. Every case leaves errCourante as it was.
  struct Cas {
    std::int32_t action;
    std::int32_t silence;
    bool leve;
    int reponse;
    bool journalise;
  };
  const std::vector<Cas> cas = {
      {0, 7, false, 0, false},
      {action::kLeveSiSilence, 0, false, 0, false},
      {action::kLeveSiSilence, 1, true, 0, false},
      {action::kLeveSiSilence, 2, true, 0, false},
      {action::kLeveSiSilence, 4, true, 0, false},
      {action::kLeveSiSilence, 8, false, 0, false},
      {action::kLeveSiSilence | action::kAffiche, 0, false, reponse::kOk, true},
      {action::kLeve | action::kAffiche, 0, true, 0, false},
      {action::kAffiche, 0, false, reponse::kOk, true},
      {action::kAffiche | action::kOkAnnule, 0, false, reponse::kAnnule, true},
  };
  for (const Cas& c : cas) {
    errReinitialise();
    ouvreJournal();
    reglages().modeSilence = c.silence;
    errCourante = ErrRec{61441, "", "x", ""};
    bool leve = false;
    int r = -1;
    try {
      r = errPropage(c.action);
    } catch (const RunError&) {
      leve = true;
    }
    EXPECT_EQ(leve, c.leve) << std::hex << c.action << " silence " << c.silence;
    if (!leve) {
      EXPECT_EQ(r, c.reponse) << std::hex << c.action;
    }
    EXPECT_EQ(contenuJournal().empty(), !c.journalise) << std::hex << c.action;
    EXPECT_EQ(errCourante.numero, 61441) << std::hex << c.action;
  }
}

// The second call with the same error returns 16, as the once rule does.
TEST_F(ErreursTest, ErrPropageAfficheUneSeuleFois) {
  ouvreJournal();
  errCourante = ErrRec{61441, "", "x", ""};
  EXPECT_EQ(errPropage(action::kAffiche), reponse::kOk);
  EXPECT_EQ(errPropage(action::kAffiche), 16);
}

// The place is appended to a location already in the description, with "::" between them, and a
// trailing "::" is not doubled. Only the "\r\n Localisation : " marker counts. The old fields of
// rec are replaced, and errCourante is not touched.
TEST_F(ErreursTest, ErrCapteLocAjouteLaPlace) {
  struct Cas {
    std::string description;
    std::string place;
    std::string localisation;
  };
  const std::vector<Cas> cas = {
      {"Erreur", "", ""},
      {"Erreur", "mvtInsere", "mvtInsere"},
      {"Erreur\r\n Localisation : vlmOuvre", "Main", "vlmOuvre::Main"},
      {"Erreur\r\n Localisation : vlmOuvre::", "Main", "vlmOuvre::Main"},
      {"Erreur\r\n Localisation : a::b", "", "a::b"},
      // A line feed alone is not the marker.
      {"Erreur\n Localisation : a", "p", "p"},
  };
  for (const Cas& c : cas) {
    ErrRec rec{1, "ancienne", "ancienne", "ancienne::place"};
    errCapteLoc(rec, RunError(61441, "src", c.description), c.place);
    EXPECT_EQ(rec.numero, 61441);
    EXPECT_EQ(rec.source, "src");
    EXPECT_EQ(rec.localisation, c.localisation) << c.description;
    EXPECT_EQ(rec.description.substr(0, 6), "Erreur");
  }
  EXPECT_EQ(errCourante.numero, 0);
}

// empileErr pushes errRT and clears it, and depileErr restores the entries last in first out.
// depileErr on an empty stack returns false and leaves errRT at 0.
TEST_F(ErreursTest, PileDesErreursRendDansLOrdreInverse) {
  constexpr int kNombre = 20;  // more than one growth step
  for (int i = 1; i <= kNombre; ++i) {
    errCapte(RunError(i, "s" + std::to_string(i), "d" + std::to_string(i)));
    EXPECT_TRUE(empileErr());
    EXPECT_EQ(errRT.numero, 0);
    EXPECT_EQ(errRT.description, "");
  }
  for (int i = kNombre; i >= 1; --i) {
    ASSERT_TRUE(depileErr());
    EXPECT_EQ(errRT.numero, i);
    EXPECT_EQ(errRT.source, "s" + std::to_string(i));
    EXPECT_EQ(errRT.description, "d" + std::to_string(i));
  }
  EXPECT_FALSE(depileErr());
  EXPECT_EQ(errRT.numero, 0);
}

// The error pushed first comes back once the clean-up's own error is cleared. Capturing it again
// splits the description from the location.
TEST_F(ErreursTest, PileGardeLErreurPendantLeNettoyage) {
  errCapte(RunError(61441, "vlm", "Base absente\r\n Localisation : vlmOuvre"));
  empileErr();
  // Clean-up that meets and handles an error of its own.
  errCapte(RunError(3021, "rs", "Pas d'enregistrement"));
  errEfface();
  depileErr();
  errCapte(runTimeError());
  EXPECT_EQ(errCourante.numero, 61441);
  EXPECT_EQ(errCourante.description, "Base absente");
  EXPECT_EQ(errCourante.localisation, "vlmOuvre");
}

// A record with number 0 is refused. Pushing clears the record passed in. Popping from an empty
// stack returns false and empties the target record.
TEST_F(ErreursTest, PileDesEnregistrements) {
  ErrRec vide;
  EXPECT_FALSE(empileRec(vide));

  errCourante = ErrRec{61441, "src", "desc", "loc"};
  EXPECT_TRUE(empileRec(errCourante));
  EXPECT_EQ(errCourante.numero, 0);
  errCourante = ErrRec{3022, "db", "doublon", ""};
  EXPECT_TRUE(empileRec(errCourante));

  ErrRec rec;
  EXPECT_TRUE(depileRec(rec));
  EXPECT_EQ(rec.numero, 3022);
  EXPECT_TRUE(depileRec(errCourante));
  EXPECT_EQ(errCourante.numero, 61441);
  EXPECT_EQ(errCourante.source, "src");
  EXPECT_EQ(errCourante.description, "desc");
  EXPECT_EQ(errCourante.localisation, "loc");

  rec = ErrRec{9, "x", "y", "z"};
  EXPECT_FALSE(depileRec(rec));
  EXPECT_EQ(rec.numero, 0);
  EXPECT_EQ(rec.source, "");
  EXPECT_EQ(rec.description, "");
  EXPECT_EQ(rec.localisation, "");
}

// errReinitialise also empties the error stack, so depileErr finds nothing afterwards.
TEST_F(ErreursTest, ErrReinitialiseVideTout) {
  errCourante = ErrRec{1, "a", "b", "c"};
  errBase = ErrRec{2, "a", "b", "c"};
  errRT = ErrRec{3, "a", "b", ""};
  empileErr();
  errCourante = ErrRec{4, "a", "b", "c"};
  afficheErreur(style::kOk);
  journalErreur(style::kOk);
  errReinitialise();
  EXPECT_EQ(errCourante.numero, 0);
  EXPECT_EQ(errBase.numero, 0);
  EXPECT_EQ(errBase.source, "");
  EXPECT_EQ(errRT.numero, 0);
  EXPECT_EQ(dernierAffiche(), 0);
  EXPECT_EQ(dernierJournal(), 0);
  EXPECT_FALSE(depileErr());
}

// An answer may be a letter, a button's 1-based rank or a whole word. An unknown answer ("x") is
// asked again, and input that has run out gives the default.
TEST_F(ErreursTest, MsgBoxBoutonsParGroupe) {
  struct Cas {
    std::int32_t style;
    std::string reponses;
    int attendu;
  };
  const std::vector<Cas> cas = {
      {style::kOk, "\n", reponse::kOk},
      {style::kOkAnnule, "o\n", reponse::kOk},
      {style::kOkAnnule, "a\n", reponse::kAnnule},
      {style::kAbandonReessayerIgnorer, "a\n", reponse::kAbandon},
      {style::kAbandonReessayerIgnorer, "r\n", reponse::kReessayer},
      {style::kAbandonReessayerIgnorer, "3\n", reponse::kIgnorer},
      {style::kOuiNonAnnule, "2\n", reponse::kNon},
      {style::kOuiNonAnnule, "annuler\n", reponse::kAnnule},
      {style::kOuiNon, "", reponse::kNon},
      {style::kOuiNon | kRbd, "\n", reponse::kOui},
      {style::kReessayerAnnule, "1\n", reponse::kReessayer},
      {style::kReessayerAnnule, "x\n2\n", reponse::kAnnule},
  };
  for (const Cas& c : cas) {
    Personne personne(c.reponses);
    EXPECT_EQ(msgBox("Texte", c.style, "Titre"), c.attendu)
        << "style " << c.style << " réponses " << c.reponses;
  }
}

// msgBox writes nothing and returns the default, both at the non-terminal console and in silent
// mode 4 with a person waiting.
TEST_F(ErreursTest, MsgBoxSilencieuxOuHorsTerminal) {
  EXPECT_EQ(msgBox("Texte", style::kOuiNon, "Titre"), reponse::kNon);
  EXPECT_EQ(sortieBatch_.str(), "");
  reglages().modeSilence = 4;
  Personne personne("o\n");
  EXPECT_EQ(msgBox("Texte", style::kOuiNon, "Titre"), reponse::kNon);
  EXPECT_EQ(personne.sortie.str(), "");
}

}  // namespace
}  // namespace regen
