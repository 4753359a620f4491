// The error module: the current error errCourante, the database layer's last
// error errBase, a small stack of errors, and the ways an error is raised,
// shown on the terminal, written to the journal or kept for the caller, by
// action word. Only this module turns a RunError into an error record.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "support/run_error.h"

namespace regen {

struct ErrRec {
  std::int32_t numero = 0;  // 0: no error
  std::string source;
  std::string description;
  std::string localisation;  // places joined with "::"
};

// Message styles: button group in the three low bits, icons, default button,
// and three bits of the program's own.
namespace style {
inline constexpr std::int32_t kOk = 0;
inline constexpr std::int32_t kOkAnnule = 1;
inline constexpr std::int32_t kAbandonReessayerIgnorer = 2;
inline constexpr std::int32_t kOuiNonAnnule = 3;
inline constexpr std::int32_t kOuiNon = 4;
inline constexpr std::int32_t kReessayerAnnule = 5;
inline constexpr std::int32_t kCritique = 16;
inline constexpr std::int32_t kQuestion = 32;
inline constexpr std::int32_t kExclamation = 48;
inline constexpr std::int32_t kInformation = 64;
inline constexpr std::int32_t kDefaut2 = 256;
inline constexpr std::int32_t kDefaut3 = 512;
inline constexpr std::int32_t kUneFois = static_cast<std::int32_t>(0x80000000u);
inline constexpr std::int32_t kEfface = 0x40000000;
inline constexpr std::int32_t kReponseBoutonDefaut = 0x20000000;
}  // namespace style

// Message-box answers.
namespace reponse {
inline constexpr int kOk = 1, kAnnule = 2, kAbandon = 3, kReessayer = 4, kIgnorer = 5, kOui = 6,
                     kNon = 7;
}

// Action words of errPropage.
namespace action {
inline constexpr std::int32_t kLeve = 1;     // raise to the caller
inline constexpr std::int32_t kAffiche = 2;  // show (and journal)
inline constexpr std::int32_t kLeveSiSilence = 0x400000;
inline constexpr std::int32_t kOkAnnule = 0x1000000;  // ask OK/Cancel when showing
}  // namespace action

extern ErrRec errCourante;
extern ErrRec errBase;

// The language's run-time error object: the error being handled (set by
// errCapte and errCapteLoc) or restored by depileErr, which empileErr pushes.
// errEfface sets its number to 0. Its localisation stays empty.
extern ErrRec errRT;

// errRT as a raised error, e.g. to capture it again after depileErr.
RunError runTimeError();

void errCapte(const RunError& e);
void errCapteLoc(ErrRec& rec, const RunError& e, std::string_view place);
void errVide(ErrRec& rec);
void errEfface();
int errPropage(std::int32_t actionWord);
int afficheErreur(std::int32_t style, std::string_view avant = "", std::string_view apres = "",
                  std::string_view titre = "");
int journalErreur(std::int32_t style, std::string_view avant = "", std::string_view apres = "");
std::string texteErreur(const ErrRec& rec, std::int32_t& style, std::int32_t flags,
                        std::string_view avant, std::string_view apres);
std::string titreErreur(std::int32_t numero, std::string_view source);
int reponseParDefaut(std::int32_t style);
bool empileErr();
bool depileErr();
bool empileRec(ErrRec& rec);
bool depileRec(ErrRec& rec);
// String `id` of the program's string table with "%1", "%2"... replaced by the
// parameters; raises when the table lacks the id.
std::string resTexte(int id, std::initializer_list<std::string_view> params = {});
int msgBox(std::string_view texte, std::int32_t style, std::string_view titre);

// Numbers of the last error shown and journaled (the "once" bit compares
// against them).
std::int32_t dernierAffiche();
std::int32_t dernierJournal();
// Empties the stack and every record of the module (start of a run, tests).
void errReinitialise();

}  // namespace regen
