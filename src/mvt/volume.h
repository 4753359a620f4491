// The volume registry and the opened volume (module VLM). The registry is a
// small base ("vlm.Mdb" by default) whose tables VLM and VLMDET name the
// volumes of the installation and, per application module, their parameter
// folder and databases. Opening a volume opens its databases and application
// module 1 (OVAN-Contact): identifier files, annex modules, the movement base
// ("BVIRTUEL.MDB" for a file base), the movement module and the query
// builder dictionary. The registry and the opened volume are process-wide and
// live here; the driver opens them and closes them at the end of the run.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "db/session_volume.h"

namespace regen {

// Keys of the settings section that describe the registry.
inline constexpr std::string_view kCleBaseVlm = "BaseVlm";
inline constexpr std::string_view kCleTypeBaseVlm = "TypeBaseVlm";
inline constexpr std::string_view kCleUtlBaseVlm = "UtlBaseVlm";
inline constexpr std::string_view kClePwdBaseVlm = "PwdBaseVlm";
inline constexpr std::string_view kCleReseau = "Réseau (NT..)";
inline constexpr std::string_view kBaseVlmDefaut = "vlm.Mdb";

// The movement base of a volume whose main base is a file base, in the
// module's parameter folder: an SQLite file that attaches the volume's file
// bases, so that their tables are reached by their plain names.
inline constexpr std::string_view kBaseVirtuelle = "BVIRTUEL.MDB";
// Suffix of the annex description table of a prospect base that has one.
inline constexpr std::string_view kSuffixePsp = "_PSP";

// Application modules (the driver's `modul`).
namespace modul {
inline constexpr std::int16_t kContact = 1;
inline constexpr std::int16_t kAgent = 2;
inline constexpr std::int16_t kCatalogue = 4;
}  // namespace modul

// Bit of a module's check option: the module is required on a volume.
inline constexpr std::int32_t kModuleRequis = 1;

// The registry as the settings describe it. The password is the clear one of
// the settings: it only travels to the connection and is never written out.
struct ParamsRegistre {
  std::string base;       // path (file base) or connection description
  std::int32_t type = 0;  // 0 file base; 1, 2, 3 the server dialects; -1 worked out
  std::string utilisateur;
  std::string motPasse;
};

// The process-wide registry and volume.
// idVlm, nom and bases are the part the lower layers read.
struct EtatVolume : db::SessionVolume {
  std::shared_ptr<db::DataBase> registre;
  std::string utilisateurRegistre;
  std::string motPasseRegistre;  // scrambled form (db::brouille)
  std::string reseau;            // "Réseau (NT..)", kept for the run
  bool gestionUtl = false;       // the registry has the users table "Utl"
  std::int32_t longueurNomUtl = 0;
  // Check options of modules 1, 2 and 4 (kModuleRequis).
  std::array<std::int32_t, 3> optionsControle{kModuleRequis, kModuleRequis, 0};

  std::string repParam;  // module 1's parameter folder, absolute
  std::string suffixe;   // "_PSP" or ""
  std::int16_t moduleCourant = 0;
  std::shared_ptr<db::DataBase> baseMvt;
};

const EtatVolume& etatVolume();

// Reads the registry keys of the section; a missing key is written back with
// its default. An empty "BaseVlm" of a file registry is "vlm.Mdb".
ParamsRegistre vlmLitIni(std::string_view fichier, std::string_view section);

// Opens the registry base and notes whether it manages users. For a server
// registry, a blank user or password is replaced by those of the settings'
// account; with none at all, error 61440 "Pas d'identification (paramètre
// sans doute)" is raised. A base that cannot be opened raises 61440
// "Impossible d'ouvrir la base des volumes." CR LF "Programme interrompu".
bool vlmOuvreRegistre(const ParamsRegistre& registre);
// vlmLitIni then vlmOuvreRegistre; a blank `utilisateur` takes the account
// of the settings ("UtlBaseVlm", "PwdBaseVlm").
bool vlmOuvreRegistreIni(std::string_view fichier, std::string_view section,
                         std::string_view utilisateur, std::string_view motPasse);
// Releases the registry base (after vlmFerme).
void vlmFermeRegistre();

// The check option of module 1, 2 or 4.
void vlmOptionControle(std::int16_t module, std::int32_t options);

// Opens the named volume. False with the reason in errCourante: error 1
// "Volume <nom> introuvable", the user's rights (61453), the check of its
// folders, the opening of its bases and module.
bool vlmOuvre(std::string_view nom);
// Checks the parameter folders of the volume's modules; with `rapport`, a
// failure is recorded in errCourante (error 1, source "Controle du volume").
bool vlmControle(double idVlm, bool rapport);
// Opens the volume's bases and module 1; on failure the bases are closed,
// the user is told, the volume state is reset and errCourante holds the
// reason.
bool vlmOuvreBase(double idVlm);
// Opens application module 1; any other raises 61442.
void vlmOuvreModule(std::int16_t module);
// Makes a module current (only module 1 is usable: 61441 otherwise).
void vlmChoisitModule(std::int16_t module);
// The parameter folder of the module (0: the current one); error 1 "Module
// <n> n'est pas chargé" for a module that is not open.
std::string repSelModule(std::int16_t module = 0);
// Closes the volume's bases and forgets the volume. Returns true.
bool vlmFerme();

// The base where the movements are written and the tables read; nullptr
// while no volume is open.
std::shared_ptr<db::DataBase> vlmBaseMvt();

}  // namespace regen
