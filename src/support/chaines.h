// The program's string table: the French texts of its messages by id, and the
// "%1", "%2"... placeholder rule that resTexte applies to them. The table is
// fixed at build time; the error module owns its use.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace regen {

namespace chaine {
inline constexpr int kErreur = 100;
inline constexpr int kErreurCritique = 101;
inline constexpr int kSaisieIncorrecte = 102;
inline constexpr int kLocalisation = 103;
inline constexpr int kSaisieInterdite = 104;
inline constexpr int kSaisieIncomplete = 105;
inline constexpr int kZoneObligatoire = 106;
inline constexpr int kCodeInconnu = 107;
inline constexpr int kDroitsInsuffisants = 108;
inline constexpr int kPasImplemente = 110;
inline constexpr int kArgumentInvalide = 111;
inline constexpr int kAnnule = 112;
inline constexpr int kEchoue = 113;
inline constexpr int kReessayer = 114;
inline constexpr int kImpressionImpossible = 115;
inline constexpr int kPbVersion = 116;
inline constexpr int kProgrammeInterrompu = 117;
inline constexpr int kProgrammeIncomplet = 118;
inline constexpr int kReferenceErreur = 119;
inline constexpr int kAccesBloque = 200;
inline constexpr int kFichierIntrouvable = 201;
inline constexpr int kFichierInexistant = 202;
inline constexpr int kRepertoireInexistant = 203;
inline constexpr int kFichierTropVolumineux = 204;
inline constexpr int kVersionFichier = 205;
inline constexpr int kFichierExiste = 206;
inline constexpr int kDictChampsAbsent = 300;
inline constexpr int kDictTablesAbsent = 301;
inline constexpr int kSelectionPour = 1900;
}  // namespace chaine

// The text of string `id`, or nothing when the table lacks it.
std::optional<std::string_view> chaineProgramme(int id);

// `modele` with every "%" + i (i from 1 to the number of parameters) replaced
// by parameter i. One pass: a parameter's own text is never scanned for
// placeholders, and "%12" is parameter 12 when there are that many.
std::string remplaceParametres(std::string_view modele, std::span<const std::string_view> params);
std::string remplaceParametres(std::string_view modele,
                               std::initializer_list<std::string_view> params);

}  // namespace regen
