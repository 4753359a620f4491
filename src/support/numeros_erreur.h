// The error numbers of the program, each once: those of the language's
// run-time, those the database middleware gives (the providers map their
// engines' errors onto them, so that callers test one number whatever the
// base) and the product's own. A RunError carries one of them.
#pragma once

#include <cstdint>

namespace regen::errnum {

// The language's run-time errors.
inline constexpr std::int32_t kGeneral = 1;        // application-defined, with its own text
inline constexpr std::int32_t kArgument = 5;       // "Argument ou appel de procédure incorrect"
inline constexpr std::int32_t kDepassement = 6;    // "Dépassement de capacité"
inline constexpr std::int32_t kMemoire = 7;        // "Mémoire insuffisante"
inline constexpr std::int32_t kIndice = 9;         // index outside the list
inline constexpr std::int32_t kDivisionZero = 11;  // division by zero
inline constexpr std::int32_t kTypeIncompatible = 13;
inline constexpr std::int32_t kEspaceChaine = 14;  // "Espace de chaîne insuffisant"
inline constexpr std::int32_t kFichierIntrouvable = 53;
inline constexpr std::int32_t kErreurES = 57;  // device input/output error
inline constexpr std::int32_t kDisquePlein = 61;
inline constexpr std::int32_t kFinDeFichier = 62;  // input past the end of the file
inline constexpr std::int32_t kPermissionRefusee = 70;
inline constexpr std::int32_t kErreurAcces = 75;  // path or file access error
inline constexpr std::int32_t kCheminIntrouvable = 76;
inline constexpr std::int32_t kObjetNonDefini = 91;  // object variable not set
inline constexpr std::int32_t kNullIncorrect = 94;   // "Utilisation incorrecte de Null"
// A formula function this program does not provide ("non implémenté").
inline constexpr std::int32_t kFonctionNonDisponible = 110;
inline constexpr std::int32_t kRessourceIntrouvable = 326;
inline constexpr std::int32_t kNbArguments = 450;  // wrong number of arguments

// The database middleware's errors.
inline constexpr std::int32_t kArgumentInvalide = 3001;  // argument of a wrong type or range
inline constexpr std::int32_t kBaseExclusive = 3006;     // opened exclusively by another program
inline constexpr std::int32_t kTableExiste = 3010;
inline constexpr std::int32_t kPasDeLigne = 3021;  // BOF or EOF: no current row
inline constexpr std::int32_t kDoublon = 3022;     // duplicate key, every dialect
inline constexpr std::int32_t kBaseIntrouvable = 3024;
inline constexpr std::int32_t kDisquePleinBase = 3026;
inline constexpr std::int32_t kLectureSeule = 3027;   // the base or the table is read-only
inline constexpr std::int32_t kCompteRefuse = 3029;   // user name or password refused
inline constexpr std::int32_t kAccesRefuse = 3033;    // no permission on the object
inline constexpr std::int32_t kErreurDisque = 3043;   // disk or network error
inline constexpr std::int32_t kFichierBloque = 3051;  // the file is in use or not permitted
inline constexpr std::int32_t kNomInconnu = 3061;     // "too few parameters": an unknown name
inline constexpr std::int32_t kSyntaxe = 3075;        // syntax error in an expression
inline constexpr std::int32_t kTableIntrouvable = 3078;
inline constexpr std::int32_t kFonctionInconnue = 3085;
inline constexpr std::int32_t kInstructionVide = 3129;  // not a valid SQL statement
inline constexpr std::int32_t kSuiteApresInstruction = 3142;
inline constexpr std::int32_t kTexteTropLong = 3163;  // the field is too small for the data
inline constexpr std::int32_t kBaseEnUsage = 3196;    // in use by another program
inline constexpr std::int32_t kLienRequis = 3201;     // a related row is required
inline constexpr std::int32_t kOperationInterdite = 3219;
inline constexpr std::int32_t kNonSupporte = 3251;
inline constexpr std::int32_t kVerrou = 3260;  // locked by another program
inline constexpr std::int32_t kElementIntrouvable = 3265;
inline constexpr std::int32_t kIndexExiste = 3284;
inline constexpr std::int32_t kNullInterdit = 3314;  // a required field left null
inline constexpr std::int32_t kRegleValidation = 3317;
inline constexpr std::int32_t kFormatBase = 3343;  // not a base of a known format
inline constexpr std::int32_t kDepassementChamp = 3349;
inline constexpr std::int32_t kObjetFerme = 3704;  // operation on a closed object
inline constexpr std::int32_t kProviderIntrouvable = 3706;
inline constexpr std::int32_t kConnexionFermee = 3709;  // the connection cannot be used
inline constexpr std::int32_t kNonImplemente = static_cast<std::int32_t>(0x80004001u);
inline constexpr std::int32_t kEchecProvider =
    static_cast<std::int32_t>(0x80004005u);  // a failure the provider cannot name better
inline constexpr std::int32_t kViolationIntegrite =
    static_cast<std::int32_t>(0x80040E2Fu);  // a constraint refused the change
inline constexpr std::int32_t kErreursCommande =
    static_cast<std::int32_t>(0x80040E14u);  // the server refused the statement
inline constexpr std::int32_t kDelaiDepasse =
    static_cast<std::int32_t>(0x80040E31u);  // the time-out of the statement passed
inline constexpr std::int32_t kAuthentification =
    static_cast<std::int32_t>(0x80040E4Du);  // the server refused the account
inline constexpr std::int32_t kRetourArriere =
    static_cast<std::int32_t>(0x80040E24u);  // the cursor cannot fetch backward
inline constexpr std::int32_t kLigneIntrouvable = static_cast<std::int32_t>(0x80040E38u);

// The product's own errors.
inline constexpr std::int32_t kParametrage = 61440;  // 0xF000 settings, login, lookups
inline constexpr std::int32_t kMessage = 61441;      // 0xF001 general failure with a message
inline constexpr std::int32_t kRefus = 61442;  // 0xF002 a module or a link the program refuses
inline constexpr std::int32_t kRelanceOuverture = 61444;  // 0xF004 open the volume's bases again
inline constexpr std::int32_t kInformation = 61448;       // 0xF008 a message meant as information
inline constexpr std::int32_t kDroits = 61450;            // 0xF00A
inline constexpr std::int32_t kNonReference = 61453;      // 0xF00D user not declared on the volume
inline constexpr std::int32_t kAbandon = 61593;           // 0xF099
inline constexpr std::int32_t kSansEntete = 61696;        // 0xF100
inline constexpr std::int32_t kSaisieInterdite = 61697;   // 0xF101
inline constexpr std::int32_t kSaisieIncomplete = 61698;  // 0xF102
inline constexpr std::int32_t kFichierAbsent = 61699;     // 0xF103
inline constexpr std::int32_t kVersionFichier = 61700;    // 0xF104
inline constexpr std::int32_t kChampAbsent = 61701;       // 0xF105
inline constexpr std::int32_t kFmlSansNumero = 62720;  // a formula's error value without a number
inline constexpr std::int32_t kFmlCalcul = 62801;      // a formula's operand of the wrong kind

}  // namespace regen::errnum
